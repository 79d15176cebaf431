// The layers of the scene below the interface: the background (a script
// colour or a gall picture), the scene filters with their overlay, the face
// layer, the interface pictures loaded at start, the wipe tile, the screen
// shake and the reset of every scene object. Also the picture loaders that
// every layer uses. Scene drawing goes to "backbuf" while the scene is hidden
// or being prepared, else to "mainbuf"; only "mainbuf" is presented.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

// Below 20 the background is script colour BackgroundId; from 20 on gall
// picture BackgroundId - 20; -1 while a scene state is being restored.
constexpr s32 kFirstPictureBackground = 20;
extern s32 BackgroundId;
extern s32 PreviousBackgroundId;
extern s32 BackgroundLeft;
extern s32 BackgroundTag;
extern s32 PreviousBackgroundTag;
extern Image BackgroundImage;

struct SceneFilterState {
    s32 grey = 0;
    s32 negative = 0;
    s32 multiply = 0;
    s32 tint = 0;  // 0 none, 1 and 2 the violet tints of the sprites
};
extern SceneFilterState SceneFilterFlags;
extern Image FilterOverlayImage;
void FreeFilterOverlayImage();

// The face picture the frame composition draws over the text windows while
// hidden is 0 (non-zero: hidden; 2 by the redraw preparation).
struct FaceLayerState {
    Image image;
    s32 id = -1;
    s32 x = 0;
    s32 y = 360;
    s32 width = 0;
    s32 height = 0;
    s32 hidden = 1;
};
extern FaceLayerState FaceLayer;
Rect FaceLayerRect();

extern Image SystemPartsImage;  // pall 40, the system button sheet
extern s32 SystemPartsNumber;   // the pall number it holds, -1 none
extern Image ChoiceSkinImage;
extern s32 ChoiceSkinId;
// 32 x 32 x 8-bit: the progress level at which each pixel of a tile
// switches in the tile transition.
extern Image WipeTile;
// Where picture loads deliver when the caller takes the pixels over; keeps
// the last picture loaded.
extern Image PictureWorkImage;

// The surface scene drawing goes to now, and whether that is "mainbuf".
s32 SceneTargetSurface();
bool SceneVisible();
// The rectangle of the surface, cut to the canvas, copied into "mainbuf"
// and presented; nothing for an empty one.
void PresentSceneRect(platform::Hwnd hwnd, s32 surface, Rect rect);

s32 LoadCg(platform::Hwnd hwnd, s32 number, s32 fallback, Image* image);
s32 LoadParts(platform::Hwnd hwnd, s32 number, Image* image);
s32 LoadPartsUncached(platform::Hwnd hwnd, s32 number, Image* image);
s32 LoadBackgroundCg(platform::Hwnd hwnd, s32 number);

s32 ShowBackground(platform::Hwnd hwnd, s32 x, s32 y, s32 number, s32 offset, s32 tag);
s32 ShowBackgroundAt(platform::Hwnd hwnd, s32 x, s32 y, s32 number);
s32 FillScreen(platform::Hwnd hwnd, s32 x, s32 y, s32 width, s32 height, s32 colour);
s32 DrawBackground(s32 surface, Rect rect);
s32 IsBackgroundId500Plus();

s32 ShowGreyscaleOverlay(platform::Hwnd hwnd, s32 number, s32 present);
s32 ShowMultiplyOverlay(platform::Hwnd hwnd, s32 number, s32 present);
s32 InvertScene(platform::Hwnd hwnd, s32 present);
s32 LoadFace(platform::Hwnd hwnd, s32 number);

s32 LoadSystemParts(platform::Hwnd hwnd);
s32 LoadChoiceSkin(platform::Hwnd hwnd);
s32 BuildWipeTile(platform::Hwnd hwnd);
void ForgetSystemPartPictures();

// Directions: 0 up, 1 down, 2 left, 3 right, 4 up-left, 5 up-right,
// 6 down-left, 7 down-right. One shaken frame of 50 ms; 0 when nothing was
// shifted (another direction, no memory, or a shift already running).
s32 ShiftScreen(platform::Hwnd hwnd, s32 direction, s32 pixels);
s32 ShakeScreen(platform::Hwnd hwnd, s32 pixels, s32 count);

void ResetSceneObjects(platform::Hwnd hwnd);
// Releases every picture of this module and of the sprites (shutdown).
void ReleaseSceneImages(platform::Hwnd hwnd);
// Puts the module's state back to its start values (tests).
void ResetSceneLayersState();

}  // namespace velmora
