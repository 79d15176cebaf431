// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

struct Image;

// transitions
extern s32 SceneHidden;
extern s32 ScenePreparing;
extern s32 ScreenBlanked;
extern s32 BlankColour;
extern s32 ScreenEffectMode;

// backgrounds and scene layers
extern s32 BackgroundId;
extern s32 PreviousBackgroundId;
struct FaceLayerState {
    s32 hidden = 1;
    s32 id = -1;
};
extern FaceLayerState FaceLayer;
// The face picture's place on the canvas.
Rect FaceLayerRect();
struct SceneFilterState {
    s32 grey = 0;
    s32 negative = 0;
    s32 multiply = 0;
    s32 tint = 0;
};
extern SceneFilterState SceneFilterFlags;
void FreeFilterOverlayImage();
s32 ShiftScreen(platform::Hwnd hwnd, s32 direction, s32 pixels);
void ResetSceneObjects(platform::Hwnd hwnd);
s32 LoadSystemParts(platform::Hwnd hwnd);
s32 LoadChoiceSkin(platform::Hwnd hwnd);
s32 BuildWipeTile(platform::Hwnd hwnd);
void ForgetSystemPartPictures();
void ReleaseEngineImages(platform::Hwnd hwnd);

// screen surfaces
s32 CreateSurface(platform::Hwnd hwnd, s32 width, s32 height, s32 bits_per_pixel, s32 index);
void ClearSurfaceHandles();
void DestroyAllSurfaces(platform::Hwnd hwnd);
Image* SurfaceImage(s32 index);

// frame composition
s32 ClearSurface(platform::Hwnd hwnd, s32 index);
s32 PresentRect(s32 x, s32 y, s32 width, s32 height, s32 repaint);

}  // namespace velmora
