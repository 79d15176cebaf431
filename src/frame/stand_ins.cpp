#include "frame/stand_ins.h"

#include "frame/settings.h"
#include "platform/messages.h"
#include "platform/windows.h"

namespace velmora {

s32 ChangeDisplayForMode(platform::Hwnd, s32) { return 1; }
s32 CheckColourDepth(platform::Hwnd) { return 1; }

s32 InitVirtualFullScreen() { return 1; }  // as with "nodx": no presenter yet
s32 RestoreDeviceState() { return 0; }
void ReleaseDirect3D() {}
s32 UploadFrameToTextures(platform::Hwnd, const Image*, const Rect*) { return 0; }

s32 MinimiseState = 0;
s32 WindowMinimised = 0;
s32 SessionLockCount = 0;
void RegisterSessionNotification(platform::Hwnd) {}
void UnregisterSessionNotification(platform::Hwnd) {}
void ForceForeground(platform::Hwnd hwnd) { platform::SetForegroundWindow(hwnd); }

Size TileSize;
s32 IsDirect3DUnavailable() { return Direct3DActive != 0 ? 0 : 1; }
Size GetTileSize() { return TileSize; }

s32 EnterFullScreen(platform::Hwnd, s32 new_mode, s32) {
    ScreenMode = new_mode;
    return 1;
}
s32 LeaveFullScreen(platform::Hwnd) {
    ScreenMode = 0;
    return 1;
}

bool RenderVirtualFullScreen() { return false; }

void MinimiseGame(platform::Hwnd) {}
s32 KeepRestoredWindowOnScreen(platform::Hwnd, platform::sptr) { return 0; }
void OnActivate(platform::Hwnd, platform::uptr, platform::sptr) {}
void OnActivateApp(platform::Hwnd, platform::uptr, platform::sptr) {}
void OnSessionChange(platform::Hwnd, platform::uptr) {}
platform::sptr OnWindowSize(platform::Hwnd hwnd, platform::uptr kind, platform::sptr size) {
    if (kind > platform::SIZE_MAXIMIZED) return 1;
    return platform::DefWindowProc(hwnd, platform::WM_SIZE, kind, size);
}
void OnQueryOpen(platform::Hwnd) {}
platform::sptr OnFullScreenModeMessage(platform::Hwnd, u32, platform::uptr, platform::sptr) { return 1; }

void ApplyConfigChanges(platform::Hwnd) {}

}  // namespace velmora
