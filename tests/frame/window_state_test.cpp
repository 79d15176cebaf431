// Minimising, activation and session lock on the headless backend's virtual
// clock: which channels pause, stop and start again, the settle delay of the
// full-screen mode changes, the lock count, and switching away.
#include <gtest/gtest.h>

#include <vector>

#include "frame/engine_state.h"
#include "frame/pump.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "media/music.h"
#include "media/sound_channels.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "screen_env.h"
#include "support/test_sounds.h"

namespace velmora {
namespace {

using namespace platform;
using testing::Mode;
using testing::Monitor;

// Short names so that the state lists below read as one column for each entry of kWatched.
constexpr s32 P = kChannelPlaying, Z = kChannelPaused, S = kChannelStopped;
// Channels 0 (music), 1 (voice), 2 (a looping effect), 3 (a one-shot
// effect), 4 (a background voice), 7 (the last effect channel).
constexpr s32 kWatched[] = {0, 1, 2, 3, 4, 7};
const std::vector<s32> kPlaying = {P, P, P, P, P, P};
// Music, looping effect and background voice are paused so that they can go on later. The voice
// and the one-shot effects are stopped for good.
const std::vector<s32> kSuspended = {Z, S, Z, S, Z, S};
// What was paused plays again and what was stopped stays stopped: a line of speech or a single
// effect does not come back when the window opens.
const std::vector<s32> kResumed = {P, S, P, S, P, S};

// Starts one sound of each kind and checks that all of them play, so a test can compare States()
// with the three lists above without setting up sound itself.
class WindowStateTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(testing::ReadyTestSounds(env));
        // The monitor has to offer 800 x 600 at 60 Hz, the mode that the full-screen tests expect
        // to be set.
        SetMonitors({Monitor(1920, 1080, {Mode(800, 600, 60)})});
        Settings.bgv = 1;
        PlayBgm(MainWindow, 3, 1, 0);
        PlaySoundById(MainWindow, 10, 0, 0, 1);
        PlaySoundById(MainWindow, 11, 1, 0, 2);
        // Marks channel 2 as a loop to take up again. It is expected to pause and resume, while
        // channel 3, which has no such mark, is stopped.
        SoundChannelTable[2].restoreLoop = 1;
        PlaySoundById(MainWindow, 12, 0, 0, 3);
        PlaySoundById(MainWindow, 13, 1, 0, 4);
        PlaySoundById(MainWindow, 14, 0, 1, 7);  // channel 7 plays only with a fade
        ASSERT_EQ(States(), kPlaying);
    }

    std::vector<s32> States() {
        std::vector<s32> out;
        for (s32 ch : kWatched) out.push_back(StreamChannels[ch].state);
        return out;
    }

    // Pumps the way the waits do, a message per millisecond.
    void Run(u32 ms) {
        // SleepFor moves the virtual clock, so no real time passes. With one message for each
        // step, a message that posts itself again is handled once per millisecond and cannot block
        // the loop.
        for (u32 i = 0; i < ms; ++i) {
            SleepFor(1);
            PumpOneMessage();
        }
    }

    // Enters full screen and then sets the state of a running game by hand, as no game has been
    // started here. A failed ASSERT leaves only this helper, not the test that called it.
    void FullScreen(s32 mode) {
        ASSERT_EQ(EnterFullScreen(MainWindow, mode, 0), 1);
        GameStarted = 1;
        EngineState = 0;
    }
};

TEST_F(WindowStateTest, MinimisingTheWindowSuspendsTheSoundAndOpeningResumesIt) {
    MinimiseGame(MainWindow);
    EXPECT_TRUE(IsIconic(MainWindow));
    EXPECT_EQ(WindowMinimised, 1);
    EXPECT_EQ(MinimiseState, 0) << "a window records the state in WindowMinimised";
    EXPECT_EQ(States(), kSuspended);
    // The music does not start while minimised.
    PlayBgm(MainWindow, 4, 1, 0);
    // The new track is remembered but not heard: the channel stays paused until the window opens,
    // and then track 4 plays instead of 3.
    EXPECT_EQ(StreamChannels[0].state, Z);

    ShowWindow(MainWindow, SW_RESTORE);
    EXPECT_FALSE(IsIconic(MainWindow));
    EXPECT_EQ(WindowMinimised, 0);
    EXPECT_EQ(States(), kResumed);
    EXPECT_EQ(CurrentBgmTrack, 4) << "the track asked for while minimised plays";
}

TEST_F(WindowStateTest, FullScreenMinimiseAndRestoreWaitForTheDisplayToSettle) {
    FullScreen(1);
    ASSERT_EQ(env->DisplayChanges().size(), 1u);
    // In full screen the request only sets the state to 1. The window is minimised later, by a
    // message that keeps posting itself until the display has settled, somewhere between 100 and
    // 300 ms from here.
    MinimiseGame(MainWindow);
    EXPECT_EQ(MinimiseState, 1);
    Run(100);
    EXPECT_EQ(MinimiseState, 2) << "the message waits, posted again";
    EXPECT_FALSE(IsIconic(MainWindow));
    EXPECT_EQ(env->DisplayChanges().size(), 1u);
    EXPECT_EQ(States(), kPlaying);
    Run(200);
    EXPECT_TRUE(IsIconic(MainWindow));
    // From 2, waiting, the state goes back to 1 once the window is minimised, and to 0 when it is
    // open again.
    EXPECT_EQ(MinimiseState, 1);
    ASSERT_EQ(env->DisplayChanges().size(), 2u);
    EXPECT_TRUE(env->DisplayChanges()[1].desktop) << "the display mode is given back";
    EXPECT_EQ(States(), kSuspended);

    // Activation brings it back, again after the settle.
    SetActiveWindow(kNoWindow);
    SetActiveWindow(MainWindow);
    Run(100);
    EXPECT_TRUE(IsIconic(MainWindow));
    Run(200);
    EXPECT_FALSE(IsIconic(MainWindow));
    EXPECT_EQ(MinimiseState, 0);
    // Three changes in all: entering full screen, giving the desktop its mode back, and setting
    // 800 x 600 again.
    ASSERT_EQ(env->DisplayChanges().size(), 3u);
    EXPECT_EQ(env->DisplayChanges()[2].mode, Mode(800, 600, 60));
    EXPECT_EQ(States(), kResumed);
    EXPECT_EQ(GetFocus(), MainWindow);
}

// Codes 7 and 2 raise the count, 8 and 1 lower it. After 7, 7 the count is 2, so the first 8
// leaves 1 and the sound stays off; the second 8 brings it to 0 and the sound returns. The last
// two steps do the same with the other pair of codes.
TEST_F(WindowStateTest, SessionLocksNestAndTheSoundResumesAtTheLastUnlock) {
    struct Step {
        s32 code;
        s32 count;
        s32 minimise_state;
        const std::vector<s32>* sound;
    };
    const Step steps[] = {
        {7, 1, 1, &kSuspended}, {7, 2, 1, &kSuspended}, {8, 1, 1, &kSuspended},
        {8, 0, 0, &kResumed},   {2, 1, 1, &kSuspended}, {1, 0, 0, &kResumed},
    };
    // Set so that the check at the end can show that a lock also ends skipping.
    SkipMode = 1;
    u32 at = env->Now();
    for (const Step& s : steps) {
        // The event is due 10 ms ahead and Run moves the clock by just that much, so each step
        // sees its own event and no later one.
        at += 10;
        env->ScheduleSessionChange(at, s.code);
        Run(10);
        EXPECT_EQ(SessionLockCount, s.count) << s.code;
        EXPECT_EQ(MinimiseState, s.minimise_state) << s.code;
        EXPECT_EQ(States(), *s.sound) << s.code;
    }
    EXPECT_EQ(SkipMode, 0);
}

TEST_F(WindowStateTest, UnlockWhileMinimisedLeavesTheSoundOffUntilTheWindowOpens) {
    MinimiseGame(MainWindow);
    OnSessionChange(MainWindow, 7);
    OnSessionChange(MainWindow, 8);
    EXPECT_EQ(SessionLockCount, 0);
    // The sound has two conditions, no lock and an open window. The count is back to 0, but the
    // window is still minimised, so the channels stay as they are.
    EXPECT_EQ(States(), kSuspended);
    env->ScheduleWindowEvent(env->Now() + 5, RawEvent::Kind::Restored);
    Run(10);
    EXPECT_FALSE(IsIconic(MainWindow));
    EXPECT_EQ(States(), kResumed);
}

TEST_F(WindowStateTest, LockInFullScreenMinimisesAndTheUnlockRestoresAfterTheSettle) {
    FullScreen(1);
    OnSessionChange(MainWindow, 7);
    // A lock minimises at once, with no wait to settle, because the display mode is not changed.
    // The way back does go through the settle delay, so the unlock needs the 300 ms.
    EXPECT_TRUE(IsIconic(MainWindow));
    EXPECT_EQ(States(), kSuspended);
    EXPECT_EQ(env->DisplayChanges().size(), 1u) << "the display mode stays while locked";
    OnSessionChange(MainWindow, 8);
    Run(300);
    EXPECT_FALSE(IsIconic(MainWindow));
    EXPECT_EQ(MinimiseState, 0);
    EXPECT_EQ(States(), kResumed);
}

TEST_F(WindowStateTest, SwitchingAwayMinimisesOnlyWithOneMonitor) {
    for (s32 monitors : {1, 2}) {
        std::vector<MonitorDesc> list{Monitor(1920, 1080, {Mode(800, 600, 60)})};
        // The second monitor begins at x = 1920, to the right of the first. With it there, the
        // game can stay on its own screen while the player works on the other.
        if (monitors == 2) list.push_back(Monitor(1280, 1024, {}, 1920));
        SetMonitors(list);
        FullScreen(2);
        env->ScheduleWindowEvent(env->Now() + 1, RawEvent::Kind::FocusLost);
        Run(300);
        EXPECT_EQ(IsIconic(MainWindow), monitors == 1) << monitors;
        // Brings the window, the state and the activation back to the start for the second pass.
        // The last Run lets waiting messages finish, so they do not reach into it.
        ShowWindow(MainWindow, SW_RESTORE);
        MinimiseState = 0;
        SetActiveWindow(MainWindow);
        Run(300);
    }
}

TEST_F(WindowStateTest, RestoredWindowOffEveryMonitorComesBackCentred) {
    // SWP_NOSIZE keeps the size, so the two zeros are not used. 5000, 5000 lies outside the single
    // 1920 x 1080 monitor.
    SetWindowPos(MainWindow, ZOrder::Keep, 5000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    MinimiseGame(MainWindow);
    ShowWindow(MainWindow, SW_RESTORE);
    Rect frame;
    GetWindowRect(MainWindow, &frame);
    // 560 and 240: the 800 x 600 window in the middle of the monitor.
    EXPECT_EQ(frame.left, (1920 - 800) / 2);
    EXPECT_EQ(frame.top, (1080 - 600) / 2);
    // On a monitor the place stays.
    SetWindowPos(MainWindow, ZOrder::Keep, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    MinimiseGame(MainWindow);
    ShowWindow(MainWindow, SW_RESTORE);
    GetWindowRect(MainWindow, &frame);
    EXPECT_EQ(frame.left, 50);
    EXPECT_EQ(frame.top, 60);
}

TEST_F(WindowStateTest, SessionRegistrationSucceedsAlsoWithoutNotifications) {
    EXPECT_EQ(RegisterSessionNotification(MainWindow), 1);
    EXPECT_TRUE(env->watching_session());
    EXPECT_EQ(UnregisterSessionNotification(MainWindow), 1);
    EXPECT_FALSE(env->watching_session());
    env->set_session_notifications(false);
    // Registering reports success even where the system offers no such notifications, so a caller
    // does not take their absence for an error.
    EXPECT_EQ(RegisterSessionNotification(MainWindow), 1);
}

}  // namespace
}  // namespace velmora
