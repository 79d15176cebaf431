// The sound commands run from assembled scenarios on the headless backend:
// what each channel plays, its record, and how long the script waited.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_window.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "media/music.h"
#include "media/sound_channels.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/variables.h"
#include "script_env.h"
#include "support/archive_writer.h"
#include "support/ogg_maker.h"
#include "support/test_sounds.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"

namespace velmora {
namespace {

// The timing checks rest on this length: a run that waits for the sound must take at least 600 -
// 100 = 500 ms, and one that does not must end before 300 ms, so the two outcomes cannot overlap.
constexpr u32 kShortSoundMs = 600;

// Sounds 1000 to 1063 and 2000 to 2299 are a short tone; below 64 the
// ten-second tone of the test sounds.
class SoundCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::ScriptEnv::OpenMainWindow());  // the window the clicks and menu belong to
        ASSERT_TRUE(testing::ReadyTestSounds(env_.engine()));
        const std::vector<u8> tone = testing::SoundEntry(0, testing::ToneOgg(kShortSoundMs));
        // The tone is stored once per archive and the other entries are aliases of it: 1 + 63 = 64
        // entries for vall01.dat, 1 + 299 = 300 for vall02.dat. The inner loop counts from 1
        // because Add has already supplied entry 0.
        for (auto [name, count] : {std::pair{"vall01.dat", 64}, std::pair{"vall02.dat", 300}}) {
            testing::ArchiveWriter w;
            w.Add(tone);
            for (s32 i = 1; i < count; ++i) w.AddAlias();
            ASSERT_TRUE(w.WriteTo(env_.engine().game_folder() + "/" + name));
        }
        // These are globals that outlive the fixture object, so a value left by an earlier test
        // would otherwise change how the sound commands behave here.
        SkipMode = AutoMode = 0;
        CurrentBgmTrack = CurrentVoiceId = -1;
    }

    u32 Run(const std::string& lines) { return env_.RunLines(lines); }

    bool Playing(s32 ch) { return IsSoundPlaying(platform::kNoWindow, ch) != 0; }

    // As a member it is constructed before SetUp runs, so the engine already exists when the
    // window is opened and the archives are written into its game folder.
    testing::ScriptEnv env_;
};

TEST_F(SoundCommandsTest, PlayTypesWaitsAndFades) {
    // skip, effects_off and click prepare a run; the remaining fields are what must hold after it.
    // The result is what SETCMD stored in word 20, and restore and fade_mode are read from channel
    // 2.
    struct Case {
        const char* name;
        std::string line;
        s32 skip, effects_off, click;
        s32 result;
        bool waited;  // most of the sound's length
        bool playing_after;
        s32 restore, fade_mode;
    };
    const Case cases[] = {
        {"type 3 waits and stops", "setcmd 20, 0xFFFF, PlaySoundChannel, 1005, 0, 3, 1\n", 0, 0, 0, 1, true, false, 0,
         kFadeNone},
        {"type 3 cut by a click stops", "setcmd 20, 0xFFFF, PlaySoundChannel, 1005, 0, 3, 1\n", 0, 0, 1, 1, false,
         false, 0, kFadeNone},
        {"type 4 cut by a click plays on", "setcmd 20, 0xFFFF, PlaySoundChannel, 1005, 0, 4, 1\n", 0, 0, 1, 1, false,
         true, 0, kFadeNone},
        {"type 3 while skipping plays nothing", "setcmd 20, 0xFFFF, PlaySoundChannel, 1005, 0, 3, 1\n", 1, 0, 0, 0,
         false, false, 0, kFadeNone},
        {"type 2 loops and is restored", "setcmd 20, 0xFFFF, PlaySoundChannel, 1005, 2, 2, 1\n", 0, 0, 0, 1, false,
         true, 1, kFadeIn},
        {"fade dropped while skipping", "setcmd 20, 0xFFFF, PlaySoundChannel, 1005, 2, 2, 1\n", 1, 0, 0, 1, false,
         true, 1, kFadeNone},
        {"fade kept with effects off", "setcmd 20, 0xFFFF, PlaySoundChannel, 1005, 2, 2, 1\n", 0, 1, 0, 1, false,
         true, 1, kFadeIn},
        {"70 plays on channel 2", "setcmd 20, 0xFFFF, PlaySoundEffect, 1005, 0, 1\n", 0, 0, 0, 1, false, true, 0,
         kFadeNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSoundChannelTable();
        StopAllSounds(platform::kNoWindow);
        SkipMode = c.skip;
        // The table states effects as "off" while the setting means "on", so the value is
        // inverted: effects_off 1 gives bcgeffect 0.
        Settings.bcgeffect = c.effects_off != 0 ? 0 : 1;
        if (c.click != 0) {
            // The click has to be scheduled before the script starts, because Run returns only
            // when the script is over. A press at 100 ms falls inside the 600 ms tone, so a run
            // that ends before 300 ms was cut short by it.
            const u32 now = env_.engine()->Now();
            env_.engine()->ScheduleButton(now + 100, platform::VK_LBUTTON, true, 300, 300);
            env_.engine()->ScheduleButton(now + 110, platform::VK_LBUTTON, false, 300, 300);
        }
        const u32 elapsed = Run(c.line);
        SkipMode = 0;
        Settings.bcgeffect = 1;
        // Variable words are unsigned; the cast reads the word as signed, so that a negative
        // result such as -1 would not show up as 65535.
        EXPECT_EQ(static_cast<s16>(VariableWords[20]), c.result);
        if (c.waited) {
            EXPECT_GE(elapsed, kShortSoundMs - 100);
        } else {
            EXPECT_LT(elapsed, 300u);
        }
        EXPECT_EQ(Playing(2), c.playing_after);
        EXPECT_EQ(SoundChannelTable[2].restoreLoop, c.restore);
        // The fade mode is compared only for a channel that still plays; the rows that end in
        // silence carry kFadeNone just to fill the field.
        if (c.playing_after) {
            EXPECT_EQ(StreamChannels[2].fadeMode, c.fade_mode);
        }
    }
}

TEST_F(SoundCommandsTest, ChannelsOutsideTheTableAreIgnored) {
    // The operand is one less than the channel for PlaySoundChannel and three less for
    // PlayBackgroundVoice: 7 + 1 = 8 and 5 + 3 = 8 lie past the end, while 65532 is read as -4 and
    // gives -4 + 3 = -1. The two stops at the end aim at channel 8 as well.
    Run("cmd PlaySoundChannel, 5, 0, 2, 7\n"      // 8
        "cmd PlaySoundChannel, 5, 0, 2, 65535\n"  // -1 + 1 = 0 is the music channel: valid
        "cmd PlaySoundChannel, 5, 0, 2, 65534\n"  // -1
        "cmd PlayBackgroundVoice, 5, 0, 5, \"ヴェルモラ\"\n"  // 8
        "cmd PlayBackgroundVoice, 5, 0, 65532, \"ヴェルモラ\"\n"  // -1
        "cmd StopSoundChannel, 0, 7\n"
        "cmd StopBackgroundVoice, 0, 5\n");
    // Channel 0 is left out of the loop because the line with 65535 legitimately plays on it. On
    // the others, sound -1 and speaker bits 0 mean that no command wrote a record.
    for (s32 ch = 1; ch < kSoundChannelCount; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(SoundChannelTable[ch].soundId, -1);
        EXPECT_EQ(SoundChannelTable[ch].speakerBits, 0);
        EXPECT_FALSE(Playing(ch));
    }
    // Sound 5 has the ten-second tone and was started with the looping type 2, so it is still
    // playing when the script has ended.
    EXPECT_TRUE(Playing(0));
}

TEST_F(SoundCommandsTest, EffectsStopAlsoDuringTheRerun) {
    PlaySoundById(platform::kNoWindow, 5, 1, 0, 2);
    PlaySoundById(platform::kNoWindow, 6, 1, 0, 3);
    // The flag is set after the two direct plays and before the script, so only the command runs
    // in the re-run. It stops the effects on channels 2 and 3 but starts nothing, which is why the
    // record must still name sound 5 and not 7.
    ResumeRerunFlag = 1;
    Run("cmd PlaySoundEffect, 7, 0, 2\n");
    EXPECT_FALSE(Playing(2));
    EXPECT_FALSE(Playing(3));
    EXPECT_EQ(SoundChannelTable[2].restoreLoop, 0);
    EXPECT_EQ(SoundChannelTable[2].soundId, 5) << "nothing new was played";
}

TEST_F(SoundCommandsTest, BackgroundVoicesFollowTheSpeakerAndAreRecordedInTheRerun) {
    struct Case {
        const char* name;
        s32 voicechr, rerun;
        bool plays;
    };
    // The speaker in the line has bit 0, so voicechr 0xFFFF lets the voice through and 0xFFFE,
    // with bit 0 clear, mutes it. Muting and the re-run suppress only the playback: the record
    // checks at the end of the loop hold for all three rows.
    const Case cases[] = {
        {"speaker's voice on", 0xFFFF, 0, true},
        {"speaker's voice off", 0xFFFE, 0, false},
        {"during the re-run", 0xFFFF, 1, false},
    };
    Settings.bgv = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopAllSounds(platform::kNoWindow);
        ResetSoundChannelTable();
        Settings.voicechr = c.voicechr;
        ResumeRerunFlag = c.rerun;
        Run("cmd PlayBackgroundVoice, 9, 0, 2, \"「ヴェルモラ」\"\n");
        EXPECT_EQ(Playing(5), c.plays);
        if (c.plays) {
            EXPECT_TRUE(IsSoundLooping(platform::kNoWindow, 5));
        }
        EXPECT_EQ(SoundChannelTable[5].soundId, 9);
        EXPECT_EQ(SoundChannelTable[5].speakerBits, 1);
        EXPECT_EQ(SoundChannelTable[5].bgvState, 2);
    }
    // Put back by hand because the loop ends with a changed setting.
    Settings.voicechr = 0xFFFF;
}

TEST_F(SoundCommandsTest, StopsClearTheSpeakerAndState) {
    Settings.bgv = 1;
    // Operands 1, 2 and 3 start voices on channels 4, 5 and 6. Each case runs these lines again in
    // front of its stop, so it begins with all three playing whatever the previous case stopped.
    const char* start =
        "cmd PlayBackgroundVoice, 9, 0, 1, \"ヴェルモラ\"\n"
        "cmd PlayBackgroundVoice, 9, 0, 2, \"シダレ\"\n"
        "cmd PlayBackgroundVoice, 9, 0, 3, \"ヴェルモラとシダレ\"\n";
    struct Case {
        const char* name;
        const char* stop;
        bool stopped[3];  // channels 4, 5, 6
    };
    // The two stop commands number channels differently: StopBackgroundVoice 2 means 2 + 3 = 5 and
    // 0 means all three, whereas StopSoundChannel 5 means 5 + 1 = 6.
    const Case cases[] = {
        {"126 channel 2", "cmd StopBackgroundVoice, 0, 2\n", {false, true, false}},
        {"126 channel 0", "cmd StopBackgroundVoice, 0, 0\n", {true, true, true}},
        {"15 channel 5", "cmd StopSoundChannel, 0, 5\n", {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(std::string(start) + c.stop);
        for (s32 i = 0; i < 3; ++i) {
            SCOPED_TRACE(4 + i);
            const SoundChannelRecord& r = SoundChannelTable[4 + i];
            EXPECT_EQ(Playing(4 + i), !c.stopped[i]);
            EXPECT_EQ(r.speakerBits != 0, !c.stopped[i]);
            EXPECT_EQ(r.bgvState, c.stopped[i] ? 0 : 2);
        }
    }
}

TEST_F(SoundCommandsTest, EffectStopsFadeAndCategoriesReachTheChannels) {
    PlaySoundById(platform::kNoWindow, 5, 1, 0, 2);
    PlaySoundById(platform::kNoWindow, 6, 1, 0, 3);
    // A single StopSoundEffects must reach channels 2 and 3 alike. Categories 9 and 65535 name
    // nothing, so their volume of 10 must not turn up in any value read below.
    Run("cmd StopSoundEffects, 2\n"
        "cmd SetCategoryVolume, 2, 40\n"
        "cmd SetCategoryVolume, 4, 30\n"
        "cmd SetCategoryVolume, 9, 10\n"
        "cmd SetCategoryVolume, 65535, 10\n");
    EXPECT_EQ(StreamChannels[2].fadeMode, kFadeOut);
    EXPECT_EQ(StreamChannels[3].fadeMode, kFadeOut);
    EXPECT_EQ(GetCategoryVolume(2), 40);
    EXPECT_EQ(ChannelVolumes[7], 40);
    EXPECT_EQ(GetCategoryVolume(4), 30);
    EXPECT_EQ(ChannelVolumes[0], 30) << "the music kept its volume";
    EXPECT_EQ(ChannelVolumes[1], 70) << "the voice kept its volume";
    EXPECT_EQ(MasterVolume, 100);
}

TEST_F(SoundCommandsTest, SoundTestPlaysEachAloneOrAllAndKeepsTheSettings) {
    struct Case {
        s32 which;
        bool plays[5];  // music 0, voice 1, effect 2, background voice 4; index 3 unused
    };
    // The operand is not the channel number: 1 selects the music on channel 0, 2 the effect on
    // channel 2, 3 the voice on channel 1 and 4 the background voice. 0 plays all four and 5 none.
    const Case cases[] = {
        {0, {true, true, true, false, true}}, {1, {true, false, false, false, false}},
        {2, {false, false, true, false, false}}, {3, {false, true, false, false, false}},
        {4, {false, false, false, false, true}}, {5, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        StopAllSounds(platform::kNoWindow);
        env_.engine()->ClearCapture();
        // With all four kinds switched off, a playing channel proves that the command overrides
        // the settings, and the zeros checked after the run prove that it left them as they were.
        Settings.bgm = Settings.se = Settings.voice2 = Settings.bgv = 0;
        Run("cmd TestSound, " + std::to_string(c.which) + "\n");
        for (s32 ch : {0, 1, 2, 4}) EXPECT_EQ(Playing(ch), c.plays[ch]) << "channel " << ch;
        EXPECT_EQ(Settings.bgm, 0);
        EXPECT_EQ(Settings.se, 0);
        EXPECT_EQ(Settings.voice2, 0);
        EXPECT_EQ(Settings.bgv, 0);
        if (c.which == 0) {
            EXPECT_EQ(GetChannelSoundId(platform::kNoWindow, 1), kSampleVoiceId);
        }
    }
}

}  // namespace
}  // namespace velmora
