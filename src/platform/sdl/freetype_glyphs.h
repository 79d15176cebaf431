// The glyph source of the real backend: outlines of the IPA fonts, found
// through fontconfig and rasterised by FreeType to 1-bit bitmaps. The gothic
// face is IPAGothic and the mincho face IPAMincho (the fixed-pitch faces).
#pragma once
#include <memory>

#include "platform/glyph_source.h"

namespace velmora::platform {

// Null when FreeType cannot start.
std::unique_ptr<GlyphSource> CreateFreeTypeGlyphSource();

// The Unicode code point of a Shift-JIS code (a byte, or lead * 256 +
// trail), 0 when CP932 has none. One table, built on first use.
u32 SjisCodeToUnicode(u32 code);

}  // namespace velmora::platform
