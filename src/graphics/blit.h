// Blits: a rectangle of one image copied or combined onto another at a
// point, in every blend mode, with an optional clip rectangle and opacity,
// and a solid colour drawn through an 8-bit coverage mask. Every blit clips
// first and then walks the rows in memory order.
#pragma once
#include "base/types.h"
#include "graphics/blend_mode.h"
#include "graphics/image.h"

namespace velmora {

// Narrows the destination point and the source rectangle to what both
// images can hold; 1 when something is left.
s32 ClipBlitRects(s32 dstWidth, s32 dstHeight, Point* at, s32 srcWidth, s32 srcHeight, Rect* srcRect);

// 1 when something was drawn or the depth pair draws nothing; 0 when either
// image has no pixels, nothing is left after clipping, or the source, the
// destination depth or the mode is one that blits do not take.
s32 Blit(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode);
// As Blit, drawing only inside `clip` (destination coordinates).
s32 BlitClipped(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode, Rect clip);

// As Blit with a global opacity 0-255: 0 draws nothing, 255 is the plain
// blit, and in between a 32-bit source is faded onto a 24-bit destination
// (other destinations are refused). 8 and 24-bit sources ignore it.
s32 BlitOpacity(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode, s32 opacity);
s32 BlitOpacityClipped(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode, s32 opacity,
                       Rect clip);

// Paints colour (0xAARRGGBB, alpha unused) through the mask's bytes as alpha
// onto a 24 or 32-bit destination; maskRect is in mask coordinates.
s32 DrawColourThroughMask(const Image& dst, Point at, const Image& mask, u32 colour, Rect maskRect, BlendMode mode);

// Each 24-bit pixel of `src` written to `dst` as blue, green, red, 255.
void ExpandRowBgrToBgra(u8* dst, const u8* src, s32 count);

}  // namespace velmora
