// Glyph rendering: the layout loop of a run of text, one glyph's coverage
// mask from its 1-bit outline bitmap (expanded as it is, or reduced from the
// five-times font through the Lanczos weights), and drawing a mask with its
// shadow.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/glyph_source.h"

namespace velmora {

enum class ShadowKind : s32 {
    None = 0,
    BelowRight = 1,  // one pixel down and right
    AboveLeft = 2,   // one pixel up and left
    Ring = 3,        // the 16 points of the ring two pixels out
};

// The glyph just rendered or fetched from the cache, 8-bit, bottom-up. Its
// buffer is reused from glyph to glyph.
extern Image GlyphWorkImage;
// Each conversion writes here and then exchanges it with the work image's
// buffer, so the raw bitmap's buffer becomes the next spare.
extern u8* GlyphSpareBuffer;
// The zero-margined copy of a 1-bit bitmap that the reduction reads.
extern u8* GlyphPadBuffer;

// Raw bitmaps and the plain expansion are given at least this many bytes.
constexpr u32 kGlyphMinBuffer = 600;

// Lays out and draws the text (Shift-JIS) with the font selected into `dc`.
// Colours are 0x00RRGGBB. Returns the union of what was drawn, or the empty
// rectangle.
Rect DrawGlyphRun(platform::Hdc dc, const Image& target, const char* text, Point start, s32 advance,
                  u32 textColour, u32 shadowColour, ShadowKind kind);

// The coverage mask of one character with the selected font into `image`
// (the work image), through the glyph cache; 1 on success.
s32 RenderGlyph(u32 code, platform::Hdc dc, const char* face, const platform::TextMetrics& metrics,
                platform::GlyphMetrics* glyphMetrics, Image* image);

// The conversions of a raw 1-bit bitmap of `size` bytes into a top-down
// 8-bit mask in `image` (see GlyphSpareBuffer). ExpandGlyphBits keeps the
// metrics; ReduceGlyphBitmap (five-times font) brings the origin to display
// scale. 1 on success.
s32 ExpandGlyphBits(Image* image, const u8* raw, u32 size, const platform::GlyphMetrics& glyphMetrics);
s32 ReduceGlyphBitmap(Image* image, const u8* raw, u32 size, platform::GlyphMetrics* glyphMetrics);
// Copies `rows` rows of `stride` bytes into GlyphPadBuffer with 20 zero rows
// above, 21 below and 3 zero bytes on either side; 1 on success.
s32 PadGlyphBitmap(const u8* raw, u32 stride, u32 rows);

// Draws the shadow of the kind, then the glyph, through the mask (alpha
// blend) and unites their rectangle into `dirty`. Colours are 0x00RRGGBB.
void DrawGlyphWithShadow(const Image& target, const Image& glyph, Point at, u32 textColour, u32 shadowColour,
                         ShadowKind kind, Rect* dirty);

// Frees the work image's pixels, the spare and the pad buffer.
void FreeGlyphBuffers();

}  // namespace velmora
