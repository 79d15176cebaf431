// The three screen modes (a window; full screen at 800 x 600; the virtual
// full screen, a borderless window over the monitor with the canvas scaled
// between black bars), the display changes they need, the window's place on
// the monitor and the scale and letterbox that the presenter, the pointer
// mapping and the movie window use; the colour-depth check at engine start
// and the settings screen's apply.
#pragma once
#include <string>

#include "base/types.h"
#include "frame/screen_state.h"
#include "platform/display.h"
#include "platform/win_defs.h"

namespace velmora {

// Window mode style: caption, system menu, minimise and maximise boxes.
constexpr u32 kWindowModeStyle = 0xCB0000;

s32 EnterFullScreen(platform::Hwnd hwnd, s32 new_mode, s32 old_mode);
s32 LeaveFullScreen(platform::Hwnd hwnd);
s32 ChangeDisplayForMode(platform::Hwnd hwnd, s32 mode);
s32 PlaceWindowOnMonitor(platform::Hwnd hwnd, platform::Hmonitor monitor);
float ComputeFullScreenScale();
s32 FindFullScreenMode(const char* device_name, platform::DisplayMode* mode);
platform::DisplayMode GetCurrentDisplayMode(const char* device_name);
platform::DisplayMode GetWindowMonitorMode(platform::Hwnd hwnd);
void CheckColourDepth(platform::Hwnd hwnd);
void ApplyConfigChanges(platform::Hwnd hwnd);

// The colour-depth warning (dialog 160): IDYES or IDNO.
s32 ShowColourDepthDialog(platform::Hwnd owner);

void ResetScreenModes();

}  // namespace velmora
