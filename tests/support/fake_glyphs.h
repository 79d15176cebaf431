// A glyph source for layout and cache tests: it records every font opened
// and every glyph asked for, and draws each code as a solid box unless a
// test gives the code a bitmap of its own. It installs itself on
// construction; destroying it resets the glyph tables and the text state.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/glyph_source.h"

namespace velmora::testing {

// A 1-bit bitmap in the glyph layout (top-down, MSB first, rows padded to 4
// bytes) with the pixels for which `set` holds.
std::vector<u8> GlyphBits(u32 width, u32 height, const std::function<bool(u32 x, u32 y)>& set);

class FakeGlyphSource : public platform::GlyphSource {
public:
    struct GlyphCall {
        s32 height = 0;
        u32 code = 0;
    };

    FakeGlyphSource();
    ~FakeGlyphSource() override;
    FakeGlyphSource(const FakeGlyphSource&) = delete;
    FakeGlyphSource& operator=(const FakeGlyphSource&) = delete;

    u32 OpenFont(const platform::FontParams& params, s32* ascent) override;
    void CloseFont(u32 font) override;
    bool Glyph(u32 font, u32 code, platform::GlyphMetrics* metrics, std::vector<u8>* bits) override;

    // A bitmap of its own for a code, the same in every font.
    void SetGlyph(u32 code, const platform::GlyphMetrics& metrics, std::vector<u8> bits);
    // The code has no glyph.
    void SetMissing(u32 code) { missing_.insert(code); }

    // Every font opened, in order, and how many are open now.
    std::vector<platform::FontParams> opened;
    s32 openCount = 0;
    // Every glyph asked of the source.
    std::vector<GlyphCall> glyphCalls;

    // The ascent of every font: four fifths of its height.
    static s32 AscentFor(s32 height) { return height * 4 / 5; }

private:
    struct Own {
        platform::GlyphMetrics metrics;
        std::vector<u8> bits;
    };
    std::map<u32, platform::FontParams> fonts_;
    std::map<u32, Own> glyphs_;
    std::set<u32> missing_;
    u32 next_ = 1;
};

}  // namespace velmora::testing
