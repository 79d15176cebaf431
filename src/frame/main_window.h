// The main window procedure and the input latches it sets, which every wait,
// menu and button polls and clears; the window-state words it keeps; hiding
// the text windows until the next input, the voice-replay key and placing the
// pointer.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

extern s32 ClickRequest;
extern s32 CancelRequest;
extern s32 CtrlSkipFlag;

struct KeyLatchSet {
    s32 enter = 0;
    s32 esc = 0;
    s32 numpad0 = 0;
    s32 space = 0;
    s32 page_up = 0;
    s32 page_down = 0;
    s32 end = 0;
    s32 home = 0;
};
extern KeyLatchSet KeyLatches;

// The main window's top-left corner on the screen in window mode, with the
// copy the settings record keeps; and the window-mode position remembered
// while in full screen.
struct WindowPositionState {
    s32 x = 0;
    s32 y = 0;
    s32 copy_x = 0;
    s32 copy_y = 0;
};
extern WindowPositionState WindowPosition;
extern Point WindowedPosition;

// Set while the text windows are hidden until the next input.
extern s32 TextWindowHidden;

// What the pointer was over at the last hit test: -1 outside the window, 5 a
// hint or message box, 2 an enabled choice row, 3 a text window, 0 none.
extern s32 PointerZone;
// 1 while a menu is being tracked.
extern s32 MenuLoopActive;
// The next left release latches nothing.
extern s32 IgnoreNextLeftRelease;
// 3 after a release of that button; the button and box loops step them.
extern s32 LeftButtonPhase;
extern s32 RightButtonPhase;
// 1 left, 2 right: the button released while ClickWaitResultWanted is set
// (by the commands that want it); 2 also means the recorded wait is over.
extern s32 ClickWaitResult;
extern s32 ClickWaitResultWanted;

// Messages the program posts to its own main window.
constexpr u32 MovieEventMessage = 0x40D;
constexpr u32 RestoreFullScreenMessage = 0x466;
constexpr u32 MinimiseFullScreenMessage = 0x467;

// Clears CancelRequest, ClickRequest, the Home, End, Page Down, Page Up,
// Space, Esc and Enter latches and CtrlSkipFlag (not the Numpad 0 latch).
void ClearInputLatches();

platform::sptr MainWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);

// Hides everything drawn over the scene until the next click or key.
void HideTextWindowUntilInput(platform::Hwnd hwnd);
// Keeps the message box's modal popup at its place over the canvas.
void MoveModalPopup();
// Plays the voice of the current message, or of the backlog row under the
// pointer. Returns 1.
s32 ReplayVoiceKey(platform::Hwnd hwnd);
// x, y on the 800 x 600 canvas. True when the pointer was placed.
bool SetCursorInWindow(platform::Hwnd hwnd, s32 x, s32 y);
bool CentreCursorInWindow(platform::Hwnd hwnd);

void ResetMainWindowState();

}  // namespace velmora
