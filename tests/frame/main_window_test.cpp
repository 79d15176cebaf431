// The main window procedure on the headless backend: scripted input through
// the platform's queue into the latches, the hit test, pointer placement,
// the start position and hiding the text windows until the next input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "graphics/sprite_motions.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/waits.h"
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

constexpr u32 kMenu = 101;
// The window's frame at (100, 100): client (103, 143)-(903, 743), the menu
// strip above it from y 123, the caption from y 103.
constexpr s32 kLeft = 100;
constexpr s32 kTop = 100;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowClassDesc c;
        c.name = "velmora";
        c.proc = &MainWndProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        Rect frame{0, 0, 800, 600};
        AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU, true);
        MainWindow = CreateWindowRecord(0, "velmora", "Velmora", WS_CAPTION | WS_SYSMENU, kLeft, kTop,
                                        frame.right - frame.left, frame.bottom - frame.top, kNoWindow, kMenu);
        ASSERT_NE(MainWindow, kNoWindow);
        ShowWindow(MainWindow, SW_SHOW);
        SetActiveWindow(MainWindow);
        for (s32& w : VisibleWindowList) w = -1;
        // The words of modules not written yet, which no reset reaches.
        SkipMode = AutoMode = BacklogOpen = MessageBoxOpen = PopupState = MenuWaitState = 0;
        MinimiseState = SpriteMotionRunning = CurrentTextWindow = 0;
        CurrentVoiceId = SystemButtonHover = -1;
        ChoiceBoxClosed = 2;
        ASSERT_TRUE(testing::ReadyTestSounds(env));
        Settle(3);
    }

    // Pumps the way the waits do, one message per millisecond.
    void Settle(int passes) {
        for (int i = 0; i < passes; ++i) {
            SleepFor(1);
            PumpOneMessage();
        }
    }

    testing::EngineEnv env;
};

// The latches and the words the procedure sets, compared as one.
struct Latches {
    s32 click = 0, cancel = 0, enter = 0, esc = 0, numpad0 = 0, space = 0, ctrl = 0, others = 0;
    s32 engine_state = 0, return_target = 0, screen_mode = 0;
    friend bool operator==(const Latches&, const Latches&) = default;
};

void PrintTo(const Latches& l, std::ostream* os) {
    *os << "click " << l.click << " cancel " << l.cancel << " enter " << l.enter << " esc " << l.esc << " numpad0 "
        << l.numpad0 << " space " << l.space << " ctrl " << l.ctrl << " home/end/pages " << l.others << " state "
        << l.engine_state << " target " << l.return_target << " screen mode " << l.screen_mode;
}

Latches Snapshot() {
    const KeyLatchSet& k = KeyLatches;
    s32 others = k.home + k.end + k.page_up + k.page_down;
    return Latches{ClickRequest, CancelRequest, k.enter, k.esc, k.numpad0, k.space, CtrlSkipFlag, others,
                   EngineState, ReturnTarget, ScreenMode};
}

enum class Do { KeyDown, KeyUp, RightDown, RightUp, LeftDown, LeftUp, PointerOut, Close, SetAllLatches };
struct Input {
    Do what;
    u32 vk = 0;
};

struct LatchCase {
    std::string name;
    s32 mouse = 3;
    s32 hidden = 0;
    s32 box_open = 0;
    bool close_greyed = false;
    s32 screen_mode = 0;
    s32 return_target = 0;
    s32 ignore_release = 0;
    std::vector<Input> inputs;
    Latches expect;
    s32 engine_state = 0;
};

void SetAllLatches() {
    ClickRequest = CancelRequest = CtrlSkipFlag = 1;
    KeyLatches = KeyLatchSet{1, 1, 1, 1, 1, 1, 1, 1};
}

class LatchTable : public MainWindowTest, public ::testing::WithParamInterface<LatchCase> {};

TEST_P(LatchTable, ScriptedInput) {
    const LatchCase& c = GetParam();
    Settings.mouse = c.mouse;
    Settings.fsmodedef = 2;
    TextWindowHidden = c.hidden;
    MessageBoxOpen = c.box_open;
    ScreenMode = c.screen_mode;
    ReturnTarget = c.return_target;
    EngineState = c.engine_state;
    IgnoreNextLeftRelease = c.ignore_release;
    if (c.close_greyed) EnableSystemMenuItem(MainWindow, SC_CLOSE, false);
    for (const Input& in : c.inputs) {
        u32 at = env->Now() + 1;
        switch (in.what) {
            case Do::KeyDown: env->ScheduleKey(at, in.vk, true); break;
            case Do::KeyUp: env->ScheduleKey(at, in.vk, false); break;
            case Do::RightDown: env->ScheduleButton(at, VK_RBUTTON, true, 300, 300); break;
            case Do::RightUp: env->ScheduleButton(at, VK_RBUTTON, false, 300, 300); break;
            case Do::LeftDown: env->ScheduleButton(at, VK_LBUTTON, true, 300, 300); break;
            case Do::LeftUp: env->ScheduleButton(at, VK_LBUTTON, false, 300, 300); break;
            case Do::PointerOut: env->ScheduleMove(at, -40, 300); break;
            case Do::Close: env->ScheduleWindowEvent(at, RawEvent::Kind::CloseRequest); break;
            case Do::SetAllLatches: SetAllLatches(); continue;
        }
        Settle(5);
    }
    EXPECT_EQ(Snapshot(), c.expect);
}

constexpr Input kRightDown{Do::RightDown};
constexpr Input kRightUp{Do::RightUp};
constexpr Input kLeftDown{Do::LeftDown};
constexpr Input kLeftUp{Do::LeftUp};
constexpr Input kSetAll{Do::SetAllLatches};
constexpr Input kAlt{Do::KeyDown, VK_MENU};
Input Down(u32 vk) { return Input{Do::KeyDown, vk}; }
Input Up(u32 vk) { return Input{Do::KeyUp, vk}; }

// Everything the clears leave alone after all latches were set.
constexpr Latches kCleared{.numpad0 = 1};

INSTANTIATE_TEST_SUITE_P(
    MainWindow, LatchTable,
    ::testing::Values(
        // The "mouse" setting 1 acts on the right release, the others while it is held.
        LatchCase{"Mouse1RightPress", 1, 0, 0, false, 0, 0, 0, {kRightDown}, {}},
        LatchCase{"Mouse1RightRelease", 1, 0, 0, false, 0, 0, 0, {kRightDown, kRightUp}, {.cancel = 1}},
        LatchCase{"Mouse2RightPress", 2, 0, 0, false, 0, 0, 0, {kRightDown}, {.cancel = 1}},
        LatchCase{"Mouse2RightRelease", 2, 0, 0, false, 0, 0, 0, {kRightDown, kRightUp}, {}},
        LatchCase{"Mouse3RightPress", 3, 0, 0, false, 0, 0, 0, {kRightDown}, {.cancel = 1}},
        LatchCase{"Mouse3RightRelease", 3, 0, 0, false, 0, 0, 0, {kRightDown, kRightUp}, {}},
        LatchCase{"Mouse5RightPress", 5, 0, 0, false, 0, 0, 0, {kRightDown}, {.cancel = 1}},
        LatchCase{"Mouse5RightRelease", 5, 0, 0, false, 0, 0, 0, {kRightDown, kRightUp}, {}},
        // Leaving the window with the right button held withdraws the request.
        LatchCase{"Mouse3RightPressThenPointerLeaves", 3, 0, 0, false, 0, 0, 0, {kRightDown, {Do::PointerOut}}, {}},
        LatchCase{"LeftClick", 3, 0, 0, false, 0, 0, 0, {kLeftDown, kLeftUp}, {.click = 1}},
        LatchCase{"LeftPressWithdrawsClick", 3, 0, 0, false, 0, 0, 0, {kSetAll, kLeftDown}, {0, 1, 1, 1, 1, 1, 1, 4}},
        // The release after a maximise by double click is no click; the next one is.
        LatchCase{"ReleaseAfterMaximise", 3, 0, 0, false, 0, 0, 1, {kLeftUp}, {}},
        LatchCase{"ClickAfterMaximise", 3, 0, 0, false, 0, 0, 1, {kLeftUp, kLeftDown, kLeftUp}, {.click = 1}},
        LatchCase{"EscDown", 3, 0, 0, false, 0, 0, 0, {Down(VK_ESCAPE)}, {.cancel = 1, .esc = 1}},
        LatchCase{"EscDownUp", 3, 0, 0, false, 0, 0, 0, {Down(VK_ESCAPE), Up(VK_ESCAPE)}, {}},
        LatchCase{"Numpad0Down", 3, 0, 0, false, 0, 0, 0, {Down(VK_NUMPAD0)}, {.cancel = 1, .esc = 1, .numpad0 = 1}},
        LatchCase{"Numpad0DownUp", 3, 0, 0, false, 0, 0, 0, {Down(VK_NUMPAD0), Up(VK_NUMPAD0)}, {}},
        LatchCase{"EnterAndSpace", 3, 0, 0, false, 0, 0, 0, {Down(VK_RETURN), Down(VK_SPACE)}, {.enter = 1, .space = 1}},
        // While the text windows are hidden a key-down does nothing, a key-up still clears.
        LatchCase{"HiddenKeyDownDoesNothing", 3, 1, 0, false, 0, 0, 0,
                  {Down(VK_RETURN), Down(VK_ESCAPE), Down(VK_SPACE)}, {}},
        LatchCase{"HiddenKeyUpClears", 3, 1, 0, false, 0, 0, 0, {kSetAll, Up(VK_RETURN), Up(VK_ESCAPE)},
                  {1, 0, 0, 0, 1, 1, 1, 4}},
        // An Alt+letter that is no mnemonic clears every latch but Numpad 0; a
        // mnemonic in full screen opens the menu bar instead.
        LatchCase{"AltLetterNoMnemonic", 3, 0, 0, false, 0, 0, 0, {kAlt, kSetAll, Down('Q')}, kCleared},
        LatchCase{"AltMnemonicInWindow", 3, 0, 0, false, 0, 0, 0, {kAlt, kSetAll, Down('S')}, kCleared},
        LatchCase{"AltMnemonicInFullScreen", 3, 0, 0, false, 1, 0, 0, {kAlt, kSetAll, Down('S')},
                  {1, 1, 1, 1, 1, 1, 1, 4, 0, 0, 1}},
        // Alt+Enter enters the "fsmodedef" mode (2 here), and leaves full screen.
        LatchCase{"AltEnterFromWindow", 3, 0, 0, false, 0, 0, 0, {kAlt, Down(VK_RETURN)}, {.screen_mode = 2}},
        LatchCase{"AltEnterFromFullScreen", 3, 0, 0, false, 1, 0, 0, {kAlt, Down(VK_RETURN)}, {.screen_mode = 0}},
        // A close asks to quit, whatever request was pending.
        LatchCase{"CloseAsksToQuit", 3, 0, 0, false, 0, 1, 0, {{Do::Close}}, {.engine_state = 2}},
        // A stop already decided (a confirmed quit or return, a fatal error) stands.
        LatchCase{"CloseDuringAStopKeepsIt", 3, 0, 0, false, 0, 1, 0, {{Do::Close}},
                  {.engine_state = 3, .return_target = 1}, 3},
        LatchCase{"AltF4AsksToQuit", 3, 0, 0, false, 0, 1, 0, {kAlt, Down(VK_F1 + 3)}, {.engine_state = 2}},
        // A box that may not be interrupted greys the close entry.
        LatchCase{"CloseWhileCloseGreyed", 3, 0, 1, true, 0, 0, 0, {{Do::Close}}, {}},
        LatchCase{"CloseWhileInterruptibleBoxOpen", 3, 0, 1, false, 0, 0, 0, {{Do::Close}}, {.engine_state = 2}},
        LatchCase{"AltF4WhileBoxOpen", 3, 0, 1, false, 0, 0, 0, {kAlt, Down(VK_F1 + 3)}, {}},
        LatchCase{"AltF4WhileCloseGreyed", 3, 0, 0, true, 0, 0, 0, {kAlt, Down(VK_F1 + 3)}, {}},
        // A held key swallows the system commands.
        LatchCase{"CloseWhileCtrlHeld", 3, 0, 0, false, 0, 0, 0, {Down(VK_CONTROL), {Do::Close}}, {.ctrl = 1}},
        LatchCase{"CtrlUpReenablesClose", 3, 0, 0, true, 0, 0, 0,
                  {Down(VK_CONTROL), Up(VK_CONTROL), {Do::Close}}, {.engine_state = 2}}),
    [](const ::testing::TestParamInfo<LatchCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, HitTestZonesAndAnswers) {
    struct Case {
        s32 motion;
        s32 box;
        Point at;
        sptr answer;
        s32 zone;
    };
    const Point client{500, 400}, menu{500, 130}, caption{500, 110}, outside{50, 50};
    const Case cases[] = {
        {0, 0, client, HTCLIENT, 0},  {0, 0, menu, HTMENU, 0},     {0, 0, caption, HTCAPTION, 0},
        {0, 0, outside, HTNOWHERE, -1},
        // While sprites move, nothing but the client area answers.
        {1, 0, client, HTCLIENT, 0},  {1, 0, menu, HTBORDER, 0},   {1, 0, caption, HTBORDER, 0},
        {1, 0, outside, HTBORDER, -1},
        // While a message box is open the menu bar is out of use.
        {0, 1, client, HTCLIENT, 5},  {0, 1, menu, HTBORDER, 5},   {0, 1, caption, HTCAPTION, 5},
    };
    for (const Case& c : cases) {
        SpriteMotionRunning = c.motion;
        MessageBoxOpen = c.box;
        sptr r = SendMessage(MainWindow, WM_NCHITTEST, 0, MakeLParam(c.at.x, c.at.y));
        EXPECT_EQ(r, c.answer) << c.motion << c.box << " at " << c.at.x << "," << c.at.y;
        EXPECT_EQ(PointerZone, c.zone) << c.motion << c.box << " at " << c.at.x << "," << c.at.y;
    }
}

TEST_F(MainWindowTest, PointerPlacementStaysInsideTheWindow) {
    struct Case {
        s32 screen_mode;
        Point canvas;
        Point screen;
    };
    const Case cases[] = {
        {0, {0, 0}, {103, 143}},
        {0, {799, 599}, {902, 742}},
        // Clamped to the last pixel inside the window, never onto its edge.
        {0, {5000, 5000}, {905, 745}},
        {0, {-500, -500}, {100, 100}},
        // In full screen off the top line, where the menu bar would open.
        {1, {0, -500}, {103, 101}},
    };
    for (const Case& c : cases) {
        ScreenMode = c.screen_mode;
        ASSERT_TRUE(SetCursorInWindow(MainWindow, c.canvas.x, c.canvas.y));
        Point p;
        GetCursorPos(&p);
        EXPECT_EQ(p, c.screen) << c.canvas.x << "," << c.canvas.y;
        EXPECT_EQ(env->cursor(), c.screen);
    }
    ScreenMode = 0;
    ASSERT_TRUE(CentreCursorInWindow(MainWindow));
    Point p;
    GetCursorPos(&p);
    EXPECT_EQ(p, (Point{503, 443}));
    EXPECT_FALSE(CentreCursorInWindow(kNoWindow));
    ShowWindow(MainWindow, SW_MINIMIZE);
    EXPECT_FALSE(SetCursorInWindow(MainWindow, 10, 10));
}

TEST_F(MainWindowTest, SavedPositionOffTheScreenIsMovedBackAtStart) {
    struct Case {
        Point saved;
        Point windowed;
        Point opened;
        Point windowed_after;
    };
    // The desktop is 1920 x 1080 and the window 806 x 646: centred at (557, 217).
    const Case cases[] = {
        {{300, 200}, {300, 200}, {300, 200}, {300, 200}},
        {{1800, 1000}, {-700, -500}, {1800, 1000}, {-700, -500}},  // partly on screen: left alone
        {{5000, 200}, {300, -2000}, {557, 217}, {557, 217}},
        {{-3000, -3000}, {300, 200}, {557, 217}, {300, 200}},
    };
    for (const Case& c : cases) {
        WindowPosition = WindowPositionState{c.saved.x, c.saved.y, c.saved.x, c.saved.y};
        WindowedPosition = c.windowed;
        Hwnd w = CreateWindowRecord(0, "velmora", "Velmora", WS_CAPTION | WS_SYSMENU, c.saved.x, c.saved.y, 806, 646,
                                    kNoWindow, kMenu);
        Rect r;
        ASSERT_TRUE(GetWindowRect(w, &r));
        EXPECT_EQ((Point{r.left, r.top}), c.opened) << c.saved.x << "," << c.saved.y;
        EXPECT_EQ((Point{WindowPosition.x, WindowPosition.y}), c.opened);
        EXPECT_EQ((Point{WindowPosition.copy_x, WindowPosition.copy_y}), c.opened);
        EXPECT_EQ(WindowedPosition, c.windowed_after);
        DestroyWindow(w);
        Msg m;
        while (PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) break;
        }
    }
}

// Samples the state while HideTextWindowUntilInput waits.
struct Sample {
    s32 hidden = -1, minimise = -1, close_enabled = -1, choice = -1;
};
Sample g_sample;
void SampleState(Hwnd, u32, uptr id, u32) {
    g_sample = Sample{TextWindowHidden, MinimiseState, IsSystemMenuItemEnabled(MainWindow, SC_CLOSE) ? 1 : 0,
                      ChoiceBoxClosed};
    KillTimer(MainWindow, id);
}

TEST_F(MainWindowTest, HideTextWindowUntilInputHoldsUntilAKeyIsPressedAndReleased) {
    VisibleWindowList[0] = 0;
    ChoiceBoxClosed = 0;  // a choice box is open, so it hides with the windows
    Settings.autolong = 4;
    TickCounter = 7;
    u32 t0 = env->Now();
    SetTimer(MainWindow, 9, 30, &SampleState);
    // The close button is greyed while the windows are hidden.
    env->ScheduleWindowEvent(t0 + 40, RawEvent::Kind::CloseRequest);
    env->ScheduleKey(t0 + 100, VK_SPACE, true);
    env->ScheduleKey(t0 + 200, VK_SPACE, false);
    HideTextWindowUntilInput(MainWindow);
    u32 elapsed = env->Now() - t0;
    EXPECT_GE(elapsed, 200u);
    EXPECT_LE(elapsed, 205u);
    EXPECT_EQ(g_sample.hidden, 1);
    EXPECT_EQ(g_sample.minimise, 1);
    EXPECT_EQ(g_sample.close_enabled, 0);
    EXPECT_EQ(g_sample.choice, 2);
    EXPECT_EQ(TextWindowHidden, 0);
    EXPECT_EQ(MinimiseState, 0);
    EXPECT_EQ(ChoiceBoxClosed, 0);
    EXPECT_TRUE(IsSystemMenuItemEnabled(MainWindow, SC_CLOSE));
    EXPECT_EQ(EngineState, 0);
    EXPECT_EQ(KeyLatches.space, 0);
    EXPECT_EQ(AutoModeDeadline, 7 + 40);
}

TEST_F(MainWindowTest, HideTextWindowUntilInputNeedsSomethingToHide) {
    ChoiceBoxClosed = 2;
    u32 t0 = env->Now();
    HideTextWindowUntilInput(MainWindow);
    EXPECT_EQ(env->Now(), t0);
    EXPECT_TRUE(IsSystemMenuItemEnabled(MainWindow, SC_CLOSE));
    VisibleWindowList[0] = 0;
    MenuWaitState = 2;  // a button menu waits
    HideTextWindowUntilInput(MainWindow);
    EXPECT_EQ(env->Now(), t0);
}

TEST_F(MainWindowTest, VoiceKeyReplaysTheCurrentVoice) {
    CurrentVoiceId = 42;
    env->ScheduleKey(env->Now() + 1, 'V', true);
    Settle(3);
    EXPECT_EQ(GetChannelSoundId(MainWindow, 1), 42);
    EXPECT_EQ(IsSoundPlaying(MainWindow, 1), 1);
    // In the backlog view only a voiced row under the pointer plays; none is.
    StopAllSounds(MainWindow);
    CurrentTextWindow = 15;
    for (s32 hover : {-1, 1003, 2001}) {
        SystemButtonHover = hover;
        EXPECT_EQ(ReplayVoiceKey(MainWindow), 1);
        EXPECT_EQ(GetChannelSoundId(MainWindow, 1), -1) << hover;
    }
}

TEST_F(MainWindowTest, PaintValidatesAndMovesAreRemembered) {
    InvalidateRect(MainWindow, nullptr);
    UpdateWindow(MainWindow);
    EXPECT_FALSE(HasInvalidRegion(MainWindow));
    TextWindowHidden = 1;  // paints "mainbuf" instead
    InvalidateRect(MainWindow, nullptr);
    Settle(2);
    EXPECT_FALSE(HasInvalidRegion(MainWindow));
    MoveWindow(MainWindow, 40, 60, 806, 666);
    EXPECT_EQ(WindowPosition.x, 40);
    EXPECT_EQ(WindowPosition.copy_y, 60);
}

TEST_F(MainWindowTest, MenuCommandsAndMenuLoop) {
    SetAllLatches();
    EXPECT_EQ(SendMessage(MainWindow, WM_COMMAND, 40155, 0), 1);
    EXPECT_EQ(Snapshot(), kCleared);
    EXPECT_EQ(SendMessage(MainWindow, WM_ENTERMENULOOP, 0, 0), 0);
    EXPECT_EQ(MenuLoopActive, 1);
    SendMessage(MainWindow, WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(MenuLoopActive, 0);
    // An unmatched mnemonic closes the menu.
    EXPECT_EQ(SendMessage(MainWindow, WM_MENUCHAR, 'Q', 0), MNC_CLOSE << 16);
    // A press in the video window is a click.
    EXPECT_EQ(SendMessage(MainWindow, WM_PARENTNOTIFY, WM_LBUTTONDOWN, 0), 0);
    EXPECT_EQ(ClickRequest, 1);
    // A system command is swallowed while a latch is set, else it clears them.
    KeyLatches.space = 1;
    SendMessage(MainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsIconic(MainWindow));
    KeyLatches.space = 0;
    SendMessage(MainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(MainWindow));
    EXPECT_EQ(ClickRequest, 0);
}

}  // namespace
}  // namespace velmora
