// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "frame/screen_state.h"
#include "platform/win_defs.h"

namespace velmora {

// screen modes
s32 ChangeDisplayForMode(platform::Hwnd hwnd, s32 mode);
s32 CheckColourDepth(platform::Hwnd hwnd);

// the presenter
struct Image;
s32 InitVirtualFullScreen();
s32 RestoreDeviceState();
void ReleaseDirect3D();
s32 UploadFrameToTextures(platform::Hwnd hwnd, const Image* image, const Rect* rect);

// minimising, activation and session lock
extern s32 MinimiseState;
extern s32 WindowMinimised;
extern s32 SessionLockCount;
void RegisterSessionNotification(platform::Hwnd hwnd);
void UnregisterSessionNotification(platform::Hwnd hwnd);
void ForceForeground(platform::Hwnd hwnd);

// the presenter, for the system report: 1 when there is no Direct3D device
// (the presenter is off unless Direct3DActive says otherwise), and its tile
// size
extern Size TileSize;
s32 IsDirect3DUnavailable();
Size GetTileSize();

// the main window's callees of the screen modes: the mode is switched at once
s32 EnterFullScreen(platform::Hwnd hwnd, s32 new_mode, s32 old_mode);
s32 LeaveFullScreen(platform::Hwnd hwnd);

// the main window's callee of the presenter: false, the GDI path paints
bool RenderVirtualFullScreen();

// the main window's callees of minimising, activation and session lock
void MinimiseGame(platform::Hwnd hwnd);
s32 KeepRestoredWindowOnScreen(platform::Hwnd hwnd, platform::sptr window_pos);
void OnActivate(platform::Hwnd hwnd, platform::uptr wparam, platform::sptr lparam);
void OnActivateApp(platform::Hwnd hwnd, platform::uptr active, platform::sptr thread_id);
void OnSessionChange(platform::Hwnd hwnd, platform::uptr code);
platform::sptr OnWindowSize(platform::Hwnd hwnd, platform::uptr kind, platform::sptr size);
void OnQueryOpen(platform::Hwnd hwnd);
platform::sptr OnFullScreenModeMessage(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);

// screen modes: apply what the settings screen changed
void ApplyConfigChanges(platform::Hwnd hwnd);

}  // namespace velmora
