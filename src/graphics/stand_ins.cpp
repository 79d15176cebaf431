#include "graphics/stand_ins.h"

#include "frame/archive.h"
#include "platform/windows.h"

namespace velmora {

s32 BackgroundId = 0;
s32 PreviousBackgroundId = 0;
FaceLayerState FaceLayer;
Rect FaceLayerRect() { return Rect{}; }
SceneFilterState SceneFilterFlags;
void FreeFilterOverlayImage() {}

s32 RunSpriteMotions(platform::Hwnd) { return 1; }
s32 ShiftScreen(platform::Hwnd, s32, s32) { return 1; }
void ResetSceneObjects(platform::Hwnd) {}
s32 LoadSystemParts(platform::Hwnd) { return 1; }
s32 LoadChoiceSkin(platform::Hwnd) { return 1; }
s32 BuildWipeTile(platform::Hwnd) { return 1; }
void ForgetSystemPartPictures() {}
void ReleaseEngineImages(platform::Hwnd) {}

s32 FillScreen(s32, s32, s32, s32, s32) { return 1; }

void TickAnimChannels() {}

void RefreshDirtyScene() {}

s32 SpriteMotionRunning = 0;

ScrollPaintRectState ScrollPaintRect;

Image FaceLayerImage;
s32 LoadParts(s32 number, Image* image) { return LoadPartsImage(platform::kNoWindow, number, image); }

// --- until the scene layers land -------------------------------------------
s32 LoadCg(platform::Hwnd hwnd, s32 number, s32 fallback, Image* image) {
    for (s32 n = number;; --n) {
        if (LoadCgImage(hwnd, n, 1, image)) return 1;
        if (fallback == 0 || n <= 0) return 0;
    }
}
Image WipeTile;

}  // namespace velmora
