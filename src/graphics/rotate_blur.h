// The geometric kernels of the transitions and sprite effects: an integer
// rotation of a 24-bit picture, the box it covers, a horizontal box blur of
// 24 and 32-bit pictures, and an area-averaging shrink.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/image.h"

namespace velmora {

// The box RotateImage covers for a w x h picture turned by `angle` whole
// degrees about `pivot` and shifted by `offset`, cut to {0, 0, w, h}. It is
// empty (right <= left or bottom <= top) once the picture has left.
Rect RotatedBounds(Size size, Point pivot, Point offset, s32 angle);
// Draws the 24-bit src turned and shifted into the 24-bit dst (nearest
// neighbour; pixels whose source falls outside src keep their value) and
// returns the box it covered. A positive angle turns counter-clockwise on
// screen. dst and src must be different buffers.
Rect RotateImage(const Image& dst, const Image& src, Point pivot, Point offset, s32 angle);

// The largest radius the blur takes; a larger one counts as this.
constexpr s32 kMaxBlurRadius = 64;
// Horizontal box blur of every row: the window of pixel x is x - r + 1 ...
// x + r, cut at 0 and at width - 2, over a fixed divisor of 2r (so the ends
// of a row darken). r <= 0 copies. dst and src share one layout and must be
// different buffers. 1, or 0 when the images do not fit.
s32 BoxBlurRows24(const Image& dst, const Image& src, s32 radius);
// The same on all four bytes of 32-bit pixels, alpha included.
s32 BoxBlurRows32(const Image& dst, const Image& src, s32 radius);

// Draws the whole of src scaled into `box` of dst, each destination pixel
// the rounded mean of the source pixels its area covers (meant for
// shrinking; a box larger than src repeats pixels). Both images 24 or both
// 32-bit; the box is cut to dst.
s32 ShrinkImage(const Image& dst, Rect box, const Image& src);

}  // namespace velmora
