// Key auto-repeat, the one-shot mouse-leave request and the system menu's
// Close and Minimise entries, on the headless backend.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "support/headless_env.h"

namespace velmora::platform {
namespace {

// Feeds scripted key, pointer and window events to one captioned window and checks what its
// procedure receives. RecordingProc keeps each message in g_seen and then lets DefWindowProc act
// on it, so a test can check both the messages and their effect, such as a minimised or destroyed
// window. SetUp empties g_seen once the window is up; within a test the record keeps growing, so
// the numbers from Count are running totals.
std::vector<Msg> g_seen;

sptr RecordingProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    Msg m;
    m.hwnd = hwnd;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    g_seen.push_back(m);
    return DefWindowProc(hwnd, message, wparam, lparam);
}

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        WindowClassDesc c;
        c.name = "test";
        c.proc = &RecordingProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        // Client area (103, 123)-(903, 723).
        hwnd = CreateWindowRecord(0, "test", "title", WS_CAPTION | WS_SYSMENU, 100, 100, 806, 626, kNoWindow, 0);
        ShowWindow(hwnd, SW_SHOW);
        SetActiveWindow(hwnd);
        Drain();
        g_seen.clear();
    }

    void Drain() {
        Msg m;
        // The limit of 100 keeps a message that is raised again and again from hanging the test.
        for (int i = 0; i < 100 && PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
    }

    size_t Count(u32 message) const {
        size_t n = 0;
        for (const Msg& m : g_seen) n += m.message == message ? 1 : 0;
        return n;
    }

    testing::HeadlessEnv env;
    Hwnd hwnd = kNoWindow;
};

TEST_F(WindowInputTest, AutoRepeatIsRepeatedKeyDowns) {
    env->ScheduleKey(0, VK_UP, true);
    Drain();
    // 0x8000 says the key is down now, 1 that it was pressed since the last query. Asking clears
    // the second, so the loop below finds it set again just because a repeat came in.
    EXPECT_EQ(GetAsyncKeyState(VK_UP) & 0x8001, 0x8001);
    for (int i = 1; i <= 2; ++i) {
        env->ScheduleKeyRepeat(env->Now(), VK_UP);
        Drain();
        // Each repeat counts as a press for the polling loops.
        EXPECT_EQ(GetAsyncKeyState(VK_UP) & 0x8001, 0x8001) << i;
        EXPECT_EQ(GetAsyncKeyState(VK_UP) & 1, 0);
    }
    env->ScheduleKey(env->Now(), VK_UP, false);
    Drain();
    std::vector<u32> messages;
    std::vector<bool> repeats;
    for (const Msg& m : g_seen) {
        messages.push_back(m.message);
        // Bit 30 of lparam tells whether the key was already down before the message: clear for
        // the first press, set for the repeats and for the release.
        repeats.push_back((static_cast<u32>(m.lparam) & (1u << 30)) != 0);
    }
    EXPECT_EQ(messages, (std::vector<u32>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(repeats, (std::vector<bool>{false, true, true, true}));
    EXPECT_GE(GetKeyState(VK_UP), 0);
}

TEST_F(WindowInputTest, MouseLeaveIsPostedOncePerRequest) {
    env->ScheduleMove(0, 300, 300);
    Drain();
    ASSERT_TRUE(TrackMouseLeave(hwnd));
    env->ScheduleMove(0, 500, 500);  // still inside
    Drain();
    EXPECT_EQ(Count(WM_MOUSELEAVE), 0u);
    // Positions count from the client area's corner, so 900 is beyond its width of 800.
    env->ScheduleMove(0, 900, 300);  // out on the right
    Drain();
    EXPECT_EQ(Count(WM_MOUSELEAVE), 1u);
    // The request has lapsed: back in and out again posts nothing.
    env->ScheduleMove(0, 300, 300);
    env->ScheduleMove(0, -5, 300);
    Drain();
    EXPECT_EQ(Count(WM_MOUSELEAVE), 1u);
    // Asked while the pointer is outside: at once.
    ASSERT_TRUE(TrackMouseLeave(hwnd));
    Drain();
    EXPECT_EQ(Count(WM_MOUSELEAVE), 2u);
    EXPECT_FALSE(TrackMouseLeave(kNoWindow));
}

TEST_F(WindowInputTest, GreyedSystemMenuEntriesAreNotCarriedOut) {
    // The result is the entry's earlier state, 1 for enabled and 0 for greyed, or -1 where there
    // is nothing to change, as for SC_MAXIMIZE on this window.
    EXPECT_EQ(EnableSystemMenuItem(hwnd, SC_CLOSE, false), 1);
    EXPECT_EQ(EnableSystemMenuItem(hwnd, SC_MINIMIZE, false), 1);
    EXPECT_EQ(EnableSystemMenuItem(hwnd, SC_MAXIMIZE, false), -1);
    EXPECT_EQ(EnableSystemMenuItem(kNoWindow, SC_CLOSE, false), -1);
    // The window manager's close button and Alt+F4 both arrive as the system
    // close command, which a greyed entry refuses.
    env->ScheduleWindowEvent(0, RawEvent::Kind::CloseRequest);
    env->ScheduleKey(0, VK_MENU, true);
    // VK_F1 + 3 is F4, pressed while Alt is still held.
    env->ScheduleKey(0, VK_F1 + 3, true);
    Drain();
    EXPECT_EQ(Count(WM_SYSCOMMAND), 2u);
    EXPECT_EQ(Count(WM_CLOSE), 0u);
    // Sent straight to the window procedure, so no Drain is needed before looking at the result.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsIconic(hwnd));

    EXPECT_EQ(EnableSystemMenuItem(hwnd, SC_MINIMIZE, true), 0);
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(EnableSystemMenuItem(hwnd, SC_CLOSE, true), 0);
    env->ScheduleWindowEvent(0, RawEvent::Kind::CloseRequest);
    Drain();
    // One in total: the two refused attempts above added none.
    EXPECT_EQ(Count(WM_CLOSE), 1u);
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
}  // namespace velmora::platform
