// Per-pixel rules of the blend modes, written once on top of the pixel
// operators. The scalar row loops are these rules applied pixel by pixel; the
// vector rows must give exactly the same bytes.
#pragma once
#include <cstring>

#include "graphics/pixel_ops.h"

namespace velmora::raster {

inline u32 Load24(const u8* p) { return p[0] | (u32{p[1]} << 8) | (u32{p[2]} << 16); }
inline void Store24(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
}
inline u32 Load32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The multiply rule of a 24-bit target: nothing at alpha 0, the bare product
// at 255, else the product blended in.
constexpr u32 MultiplyRule24(u32 d, u32 s, u32 a) {
    if (a == 0) return d;
    const u32 m = MultiplyPixel(d, s);
    return a == 255 ? m : BlendPixel(d, m, a);
}

// A colour of strength a (0-255) onto a 32-bit pixel: blend onto opaque
// pixels, over composition onto translucent ones, the colour with alpha a onto
// empty ones. keepAlpha leaves the pixel's alpha and its empty pixels alone.
constexpr u32 OverRule(u32 d, u32 colour, u32 a, bool keepAlpha) {
    const u32 da = PixelAlpha(d);
    if (da == 255) return BlendPixel(d, colour, a);
    if (da == 0) return keepAlpha ? d : WithAlpha(colour, a);
    const u32 v = OverPixel(d, colour, da, a);
    return keepAlpha ? WithAlpha(v, da) : v;
}

// The multiply counterpart: the product and the plain colour are each
// composed over the pixel and then over each other.
constexpr u32 MultiplyOverRule(u32 d, u32 colour, u32 a, bool keepAlpha) {
    const u32 da = PixelAlpha(d);
    if (da == 255) return BlendPixel(d, MultiplyPixel(d, colour), a);
    if (da == 0) return keepAlpha ? d : WithAlpha(colour, a);
    const u32 c = OverPixel(d, colour, da, a);
    const u32 e = OverPixel(d, MultiplyPixel(d, colour), da, a);
    const u32 v = OverPixel(c, e, a, da);
    return keepAlpha ? WithAlpha(v, da) : v;
}

// 32-bit source pixel onto a 32-bit pixel, modes 1 and 2.
constexpr u32 BlendRule32(u32 d, u32 s, bool keepAlpha) {
    const u32 sa = PixelAlpha(s);
    const u32 da = PixelAlpha(d);
    if (sa == 0) return d;
    if (keepAlpha) {
        if (da == 0) return d;
        if (sa == 255) return WithAlpha(s, da);
    } else if (sa == 255 || da == 0) {
        return s;
    }
    return OverRule(d, s, sa, keepAlpha);
}

// 32-bit source pixel onto a 32-bit pixel, modes 3 and 4.
constexpr u32 MultiplyRule32(u32 d, u32 s, bool keepAlpha) {
    const u32 sa = PixelAlpha(s);
    return sa == 0 ? d : MultiplyOverRule(d, s, sa, keepAlpha);
}

// The soft wipe's weight of a ramp byte at progress 0-256: the ramp faded up
// from black until 128 (a crossfade from 0 at SoftWipeAlpha), then raised
// toward white (the ramp plus SoftWipeLevel, saturating).
constexpr u32 SoftWipeAlpha(u32 progress) { return 2 * progress > 255 ? 255 : 2 * progress; }
constexpr u32 SoftWipeLevel(u32 progress) { return 2 * progress - 256 > 255 ? 255 : 2 * progress - 256; }
constexpr u32 SoftWipeWeight(u32 ramp, u32 progress) {
    if (progress <= 128) return (ramp * SoftWipeAlpha(progress)) >> 8;
    const u32 v = ramp + SoftWipeLevel(progress);
    return v > 255 ? 255 : v;
}

// The alpha a blit of a 32-bit source uses: the source alpha, scaled by the
// opacity unless scale is 256.
constexpr u32 ScaledAlpha(u32 sa, u32 scale) { return (sa * scale) >> 8; }

}  // namespace velmora::raster
