// The presenter: the canvas copied into a grid of textures and drawn by the
// rendering device in every screen mode, unscaled in a window and in full
// screen mode 1, scaled between black bars in the virtual full screen.
// Without a device every caller falls back to the plain paint.
#pragma once
#include "base/types.h"
#include "platform/presenter.h"
#include "platform/win_defs.h"

namespace velmora {

struct Image;

constexpr s32 kTileSlots = 25;
// Texture ids of the tiles, row after row from the top; -1 where none.
extern s32 TileTable[kTileSlots];
extern Size TileSize;
extern s32 DeviceLost;
// Identity, or scaling by (s, s, 1) in mode 2; kept as the scale.
struct Matrix4 {
    float m[4][4];
};
extern Matrix4 WorldMatrix;
extern platform::PresentParameters PresentParametersValue;

s32 InitVirtualFullScreen();
s32 RestoreDeviceState();
s32 ResetDevice();
void ReleaseDirect3D();
void BuildWorldMatrix();
s32 UploadFrameToTextures(platform::Hwnd hwnd, const Image* image, const Rect* rect);
bool RenderVirtualFullScreen();
s32 IsDirect3DUnavailable();
Size GetTileSize();

void ResetPresenterState();

}  // namespace velmora
