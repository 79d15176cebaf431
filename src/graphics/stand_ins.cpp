#include "graphics/stand_ins.h"

#include "frame/archive.h"
#include "platform/windows.h"
#include "text/stand_ins.h"

namespace velmora {

s32 SceneHidden = 0;
s32 ScenePreparing = 0;
s32 ScreenBlanked = 0;
s32 BlankColour = 0;
s32 ScreenEffectMode = 0;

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
// Reads the skin straight from its archive; a game without one shows the
// rows' text alone.
s32 LoadChoiceSkin(platform::Hwnd hwnd) {
    LoadCgImage(hwnd, ChoiceSkinPicture, 1, &ChoiceSkinImage);
    return 1;
}
s32 BuildWipeTile(platform::Hwnd) { return 1; }
void ForgetSystemPartPictures() {}
void ReleaseEngineImages(platform::Hwnd) {}


void FadeOutToColour(platform::Hwnd, s32, s32, s32) {}
void FadeInScene(platform::Hwnd, s32, s32) {}

s32 FillScreen(s32, s32, s32, s32, s32) { return 1; }

s32 IsTransitionRunning() { return 0; }

void TickAnimChannels() {}

void RefreshDirtyScene() {}

s32 SpriteMotionRunning = 0;

ScrollPaintRectState ScrollPaintRect;

Image FaceLayerImage;
s32 LoadParts(s32 number, Image* image) { return LoadPartsImage(platform::kNoWindow, number, image); }

s32 PresentRectIfNotEmpty(platform::Hwnd, Rect, s32) { return 1; }

}  // namespace velmora
