// Music control: the recorded track, a repeated request, minimised and -1
// requests, stopping against fading, the duck with the story's track coming
// back, and the music commands.
#include <gtest/gtest.h>

#include "frame/main_window.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "script/command_table.h"
#include "sound_env.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"

namespace velmora {
namespace {

using platform::kNoWindow;
using testing::SoundEnv;

// Gives each test three tracks whose lengths differ, so the length of the stream on channel 0
// tells which track is playing: 2000 ms are 88200 frames at 44100 a second, and 1500 ms are 66150.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.Start());
        // Tracks 0 and 1 tones, track 2 a ramp that tells where it is.
        ramp = testing::RampOgg(3 * 44100);
        ASSERT_TRUE(testing::WriteSoundArchive(env.Path("ball.dat"), {testing::SoundEntry(0, testing::ToneOgg(2000)),
                                                                      testing::SoundEntry(0, testing::ToneOgg(1500)),
                                                                      testing::SoundEntry(0, ramp)}));
    }
    s32 Volume() { return testing::BufferVolume(0); }
    // Goes through the command table by opcode, as a script would, so the table's entry is tested
    // along with its handler.
    s32 Run(u8 opcode, std::initializer_list<s32> operands) {
        CommandArgs args;
        args.opcode = opcode;
        for (s32 v : operands) args.values[args.count++] = v;
        return CommandTable[opcode].handler(kNoWindow, args);
    }

    SoundEnv env;
    std::vector<u8> ramp;
};

// The ramp never sounds the same at two places, so a restart at the second request would break the
// match with the reference from the second second on.
TEST_F(MusicTest, ThePlayingTrackAskedForAgainPlaysOnUnbroken) {
    std::vector<s16> ref = testing::StereoReference(ramp);
    const u64 f0 = env.Frame();
    ASSERT_EQ(PlayBgm(kNoWindow, 2, 1, 0), 1);
    env.Pass(1000);
    EXPECT_EQ(PlayBgm(kNoWindow, 2, 1, 0), 1);
    env.Pass(1000);
    const std::vector<s16>& c = env->Capture();
    // Two passes of 1000 ms make 88200 stereo frames, or twice as many samples. The length must be
    // checked before the slices below are taken.
    ASSERT_GE(c.size(), 2 * (f0 + 88200));
    EXPECT_EQ(std::vector<s16>(c.begin() + 2 * f0, c.begin() + 2 * (f0 + 88200)),
              std::vector<s16>(ref.begin(), ref.begin() + 2 * 88200));
    // Another track replaces it.
    ASSERT_EQ(PlayBgm(kNoWindow, 0, 1, 0), 1);
    EXPECT_EQ(CurrentBgmTrack, 0);
    EXPECT_EQ(StreamTotalFrames(0), 88200);
}

TEST_F(MusicTest, RequestsThatOnlyRecordTheTrack) {
    struct Case {
        const char* name;
        s32 minimised, locked, bgm, track;
    };
    const Case cases[] = {{"minimised", 1, 0, 1, 1}, {"locked", 0, 1, 1, 1}, {"music off", 0, 0, 0, 1}, {"none", 0, 0, 1, -1}};
    for (const Case& c : cases) {
        // Stopping first keeps a case from passing on what the one before it left playing.
        StopBgm(kNoWindow);
        WindowMinimised = c.minimised;
        SessionLockCount = c.locked;
        Settings.bgm = c.bgm;
        // The request returns 0 and starts nothing, yet the track and its loop flag are stored.
        EXPECT_EQ(PlayBgm(kNoWindow, c.track, 0, 0), 0) << c.name;
        EXPECT_EQ(CurrentBgmTrack, c.track) << c.name;
        EXPECT_EQ(CurrentBgmLoop, 0) << c.name;
        EXPECT_EQ(IsBgmPlaying(kNoWindow), 0) << c.name;
    }
    WindowMinimised = SessionLockCount = 0;
    Settings.bgm = 1;
    EXPECT_EQ(PlayBgm(kNoWindow, 7, 1, 0), 0);  // no such entry
}

TEST_F(MusicTest, StopKeepsTheTrackAndFadeForgetsIt) {
    ASSERT_EQ(PlayBgm(kNoWindow, 0, 1, 0), 1);
    StopBgm(kNoWindow);
    EXPECT_EQ(IsBgmPlaying(kNoWindow), 0);
    EXPECT_EQ(CurrentBgmTrack, 0);
    ASSERT_EQ(PlayBgm(kNoWindow, 0, 1, 0), 1);
    // The fade forgets the track at once, while the sound is still heard until the fade is over;
    // after 600 ms it has stopped.
    FadeOutBgm(kNoWindow, 1);
    EXPECT_EQ(CurrentBgmTrack, -1);
    EXPECT_EQ(IsBgmPlaying(kNoWindow), 1);
    env.Pass(600);
    EXPECT_EQ(IsBgmPlaying(kNoWindow), 0);
    // Pause and resume, and a track let run out.
    ASSERT_EQ(PlayBgm(kNoWindow, 1, 1, 0), 1);
    EXPECT_EQ(PauseBgm(), 1);
    EXPECT_EQ(ResumeBgm(kNoWindow), 1);
    // The first resume has already used up the pause, so a second finds nothing to do and returns
    // 0.
    EXPECT_EQ(ResumeBgm(kNoWindow), 0);
    EndBgmLoop();
    // Track 1 lasts 1500 ms, so without its loop it is over by 1700; with the loop it would still
    // be playing.
    env.Pass(1700);
    EXPECT_EQ(IsBgmPlaying(kNoWindow), 0);
}

TEST_F(MusicTest, ASettingsScreenTrackFadedOutBringsTheStorysBackAtAQuarter) {
    ChannelVolumes[0] = 80;
    ASSERT_EQ(PlayBgm(kNoWindow, 0, 1, 0), 1);
    // Ducking takes a quarter of the channel's volume, 80 / 4 = 20, and remembers track 0 as the
    // one to bring back.
    DuckBgm(kNoWindow);
    EXPECT_EQ(Volume(), VolumeToAttenuation(20));
    EXPECT_EQ(DuckedBgmTrack, 0);
    ASSERT_EQ(PlayBgm(kNoWindow, 1, 1, 0), 1);
    EXPECT_EQ(Volume(), VolumeToAttenuation(80));  // a new track starts at its full volume
    FadeOutBgm(kNoWindow, 2);
    EXPECT_EQ(CurrentBgmTrack, 0);
    EXPECT_EQ(IsBgmPlaying(kNoWindow), 1);
    // The length shows that track 0 is back: track 1 would give 66150.
    EXPECT_EQ(StreamTotalFrames(0), 88200);
    EXPECT_EQ(Volume(), VolumeToAttenuation(20));
    UnduckBgm(kNoWindow);
    EXPECT_EQ(Volume(), VolumeToAttenuation(80));
    EXPECT_EQ(SystemScreenActive, 0);
    // Unducked, a fade is a fade.
    FadeOutBgm(kNoWindow, 0);
    // A fade of 0 stops the sound at once; no time passes before this check.
    EXPECT_EQ(IsBgmPlaying(kNoWindow), 0);
    EXPECT_EQ(CurrentBgmTrack, -1);
}

TEST_F(MusicTest, StopAllChannelsBeforeEachRun) {
    ASSERT_EQ(PlayBgm(kNoWindow, 0, 1, 0), 1);
    SoundChannelTable[2].restoreLoop = SoundChannelTable[3].restoreLoop = SoundChannelTable[1].restoreLoop = 1;
    StopAllChannels(kNoWindow);
    EXPECT_EQ(IsBgmPlaying(kNoWindow), 0);
    EXPECT_EQ(CurrentBgmTrack, -1);
    EXPECT_EQ(SoundChannelTable[2].restoreLoop, 0);
    EXPECT_EQ(SoundChannelTable[3].restoreLoop, 0);
    // Channel 1 keeps its flag: of the three set above, just those of channels 2 and 3 are
    // cleared.
    EXPECT_EQ(SoundChannelTable[1].restoreLoop, 1);
}

TEST_F(MusicTest, TheMusicCommandsDropTheirFadesWhileSkipping) {
    struct Case {
        s32 skip, ctrl, cancel, mouse;
        bool fades;
    };
    // Skip mode or the Ctrl flag drops the fades alone. A cancel request does so with mouse
    // setting 2 but not with 3, as the last two cases show.
    const Case cases[] = {{0, 0, 0, 3, true}, {1, 0, 0, 3, false}, {0, 1, 0, 3, false},
                          {0, 0, 1, 2, false}, {0, 0, 1, 3, true}};
    for (const Case& c : cases) {
        SkipMode = c.skip;
        CtrlSkipFlag = c.ctrl;
        CancelRequest = c.cancel;
        Settings.mouse = c.mouse;
        StopBgm(kNoWindow);
        // StopBgm keeps the track, so it is cleared by hand to give each case the same start.
        CurrentBgmTrack = -1;
        EXPECT_EQ(Run(68, {1, 2}), 1);
        EXPECT_EQ(IsSoundLooping(kNoWindow, 0), 1);
        // Read before any time passes: a track fading in still stands at -10000, which is silence,
        // while one without a fade is at full volume already.
        EXPECT_EQ(Volume(), c.fades ? -10000 : VolumeToAttenuation(100)) << c.skip << c.ctrl << c.cancel << c.mouse;
        EXPECT_EQ(Run(69, {2}), 1);
        // With its fade the track is still heard right after the command; without it the track has
        // stopped.
        EXPECT_EQ(IsBgmPlaying(kNoWindow), c.fades ? 1 : 0) << c.skip << c.ctrl << c.cancel << c.mouse;
        EXPECT_EQ(CurrentBgmTrack, -1);
    }
    // Once, with its fade even while skipping.
    SkipMode = 1;
    EXPECT_EQ(Run(145, {0, 1}), 1);
    EXPECT_EQ(IsSoundPlayingOnce(kNoWindow, 0), 1);
    EXPECT_EQ(Volume(), -10000);
    EXPECT_EQ(CurrentBgmLoop, 0);
    EXPECT_EQ(Run(72, {2242, 9}), 1);
    EXPECT_EQ(CurrentVoiceId, 2242);
}

}  // namespace
}  // namespace velmora
