// The portable reference rows: each is its per-pixel rule in a plain loop.
#include "graphics/raster_rules.h"
#include "graphics/raster_rows.h"

namespace velmora::raster {
namespace {

// Blends, masks and fades one row at a time and hands the loops out as a single table through
// ScalarRows. The rows share no state; each walks forward, finishing one element before it reads
// the next. An s32 count is in pixels and a size_t count is in bytes, and a count of zero writes
// nothing. The vector rows must give the same bytes, so a rounding change here has to be matched
// there.
void Copy32To24(u8* dst, const u8* src, s32 count) {
    for (s32 i = 0; i < count; ++i, dst += 3, src += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

void Blend32To24(u8* dst, const u8* src, s32 count, u32 scale) {
    for (s32 i = 0; i < count; ++i, dst += 3, src += 4) {
        const u32 s = Load32(src);
        // Scale 256 leaves the source alpha as it is; alpha 200 at scale 128 becomes 100.
        Store24(dst, BlendPixel(Load24(dst), s, ScaledAlpha(PixelAlpha(s), scale)));
    }
}

void Multiply32To24(u8* dst, const u8* src, s32 count, u32 scale) {
    for (s32 i = 0; i < count; ++i, dst += 3, src += 4) {
        const u32 s = Load32(src);
        // Only three bytes go back: the fourth belongs to the next pixel.
        Store24(dst, MultiplyRule24(Load24(dst), s, ScaledAlpha(PixelAlpha(s), scale)));
    }
}

void Blend32To32(u8* dst, const u8* src, s32 count, bool keepAlpha) {
    for (s32 i = 0; i < count; ++i, dst += 4, src += 4) Store32(dst, BlendRule32(Load32(dst), Load32(src), keepAlpha));
}

void BlendColour24(u8* dst, s32 count, u32 colour, u32 alpha) {
    for (s32 i = 0; i < count; ++i, dst += 3) Store24(dst, BlendPixel(Load24(dst), colour, alpha));
}

void MultiplyColour24(u8* dst, s32 count, u32 colour, u32 alpha) {
    for (s32 i = 0; i < count; ++i, dst += 3) {
        const u32 d = Load24(dst);
        Store24(dst, BlendPixel(d, MultiplyPixel(d, colour), alpha));
    }
}

void MaskBlend24(u8* dst, const u8* mask, s32 count, u32 colour) {
    for (s32 i = 0; i < count; ++i, dst += 3) Store24(dst, BlendPixel(Load24(dst), colour, mask[i]));
}

void MaskMultiply24(u8* dst, const u8* mask, s32 count, u32 colour) {
    for (s32 i = 0; i < count; ++i, dst += 3) {
        const u32 d = Load24(dst);
        Store24(dst, BlendPixel(d, MultiplyPixel(d, colour), mask[i]));
    }
}

// Unless keepAlpha is set, a mask byte of 0 still rewrites an empty pixel, as the colour with
// alpha 0.
void MaskOver32(u8* dst, const u8* mask, s32 count, u32 colour, bool keepAlpha) {
    for (s32 i = 0; i < count; ++i, dst += 4) Store32(dst, OverRule(Load32(dst), colour, mask[i], keepAlpha));
}

// Writing outruns reading, so dst must not start at src: the first 255 would overwrite the second
// pixel's blue.
void ExpandBgrToBgra(u8* dst, const u8* src, s32 count) {
    for (s32 i = 0; i < count; ++i, dst += 4, src += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
}

void SubtractLevel(u8* dst, const u8* src, size_t count, u32 level) {
    // Comparing first keeps the unsigned difference from wrapping: 10 less 20 gives 0.
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<u8>(src[i] > level ? src[i] - level : 0);
}

void AddLevel(u8* dst, const u8* src, size_t count, u32 level) {
    for (size_t i = 0; i < count; ++i) {
        const u32 v = src[i] + level;
        dst[i] = static_cast<u8>(v > 255 ? 255 : v);
    }
}

// a + floor((b - a) * alpha / 256), written so that it stays unsigned.
inline u8 Lerp(u32 a, u32 b, u32 alpha) { return static_cast<u8>((a * (256 - alpha) + b * alpha) >> 8); }

// Alpha runs from 0 (all a) to 256 (all b); beyond that 256 - alpha would wrap.
void Crossfade(u8* dst, const u8* a, const u8* b, size_t count, u32 alpha) {
    for (size_t i = 0; i < count; ++i) dst[i] = Lerp(a[i], b[i], alpha);
}

void AlphaMapBlend(u8* dst, const u8* map, const u8* a, const u8* b, size_t count) {
    // A map byte stops at 255, so b is not quite reached: from 0 to 255 gives 254.
    for (size_t i = 0; i < count; ++i) dst[i] = Lerp(a[i], b[i], map[i]);
}

void SoftWipe(u8* dst, const u8* ramp, const u8* a, const u8* b, size_t count, u32 progress) {
    // A ramp byte of 100 weighs 50 at progress 64 and 228 at progress 192.
    for (size_t i = 0; i < count; ++i) dst[i] = Lerp(a[i], b[i], SoftWipeWeight(ramp[i], progress));
}

void Average(u8* dst, const u8* a, const u8* b, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<u8>((a[i] + b[i]) >> 1);
}

void ThresholdSelect(u8* dst, const u8* map, const u8* keep, const u8* target, s32 count, u32 progress) {
    for (s32 i = 0; i < count; ++i, dst += 3, keep += 3, target += 3) {
        // Equality picks target, so progress 255 selects it everywhere.
        const u8* from = map[i] > progress ? keep : target;
        dst[0] = from[0];
        dst[1] = from[1];
        dst[2] = from[2];
    }
}

// Entries are matched by position, and neighbours such as SubtractLevel and AddLevel share a
// signature, so a swap would still compile.
constexpr RowOps kScalarRows = {
    Copy32To24,   Blend32To24,     Multiply32To24, Blend32To32, BlendColour24, MultiplyColour24,
    MaskBlend24,  MaskMultiply24,  MaskOver32,     ExpandBgrToBgra, SubtractLevel, AddLevel,
    Crossfade,    AlphaMapBlend,   Average,        ThresholdSelect, SoftWipe,
};

}  // namespace

const RowOps& ScalarRows() { return kScalarRows; }

}  // namespace velmora::raster
