// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/surfaces.h"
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

// sprite motions
s32 RunSpriteMotions(platform::Hwnd hwnd);
s32 ShiftScreen(platform::Hwnd hwnd, s32 direction, s32 pixels);
void ResetSceneObjects(platform::Hwnd hwnd);
s32 LoadSystemParts(platform::Hwnd hwnd);
s32 LoadChoiceSkin(platform::Hwnd hwnd);
s32 BuildWipeTile(platform::Hwnd hwnd);
void ForgetSystemPartPictures();
void ReleaseEngineImages(platform::Hwnd hwnd);

// transition catalogue
void FadeOutToColour(platform::Hwnd hwnd, s32 speed, s32 half, s32 colour);
void FadeInScene(platform::Hwnd hwnd, s32 speed, s32 mix);

// backgrounds and scene layers: a solid fill of a rectangle of the scene
s32 FillScreen(s32 x, s32 y, s32 width, s32 height, s32 colour);

// transition drivers, for the window procedure
s32 IsTransitionRunning();

// animation channels: one step of every due channel, on every wait pass
void TickAnimChannels();

// sprites and scene redraw: the per-pass refresh of a live background
void RefreshDirtyScene();

// sprite motions: 1 while the motions animate
extern s32 SpriteMotionRunning;

// panning: the window last drawn from "scrollbuf", which WM_PAINT repaints
struct ScrollPaintRectState {
    s32 x = 0;
    s32 y = 0;
    s32 width = 0;
    s32 height = 0;
    s32 source_x = 0;
    s32 source_y = 0;
};
extern ScrollPaintRectState ScrollPaintRect;

// backgrounds and scene layers: the face picture, drawn over the text
// windows at FaceLayerRect() while FaceLayer.hidden is 0; and a pall picture
// (stands in by reading the archive directly)
extern Image FaceLayerImage;
s32 LoadParts(s32 number, Image* image);

// transition drivers: presents a rectangle unless it is empty
s32 PresentRectIfNotEmpty(platform::Hwnd hwnd, Rect rect, s32 immediate);

}  // namespace velmora
