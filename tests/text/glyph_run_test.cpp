// Laying out runs of text, the shadow kinds, the font factory and the text
// entry points, on the fake glyph source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "graphics/script_colours.h"
#include "support/fake_glyphs.h"
#include "support/random_image.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"
#include "text/message_renderer.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

using testing::FakeGlyphSource;
using testing::GlyphBits;
using testing::TestImage;

constexpr u32 kWhite = 0xFFFFFF;
constexpr u32 kInk = 0x102030;     // 0x00RRGGBB, darker than white in every byte
constexpr u32 kShadow = 0x405060;

Rect EmptyRect() {
    Rect r;
    MakeEmptyRect(&r);
    return r;
}

// A 2 x 2 solid glyph whose top-left is the pen position, two pixels above
// the baseline.
platform::GlyphMetrics SmallBox() {
    platform::GlyphMetrics m;
    m.gmBlackBoxX = 2;
    m.gmBlackBoxY = 2;
    m.gmptGlyphOrigin = Point{0, 2};
    m.gmCellIncX = 24;
    return m;
}

class GlyphRunTest : public ::testing::Test {
protected:
    GlyphRunTest() : canvas(80, 48, 3) {
        canvas.Fill(kWhite);
        for (u32 code : {0x41u, 0x42u, 0xB1u, 0x82A0u}) {
            fake.SetGlyph(code, SmallBox(), GlyphBits(2, 2, [](u32, u32) { return true; }));
        }
    }

    // A 24-pixel font selected into the glyph device context; its baseline
    // lies at 4/5 of 24 = 19, so the small box's top is at y 17.
    platform::Hdc SelectFont24() {
        font = CreateTextFont(FontFaceTable[1], 400, 24);
        const platform::Hdc dc = GlyphDeviceContext();
        platform::SelectFont(dc, font);
        return dc;
    }

    // The x of every column at row y that holds the ink colour.
    std::vector<s32> InkColumns(s32 y) const {
        std::vector<s32> xs;
        for (s32 x = 0; x < canvas.width(); ++x) {
            if (canvas.Pixel(x, y) == kInk) xs.push_back(x);
        }
        return xs;
    }

    FakeGlyphSource fake;
    TestImage canvas;
    platform::Hfont font = platform::kNoFont;
};

TEST_F(GlyphRunTest, PenAdvancesByCharacterWidthWhetherDrawnOrNot) {
    struct Case {
        const char* text;
        std::vector<u32> codes;  // asked of the source, in order
        std::vector<s32> ink;    // columns of ink on the glyphs' top row
    };
    const Case cases[] = {
        {"AB", {0x41, 0x42}, {0, 1, 12, 13}},
        {"\xB1" "A", {0xB1, 0x41}, {0, 1, 12, 13}},                 // half-width kana is one byte
        {"\x82\xA0" "A", {0x82A0, 0x41}, {0, 1, 24, 25}},           // a two-byte code is lead * 256 + trail
        {" A", {0x41}, {12, 13}},                                   // spaces advance but are not drawn
        {"\x82\xA0\x81\x40" "B", {0x82A0, 0x42}, {0, 1, 48, 49}},   // so does the full-width space
        {"A\x82", {0x41}, {0, 1}},                                  // a lone lead byte ends the run
    };
    for (const Case& c : cases) {
        canvas.Fill(kWhite);
        fake.glyphCalls.clear();
        ClearGlyphCache();
        const platform::Hdc dc = SelectFont24();
        // The text sits at the end of its own buffer, so a read past the
        // terminator shows under the sanitizer.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        DrawGlyphRun(dc, canvas, text.data(), Point{0, 0}, 24, kInk, kShadow, ShadowKind::BelowRight);
        std::vector<u32> codes;
        for (const auto& call : fake.glyphCalls) codes.push_back(call.code);
        EXPECT_EQ(codes, c.codes) << c.text;
        EXPECT_EQ(InkColumns(17), c.ink) << c.text;
        platform::DeleteFont(font);
    }
}

TEST_F(GlyphRunTest, RunReturnsUnionOfGlyphAndShadowRectangles) {
    const platform::Hdc dc = SelectFont24();
    const Rect r = DrawGlyphRun(dc, canvas, "AB", Point{0, 0}, 24, kInk, kShadow, ShadowKind::BelowRight);
    // B's mask is 4 wide (the width rounds up to 4) at x 12, its shadow one
    // more pixel right and down.
    EXPECT_EQ(r, (Rect{0, 17, 17, 20}));
    EXPECT_EQ(canvas.Pixel(2, 19), kShadow);
    EXPECT_EQ(canvas.Pixel(1, 18), kInk);  // the glyph is drawn over its shadow
}

TEST_F(GlyphRunTest, SpacesOnlyDrawNothing) {
    const platform::Hdc dc = SelectFont24();
    const TestImage before = canvas;
    const Rect r = DrawGlyphRun(dc, canvas, " \x81\x40 \x81\x40", Point{3, 4}, 24, kInk, kShadow,
                                ShadowKind::BelowRight);
    EXPECT_EQ(r, EmptyRect());
    EXPECT_TRUE(fake.glyphCalls.empty());
    EXPECT_TRUE(canvas == before);
}

TEST_F(GlyphRunTest, MissingGlyphIsSkippedAndPenStillAdvances) {
    fake.SetMissing(0x41);
    const platform::Hdc dc = SelectFont24();
    DrawGlyphRun(dc, canvas, "AB", Point{0, 0}, 24, kInk, kShadow, ShadowKind::BelowRight);
    EXPECT_EQ(InkColumns(17), (std::vector<s32>{12, 13}));
}

TEST_F(GlyphRunTest, UnreadableFontDrawsNothing) {
    // A context with no font: neither face nor metrics can be read.
    const platform::Hdc dc = platform::CreateMemoryDc();
    EXPECT_EQ(DrawGlyphRun(dc, canvas, "AB", Point{0, 0}, 24, kInk, kShadow, ShadowKind::BelowRight), EmptyRect());
    EXPECT_TRUE(fake.glyphCalls.empty());
    platform::DeleteDc(dc);
}

TEST_F(GlyphRunTest, AntialiasedGlyphIsPlacedAtDisplayScale) {
    SetGlyphAntialias(1);
    // At five times: a 10 x 10 box standing on the baseline, origin (0, 10),
    // which becomes (0, 2); the baseline of the 120-pixel font is 96 / 5.
    platform::GlyphMetrics m;
    m.gmBlackBoxX = 10;
    m.gmBlackBoxY = 10;
    m.gmptGlyphOrigin = Point{0, 10};
    fake.SetGlyph(0x41, m, GlyphBits(10, 10, [](u32, u32) { return true; }));
    const platform::Hdc dc = SelectFont24();
    EXPECT_EQ(fake.opened.back().height, 120);
    const Rect r = DrawGlyphRun(dc, canvas, "A", Point{0, 0}, 24, kInk, kShadow, ShadowKind::BelowRight);
    // 32 bits x 10 rows reduce to 8 x 3.
    EXPECT_EQ(r, (Rect{0, 17, 9, 21}));
    EXPECT_EQ(GlyphWorkImage.width, 8);
    EXPECT_EQ(GlyphWorkImage.height, 3);
}

TEST(GlyphShadow, EachKindDrawsItsPointsAndGrowsTheRectangle) {
    struct Case {
        ShadowKind kind;
        std::vector<Point> shadow;  // offsets from the glyph
        Rect grow;
    };
    std::vector<Point> ring;
    for (s32 dy = -2; dy <= 2; ++dy)
        for (s32 dx = -2; dx <= 2; ++dx)
            if (dx == -2 || dx == 2 || dy == -2 || dy == 2) ring.push_back(Point{dx, dy});
    const Case cases[] = {
        {ShadowKind::BelowRight, {{1, 1}}, {0, 0, 1, 1}},
        {ShadowKind::AboveLeft, {{-1, -1}}, {-1, -1, 0, 0}},
        {ShadowKind::Ring, ring, {-2, -2, 2, 2}},
        {ShadowKind::None, {}, {0, 0, 0, 0}},
        {static_cast<ShadowKind>(9), {}, {0, 0, 0, 0}},
    };
    // A one-pixel glyph in a mask four pixels wide.
    TestImage mask(4, 1, 1);
    mask.Fill(0);
    mask.SetPixel(0, 0, 255);
    for (const Case& c : cases) {
        TestImage canvas(16, 16, 3);
        canvas.Fill(kWhite);
        Rect dirty;
        MakeEmptyRect(&dirty);
        DrawGlyphWithShadow(canvas, mask, Point{6, 7}, kInk, kShadow, c.kind, &dirty);
        std::vector<Point> shadow;
        for (s32 y = 0; y < 16; ++y) {
            for (s32 x = 0; x < 16; ++x) {
                const u32 p = canvas.Pixel(x, y);
                if (p == kShadow) shadow.push_back(Point{x - 6, y - 7});
                if (p != kShadow && p != kWhite) {
                    EXPECT_TRUE(x == 6 && y == 7 && p == kInk);
                }
            }
        }
        std::vector<Point> want = c.shadow;
        std::sort(want.begin(), want.end(), [](Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        EXPECT_EQ(shadow, want) << static_cast<s32>(c.kind);
        EXPECT_EQ(canvas.Pixel(6, 7), kInk);
        EXPECT_EQ(dirty, (Rect{6 + c.grow.left, 7 + c.grow.top, 10 + c.grow.right, 8 + c.grow.bottom}))
            << static_cast<s32>(c.kind);
    }
}

TEST(TextFonts, CreationParametersFollowTheScale) {
    FakeGlyphSource fake;
    for (s32 on : {0, 1}) {
        SetGlyphAntialias(on);
        const platform::Hfont font = CreateTextFont(FontFaceTable[0], 700, 23);
        ASSERT_NE(font, platform::kNoFont);
        const platform::FontParams& p = fake.opened.back();
        const s32 height = on != 0 ? 115 : 23;
        EXPECT_EQ(p.height, height);
        EXPECT_EQ(p.width, height / 2);
        EXPECT_EQ(p.weight, 700);
        EXPECT_EQ(p.escapement, 0);
        EXPECT_EQ(p.italic | p.underline | p.strikeOut, 0);
        EXPECT_EQ(p.charSet, 128);
        EXPECT_EQ(p.outPrecision, 7);
        EXPECT_EQ(p.clipPrecision, 0);
        EXPECT_EQ(p.quality, 4);
        EXPECT_EQ(p.pitchAndFamily, 0x31);
        EXPECT_STREQ(p.faceName, Utf8ToSjis("ＭＳ ゴシック").c_str());
        // The face comes back exactly as asked for, and the metrics add up.
        const platform::Hdc dc = GlyphDeviceContext();
        platform::SelectFont(dc, font);
        char face[64];
        EXPECT_GT(platform::GetTextFace(dc, sizeof face, face), 0);
        EXPECT_STREQ(face, FontFaceTable[0]);
        platform::TextMetrics tm;
        ASSERT_TRUE(platform::GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, height);
        EXPECT_EQ(tm.tmWeight, 700);
        EXPECT_EQ(FontScale(font), on != 0 ? 5 : 1);
        platform::SelectFont(dc, platform::kNoFont);
        platform::DeleteFont(font);
    }
}

TEST(TextFonts, SwitchingAntialiasEmptiesTheCacheEachTime) {
    FakeGlyphSource fake;
    TestImage mask(4, 1, 1);
    mask.Fill(255);
    for (s32 on : {0, 1, 0}) {
        ASSERT_EQ(StoreGlyph(0x41, "face", platform::TextMetrics{}, platform::GlyphMetrics{}, mask), 1);
        SetGlyphAntialias(on);
        EXPECT_EQ(GlyphScale(), on != 0 ? 5 : 1);
        for (const GlyphCacheEntry& e : GlyphCache) EXPECT_EQ(e.code, 0);
    }
}

TEST_F(GlyphRunTest, FontKeepsTheScaleItWasMadeWith) {
    // The first draw is made at five times and reduced; after the switch the
    // same font must still be reduced and placed at display scale.
    SetGlyphAntialias(1);
    const platform::Hdc dc = SelectFont24();
    const Rect before = DrawGlyphRun(dc, canvas, "\x82\xA0", Point{0, 0}, 24, kInk, kShadow, ShadowKind::BelowRight);
    const TestImage drawn = canvas;
    SetGlyphAntialias(0);
    ASSERT_EQ(GlyphCache[0].code, 0);  // made again, not taken from the cache
    canvas.Fill(kWhite);
    const Rect after = DrawGlyphRun(dc, canvas, "\x82\xA0", Point{0, 0}, 24, kInk, kShadow, ShadowKind::BelowRight);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(canvas == drawn);
    // A font made after the switch is a plain one.
    const platform::Hfont plain = CreateTextFont(FontFaceTable[1], 400, 24);
    EXPECT_EQ(fake.opened.back().height, 24);
    EXPECT_EQ(FontScale(plain), 1);
}

TEST_F(GlyphRunTest, EntryPointsUseTheirFontsAdvancesAndShadows) {
    MessageFont = CreateTextFont(FontFaceTable[1], 400, 20);
    RubyFont = CreateTextFont(FontFaceTable[1], 400, 10);
    const platform::Hfont boxFont = CreateTextFont(FontFaceTable[1], 400, 24);
    CellAdvance = 40;
    CurrentTextWindow = 15;  // the backlog view: rectangles stay where they were drawn
    struct Case {
        const char* name;
        std::function<void(const char*)> draw;
        s32 secondX;     // where B lands after A
        s32 height;      // of the font used
        u32 shadow;      // 0x00RRGGBB
    };
    const u32 colour = 0x3060C0;  // COLORREF: red C0, green 60, blue 30
    const u32 ink = 0xC06030;
    auto mask = [](u32 c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
    const Case cases[] = {
        {"message", [&](const char* t) { DrawMessageText(canvas, t, Point{0, 0}, colour); }, 20, 20,
         mask(ScaleLuma(colour, 0.2))},
        {"ruby", [&](const char* t) { DrawRubyText(canvas, t, Point{0, 0}, colour); }, 10, 10,
         mask(ScaleLuma(colour, 0.3))},
        {"choice", [&](const char* t) { DrawChoiceText(canvas, t, Point{0, 0}, colour); }, 12, 20,
         mask(ScaleLuma(colour, 0.3))},
        {"message box", [&](const char* t) { DrawMessageBoxText(canvas, boxFont, t, Point{0, 0}, colour); }, 12, 24,
         mask(ScaleLuma(colour, 0.3))},
        {"name entry", [&](const char* t) { DrawNameEntryText(canvas, t, Point{0, 0}, colour, 0x0000FF); }, 20, 20,
         0xFF0000},
        {"button label", [&](const char* t) { DrawButtonLabelText(canvas, t, Point{0, 0}, colour, 0x00FF00, 1); },
         12, 24, 0x00FF00},
    };
    for (const Case& c : cases) {
        canvas.Fill(kWhite);
        fake.glyphCalls.clear();
        ClearGlyphCache();
        c.draw("AB");
        ASSERT_EQ(fake.glyphCalls.size(), 2u) << c.name;
        EXPECT_EQ(fake.glyphCalls[0].height, c.height) << c.name;
        const s32 top = FakeGlyphSource::AscentFor(c.height) - 2;
        EXPECT_EQ(canvas.Pixel(0, top), ink) << c.name;
        EXPECT_EQ(canvas.Pixel(c.secondX, top), ink) << c.name;
        EXPECT_EQ(canvas.Pixel(c.secondX + 2, top + 2), c.shadow) << c.name;
    }
    // The button label's font lives only for the call.
    EXPECT_EQ(fake.opened.back().height, 24);
    EXPECT_STREQ(fake.opened.back().faceName, FontFaceTable[0]);
    EXPECT_EQ(fake.openCount, 3);
    DeleteTextFonts();
    EXPECT_EQ(fake.openCount, 1);
    EXPECT_EQ(MessageFont, platform::kNoFont);
}

TEST_F(GlyphRunTest, MessageRectanglesMoveByTheCurrentWindow) {
    MessageFont = CreateTextFont(FontFaceTable[1], 400, 24);
    RubyFont = MessageFont;
    CellAdvance = 24;
    TextWindowTable[3].x = 100;
    TextWindowTable[3].y = 200;
    const Rect drawn{0, 17, 5, 20};  // one small box with its shadow
    const Rect moved{100, 217, 105, 220};
    CurrentTextWindow = 3;
    EXPECT_EQ(DrawMessageText(canvas, "A", Point{0, 0}, 0), moved);
    EXPECT_EQ(DrawRubyText(canvas, "A", Point{0, 0}, 0), moved);
    // Nothing drawn stays empty, however far the window sits.
    EXPECT_EQ(DrawMessageText(canvas, " ", Point{0, 0}, 0), EmptyRect());
    // The wait indicator's image is not on a window.
    const Image saved = WaitIndicatorImage;
    WaitIndicatorImage = canvas.image();
    EXPECT_EQ(DrawMessageText(WaitIndicatorImage, "A", Point{0, 0}, 0), drawn);
    WaitIndicatorImage = saved;
    // Nor is the backlog view.
    CurrentTextWindow = 15;
    EXPECT_EQ(DrawMessageText(canvas, "A", Point{0, 0}, 0), drawn);
    EXPECT_EQ(DrawRubyText(canvas, "A", Point{0, 0}, 0), drawn);
    TextWindowTable[3] = TextWindow{};
    CurrentTextWindow = 0;
}

}  // namespace
}  // namespace velmora
