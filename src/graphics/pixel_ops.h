// The integer pixel operators that every fill, blit and transition kernel
// shares. A pixel travels as four bytes packed little-endian into a u32:
// blue in bits 0-7, green 8-15, red 16-23 and alpha in 24-31 (for a 24-bit
// pixel the top byte is whatever follows it and is of no meaning here).
#pragma once
#include "base/types.h"

namespace velmora {

constexpr u32 PixelAlpha(u32 p) { return p >> 24; }
constexpr u32 PixelColour(u32 p) { return p & 0x00FFFFFFu; }
constexpr u32 WithAlpha(u32 p, u32 a) { return (p & 0x00FFFFFFu) | (a << 24); }

// Moves each colour byte of d toward s by a/256 of the signed difference
// (floored), so the result never passes s; a is 0-255 and at 255 the result
// stops one step short of s when s > d. The fourth byte comes back from d.
constexpr u32 BlendPixel(u32 d, u32 s, u32 a) {
    u32 out = d & 0xFF000000u;
    for (u32 shift = 0; shift < 24; shift += 8) {
        const s32 dc = static_cast<s32>((d >> shift) & 0xFF);
        const s32 sc = static_cast<s32>((s >> shift) & 0xFF);
        const s32 v = dc + (((sc - dc) * static_cast<s32>(a)) >> 8);
        out |= static_cast<u32>(v) << shift;
    }
    return out;
}

// Byte-wise product of all four bytes, each floor(p * q / 256).
constexpr u32 MultiplyPixel(u32 p, u32 q) {
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const u32 v = (((p >> shift) & 0xFF) * ((q >> shift) & 0xFF)) >> 8;
        out |= v << shift;
    }
    return out;
}

// Over composition of a non-premultiplied source s (alpha sa) onto d (alpha
// da), in the fixed-point form the engine's pictures were made with: the
// colour approximates (s*sa*256 + d*(256-sa)*da) / D and the alpha is D/256,
// D = sa*256 + da*(256-sa). The alpha bytes of d and s are not read.
constexpr u32 OverPixel(u32 d, u32 s, u32 da, u32 sa) {
    if (da == 0 && sa == 0) return 0;
    const u32 D = sa * 256 + da * (256 - sa);
    const u32 R = 8388607 / D + 1;
    u32 out = (D / 256) << 24;
    if (D == 256) return out;  // one alpha is 1, the other 0: no colour survives
    for (u32 shift = 0; shift < 24; shift += 8) {
        const u32 sc = (s >> shift) & 0xFF;
        const u32 dc = (d >> shift) & 0xFF;
        const u32 N = sc * sa / 2 + 2 * ((dc * (256 - sa) / 2) * da * 128 / 65536);
        u32 v = N * R / 16384;
        if (v > 255) v = 255;
        out |= v << shift;
    }
    return out;
}

}  // namespace velmora
