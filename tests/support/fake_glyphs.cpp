/*
 * Answers glyph requests from a font's height alone, so layout results can be worked out by hand.
 * OpenFont stores the parameters under a new handle, and Glyph looks the handle up again to learn
 * the height. A code is then tried against the missing set, the test's own bitmaps and last the
 * default box.
 */
#include "support/fake_glyphs.h"

#include "text/text_state.h"

namespace velmora::testing {

std::vector<u8> GlyphBits(u32 width, u32 height, const std::function<bool(u32 x, u32 y)>& set) {
    const u32 stride = platform::GlyphBitmapStride(width);
    std::vector<u8> bits(size_t{stride} * height, 0);
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            // Pixel x = 10 falls in byte 1 of its row as 0x80 >> 2 = 0x20.
            if (set(x, y)) bits[size_t{y} * stride + x / 8] |= static_cast<u8>(0x80 >> (x % 8));
        }
    }
    return bits;
}

FakeGlyphSource::FakeGlyphSource() {
    ResetTextState();
    platform::ResetGlyphTables();
    platform::SetGlyphSource(this);
}

FakeGlyphSource::~FakeGlyphSource() {
    ResetTextState();
    platform::ResetGlyphTables();
}

u32 FakeGlyphSource::OpenFont(const platform::FontParams& params, s32* ascent) {
    opened.push_back(params);
    ++openCount;
    *ascent = AscentFor(params.height);
    fonts_[next_] = params;
    // Handles are not reused, so Glyph fails for a closed font.
    return next_++;
}

void FakeGlyphSource::CloseFont(u32 font) {
    // Closing the same handle twice lowers the count once.
    if (fonts_.erase(font) != 0) --openCount;
}

bool FakeGlyphSource::Glyph(u32 font, u32 code, platform::GlyphMetrics* metrics, std::vector<u8>* bits) {
    auto f = fonts_.find(font);
    if (f == fonts_.end()) return false;
    const s32 height = f->second.height;
    // Logged before the missing check, so refused codes are recorded too.
    glyphCalls.push_back(GlyphCall{height, code});
    if (missing_.count(code) != 0) return false;
    auto own = glyphs_.find(code);
    if (own != glyphs_.end()) {
        *metrics = own->second.metrics;
        *bits = own->second.bits;
        return true;
    }
    // A solid box half the height tall and a quarter wide, standing on the
    // baseline one pixel right of the pen.
    const u32 w = static_cast<u32>(height / 4 > 0 ? height / 4 : 1);
    // Height 24 gives a 6 x 12 box.
    const u32 h = static_cast<u32>(height / 2 > 0 ? height / 2 : 1);
    metrics->gmBlackBoxX = w;
    metrics->gmBlackBoxY = h;
    metrics->gmptGlyphOrigin = Point{1, static_cast<s32>(h)};
    metrics->gmCellIncX = static_cast<s16>(height);
    metrics->gmCellIncY = 0;
    *bits = GlyphBits(w, h, [](u32, u32) { return true; });
    return true;
}

void FakeGlyphSource::SetGlyph(u32 code, const platform::GlyphMetrics& metrics, std::vector<u8> bits) {
    glyphs_[code] = Own{metrics, std::move(bits)};
}

}  // namespace velmora::testing
