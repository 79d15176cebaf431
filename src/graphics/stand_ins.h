// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/surfaces.h"
// The transitions have landed; their callers still find them through here.
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "platform/win_defs.h"

namespace velmora {

struct Image;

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

// backgrounds and scene layers: a solid fill of a rectangle of the scene
s32 FillScreen(s32 x, s32 y, s32 width, s32 height, s32 colour);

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

// --- until the scene layers land -------------------------------------------
// backgrounds and scene layers: a gall picture into `image`, with fallback
// to lower numbers when it cannot be loaded (stands in by reading the
// archive directly); 1 when one was delivered.
s32 LoadCg(platform::Hwnd hwnd, s32 number, s32 fallback, Image* image);
// backgrounds and scene layers: the 32 x 32 8-bit levels of the tile
// transition (no pixels until built).
extern Image WipeTile;

}  // namespace velmora
