// Minimising, activation and session lock: the sound and the movie are
// suspended while the game is minimised or the desktop locked and resumed
// afterwards; in full screen the display mode is given back before the
// window is minimised and changed again when it comes back, both after a
// settle delay carried by two private messages.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// 0 normal; 1 suspended; 2 a full-screen mode-change message is pending.
extern s32 MinimiseState;
// 1 from the minimise until the window is asked to open again.
extern s32 WindowMinimised;
// Nesting count of session locks and disconnects.
extern s32 SessionLockCount;
// The millisecond clock when a mode-change message was last posted.
extern u32 ModeChangeStamp;

// How long a full-screen mode change waits for the system to settle.
constexpr u32 kModeChangeSettleMs = 256;

void MinimiseGame(platform::Hwnd hwnd);
s32 KeepRestoredWindowOnScreen(platform::Hwnd hwnd, platform::sptr window_pos);
void ForceForeground(platform::Hwnd hwnd);
s32 RegisterSessionNotification(platform::Hwnd hwnd);
s32 UnregisterSessionNotification(platform::Hwnd hwnd);
void OnSessionChange(platform::Hwnd hwnd, platform::uptr code);
void OnActivate(platform::Hwnd hwnd, platform::uptr wparam, platform::sptr lparam);
void OnActivateApp(platform::Hwnd hwnd, platform::uptr active, platform::sptr thread_id);
// WM_SIZE, WM_QUERYOPEN and the two mode-change messages of the main window.
platform::sptr OnWindowSize(platform::Hwnd hwnd, platform::uptr kind, platform::sptr size);
void OnQueryOpen(platform::Hwnd hwnd);
platform::sptr OnFullScreenModeMessage(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);

void ResetWindowState();

}  // namespace velmora
