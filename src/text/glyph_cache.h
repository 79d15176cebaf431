// The glyph cache: the 512 most recently used glyph masks with their glyph
// metrics, keyed by character code, face name and the font's text metrics,
// so that repeated characters of one font are copied instead of rendered.
// Entry 0 is the most recently used.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/glyph_source.h"

namespace velmora {

constexpr s32 kGlyphCacheEntries = 512;
constexpr s32 kGlyphFaceSize = 64;

struct GlyphCacheEntry {
    s32 code = 0;  // 0: empty
    char face[kGlyphFaceSize] = {};
    platform::TextMetrics metrics;
    platform::GlyphMetrics glyphMetrics;  // at display scale
    Image mask;                           // 8-bit, bottom-up; the buffer stays with the entry
};

extern GlyphCacheEntry GlyphCache[kGlyphCacheEntries];

// On a hit the entry moves to the front, its glyph metrics are copied out and
// its mask into `image` (whose buffer is grown); 1. A miss, or a failed
// growth, returns 0.
s32 LookUpGlyph(s32 code, const char* face, const platform::TextMetrics& metrics,
                platform::GlyphMetrics* glyphMetrics, Image* image);
// Drops the least recently used entry and fills entry 0 with a copy; 0 when
// the mask buffer cannot be had (the entry then stays empty).
s32 StoreGlyph(s32 code, const char* face, const platform::TextMetrics& metrics,
               const platform::GlyphMetrics& glyphMetrics, const Image& mask);
// Frees every mask buffer and empties the table.
void ClearGlyphCache();

}  // namespace velmora
