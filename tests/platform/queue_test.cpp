// The message queue, timers, windows and key state of the platform core, on
// the headless backend.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "support/headless_env.h"

namespace velmora::platform {
namespace {

// Runs the message queue against a headless backend whose clock and input the tests script, then
// compares the order in which messages come out. RecordingProc stores what reaches the test window
// in g_seen before passing it to DefWindowProc, and RecordTimer stores the ids of timers that call
// it. Both are plain functions without access to the fixture, so their records are globals, which
// SetUp empties for each test. A test schedules input or posts messages, advances the clock where
// time matters, and calls Drain to take and dispatch what is waiting.
std::vector<Msg> g_seen;
std::vector<uptr> g_timer_ids;

// Recording comes before DefWindowProc, which can itself bring on further messages: WM_SYSCOMMAND
// must stand in g_seen ahead of the WM_CLOSE it leads to.
sptr RecordingProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    Msg m;
    m.hwnd = hwnd;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    g_seen.push_back(m);
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void RecordTimer(Hwnd, u32, uptr id, u32) { g_timer_ids.push_back(id); }

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_timer_ids.clear();
        WindowClassDesc c;
        c.name = "test";
        c.proc = &RecordingProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        hwnd = CreateWindowRecord(0, "test", "title", WS_CAPTION | WS_SYSMENU, 10, 20, 806, 646, kNoWindow, 0);
        ASSERT_NE(hwnd, kNoWindow);
        ShowWindow(hwnd, SW_SHOW);
        // Creating and showing the window may bring messages of their own; they are dispatched
        // here and then forgotten, so that a test sees just what it caused.
        Drain();
        g_seen.clear();
    }

    // Returns message numbers in the order they left the queue, whereas g_seen holds what reached
    // the window procedure. WM_QUIT is taken like the others and does not end the loop.
    std::vector<u32> Drain() {
        std::vector<u32> order;
        Msg m;
        while (PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE)) {
            order.push_back(m.message);
            DispatchMessage(&m);
            // A message that keeps coming back, such as a paint that is never validated, would
            // loop forever; the loop gives up after 101 messages and the comparison fails instead.
            if (order.size() > 100) break;
        }
        return order;
    }

    testing::HeadlessEnv env;
    Hwnd hwnd = kNoWindow;
};

TEST_F(QueueTest, PostedInOrderThenQuitThenPaintThenTimer) {
    // The timer is due and the paint is pending before anything is posted, so the expected order
    // can come from the kinds of message alone, not from the order of these calls.
    SetTimer(hwnd, 7, 10, nullptr);
    env->Advance(10);
    InvalidateRect(hwnd, nullptr);
    PostQuitMessage(0);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    std::vector<u32> order = Drain();
    // Paint validates through DefWindowProc, the timer re-arms: the queue empties.
    EXPECT_EQ(order, (std::vector<u32>{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(QueueTest, MovesMergeUpToTheNextInputAndYieldToADueTimer) {
    const u32 t = env->Now();
    env->ScheduleMove(t, 5, 5);
    // Replaces the waiting move to (5, 5), as no other input lies between them. The button press
    // ends that merging, so (8, 9) starts a second move, which (30, 40) then replaces.
    env->ScheduleMove(t, 6, 7);
    env->ScheduleButton(t, VK_LBUTTON, true, 6, 7);
    env->ScheduleMove(t, 8, 9);
    env->ScheduleMove(t, 30, 40);  // dragging: the button is down
    // Brings the scheduled input into the queue before WM_USER is posted, which is why WM_USER
    // comes out last.
    PollBackendEvents();
    PostMessage(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(Drain(), (std::vector<u32>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_USER}));
    std::vector<Msg> moves;
    for (const Msg& m : g_seen) {
        if (m.message == WM_MOUSEMOVE) moves.push_back(m);
    }
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].lparam, MakeLParam(6, 7));
    EXPECT_EQ(moves[0].wparam & MK_LBUTTON, 0u);
    EXPECT_EQ(moves[1].lparam, MakeLParam(30, 40));
    EXPECT_EQ(moves[1].wparam & MK_LBUTTON, MK_LBUTTON);

    // A due timer goes before a queued move, not before other input.
    SetTimer(hwnd, 3, 10, nullptr);
    env->Advance(10);
    env->ScheduleMove(env->Now(), 50, 50);
    env->ScheduleButton(env->Now(), VK_LBUTTON, false, 50, 50);
    EXPECT_EQ(Drain(), (std::vector<u32>{WM_TIMER, WM_MOUSEMOVE, WM_LBUTTONUP}));
    // Timer 3 was never killed and re-armed when it was delivered, so another 10 ms makes it due
    // again, this time against a button press.
    env->Advance(10);
    env->ScheduleButton(env->Now(), VK_RBUTTON, true, 50, 50);
    EXPECT_EQ(Drain(), (std::vector<u32>{WM_RBUTTONDOWN, WM_TIMER}));
}

TEST_F(QueueTest, RangeFilterTakesTheMatchingMessageFirst) {
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, 0x468, 0, 0);
    Msg m;
    // Equal bounds let through one number, so WM_USER + 1 is passed over although it was posted
    // first. Bounds of 0 and 0, as used further down, mean no filter.
    ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0x468, 0x468, PM_NOREMOVE));
    EXPECT_EQ(m.message, 0x468u);
    EXPECT_EQ(QueuedMessageCount(), 2u);  // not removed
    ASSERT_EQ(GetMessage(&m, kNoWindow, 0x468, 0x468), 1);
    EXPECT_EQ(m.message, 0x468u);
    ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, QuitPassesAnyFilterAndGetMessageReturnsZero) {
    PostQuitMessage(3);
    Msg m;
    // WM_QUIT lies outside the range asked for and is still handed over; the zero result is what
    // ends a message loop, and wparam carries the exit code.
    EXPECT_EQ(GetMessage(&m, kNoWindow, 0x468, 0x468), 0);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wparam, 3u);
}

TEST_F(QueueTest, LateTimerIsDeliveredOnceAndRearmsFromDelivery) {
    SetTimer(hwnd, 1, 50, &RecordTimer);
    env->Advance(49);
    EXPECT_TRUE(Drain().empty());
    env->Advance(1000);  // twenty periods late
    EXPECT_EQ(Drain(), std::vector<u32>{WM_TIMER});
    EXPECT_EQ(g_timer_ids, std::vector<uptr>{1});
    // Counting from SetTimer, the late message was taken at 1049 ms, so the next is due at 1099:
    // nothing at 1098, one at 1099. Keeping to the original 50 ms grid would have fired at 1050.
    env->Advance(49);
    EXPECT_TRUE(Drain().empty());
    env->Advance(1);
    EXPECT_EQ(Drain(), std::vector<u32>{WM_TIMER});
    KillTimer(hwnd, 1);
    env->Advance(500);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(QueueTest, TimerAcrossTheClockWrap) {
    SetTimer(hwnd, 2, 50, &RecordTimer);
    // Walk to 10 ms before the wrap in steps the signed comparison can see.
    env->Advance(0x7FFFFFF0u);
    Drain();
    // Leaves the clock at 0xFFFFFFF5. The Drain after it delivers the timer, which re-arms for
    // 0xFFFFFFF5 + 50, wrapped to 0x27. A plain unsigned comparison would take that as already
    // past. After 30 ms the clock reads 0x13, too early; after 20 more it reads 0x27 and the timer
    // is due.
    env->Advance(0xFFFFFFFFu - Milliseconds() - 10);
    Drain();
    g_timer_ids.clear();
    env->Advance(30);
    EXPECT_TRUE(Drain().empty());
    env->Advance(20);
    Drain();
    EXPECT_EQ(g_timer_ids, std::vector<uptr>{2});
}

TEST_F(QueueTest, KeyStateFollowsTakenMessagesAsyncStateFollowsInput) {
    env->ScheduleKey(0, VK_SPACE, true);
    PollBackendEvents();
    // Not yet taken from the queue: the synchronous view still says up.
    EXPECT_GE(GetKeyState(VK_SPACE), 0);
    EXPECT_LT(GetAsyncKeyState(VK_SPACE), 0);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wparam, VK_SPACE);
    EXPECT_LT(GetKeyState(VK_SPACE), 0);
}

TEST_F(QueueTest, AsyncPressedSinceLastQueryBit) {
    env->ScheduleKey(0, VK_RETURN, true);
    env->ScheduleKey(0, VK_RETURN, false);
    PollBackendEvents();
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 1);  // up now, but went down since the last query
    // The query above used up the pressed bit.
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
}

TEST_F(QueueTest, CloseButtonArrivesAsSystemCloseThenClose) {
    env->ScheduleWindowEvent(0, RawEvent::Kind::CloseRequest);
    Drain();
    // At least two, since destroying the window may send more messages after WM_CLOSE.
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(g_seen[0].wparam, SC_CLOSE);
    EXPECT_EQ(g_seen[1].message, WM_CLOSE);
    EXPECT_FALSE(IsWindow(hwnd));  // DefWindowProc destroyed it
}

TEST_F(QueueTest, DestroyTwiceIsHarmless) {
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(QueueTest, ClientAreaOfCaptionedWindowAndAdjust) {
    Rect frame{0, 0, 800, 600};
    AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU, true);
    // The adjusted frame reaches left of and above zero, so its size is a difference of edges. It
    // was computed with a menu, and the window is given menu 101 to match; otherwise the client
    // height would not come back as 600.
    Hwnd w = CreateWindowRecord(0, "test", "menu", WS_CAPTION, 0, 0, frame.right - frame.left,
                                frame.bottom - frame.top, kNoWindow, 101);
    Rect client;
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client, (Rect{0, 0, 800, 600}));
}

TEST_F(QueueTest, FocusLossDeactivatesAndReleasesKeys) {
    env->ScheduleWindowEvent(0, RawEvent::Kind::FocusGained);
    env->ScheduleKey(0, VK_CONTROL, true);
    Drain();
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    // No key-up is scheduled for Control: losing the focus must release it in both key views.
    env->ScheduleWindowEvent(1, RawEvent::Kind::FocusLost);
    env->Advance(1);
    Drain();
    EXPECT_EQ(GetActiveWindow(), kNoWindow);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
}

TEST_F(QueueTest, DraggedWindowRecordFollowsAndHearsMove) {
    RawEvent moved;
    moved.kind = RawEvent::Kind::Moved;
    moved.x = 300;
    moved.y = 200;
    env->Schedule(0, moved);
    Drain();
    // The event's position is that of the client area, not of the outer frame, so client (0, 0)
    // maps to exactly (300, 200).
    Point client{0, 0};
    ClientToScreen(hwnd, &client);
    EXPECT_EQ(client, (Point{300, 200}));
    bool heard = false;
    for (const Msg& m : g_seen) heard |= m.message == WM_MOVE;
    EXPECT_TRUE(heard);
}

TEST_F(QueueTest, RegisteredMessagesShareOneNumberSpace) {
    u32 a = RegisterWindowMessage("MSWHEEL_ROLLMSG");
    EXPECT_GE(a, kFirstRegisteredMessage);
    // Names are matched without regard to case.
    EXPECT_EQ(RegisterWindowMessage("mswheel_rollmsg"), a);
    EXPECT_NE(RegisterWindowMessage("other"), a);
}

}  // namespace
}  // namespace velmora::platform
