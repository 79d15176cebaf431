// Whole-image pixel kernels of the screen transitions and filters. The
// byte-wise ones treat an image as one flat run of bytes (row padding
// included); every image involved must be at least as large as the
// destination. Destination and source may be the same image. Each returns
// 1, or 0 when an image is missing or too small.
#pragma once
#include "base/types.h"
#include "graphics/image.h"

namespace velmora {

// dst = max(src - L, 0) per byte; L is level clamped to 0-255, halved when
// `half` is non-zero. The bytes run in steps of eight that end at the end of
// the buffer; a remainder at the front is left alone.
s32 SubtractLevel(const Image& dst, s32 level, s32 half, const Image& src);
// dst = min(src + L, 255) per byte, L as above.
s32 AddLevel(const Image& dst, s32 level, s32 half, const Image& src);
// src copied into dst, then the colour (COLORREF 0x00BBGGRR, as the script
// colours give it) filled over all of dst at alpha L in mode 1.
s32 FillColourOver(const Image& dst, u32 colorref, s32 level, s32 half, const Image& src);
// dst = a + floor((b - a) * alpha / 256) per byte, alpha clamped to 0-255.
s32 Crossfade(const Image& dst, s32 alpha, const Image& a, const Image& b);
// The same with the weight taken from the map's byte at the same offset.
s32 AlphaMapBlend(const Image& dst, const Image& map, const Image& a, const Image& b);
// One frame of the soft wipe at progress p (0-256): the weights of `ramp`,
// growing from black to the ramp up to 128 and from the ramp to white after
// it, as Crossfade(map, 2p, black, ramp) and AddLevel(map, 2p - 256, 0, ramp)
// make them, and then AlphaMapBlend(dst, map, old, target). Where the ramp
// has the destination's size the weights are made in registers and used at
// once, and `map` is not touched; otherwise they fill `map` first.
s32 SoftWipeFrame(const Image& dst, const Image& map, const Image& ramp, s32 p, const Image& old,
                  const Image& target);
// Per 24-bit pixel: keep's pixel while the 8-bit map's level there is above
// progress (clamped to 0-256), target's pixel otherwise. All four images
// share one size; dst may be keep itself.
s32 ThresholdSelect(const Image& dst, s32 progress, const Image& map, const Image& keep, const Image& target);
// dst = floor((a + b) / 2) per byte over the whole buffer.
s32 AverageImages(const Image& dst, const Image& a, const Image& b);

}  // namespace velmora
