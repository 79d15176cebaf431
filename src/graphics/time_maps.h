// The time maps of the patterned transitions: one byte per pixel of the
// canvas (the size of "backbuf") giving the progress level 0-255 at which
// the pixel turns from the old picture to the new one, and the 24-bit ramp
// of the soft wipes. Each generator builds a fresh pool image that the
// caller releases; on failure the result has no pixels. A type outside a
// generator's range gives a map of level 0 everywhere.
#pragma once
#include "base/types.h"
#include "graphics/image.h"

namespace velmora {

// The 8-bit map image itself.
using TransitionTimeMap = Image;

// The generator the random patterns draw from (RandomBelow); tests replace
// it to fix the draws.
using RandomSource = u32 (*)(u32 n);
extern RandomSource TimeMapRandom;

// Approximates sqrt(a^2 + b^2) in integers, wide enough that eight times
// the distance to a point far off the canvas cannot overflow.
s64 IntHypot(s64 a, s64 b);

TransitionTimeMap JaggedWipeMap(s32 type);
TransitionTimeMap IrisMap(Point point, s32 invert);
TransitionTimeMap RectangleMap(Point point, s32 invert);
TransitionTimeMap TileMap();
TransitionTimeMap InterlacedMap(s32 type);
TransitionTimeMap StraightWipeMap(s32 type);
Image SoftRampImage(s32 type);
TransitionTimeMap BlindsMap(s32 type);
TransitionTimeMap RandomBlocksMap();

}  // namespace velmora
