// The input and command waits on the headless backend's virtual clock, with
// scripted input. The backend aborts a test whose wait pumps without
// sleeping, so every test here also checks that no wait spins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/script_state.h"
#include "script/waits.h"
#include "support/call_later.h"
#include "support/engine_env.h"
#include "support/test_sounds.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

using namespace platform;

constexpr u32 kNearWrap = 0xFFFFFFFFu - 150;

// There is no SetUp: a test calls Start itself, and most table tests call it again for each row,
// so that latches, timers and queued input from one row can't reach the next. A row can also
// choose its own clock start this way.
class WaitsTest : public ::testing::Test {
protected:
    // A pass makes a handful of polls; a wait that never sleeps passes this
    // many within a few milliseconds of its start.
    void Start(u32 start_ms = 1000) {
        HeadlessBackend::Options options;
        options.start_ms = start_ms;
        options.spin_limit = 1000;
        // Destroys the old environment before the new one is built. Assigning the make_unique
        // result alone would construct the second environment while the first still existed.
        env_.reset();
        env_ = std::make_unique<testing::EngineEnv>(options);
        ResetScriptState();
        ResetWaitsState();
        ResetStandIns();
        WindowClassDesc c;
        // The class has to be registered before the window is created, because CreateWindowRecord
        // refers to it by this name.
        c.name = "velmora";
        c.proc = &MainWndProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        MainWindow = CreateWindowRecord(0, "velmora", "Velmora", WS_CAPTION | WS_SYSMENU, 100, 100, 806, 646,
                                        kNoWindow, 0);
        ShowWindow(MainWindow, SW_SHOW);
        SetActiveWindow(MainWindow);
        ASSERT_TRUE(testing::ReadyTestSounds(*env_));
        for (s32& w : VisibleWindowList) w = -1;
        VisibleWindowList[0] = 0;  // the message window is shown
        // Three short passes give messages from creating and showing the window a chance to be
        // handled. t0_ is read after them, so their time is not part of Elapsed.
        for (int i = 0; i < 3; ++i) {
            SleepFor(1);
            PumpOneMessage();
        }
        t0_ = env().Now();
    }
    void TearDown() override { env_.reset(); }

    // The words of modules not written yet, which no reset reaches.
    static void ResetStandIns() {
        SkipMode = AutoMode = BacklogOpen = MessageBoxOpen = PopupState = MenuWaitState = 0;
        MinimiseState = WindowMinimised = SessionLockCount = 0;
        CharactersShown = MessageSpeedOffset = MessageDrawing = NoReadMarkRender = 0;
        CurrentVoiceId = CurrentBgmTrack = SystemButtonHover = -1;
        CurrentTextWindow = 0;
        ChoiceBoxClosed = 2;
    }

    // Valid only after Start, and only until the next Start, which replaces the backend; don't
    // keep the reference across rows.
    HeadlessBackend& env() { return env_->backend(); }
    // Unsigned subtraction stays right across the wrap: from t0_ = 0xFFFFFFF0 to a clock of 0x10
    // it gives 32.
    u32 Elapsed() const { return env_->backend().Now() - t0_; }
    u32 At(u32 ms) const { return t0_ + ms; }

    // The release follows 10 ms after the press. The waits that a click can end do so on the
    // release, which is why a click at 100 appears as 110 in the tables.
    void Click(u32 at) {
        env().ScheduleButton(At(at), VK_LBUTTON, true, 300, 300);
        env().ScheduleButton(At(at + 10), VK_LBUTTON, false, 300, 300);
    }
    // Takes the hold time because the settings differ in when they act: some tests expect the wait
    // to end at the press, others at the release.
    void RightClick(u32 at, u32 held) {
        env().ScheduleButton(At(at), VK_RBUTTON, true, 300, 300);
        env().ScheduleButton(At(at + held), VK_RBUTTON, false, 300, 300);
    }
    // Takes the key's message too, so both views of the key say it is down.
    void HoldKeyNow(u32 vk) {
        env().ScheduleKey(env().Now(), vk, true);
        SleepFor(1);
        PumpOneMessage();
        // Moves the origin to the moment the key is down. At() values used afterwards count from
        // here, so call this before scheduling anything else for the row.
        t0_ = env().Now();
    }
    // TickCounter advances with this 50 ms timer, so 20 ticks are one second. Tests of auto mode
    // need it running, since their deadlines are counted in ticks.
    void RunTimerOne() { SetTimer(MainWindow, 1, 50, &OnTimerTick); }

    std::unique_ptr<testing::EngineEnv> env_;
    u32 t0_ = 0;
};

using testing::Later;

// TimedWait ---------------------------------------------------------------

TEST_F(WaitsTest, TimedWaitLengthsAcrossTheClockWrap) {
    struct Case {
        u32 start;
        s32 tenths;
        u32 elapsed;
    };
    // It ends on the first pass after the end time, so n = 0 takes one pass.
    const Case cases[] = {{1000, 0, 1}, {1000, 1, 101}, {1000, 3, 301}, {1000, 50, 5001},
                          {kNearWrap, 0, 1}, {kNearWrap, 3, 301}, {kNearWrap, 50, 5001}};
    // The length is in tenths of a second, plus the one pass needed to get beyond the end time: 3
    // tenths give 300 + 1 = 301 ms. The rows near the wrap must give the same figures, which a
    // plain comparison of the clock with a wrapped end time would not.
    for (const Case& c : cases) {
        Start(c.start);
        EXPECT_EQ(TimedWait(MainWindow, c.tenths, 0), 1);
        EXPECT_EQ(Elapsed(), c.elapsed) << c.start << " " << c.tenths;
    }
}

TEST_F(WaitsTest, TimedWaitEndsEarly) {
    struct Case {
        std::string name;
        s32 click_ends;
        s32 skip;
        s32 demo;
        s32 abortable;
        bool click;
        s32 result;
        u32 elapsed_min, elapsed_max;
    };
    // A result of 1 means the full time ran, here 10 tenths or 1001 ms, and 0 means the wait was
    // cut short. Skip mode ends it on the first pass, except in a demo that is not abortable. A
    // click counts only when the third argument allows it.
    const Case cases[] = {
        {"ClickEnds", 1, 0, 0, 0, true, 0, 110, 112},
        {"ClickIgnored", 0, 0, 0, 0, true, 1, 1001, 1001},
        {"Skip", 0, 1, 0, 0, false, 0, 1, 1},
        {"SkipIgnoredInAFixedDemo", 0, 1, 1, 0, false, 1, 1001, 1001},
        {"SkipInAnAbortableDemo", 0, 1, 1, 1, false, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Start();
        SkipMode = c.skip;
        DemoMode = c.demo;
        DemoAbortable = c.abortable;
        if (c.click) Click(100);
        EXPECT_EQ(TimedWait(MainWindow, 10, c.click_ends), c.result) << c.name;
        EXPECT_GE(Elapsed(), c.elapsed_min) << c.name;
        EXPECT_LE(Elapsed(), c.elapsed_max) << c.name;
    }
}

TEST_F(WaitsTest, TimedWaitLeavesOutMinimisedAndLockedTime) {
    // The 0.3 s must be counted from the return of the window. A wait that only compared the clock
    // with an end time fixed at its start would finish as soon as the window came back, at about
    // 10000 ms instead of 10300.
    for (bool locked : {false, true}) {
        Start();
        if (locked) SessionLockCount = 1;
        else WindowMinimised = 1;
        // One callback clears both words, so it serves the minimised row and the locked row alike.
        Later(10000, [] {
            WindowMinimised = 0;
            SessionLockCount = 0;
        });
        EXPECT_EQ(TimedWait(MainWindow, 3, 0), 1);
        // About 0.3 s after the window came back.
        EXPECT_GE(Elapsed(), 10000u + 295);
        EXPECT_LE(Elapsed(), 10000u + 305);
    }
}

TEST_F(WaitsTest, StopAndSystemScreenEndTheTimedWait) {
    Start();
    // The full wait would take 5 s, so an end by 202 ms can only come from the callback at 200.
    Later(200, [] { EngineState = 3; });
    EXPECT_EQ(TimedWait(MainWindow, 50, 0), 0);
    EXPECT_LE(Elapsed(), 202u);
    Start();
    Later(200, [] { WaitCancelFlag = 1; });
    EXPECT_EQ(TimedWait(MainWindow, 50, 0), 0);
    // The wait uses up the cancel request. If the flag stayed set, the next wait could take it for
    // a new one.
    EXPECT_EQ(WaitCancelFlag, 0);
    EXPECT_LE(Elapsed(), 202u);
}

// MarkTime and WaitSinceMark ------------------------------------------------

TEST_F(WaitsTest, WaitSinceMarkCountsFromTheMarkAcrossTheWrap) {
    struct Case {
        u32 start;
        u32 before;  // time between the mark and the wait
        u32 elapsed;
    };
    // The 3 tenths run from the mark, not from the call: 120 ms already gone leave 180. When 500
    // ms have gone the time is over, and the wait still takes one pass of 1 ms. Unlike TimedWait,
    // it ends on the pass that reaches the time, so nothing is added to 300.
    const Case cases[] = {{1000, 0, 300}, {1000, 120, 180}, {1000, 500, 1}, {kNearWrap, 0, 300},
                          {kNearWrap, 120, 180}};
    for (const Case& c : cases) {
        Start(c.start);
        // MarkTime returns the mark and also stores it. WaitSinceMark takes no mark as an argument
        // and works from the stored one.
        u32 mark = MarkTime();
        EXPECT_EQ(mark, env().Now());
        env().Advance(c.before);
        u32 t = env().Now();
        WaitSinceMark(MainWindow, 3);
        EXPECT_EQ(env().Now() - t, c.elapsed) << c.start << " " << c.before;
        EXPECT_EQ(ElapsedSince(mark), static_cast<s32>(c.before + c.elapsed));
    }
}

TEST_F(WaitsTest, WaitSinceMarkSkipAbortsAnAbortableDemo) {
    Start();
    DemoMode = 1;
    DemoAbortable = 1;
    SkipMode = 1;
    // The returned mark isn't needed here; the call sets the point from which the one-second wait
    // counts. Skipping ends that wait after a single pass and records the abort in DemoAborted.
    MarkTime();
    WaitSinceMark(MainWindow, 10);
    EXPECT_EQ(DemoAborted, 1);
    EXPECT_EQ(Elapsed(), 1u);
}

// Auto-mode and character delays ------------------------------------------

TEST_F(WaitsTest, AutoModeDelayByAutolongAndPercentage) {
    Start();
    struct Case {
        s32 autolong;
        s32 characters;
        s32 ticks;
    };
    // Below zero the base is 10 ticks; from 0 to 8 it is 20 + 5 * autolong, and larger settings
    // stay at 60. With characters, setting 4 and 50 shown give 40 * 150 / 100 = 60, and setting 1
    // with 7 shown gives 25 * 107 / 100 = 26.75, cut to 26.
    const Case cases[] = {
        {-5, 0, 10}, {-1, 0, 10}, {0, 0, 20}, {1, 0, 25}, {2, 0, 30}, {3, 0, 35}, {4, 0, 40},
        {5, 0, 45},  {6, 0, 50},  {7, 0, 55}, {8, 0, 60}, {9, 0, 60}, {40, 0, 60},
        // Each character shown adds a percent, rounded toward zero.
        {4, 50, 60}, {1, 7, 26}, {-1, 250, 35},
    };
    for (const Case& c : cases) {
        CharactersShown = c.characters;
        EXPECT_EQ(GetAutoModeDelay(c.autolong), c.ticks) << c.autolong << " " << c.characters;
    }
}

TEST_F(WaitsTest, CharacterDelayBySpeedAcrossTheWrap) {
    struct Case {
        s32 speed;
        s32 offset;
        u32 elapsed;
    };
    // From speed 3 on, each step adds 12 ms. The last three rows fit an offset worth two speed
    // steps with the sum held to 0..9: speed 2 with offset 1 acts as 4 (24 ms), 9 with 1 stays at
    // 9 (84 ms), and 3 with -2 falls to 0.
    const Case cases[] = {
        {0, 0, 0},  {1, 0, 3},  {2, 0, 6},  {3, 0, 12}, {4, 0, 24}, {5, 0, 36}, {6, 0, 48}, {7, 0, 60},
        {8, 0, 72}, {9, 0, 84}, {2, 1, 24}, {9, 1, 84}, {3, -2, 0},
    };
    for (u32 start : {1000u, kNearWrap}) {
        for (const Case& c : cases) {
            Start(start);
            Settings.speed = c.speed;
            MessageSpeedOffset = c.offset;
            WaitCharacterDelay(MainWindow);
            EXPECT_EQ(Elapsed(), c.elapsed) << start << " speed " << c.speed << " offset " << c.offset;
        }
    }
}

TEST_F(WaitsTest, ClickCutsTheCharacterDelayShort) {
    Start();
    // Speed 9 would take 84 ms, so an end near 30 ms shows that the release cut it short.
    Settings.speed = 9;
    env().ScheduleButton(At(20), VK_LBUTTON, true, 300, 300);
    env().ScheduleButton(At(30), VK_LBUTTON, false, 300, 300);
    WaitCharacterDelay(MainWindow);
    EXPECT_GE(Elapsed(), 30u);
    EXPECT_LE(Elapsed(), 32u);
    // With the click still latched the next character has no delay.
    WaitCharacterDelay(MainWindow);
    EXPECT_LE(Elapsed(), 32u);
}

TEST_F(WaitsTest, TextDoesNotAdvanceWhileMinimised) {
    Start();
    // Speed 0 has no delay of its own, so the whole 500 ms comes from the minimised window.
    Settings.speed = 0;
    WindowMinimised = 1;
    Later(500, [] { WindowMinimised = 0; });
    WaitCharacterDelay(MainWindow);
    EXPECT_GE(Elapsed(), 500u);
    EXPECT_LE(Elapsed(), 502u);
}

// WaitKeysReleased -----------------------------------------------------------

TEST_F(WaitsTest, WaitKeysReleasedByMode) {
    struct Case {
        u32 vk;
        s32 ctrl_mode;
        s32 with_esc;
        bool waits;
    };
    // Space and Page Down are waited for in both modes. Escape counts only with with_esc, Ctrl
    // only with ctrl_mode 1, and Up and Numpad 8 only with ctrl_mode 0. Left is not among the keys
    // waited for.
    const Case cases[] = {
        {VK_SPACE, 0, 0, true},          {VK_NEXT, 1, 1, true},          {VK_ESCAPE, 0, 0, false},
        {VK_ESCAPE, 0, 1, true},         {VK_CONTROL, 1, 0, true},       {VK_CONTROL, 0, 0, false},
        {VK_UP, 0, 0, true},             {VK_UP, 1, 0, false},           {VK_NUMPAD0 + 8, 0, 0, true},
        {VK_NUMPAD0 + 8, 1, 0, false},   {VK_LEFT, 0, 1, false},
    };
    for (const Case& c : cases) {
        Start();
        HoldKeyNow(c.vk);
        env().ScheduleKey(At(300), c.vk, false);
        // All three latches are set after HoldKeyNow has pumped its message, so the checks below
        // show exactly which ones the wait clears: the click in each row, Ctrl only with
        // ctrl_mode, and cancel only with with_esc.
        ClickRequest = 1;
        CtrlSkipFlag = 1;
        CancelRequest = 1;
        WaitKeysReleased(MainWindow, c.ctrl_mode, c.with_esc, 1);
        if (c.waits) {
            EXPECT_GE(Elapsed(), 300u) << c.vk << " " << c.ctrl_mode << c.with_esc;
            EXPECT_LE(Elapsed(), 302u);
        } else {
            EXPECT_LE(Elapsed(), 2u) << c.vk << " " << c.ctrl_mode << c.with_esc;
        }
        EXPECT_EQ(ClickRequest, 0);
        EXPECT_EQ(CtrlSkipFlag, c.ctrl_mode != 0 ? 0 : 1);
        EXPECT_EQ(CancelRequest, c.with_esc != 0 ? 0 : 1);
    }
}

// The advance waits ----------------------------------------------------------

TEST_F(WaitsTest, AdvanceOrArrowReturnsTheLastArrowFound) {
    struct Case {
        std::vector<u32> keys;
        u32 result;
        u32 ends_at;
    };
    // Right, Left, Up, Down are checked in that order.
    const Case cases[] = {
        {{VK_RIGHT}, VK_RIGHT, 100},
        {{VK_LEFT, VK_RIGHT}, VK_LEFT, 100},
        {{VK_UP, VK_LEFT}, VK_UP, 100},
        {{VK_RIGHT, VK_DOWN}, VK_DOWN, 100},
        {{VK_SPACE}, VK_DOWN, 100},
        // The keypad is not the arrows: Numpad 8 is no arrow, and nothing
        // else ends this wait until the click.
        {{VK_NUMPAD0 + 8}, VK_DOWN, 410},
    };
    for (const Case& c : cases) {
        Start();
        // The keys of a row go down in the same millisecond, so the result depends on the order of
        // the checks and not on which key came first.
        for (u32 vk : c.keys) env().ScheduleKey(At(100), vk, true);
        Click(400);
        EXPECT_EQ(WaitForAdvanceOrArrow(MainWindow, 1), c.result) << c.keys.front();
        EXPECT_GE(Elapsed(), c.ends_at);
        EXPECT_LE(Elapsed(), c.ends_at + 2);
    }
}

TEST_F(WaitsTest, AdvanceWaitEnds) {
    struct Case {
        std::string name;
        s32 read;
        u32 key;  // held from 100 ms, 0 for none
        s32 auto_mode;
        s32 mouse;
        u32 ends_at;
        s32 ctrl_after;
    };
    // A click comes at 1.5 s.
    const Case cases[] = {
        {"Click", 0, 0, 0, 3, 1510, 0},
        {"Enter", 0, VK_RETURN, 0, 3, 100, 0},
        {"PageDown", 0, VK_NEXT, 0, 3, 100, 0},
        {"Numpad0", 0, VK_NUMPAD0, 0, 3, 100, 0},
        // Ctrl skips only read text.
        {"CtrlOnReadText", 1, VK_CONTROL, 0, 3, 100, 1},
        {"CtrlOnUnreadText", 0, VK_CONTROL, 0, 3, 1510, 0},
        // Auto mode ends it at the deadline set before it (20 ticks).
        {"AutoMode", 0, 0, 1, 3, 1000, 0},
        // With "mouse" 4 the right button minimises the game and ends it.
        {"RightButtonMinimises", 0, 0, 0, 4, 100, 0},
    };
    for (const Case& c : cases) {
        Start();
        RunTimerOne();
        Settings.m_skip = c.read != 0 ? 0 : 1;  // with "m_skip" off all text counts as read
        Settings.mouse = c.mouse;
        AutoMode = c.auto_mode;
        // The deadline is absolute, in ticks: 20 ticks of 50 ms put it 1000 ms ahead, well before
        // the click. The upper limit below allows one timer period, because the deadline can be
        // seen only at a tick.
        AutoModeDeadline = TickCounter + 20;
        if (c.key != 0) env().ScheduleKey(At(100), c.key, true);
        if (c.mouse == 4) RightClick(100, 50);
        Click(1500);
        WaitForAdvance(MainWindow, 1);
        EXPECT_GE(Elapsed(), c.ends_at) << c.name;
        EXPECT_LE(Elapsed(), c.ends_at + 50) << c.name;
        EXPECT_EQ(CtrlSkipFlag, c.ctrl_after) << c.name;
    }
}

// The click wait at the end of a message --------------------------------------

TEST_F(WaitsTest, ClickWaitOnReadAndUnreadText) {
    struct Case {
        std::string name;
        s32 read;
        s32 ctrl;  // Ctrl held (and latched) when the wait starts
        s32 skip;
        u32 ctrl_up;
        u32 ends_min, ends_max;
    };
    // Rows on read text must take no time at all, hence the 0 limits. On unread text the release
    // of Ctrl at 300 doesn't count as an advance, because the key was already held when the wait
    // began; only the click's release at 610 does.
    const Case cases[] = {
        // Read text passes at once while skipping.
        {"CtrlOnRead", 1, 1, 0, 300, 0, 0},
        {"SkipButtonOnRead", 1, 0, 1, 0, 0, 0},
        // Unread text stops both; the page waits for the keys to come up, then
        // for a click.
        {"CtrlOnUnread", 0, 1, 0, 300, 610, 612},
        {"SkipButtonOnUnread", 0, 0, 1, 0, 610, 612},
    };
    for (const Case& c : cases) {
        Start();
        Settings.m_skip = c.read != 0 ? 0 : 1;
        if (c.ctrl != 0) {
            HoldKeyNow(VK_CONTROL);
            EXPECT_EQ(CtrlSkipFlag, 1);
            env().ScheduleKey(At(c.ctrl_up), VK_CONTROL, false);
        }
        // Set after HoldKeyNow, so that skip mode is not yet on while that helper pumps its
        // message.
        SkipMode = c.skip;
        Click(600);
        WaitForClickAtMessageEnd(MainWindow, 0);
        EXPECT_GE(Elapsed(), c.ends_min) << c.name;
        EXPECT_LE(Elapsed(), c.ends_max) << c.name;
        EXPECT_EQ(ClickWaitState, 0);
        // Reaching unread text also switches skip mode off, so the skipping doesn't resume after
        // the click.
        if (c.read == 0) {
            EXPECT_EQ(SkipMode, 0) << c.name;
        }
    }
}

TEST_F(WaitsTest, PointerMotionNeitherDelaysTheClickWaitNorStopsTimerOne) {
    Start();
    RunTimerOne();
    // One move per millisecond, continuing well past the click, leaves the queue with hardly an
    // idle moment. Timer messages yield to other messages, so a wait that took too few per pass
    // would fall behind on the click and starve the timer.
    for (u32 ms = 1; ms <= 3000; ++ms) env().ScheduleMove(At(ms), 200 + static_cast<s32>(ms % 200), 300);
    Click(1000);
    WaitForClickAtMessageEnd(MainWindow, 0);
    EXPECT_GE(Elapsed(), 1010u);
    EXPECT_LE(Elapsed(), 1013u);
    // About 1010 ms hold 20 periods of 50 ms; one tick is allowed to be missing.
    EXPECT_GE(TickCounter, 19);
}

TEST_F(WaitsTest, ClickWaitEndsOnTheReleaseOfAControlPressedDuringIt) {
    Start();
    // Here Ctrl goes down after the wait has begun, so its release at 300 ends the wait. The click
    // would end it only at 610 and is there to stop the test from hanging.
    env().ScheduleKey(At(100), VK_CONTROL, true);
    env().ScheduleKey(At(300), VK_CONTROL, false);
    Click(600);
    WaitForClickAtMessageEnd(MainWindow, 0);
    EXPECT_GE(Elapsed(), 300u);
    EXPECT_LE(Elapsed(), 303u);
}

TEST_F(WaitsTest, ClickWaitInputAndTheBacklog) {
    struct Event {
        enum Kind { Click, WheelForward, WheelBack, Right, Enter } kind;
        u32 at;
    };
    struct Case {
        std::string name;
        s32 backlog_open;
        std::vector<Event> events;
        u32 ends_at;
    };
    // Enter ends this wait on its release, 100 ms after the press, whereas WaitForAdvance ends on
    // the press. A row in which an event must not advance has a later click, whose release gives
    // the expected end.
    const Case cases[] = {
        {"Click", 0, {{Event::Click, 100}}, 110},
        {"EnterEndsOnItsRelease", 0, {{Event::Enter, 100}}, 200},
        {"WheelBackAdvances", 0, {{Event::WheelBack, 100}}, 100},
        // Forward opens the backlog (or pages back), it never advances.
        {"WheelForwardDoesNot", 0, {{Event::WheelForward, 100}, {Event::Click, 300}}, 310},
        // In the backlog clicks and the wheel stay there; the right button
        // closes it, and then a click advances.
        {"InTheBacklog", 1,
         {{Event::WheelBack, 100}, {Event::Click, 200}, {Event::Right, 300}, {Event::Click, 500}},
         510},
    };
    for (const Case& c : cases) {
        Start();
        BacklogOpen = c.backlog_open;
        for (const Event& e : c.events) {
            switch (e.kind) {
                case Event::Click: Click(e.at); break;
                case Event::WheelForward:
                    // 120 is one wheel notch; positive is forward, away from the user, and
                    // negative is back.
                    env().ScheduleWheel(At(e.at), 120);
                    break;
                case Event::WheelBack:
                    env().ScheduleWheel(At(e.at), -120);
                    break;
                case Event::Right: RightClick(e.at, 20); break;
                case Event::Enter:
                    env().ScheduleKey(At(e.at), VK_RETURN, true);
                    env().ScheduleKey(At(e.at + 100), VK_RETURN, false);
                    break;
            }
        }
        WaitForClickAtMessageEnd(MainWindow, 0);
        EXPECT_GE(Elapsed(), c.ends_at) << c.name;
        EXPECT_LE(Elapsed(), c.ends_at + 3) << c.name;
        EXPECT_EQ(BacklogOpen, 0) << c.name;
    }
}

TEST_F(WaitsTest, RightButtonActionByMouseSetting) {
    struct Case {
        s32 mouse;
        s32 read;
        u32 ends_at;
        s32 voice_played;
    };
    // Right press at 100 and release at 150; left clicks at 1000 and 2000.
    const Case cases[] = {
        {0, 0, 1010, -1}, {1, 0, 150, -1},  {2, 0, 1010, -1}, {2, 1, 100, -1}, {3, 0, 2010, -1},
        {4, 0, 1010, -1}, {5, 0, 1010, -1}, {6, 0, 1010, -1}, {7, 0, 1010, -1}, {8, 0, 1010, -1},
        {9, 0, 1010, 31},
    };
    for (const Case& c : cases) {
        Start();
        Settings.mouse = c.mouse;
        Settings.m_skip = c.read != 0 ? 0 : 1;
        CurrentVoiceId = 31;
        RightClick(100, 50);
        Click(1000);
        // The second click matters only for setting 3; the other rows have ended before it comes.
        Click(2000);
        // Action 4 minimises the game; it waits on once the window is back.
        if (c.mouse == 4) env().ScheduleWindowEvent(At(500), RawEvent::Kind::Restored);
        WaitForClickAtMessageEnd(MainWindow, 0);
        EXPECT_GE(Elapsed(), c.ends_at) << "mouse " << c.mouse << " read " << c.read;
        EXPECT_LE(Elapsed(), c.ends_at + 3) << "mouse " << c.mouse << " read " << c.read;
        EXPECT_EQ(GetChannelSoundId(MainWindow, 1), c.voice_played) << "mouse " << c.mouse;
        EXPECT_EQ(TextWindowHidden, 0);
        EXPECT_EQ(ClickWaitState, 0);
    }
}

TEST_F(WaitsTest, OnlyRightButtonActionTwoLeavesTheWaitAndOnlyOnReadText) {
    for (s32 mouse = 0; mouse <= 9; ++mouse) {
        if (mouse == 3 || mouse == 4) continue;  // these wait or minimise; covered above
        Start();
        Settings.mouse = mouse;
        for (bool read : {false, true}) {
            // Calls the action directly, without a wait around it. A true result tells the caller
            // to leave its wait.
            EXPECT_EQ(RunRightButtonAction(MainWindow, read), mouse == 2 && read) << "mouse " << mouse;
        }
    }
}

TEST_F(WaitsTest, AutoModeCountsFromTheEndOfTheVoice) {
    struct Case {
        s32 characters;
        bool voice;  // a one-shot voice plays until 3 s
        u32 ends_min, ends_max;
    };
    // "autolong" 4: 40 ticks of 50 ms, plus a percent per character shown.
    const Case cases[] = {{0, false, 1950, 2050}, {50, false, 2950, 3050}, {0, true, 4950, 5050}};
    // 40 ticks are 2000 ms, and 50 characters raise them to 60 ticks, or 3000 ms. With the voice
    // stopping at 3000 the 40 ticks start there, giving 5000; counted from the start of the wait
    // they would have ended during the voice. The 50 ms either way is one timer period.
    for (const Case& c : cases) {
        Start();
        RunTimerOne();
        Settings.autolong = 4;
        AutoMode = 1;
        CharactersShown = c.characters;
        if (c.voice) {
            CurrentVoiceId = 12;
            PlaySoundById(MainWindow, 12, 0, 0, 1);
            Later(3000, [] { StopSound(MainWindow, 1, 0); });
        }
        WaitForClickAtMessageEnd(MainWindow, 0);
        EXPECT_GE(Elapsed(), c.ends_min) << c.characters << c.voice;
        EXPECT_LE(Elapsed(), c.ends_max) << c.characters << c.voice;
    }
}

TEST_F(WaitsTest, VoiceStopsOnAdvanceWithVcancelstop) {
    // The setting must hold on both ways out of the wait: the normal one after a click and the
    // immediate one taken while skipping read text.
    for (s32 stop : {0, 1}) {
        for (bool skipping : {false, true}) {
            Start();
            Settings.vcancelstop = stop;
            PlaySoundById(MainWindow, 12, 1, 0, 1);
            if (skipping) {
                Settings.m_skip = 0;
                SkipMode = 1;  // read text passes at once
            } else {
                Click(100);
            }
            WaitForClickAtMessageEnd(MainWindow, 0);
            EXPECT_EQ(IsSoundPlaying(MainWindow, 1), stop != 0 ? 0 : 1) << stop << skipping;
        }
    }
}

TEST_F(WaitsTest, StopOrSystemScreenEndsTheClickWait) {
    for (bool stop : {false, true}) {
        Start();
        if (stop) Later(200, [] { EngineState = 3; });
        else Later(200, [] { WaitCancelFlag = 1; });
        WaitForClickAtMessageEnd(MainWindow, 0);
        EXPECT_LE(Elapsed(), 203u) << stop;
        // ClickWaitState has to be cleared on a cancelled wait too, not only after a click.
        EXPECT_EQ(ClickWaitState, 0);
    }
}

// The sound waits ------------------------------------------------------------

TEST_F(WaitsTest, SoundWaitAndWwait) {
    struct Case {
        s32 wwait;
        s32 channel;
        s32 stop_after;
        u32 ends_at;
        s32 playing_after;
    };
    // The sound plays until 1 s; a click comes at 200 ms.
    const Case cases[] = {
        {0, 1, 0, 210, 1}, {1, 1, 0, 1000, 0}, {0, 1, 1, 210, 0}, {0, -1, 0, 210, 1}, {1, -1, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        Start();
        Settings.wwait = c.wwait;
        s32 ch = c.channel == -1 ? 3 : c.channel;
        PlaySoundById(MainWindow, 5, 0, 0, ch);
        // A static can be used in the callback without being captured. It is set again for each
        // row, before the callback can run.
        static s32 s_channel;
        s_channel = ch;
        Later(1000, [] { StopSound(MainWindow, s_channel, 0); });
        Click(200);
        WaitSoundEnd(MainWindow, c.channel, c.stop_after);
        EXPECT_GE(Elapsed(), c.ends_at) << c.wwait << " " << c.channel;
        EXPECT_LE(Elapsed(), c.ends_at + 2) << c.wwait << " " << c.channel;
        EXPECT_EQ(IsSoundPlaying(MainWindow, ch), c.playing_after);
        EXPECT_EQ(SoundWaitActive, 0);
    }
}

TEST_F(WaitsTest, BgmWaitPlaysTheTrackOutAndForgetsIt) {
    Start();
    PlayBgm(MainWindow, 4, 1, 0);
    ASSERT_EQ(CurrentBgmTrack, 4);
    // No click is scheduled, so stopping the music at 700 ms is the only thing that can end this
    // wait.
    Later(700, [] { StopBgm(MainWindow); });
    WaitBgmEnd(MainWindow);
    EXPECT_GE(Elapsed(), 700u);
    EXPECT_LE(Elapsed(), 702u);
    EXPECT_EQ(IsSoundPlaying(MainWindow, 0), 0);
    EXPECT_EQ(CurrentBgmTrack, -1);
    EXPECT_EQ(SoundWaitActive, 0);
}

// The backend's guard ----------------------------------------------------------

TEST_F(WaitsTest, APumpingLoopThatNeverSleepsIsCaught) {
    Start();
    // The loop never sleeps, so virtual time stands still and no input could arrive; the backend's
    // spin limit has to end it. EXPECT_DEATH runs the loop in a child process, so the abort leaves
    // the test run itself alive, and it matches the text against the child's error output.
    EXPECT_DEATH(
        {
            while (ClickRequest == 0) PumpOnceAndCheckQuit(MainWindow);
        },
        "a wait spins");
}

}  // namespace
}  // namespace velmora
