// Sounds by number: archive numbering and folders, the channels' settings,
// refusals, voice repeat, the voice wait, the volume categories and the duck.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/le.h"
#include "frame/pump.h"
#include "script/variables.h"
#include "sound_env.h"
#include "support/archive_writer.h"
#include "text/buttons.h"
#include "text/message_renderer.h"

namespace velmora {
namespace {

using platform::kNoWindow;
using testing::BufferVolume;
using testing::SoundEnv;

// A tone of `ms` at entry `entry` of an archive, nothing before it.
void WriteAt(const std::string& path, s32 entry, u32 ms) {
    testing::ArchiveWriter w;
    // Aliases fill the places before the sound, so that its index is exactly `entry`: 999 of them
    // for entry 999.
    for (s32 i = 0; i < entry; ++i) w.AddAlias();
    w.Add(testing::SoundEntry(0, testing::ToneOgg(ms)));
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(w.WriteTo(path));
}

TEST(SoundIds, NumbersFindTheirArchiveEntryAndFolder) {
    SoundEnv env;
    const std::string data = env.env().game_folder() + "/data";
    const std::string disc = env.env().game_folder() + "/disc";
    ::mkdir(data.c_str(), 0700);
    ::mkdir(disc.c_str(), 0700);
    CopyText(DataFolder, sizeof DataFolder, data.c_str());
    CopyText(DiscDataFolder, sizeof DiscDataFolder, disc.c_str());
    // Each archive holds its entry only, in both folders, with lengths that
    // tell the folder (data: ms, disc: ms + 100).
    struct Target {
        s32 id;
        const char* file;
        s32 entry;
        u32 ms;
    };
    // Numbers below 1000 are entries of the first archive, and 1000 and 2000 begin the next two.
    // From the fourth on the step differs: 3048 is 48 past 3000 but lies at entry 24.
    const Target targets[] = {{999, "vall00.dat", 999, 200}, {1000, "vall01.dat", 0, 300},
                              {2000, "vall02.dat", 0, 400}, {3048, "vall03.dat", 24, 500}};
    for (const Target& t : targets) {
        WriteAt(data + "/" + t.file, t.entry, t.ms);
        WriteAt(disc + "/" + t.file, t.entry, t.ms + 100);
    }
    struct Case {
        s32 install;
        s32 id;
        bool from_disc;
    };
    // Mode 0 finds 999 in the data folder and the others tried on the disc. Mode 1 adds 1000 to
    // the data folder, and mode 2 adds 2000 and 3048.
    const Case cases[] = {{0, 999, false}, {0, 1000, true},  {0, 3048, true},  {1, 1000, false}, {1, 2000, true},
                          {2, 2000, false}, {2, 3048, false}, {1, 999, false}};
    for (const Case& c : cases) {
        InstallMode = c.install;
        const Target* t = nullptr;
        for (const Target& x : targets)
            if (x.id == c.id) t = &x;
        SoundSource s;
        ASSERT_EQ(OpenSoundEntry(kNoWindow, c.id, &s), 1) << c.install << " " << c.id;
        // The sound system is not started in this test; a stream can be opened and measured
        // without a device.
        ASSERT_EQ(OpenStream(0, s), 1);
        u32 ms = t->ms + (c.from_disc ? 100 : 0);
        // 3048 in mode 0 comes from the disc, so it lasts 600 ms, or 26460 frames.
        EXPECT_EQ(StreamTotalFrames(0), static_cast<s64>(ms) * 441 / 10) << c.install << " " << c.id;
        // Channel 0 is used again by the next case.
        CloseStream(0);
    }
    // Stopping, the engine opens nothing.
    EngineState = 3;
    SoundSource s;
    EXPECT_EQ(OpenSoundEntry(kNoWindow, 999, &s), 0);
}

TEST(SoundIds, RequestsThatAreRefused) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    testing::ArchiveWriter w;
    w.Add(testing::SoundEntry(0, testing::ToneOgg(300)));     // 0
    w.Add(testing::SoundEntry(0, testing::ToneOgg(300, 2, 48000)));  // 1: will not start
    w.Add({1, 2, 3});                                           // 2: shorter than its head
    ASSERT_TRUE(w.WriteTo(env.Path("vall00.dat")));

    // Effects off: refused, yet the number is recorded.
    Settings.se = 0;
    EXPECT_EQ(PlaySoundById(kNoWindow, 0, 0, 0, 2), -1);
    EXPECT_EQ(SoundChannelTable[2].soundId, 0);
    EXPECT_EQ(IsSoundPlaying(kNoWindow, 2), 0);
    Settings.se = 1;

    struct Case {
        const char* name;
        s32 id, fade, channel;
        s32 recorded;  // soundId of the channel afterwards
    };
    // The number is recorded once the entry has been opened but before the stream starts. So the
    // 48 kHz entry and the missing fade on channel 7 leave theirs behind, while a bad number,
    // entry or fade leaves -1.
    const Case cases[] = {
        {"missing entry", 9, 0, 1, -1},  {"a stream that does not start", 1, 0, 3, 1},
        {"entry without a head", 2, 0, 3, -1}, {"negative number", -1, 0, 3, -1},
        {"fade 5", 0, 5, 3, -1},         {"channel 7 without a fade", 0, 0, 7, 0},
    };
    for (const Case& c : cases) {
        for (SoundChannelRecord& r : SoundChannelTable) r.soundId = -1;
        // A planted voice number: a failed request on channel 1, the voice's, must clear it to -1.
        CurrentVoiceId = 44;
        const int before = testing::OpenFileCount();
        EXPECT_EQ(PlaySoundById(kNoWindow, c.id, 0, c.fade, c.channel), -1) << c.name;
        EXPECT_EQ(GetChannelSoundId(kNoWindow, c.channel), c.recorded) << c.name;
        EXPECT_EQ(IsSoundPlaying(kNoWindow, c.channel), 0) << c.name;
        EXPECT_EQ(testing::OpenFileCount(), before) << c.name;
        if (std::string(c.name) == "missing entry") {
            EXPECT_EQ(CurrentVoiceId, -1);
        }
    }
    // Channels outside 0-7 never reach the table.
    for (s32 ch : {-1, 8, 100}) EXPECT_EQ(PlaySoundById(kNoWindow, 0, 0, 0, ch), -1) << ch;
    // With a fade channel 7 is accepted. Success returns the channel number, so 0 would be a
    // success too and only -1 means refusal.
    EXPECT_EQ(PlaySoundById(kNoWindow, 0, 0, 1, 7), 7);
    EXPECT_EQ(PlaySoundById(kNoWindow, 0, 1, 0, 2), 2);
    EXPECT_EQ(IsSoundLooping(kNoWindow, 2), 1);
    // Set by hand to show that an immediate stop also clears the wish to restore the loop.
    SoundChannelTable[2].restoreLoop = 1;
    EXPECT_EQ(StopSound(kNoWindow, 2, 0), 1);
    EXPECT_EQ(SoundChannelTable[2].restoreLoop, 0);

    // Freeing the decoders closes every one, and their files.
    const int open_before = testing::OpenFileCount();
    // Channel 2 was stopped above, yet its file is still open: stopping keeps the decoder, and
    // this call is what closes it.
    FreeSoundDecoderBuffers();
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) EXPECT_EQ(IsStreamOpen(ch), 0) << ch;
    EXPECT_EQ(testing::OpenFileCount(), open_before - 2);  // channels 2 and 7
}

TEST(SoundIds, AVoiceFollowingRepeatEndsAtItsEndWhenRepeatTurnsOff) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    ASSERT_TRUE(testing::WriteSoundArchive(env.Path("vall00.dat"), {testing::SoundEntry(0, testing::ToneOgg(1000))}));
    SetVoiceRepeat(kNoWindow, 1, 1);
    const u32 t0 = platform::Milliseconds();
    // Loop -1 means follow the repeat option, which is on here, so the voice starts out looping.
    ASSERT_EQ(PlaySoundById(kNoWindow, 0, -1, 0, 1), 1);
    EXPECT_EQ(IsSoundLooping(kNoWindow, 1), 1);
    env.Pass(1500);
    // Half way through the second pass. Turning repeat off clears the loop but does not cut the
    // voice, so it ends at 2000 ms plus at most one worker round.
    EXPECT_EQ(SetVoiceRepeat(kNoWindow, 1, 0), 1);
    EXPECT_EQ(GetVoiceRepeat(kNoWindow), 0);
    env.Pass(400);
    EXPECT_EQ(IsSoundPlaying(kNoWindow, 1), 1);
    while (IsSoundPlaying(kNoWindow, 1) != 0 && platform::Milliseconds() - t0 < 4000) env.Pass(1);
    EXPECT_GE(platform::Milliseconds() - t0, 2000u);
    EXPECT_LE(platform::Milliseconds() - t0, 2100u);
    // A voice that was asked for once does not follow the option.
    ASSERT_EQ(PlaySoundById(kNoWindow, 0, 0, 0, 1), 1);
    EXPECT_EQ(SetVoiceRepeat(kNoWindow, 1, 1), 1);
    // The option itself was turned on, but this voice was started with loop 0 and keeps playing
    // once.
    EXPECT_EQ(IsSoundLooping(kNoWindow, 1), 0);
}

TEST(SoundIds, TextWaitsForTheVoiceOnlyWithWwait) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    ASSERT_TRUE(testing::WriteSoundArchive(env.Path("vall00.dat"), {testing::SoundEntry(0, testing::ToneOgg(1000))}));
    for (s32 wwait : {0, 1}) {
        Settings.wwait = wwait;
        ASSERT_EQ(PlaySoundById(kNoWindow, 0, 1, 0, 1), 1);  // looping: only its first pass holds the text
        EXPECT_EQ(IsWaitingForVoice(kNoWindow, 1), wwait) << wwait;
        // Past the 1000 ms of the first pass. The voice still loops, but the wait is over.
        env.Pass(1100);
        EXPECT_EQ(IsWaitingForVoice(kNoWindow, 1), 0) << wwait;
        StopSound(kNoWindow, 1, 0);
    }
    // Other channels: while they play once.
    Settings.wwait = 0;
    ASSERT_EQ(PlaySoundById(kNoWindow, 0, 0, 0, 2), 2);
    // The wwait setting is 0 here, so it governs the voice channel and not this one.
    EXPECT_EQ(IsWaitingForVoice(kNoWindow, 2), 1);
    EXPECT_EQ(IsAnySoundEffectPlayingOnce(kNoWindow), 1);
    StopSoundEffects(kNoWindow);
    EXPECT_EQ(IsWaitingForVoice(kNoWindow, 2), 0);
}

TEST(SoundIds, CategoriesSetTheirChannels) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    MasterVolume = 100;
    // One category covers several channels: 4 sets channels 4 to 6, 2 sets 2, 3 and 7, and 3 sets
    // channel 1. Category 0 is the master.
    SetCategoryVolume(4, 40);
    for (s32 ch : {4, 5, 6}) {
        EXPECT_EQ(ChannelVolumes[ch], 40) << ch;
        EXPECT_EQ(BufferVolume(ch), VolumeToAttenuation(40)) << ch;
    }
    EXPECT_EQ(GetCategoryVolume(4), 40);
    SetCategoryVolume(2, 30);
    for (s32 ch : {2, 3, 7}) EXPECT_EQ(ChannelVolumes[ch], 30) << ch;
    SetCategoryVolume(3, 20);
    EXPECT_EQ(ChannelVolumes[1], 20);
    EXPECT_EQ(GetCategoryVolume(3), 20);
    SetCategoryVolume(1, 10);
    EXPECT_EQ(GetCategoryVolume(1), 10);
    // The master volume scales every channel's buffer.
    SetCategoryVolume(0, 50);
    EXPECT_EQ(GetCategoryVolume(0), 50);
    // The buffer follows at once, without a worker round: 40 percent under a master of 50 is 20,
    // the table entry checked next.
    EXPECT_EQ(BufferVolume(4), VolumeToAttenuation(40));
    EXPECT_EQ(VolumeToAttenuation(40), VolumeAttenuationTable[20]);
    // An unknown category reads as 0.
    EXPECT_EQ(GetCategoryVolume(9), 0);

    // Saved on the settings screen, put back when it is left.
    SaveVolumes();
    SetCategoryVolume(0, 80);
    SetCategoryVolume(4, 90);
    RestoreVolumes();
    EXPECT_EQ(MasterVolume, 50);
    EXPECT_EQ(ChannelVolumes[6], 40);
    SetCategoryVolume(4, 90);
    // The first restore used up the saved set, so this one changes nothing and the 90 stays. Each
    // restore needs a SaveVolumes before it.
    RestoreVolumes();  // only once
    EXPECT_EQ(ChannelVolumes[6], 90);
}

TEST(SoundIds, TheMusicDucksBehindSystemScreensWithItsExceptions) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    struct Case {
        s32 system_screen, no_duck_bit, channel;
        s32 heard;  // percent the buffer plays at
    };
    // Only channel 0 is lowered, only while a system screen is active, and not when the bit is
    // set.
    const Case cases[] = {{0, 0, 0, 60}, {1, 0, 0, 15}, {1, 1, 0, 60}, {1, 0, 1, 60}};
    for (const Case& c : cases) {
        SystemScreenActive = c.system_screen;
        SetVarBits(7, 2048, c.no_duck_bit);
        EXPECT_EQ(SetChannelVolume(c.channel, 61), 1);
        // A `heard` of 60 only marks the cases that are not lowered; they play at the full 61. A
        // ducked channel plays at a quarter with the fraction dropped: 61 / 4 gives 15.
        EXPECT_EQ(BufferVolume(c.channel), VolumeToAttenuation(c.heard == 60 ? 61 : 15))
            << c.system_screen << c.no_duck_bit << c.channel;
    }
    EXPECT_EQ(IsSliderDragging(), 0);
}

TEST(SoundIds, TheChannelTableTravelsFieldByField) {
    // Each field differs from channel to channel or from its neighbours, so swapped fields or
    // records would show. No sound is started: the table is plain global state.
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) SoundChannelTable[ch] = SoundChannelRecord{ch * 10, ch, ch & 1, 2};
    u8 bytes[kSoundChannelCount * kSoundChannelRecordSize];
    WriteSoundChannelTable(bytes);
    // Records are 16 bytes, so channel 3 begins at byte 48, where 30, 3 and 2 stand at offsets 0,
    // 4 and 12.
    EXPECT_EQ(ReadS32(bytes + 16 * 3), 30);
    EXPECT_EQ(ReadS32(bytes + 16 * 3 + 4), 3);
    EXPECT_EQ(ReadS32(bytes + 16 * 3 + 12), 2);
    // Wiped in between, so that the values checked afterwards can only have come from the bytes.
    ResetSoundChannelTable();
    EXPECT_EQ(SoundChannelTable[5].soundId, -1);
    ReadSoundChannelTable(bytes);
    EXPECT_EQ(SoundChannelTable[5].soundId, 50);
    EXPECT_EQ(SoundChannelTable[5].restoreLoop, 1);
    StopAllSounds(kNoWindow);
    EXPECT_EQ(SoundChannelTable[5].soundId, -1);
    EXPECT_EQ(SoundChannelTable[5].speakerBits, 0);
}

}  // namespace
}  // namespace velmora
