// Single pixels of pool images for the tests that paint and read back
// surfaces and overlays, and a pattern that differs at every pixel.
#pragma once
#include <gtest/gtest.h>

#include "base/types.h"
#include "graphics/image.h"

namespace velmora::testing {

// The pixel at top-down (x, y), little-endian: 0xAARRGGBB for 32-bit,
// 0x00RRGGBB for 24-bit.
u32 PixelAt(const Image& image, s32 x, s32 y);
void SetPixelAt(const Image& image, s32 x, s32 y, u32 v);
void FillImage(const Image& image, u32 v);

// A different 0x00RRGGBB colour at every pixel of the canvas.
u32 PatternColour(s32 x, s32 y);

// Every colour byte within one level: 32-bit overlays blend onto the 24-bit
// canvas at 255/256 even where opaque, so an opaque pixel may come out one
// level short.
::testing::AssertionResult NearColour(u32 got, u32 want);

}  // namespace velmora::testing
