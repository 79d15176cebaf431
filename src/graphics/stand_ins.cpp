#include "graphics/stand_ins.h"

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
s32 ShiftScreen(platform::Hwnd, s32, s32) { return 1; }
void ResetSceneObjects(platform::Hwnd) {}
s32 LoadSystemParts(platform::Hwnd) { return 1; }
s32 LoadChoiceSkin(platform::Hwnd) { return 1; }
s32 BuildWipeTile(platform::Hwnd) { return 1; }
void ForgetSystemPartPictures() {}
void ReleaseEngineImages(platform::Hwnd) {}

s32 CreateSurface(platform::Hwnd, s32, s32, s32, s32) { return 1; }
void ClearSurfaceHandles() {}
void DestroyAllSurfaces(platform::Hwnd) {}
Image* SurfaceImage(s32) { return nullptr; }

s32 ClearSurface(platform::Hwnd, s32) { return 1; }
s32 PresentRect(s32, s32, s32, s32, s32) { return 1; }

}  // namespace velmora
