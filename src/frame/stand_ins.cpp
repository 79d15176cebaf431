#include "frame/stand_ins.h"

#include "platform/messages.h"
#include "platform/windows.h"

namespace velmora {

platform::Hwnd MenuBarWindow = platform::kNoWindow;
s32 FullScreenMenuBarShown = 0;
platform::sptr MenuBarWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    return platform::DefWindowProc(hwnd, message, wparam, lparam);
}
void EnableMenuPopupByPosition(u32, s32, s32) {}
void DrawMenuBar(platform::Hwnd) {}
void UpdateMenuItems(platform::Hwnd, s32, s32, s32, s32, s32, s32, s32, s32) {}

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

void ReadFileVersionText() {}

}  // namespace velmora
