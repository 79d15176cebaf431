// The one-message pump, the quit confirmation, timer 1 and the random
// generator, on the headless backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"
#include "text/message_box.h"
#include "text/system_buttons.h"

namespace velmora {
namespace {

using namespace platform;

// Private messages in the order the window procedure got them. The vector outlives a fixture, so
// SetUp empties it before each case.
std::vector<u32> g_dispatched;

// Notes the message, then hands it on unchanged so that the engine reacts as usual. Messages below
// WM_USER are left out, or system traffic would upset the exact comparisons.
sptr Recording(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    if (message >= WM_USER) g_dispatched.push_back(message);
    return MainWndProc(hwnd, message, wparam, lparam);
}

// Gives each case a live main window and zeroes the globals that steer the pump. env is declared
// before boxes, so the backend is still there when boxes is destroyed.
class PumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_dispatched.clear();
        WindowClassDesc c;
        c.name = "velmora";
        c.proc = &Recording;
        ASSERT_TRUE(RegisterWindowClass(c));
        MainWindow = CreateWindowRecord(0, "velmora", "Velmora", WS_CAPTION, 0, 0, 806, 646, kNoWindow, 0);
        SetActiveWindow(MainWindow);
        LaunchMode = 0;
        DemoMode = 0;
        MessageBoxOpen = 0;
        WaitCancelFlag = 0;
        CopyText(DataFolder, sizeof DataFolder, env.game_folder().c_str());
        boxes = std::make_unique<testing::InGameBoxes>(env.backend(), env.game_folder());
    }
    void TearDown() override {
        DemoMode = 0;
        WaitCancelFlag = 0;
        MessageBoxOpen = 0;
    }

    testing::EngineEnv env;
    std::unique_ptr<testing::InGameBoxes> boxes;
};

// The scroll repeat is posted last but comes out first; the other two then follow in posting
// order, one for each call. A return of 1 means the game goes on.
TEST_F(PumpTest, TakesOneMessagePerCallAndScrollRepeatFirst) {
    PostMessage(MainWindow, WM_USER + 1, 0, 0);
    PostMessage(MainWindow, WM_USER + 2, 0, 0);
    PostMessage(MainWindow, BacklogScrollMessage, 0, 0);
    EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_EQ(g_dispatched, std::vector<u32>{BacklogScrollMessage});
    EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_EQ(g_dispatched, (std::vector<u32>{BacklogScrollMessage, WM_USER + 1, WM_USER + 2}));
}

TEST_F(PumpTest, NeverBlocksOnAnEmptyQueue) {
    // A pump that slept or waited for a message would move the test clock, so an equal reading
    // after 100 calls shows that it returns at once.
    u32 before = Milliseconds();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(PumpOneMessage(), 1);
    EXPECT_EQ(Milliseconds(), before);
}

TEST_F(PumpTest, QuitMessageStopsTheGame) {
    PostQuitMessage(0);
    EXPECT_EQ(PumpOnceAndCheckQuit(MainWindow), 0);
    EXPECT_EQ(QuitReceived, 1);
    EXPECT_EQ(EngineState, 3);
    EXPECT_EQ(ReturnTarget, 0);
}

// State 2 is a pending request, so the pump opens the question. The quit that arrives in the box
// wins: target 1 becomes 0, where a plain OK would have kept it.
TEST_F(PumpTest, AnEndWhileTheQuestionIsAskedStands) {
    EngineState = 2;
    ReturnTarget = 1;
    PostQuitMessage(0);  // taken by the box's own loop
    EXPECT_EQ(PumpOnceAndCheckQuit(MainWindow), 0);
    EXPECT_EQ(boxes->Texts().size(), 1u);
    EXPECT_EQ(QuitReceived, 1);
    EXPECT_EQ(EngineState, 3);
    EXPECT_EQ(ReturnTarget, 0);
}

struct ConfirmCase {
    s32 target;
    s32 answer;  // IDOK or IDCANCEL
    s32 wait_cancel;
    s32 box_open;
    s32 demo;
    s32 result;
    s32 state;
    s32 target_after;
    size_t boxes;
};

class ConfirmTable : public PumpTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmTable, RequestOutcome) {
    const ConfirmCase& c = GetParam();
    EngineState = 2;
    ReturnTarget = c.target;
    WaitCancelFlag = c.wait_cancel;
    MessageBoxOpen = c.box_open;
    DemoMode = c.demo;
    boxes->QueueAnswer(c.answer);
    EXPECT_EQ(PumpOnceAndCheckQuit(MainWindow), c.result);
    EXPECT_EQ(EngineState, c.state);
    EXPECT_EQ(ReturnTarget, c.target_after);
    EXPECT_EQ(boxes->Texts().size(), c.boxes);
    // Input is frozen only on the way out with target 0: the row {0, IDOK} expects 1, while {1,
    // IDOK} also ends in state 3 but expects 0.
    EXPECT_EQ(ExitLaunch.input_freeze, (c.state == 3 && c.target == 0) ? 1 : 0);
}

// OK turns targets 0 to 4 into state 3 and a return of 0; target 5 goes to state 4 and the pump
// still returns 1. Cancel clears state and target. In the last row the demo wins over wait-cancel,
// so the request stays instead of being dropped.
INSTANTIATE_TEST_SUITE_P(
    Pump, ConfirmTable,
    ::testing::Values(
        // target, answer, wait-cancel, box open, demo -> result, state, target, boxes
        ConfirmCase{0, IDOK, 0, 0, 0, 0, 3, 0, 1}, ConfirmCase{1, IDOK, 0, 0, 0, 0, 3, 1, 1},
        ConfirmCase{2, IDOK, 0, 0, 0, 0, 3, 2, 1}, ConfirmCase{3, IDOK, 0, 0, 0, 0, 3, 3, 1},
        ConfirmCase{4, IDOK, 0, 0, 0, 0, 3, 4, 1}, ConfirmCase{5, IDOK, 0, 0, 0, 1, 4, 5, 1},
        ConfirmCase{0, IDCANCEL, 0, 0, 0, 1, 0, 0, 1}, ConfirmCase{1, IDCANCEL, 0, 0, 0, 1, 0, 0, 1},
        ConfirmCase{5, IDCANCEL, 0, 0, 0, 1, 0, 0, 1},
        // A system scenario was just entered: dropped without a question.
        ConfirmCase{1, IDOK, 1, 0, 0, 1, 0, 0, 0},
        // An open message box or a demo keeps the request waiting.
        ConfirmCase{0, IDOK, 0, 1, 0, 1, 2, 0, 0}, ConfirmCase{0, IDOK, 0, 0, 1, 1, 2, 0, 0},
        ConfirmCase{1, IDOK, 1, 0, 1, 1, 2, 1, 0}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) {
        const ConfirmCase& c = info.param;
        return "target" + std::to_string(c.target) + (c.answer == IDOK ? "_ok" : "_cancel") +
               (c.wait_cancel ? "_waitcancel" : "") + (c.box_open ? "_boxopen" : "") + (c.demo ? "_demo" : "");
    });

TEST_F(PumpTest, InactiveWindowClearsTheLatches) {
    struct Case {
        s32 launch_mode;
        s32 freeze;
        bool active;
        s32 click_after;
    };
    // One condition changes per row. The latches are cleared when launch mode and freeze are both
    // 0 and the window is inactive; launch mode 3, a freeze or an active window leaves them alone.
    const Case cases[] = {
        {0, 0, false, 0}, {3, 0, false, 1}, {0, 1, false, 1}, {0, 0, true, 1},
    };
    for (const Case& c : cases) {
        LaunchMode = c.launch_mode;
        ExitLaunch.input_freeze = c.freeze;
        SetActiveWindow(c.active ? MainWindow : kNoWindow);
        ClickRequest = 1;
        CancelRequest = 1;
        KeyLatches.enter = 1;
        KeyLatches.numpad0 = 1;
        CtrlSkipFlag = 1;
        EXPECT_EQ(PumpOnceAndCheckQuit(MainWindow), 1);
        EXPECT_EQ(ClickRequest, c.click_after) << c.launch_mode << c.freeze << c.active;
        EXPECT_EQ(CancelRequest, c.click_after);
        EXPECT_EQ(KeyLatches.enter, c.click_after);
        EXPECT_EQ(CtrlSkipFlag, c.click_after);
        EXPECT_EQ(KeyLatches.numpad0, 1);  // not among the cleared latches
    }
}

TEST_F(PumpTest, TimerOneCountsTicksAndShakesEveryFiveTicks) {
    ASSERT_NE(SetTimer(MainWindow, 1, 50, &OnTimerTick), 0u);
    ShakeMode = 1;
    ShakeStepTick = 0;
    std::vector<s32> phases;  // ShakeMode after each shake step
    s32 last_step = 0;
    // Up to tick 20 on the clock, not by passes: each shaken frame holds the
    // pump for 50 ms.
    while (TickCounter < 20) {
        SleepFor(1);
        PumpOneMessage();
        // ShakeStepTick holds the tick of the last step, so a change means a step has just run.
        // The step of tick 20 has to come in the same pass as the tick, because the loop ends
        // there.
        if (ShakeStepTick != last_step) {
            last_step = ShakeStepTick;
            phases.push_back(ShakeMode);
        }
    }
    EXPECT_EQ(ShakeStepTick, 20);
    // Steps at ticks 5, 10, 15, 20, alternating the phase bit.
    EXPECT_EQ(phases, (std::vector<s32>{3, 1, 3, 1}));
}

TEST_F(PumpTest, PointerMotionNeitherStarvesTimerOneNorDelaysAClick) {
    ASSERT_NE(SetTimer(MainWindow, 1, 50, &OnTimerTick), 0u);
    const u32 start = env->Now();
    // A fast pointer: two moves every millisecond, more than a pump takes.
    for (u32 ms = 1; ms <= 2000; ++ms) {
        env->ScheduleMove(start + ms, 100 + static_cast<s32>(ms % 300), 200);
        env->ScheduleMove(start + ms, 101 + static_cast<s32>(ms % 300), 201);
    }
    env->ScheduleButton(start + 1000, VK_LBUTTON, true, 150, 200);
    env->ScheduleButton(start + 1010, VK_LBUTTON, false, 150, 200);
    u32 click_seen = 0;
    s32 ticks_at_1000 = -1;
    // One millisecond and one pump per pass, so 2000 passes face 4000 scheduled moves; unmerged
    // moves would pile up ahead of the timer and the click.
    for (u32 pass = 1; pass <= 2000; ++pass) {
        SleepFor(1);
        PumpOnceAndCheckQuit(MainWindow);
        if (ClickRequest != 0 && click_seen == 0) click_seen = env->Now() - start;
        if (env->Now() - start == 1000) ticks_at_1000 = TickCounter;
    }
    // At 50 ms a tick, 1000 ms make 20 ticks and 2000 ms make 40; the bounds allow two fewer.
    EXPECT_GE(ticks_at_1000, 18);
    EXPECT_GE(TickCounter, 38);
    // The button goes down at 1000 and up at 1010: the request comes with the release, and at most
    // 3 ms after it.
    EXPECT_GE(click_seen, 1010u);
    EXPECT_LE(click_seen, 1013u);
    EXPECT_LE(QueuedMessageCount(), 1u);  // the moves were merged, not queued
}

TEST_F(PumpTest, LateTimerTicksOnce) {
    SetTimer(MainWindow, 1, 50, &OnTimerTick);
    // 500 ms hold ten periods of 50 ms, yet the pumps deliver one tick: missed periods are not
    // made up.
    env->Advance(500);
    for (int i = 0; i < 5; ++i) PumpOneMessage();
    EXPECT_EQ(TickCounter, 1);
}

TEST(Random, RangeAndStirring) {
    testing::EngineEnv env;
    EXPECT_EQ(RandomBelow(0), 0u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RandomBelow(1), 0u);
        EXPECT_LT(RandomBelow(70000), 65535u);
        EXPECT_LT(RandomBelow(6), 6u);
    }
    // The clock stirs the sequence: the same calls at other times differ.
    ResetPumpState();
    std::vector<u32> a, b;
    for (int i = 0; i < 8; ++i) a.push_back(RandomBelow(65535));
    // Both runs start from the reset state, so only the 12345 ms on the clock can tell them apart.
    ResetPumpState();
    env->Advance(12345);
    for (int i = 0; i < 8; ++i) b.push_back(RandomBelow(65535));
    EXPECT_NE(a, b);
}

TEST(Random, StateStepsAsItsTwoWordsSay) {
    testing::EngineEnv env;
    EXPECT_EQ(RandomState[0], 0x93713175u);
    EXPECT_EQ(RandomState[1], 0x57131739u);
    RandomState[0] = 0x00000003u;
    RandomState[1] = 0xFFFF0001u;
    const u32 t = Milliseconds();
    // The sum wraps at 32 bits. Its high half, scaled by the limit, is the result: a high half of
    // 0xFFFF gives 65535 * 1000 >> 16 = 999.
    const u32 s1 = 0x00000003u + 0xFFFF0001u + t;
    EXPECT_EQ(RandomBelow(1000), ((s1 >> 16) * 1000u) >> 16);
    EXPECT_EQ(RandomState[0], 0xFFFF8000u);  // the old second word rotated right by one
    EXPECT_EQ(RandomState[1], s1);
}

// The high word of wparam is a signed delta: positive latches 1, negative 0, and another message
// sets -1, so 0 is a real turn and not the idle value.
TEST(Wheel, LatchFollowsTheLastMessage) {
    LatchWheel(WM_MOUSEWHEEL, static_cast<uptr>(120) << 16);
    EXPECT_EQ(WheelLatch, 1);
    LatchWheel(WM_MOUSEWHEEL, static_cast<uptr>(static_cast<u16>(-120)) << 16);
    EXPECT_EQ(WheelLatch, 0);
    LatchWheel(WM_MOUSEMOVE, 0);
    EXPECT_EQ(WheelLatch, -1);
}

TEST(Cursor, ForceVisibleDrivesTheDisplayCount) {
    testing::EngineEnv env;
    EXPECT_EQ(ForceCursorVisible(0), -1);
    // A second hide counts on to -2, and one show then climbs past -1 to 0, where the cursor
    // becomes visible.
    EXPECT_EQ(ForceCursorVisible(0), -2);
    EXPECT_EQ(ForceCursorVisible(1), 0);
    EXPECT_EQ(ForceCursorVisible(1), 1);
    UpdateCursor(kNoWindow, kNoCursor);
    EXPECT_EQ(CurrentCursor(), kCursorNormal);
    SkipMode = 1;
    UpdateCursor(kNoWindow, kNoCursor);
    EXPECT_EQ(CurrentCursor(), kCursorSkip);
    SkipMode = 0;
    UpdateCursor(kNoWindow, 1);
    EXPECT_EQ(CurrentCursor(), IDC_WAIT);
}

}  // namespace
}  // namespace velmora
