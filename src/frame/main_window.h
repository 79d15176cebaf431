// The main window procedure and the input latches it sets, which every wait,
// menu and button polls and clears.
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

// Clears CancelRequest, ClickRequest, the Home, End, Page Down, Page Up,
// Space, Esc and Enter latches and CtrlSkipFlag (not the Numpad 0 latch).
void ClearInputLatches();

platform::sptr MainWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);

void ResetMainWindowState();

}  // namespace velmora
