#include "frame/main_window.h"

#include "frame/pump.h"
#include "platform/messages.h"
#include "platform/windows.h"

namespace velmora {

s32 ClickRequest = 0;
s32 CancelRequest = 0;
s32 CtrlSkipFlag = 0;
KeyLatchSet KeyLatches;
s32 TextWindowHidden = 0;
WindowPositionState WindowPosition;
Point WindowedPosition;

void ClearInputLatches() {
    CancelRequest = 0;
    ClickRequest = 0;
    s32 numpad0 = KeyLatches.numpad0;
    KeyLatches = KeyLatchSet{};
    KeyLatches.numpad0 = numpad0;
    CtrlSkipFlag = 0;
}

// The dispatch of the main window. Only the rows the running frame needs are
// here yet: the wheel latch, destruction, the close request and painting.
platform::sptr MainWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    using namespace platform;
    LatchWheel(message, wparam);
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 1;
        case WM_CLOSE:
            EngineState = 2;  // the pump asks whether to quit
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            UpdateCursor(hwnd, kNoCursor);
            return 1;
        case WM_PAINT:
            BeginPaint(hwnd);
            EndPaint(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

void ResetMainWindowState() {
    ClickRequest = 0;
    CancelRequest = 0;
    CtrlSkipFlag = 0;
    KeyLatches = KeyLatchSet{};
    TextWindowHidden = 0;
    WindowPosition = WindowPositionState{};
    WindowedPosition = Point{};
}

}  // namespace velmora
