#include "frame/pump.h"

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "graphics/scene_layers.h"
#include "graphics/transitions.h"
#include "media/movies.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/variables.h"
#include "text/hover_hints.h"
#include "text/message_box.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

s32 EngineState = 0;
s32 ReturnTarget = 0;
s32 TickCounter = 0;
s32 ShakeMode = 0;
s32 ShakeStepTick = 0;
s32 IndicatorBlinkTick = 0;
s32 ClickWaitState = 0;
s32 WheelLatch = -1;
u32 OldWheelMessage = 0;
s32 QuitReceived = 0;

u32 RandomState[2] = {kRandomSeed0, kRandomSeed1};

s32 ConfirmKindForTarget(s32 target) {
    static constexpr s32 kKinds[6] = {0, 1, 2, 3, 10, 11};
    return (target >= 0 && target < 6) ? kKinds[target] : 0;
}

s32 PumpOneMessage() {
    using namespace platform;
    Msg msg;
    s32 got;
    // The backlog scroll repeat goes before anything older in the queue.
    if (PeekMessage(&msg, kNoWindow, BacklogScrollMessage, BacklogScrollMessage, PM_NOREMOVE)) {
        got = GetMessage(&msg, kNoWindow, BacklogScrollMessage, BacklogScrollMessage);
    } else if (PeekMessage(&msg, kNoWindow, 0, 0, PM_NOREMOVE)) {
        got = GetMessage(&msg, kNoWindow, 0, 0);
    } else {
        return 1;  // never blocks
    }
    if (got == 0 || got == -1) {
        // The window system wants the program to end: stop every loop, and
        // let the game loop end rather than start another run.
        QuitReceived = 1;
        EngineState = 3;
        ReturnTarget = 0;
        return 0;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return 1;
}

s32 PumpOnceAndCheckQuit(platform::Hwnd hwnd) {
    using namespace platform;
    (void)hwnd;
    if (IsMoviePlaying()) {
        bool has_focus = GetFocus() != kNoWindow;
        bool key = has_focus && (GetKeyState(VK_RETURN) < 0 || GetKeyState(VK_SPACE) < 0);
        if ((ClickRequest != 0 || key) && DemoMode != 0) {
            StopMovie();
            CancelRequest = 0;
            ClickRequest = 0;
            if (DemoAbortable != 0) DemoAborted = 1;
        }
    }
    if (DemoMode != 0) return PumpOneMessage();

    if (GetActiveWindow() == kNoWindow && LaunchMode == 0 && ExitLaunch.input_freeze == 0) {
        // Input aimed at other programs never reaches a wait.
        ClearInputLatches();
        return PumpOneMessage() == 0 ? 0 : 1;
    }

    if (MessageBoxOpen == 0 && EngineState == 2) {
        if (WaitCancelFlag != 0) {
            // A system scenario has just been entered: drop the request.
            EngineState = 0;
            ReturnTarget = 0;
            return 1;
        }
        s32 answer = ConfirmAction(MainWindow, ConfirmKindForTarget(ReturnTarget));
        // The game's own box waits in a loop of its own: an end that came
        // meanwhile stands, whatever was answered.
        if (EngineState == 3) return 0;
        if (answer == 1) {
            if (IsMoviePlaying()) StopMovie();
            RestoreVolumes();
            MarkTextRead(hwnd, 1);
            if (ReturnTarget == 0) {
                EngineState = 3;
                ExitLaunch.input_freeze = 1;
                return 0;
            }
            if (ReturnTarget == 5) {
                EngineState = 4;
                return 1;
            }
            EngineState = 3;
            return 0;
        }
        ReturnTarget = 0;
        if (GetMovieRunState() == 1) ToggleMoviePause();
        EngineState = 0;
        return 1;
    }
    return PumpOneMessage() == 0 ? 0 : 1;
}

void OnTimerTick(platform::Hwnd hwnd, u32, platform::uptr, u32) {
    using namespace platform;
    TickCounter += 1;
    if (HoverHintsEnabled != 0) TickHint(hwnd);
    if (ShakeMode != 0 && TickCounter > ShakeStepTick + 4) {
        // Phase and tick first: the shift pumps for 50 ms, and a tick inside
        // it must not find the step still due.
        const s32 direction = (ShakeMode & 2) == 0 ? 0 : 1;
        ShakeMode ^= 2;
        ShakeStepTick = TickCounter;
        ShiftScreen(hwnd, direction, 15);
    }
    if (ClickWaitState == 2 && TextWindowHidden == 0 && SceneHidden == 0 && TickCounter > IndicatorBlinkTick + 10) {
        if (HasWaitIndicatorPos(CurrentTextWindow) && GetActiveWindow() != kNoWindow && PopupState == 0 && !IsWaitingForVoice(hwnd, 1)) {
            ToggleWaitIndicator(hwnd, 1);
        }
        IndicatorBlinkTick = TickCounter;
    }
}

// Only the oldest systems sent the wheel as a registered message; none of
// the systems this program runs on do.
void RegisterOldWheelMessage() { OldWheelMessage = 0; }

void LatchWheel(u32 message, platform::uptr wparam) {
    if (message == platform::WM_MOUSEWHEEL || (OldWheelMessage != 0 && message == OldWheelMessage)) {
        WheelLatch = static_cast<s16>(platform::HiWord(wparam)) >= 0 ? 1 : 0;
    } else {
        WheelLatch = -1;
    }
}

u32 RandomBelow(u32 n) {
    u32 m = n < 65535u ? n : 65535u;
    u32 t = platform::Milliseconds();
    u32 sum = RandomState[0] + RandomState[1];
    RandomState[0] = (RandomState[1] >> 1) | (RandomState[1] << 31);
    RandomState[1] = sum + t;
    return ((RandomState[1] >> 16) * m) >> 16;
}

void UpdateCursor(platform::Hwnd, platform::Cursor cursor) {
    using namespace platform;
    if (cursor == kNoCursor) {
        u32 id = SkipMode != 0 ? kCursorSkip : (AutoMode != 0 ? kCursorAuto : kCursorNormal);
        SetCursor(LoadCursorResource(id));
    } else if (cursor == 1) {
        SetCursor(IDC_WAIT);
    } else {
        SetCursor(cursor);
    }
}

s32 ForceCursorVisible(s32 show) {
    s32 count;
    if (show != 0) {
        do count = platform::ShowCursor(true);
        while (count < 0);
    } else {
        do count = platform::ShowCursor(false);
        while (count >= 0);
    }
    return count;
}

s32 TimesSixteen(s32 x) { return x * 16; }

void ResetPumpState() {
    EngineState = 0;
    ReturnTarget = 0;
    TickCounter = 0;
    ShakeMode = 0;
    ShakeStepTick = 0;
    IndicatorBlinkTick = 0;
    ClickWaitState = 0;
    WheelLatch = -1;
    OldWheelMessage = 0;
    QuitReceived = 0;
    RandomState[0] = kRandomSeed0;
    RandomState[1] = kRandomSeed1;
}

}  // namespace velmora
