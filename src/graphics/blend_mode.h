// How a blit or a fill combines its source with the destination.
#pragma once
#include "base/types.h"

namespace velmora {

// The numbers are the ones scripts and callers pass; anything outside 0-4 is
// refused by every operation that takes a mode.
enum class BlendMode : s32 {
    Copy = 0,
    Blend = 1,              // alpha blend; over composition onto a 32-bit target
    BlendKeepAlpha = 2,     // as Blend, but the target keeps its alpha and alpha-0 pixels stay
    Multiply = 3,           // multiply, blended in by the source alpha
    MultiplyKeepAlpha = 4,  // as Multiply with the alpha rule of BlendKeepAlpha
};

constexpr bool IsValidBlendMode(BlendMode mode) {
    return static_cast<s32>(mode) >= 0 && static_cast<s32>(mode) <= 4;
}

}  // namespace velmora
