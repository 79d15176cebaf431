// The real glyph source: the IPA fonts through fontconfig and FreeType.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/sdl/freetype_glyphs.h"
#include "support/png_writer.h"
#include "support/random_image.h"
#include "text/fonts.h"
#include "text/glyphs.h"
#include "text/message_renderer.h"
#include "text/text_state.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

// Loading the system's fontconfig files loses a few blocks inside the library
// itself; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace velmora {
namespace {

// Runs the real glyph source through the GDI-style calls of the platform layer and on up to a
// drawn line of text. The fixture owns the source and installs it after clearing the glyph tables;
// each fixture test first asserts that a source was created. The tests then make fonts, select
// them into a device context and read metrics and outlines from there. The last test goes through
// CreateTextFont and DrawGlyphRun instead, once per antialias setting, and writes the result as a
// picture.
class FreeTypeGlyphsTest : public ::testing::Test {
protected:
    FreeTypeGlyphsTest() : source(platform::CreateFreeTypeGlyphSource()) {
        platform::ResetGlyphTables();
        platform::SetGlyphSource(source.get());
    }
    // The body of a destructor runs before the members are destroyed, so both resets happen while
    // source still exists.
    ~FreeTypeGlyphsTest() override {
        ResetTextState();
        platform::ResetGlyphTables();
    }

    std::unique_ptr<platform::GlyphSource> source;
};

// A two-byte code carries the lead byte in its high half and the trail byte in its low half, so
// 0x82A0 is lead 0x82, trail 0xA0. A result of 0 means the code has no mapping.
TEST(SjisCodeToUnicode, MapsThroughCp932) {
    EXPECT_EQ(platform::SjisCodeToUnicode(0x41), 0x41u);
    EXPECT_EQ(platform::SjisCodeToUnicode(0xB1), 0xFF71u);    // half-width katakana a
    EXPECT_EQ(platform::SjisCodeToUnicode(0x82A0), 0x3042u);  // hiragana a
    EXPECT_EQ(platform::SjisCodeToUnicode(0x8ABF), 0x6F22u);  // kanji kan
    EXPECT_EQ(platform::SjisCodeToUnicode(0x815F), 0xFF3Cu);  // full-width backslash
    EXPECT_EQ(platform::SjisCodeToUnicode(0x8740), 0x2460u);  // circled one, a CP932 extension
    EXPECT_EQ(platform::SjisCodeToUnicode(0x8200), 0u);       // no such trail byte
}

TEST_F(FreeTypeGlyphsTest, KanaAndKanjiGiveBitmapsInTheGlyphLayout) {
    ASSERT_NE(source, nullptr);
    const platform::Hdc dc = platform::CreateMemoryDc();
    for (s32 face = 0; face < 2; ++face) {
        // 120 is five times 24, the height a 24-pixel font is opened at when antialiasing is on.
        for (s32 height : {24, 120}) {
            const platform::Hfont font = platform::CreateFont(height, height / 2, 0, 0, 400, 0, 0, 0, 128, 7, 0, 4,
                                                              0x31, FontFaceTable[face]);
            ASSERT_NE(font, platform::kNoFont) << face << " " << height;
            platform::SelectFont(dc, font);
            char name[64];
            ASSERT_GT(platform::GetTextFace(dc, sizeof name, name), 0);
            EXPECT_STREQ(name, FontFaceTable[face]);
            platform::TextMetrics tm;
            ASSERT_TRUE(platform::GetTextMetrics(dc, &tm));
            EXPECT_EQ(tm.tmHeight, height);
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, height);
            EXPECT_GT(tm.tmDescent, 0);
            for (u32 code : {0x82A0u, 0x8ABFu}) {
                platform::GlyphMetrics gm;
                // With no buffer the call returns only the byte count and fills gm; the second
                // call below passes a buffer of exactly that size.
                const u32 size = platform::GetGlyphOutline(dc, code, platform::GGO_BITMAP, &gm, 0, nullptr, nullptr);
                ASSERT_NE(size, platform::GDI_ERROR);
                // Guards the division that follows, since the stride is derived as size over rows.
                ASSERT_GT(gm.gmBlackBoxY, 0u);
                const u32 stride = size / gm.gmBlackBoxY;
                // Rows are padded to whole 32-bit words: a box 22 pixels wide needs 3 bytes of
                // bits but takes 4.
                EXPECT_EQ(stride % 4, 0u);
                EXPECT_EQ(stride, platform::GlyphBitmapStride(gm.gmBlackBoxX));
                EXPECT_EQ(size, stride * gm.gmBlackBoxY);
                // A real glyph, standing on the baseline inside the cell.
                EXPECT_GT(gm.gmBlackBoxX, static_cast<u32>(height) / 2);
                EXPECT_LE(gm.gmptGlyphOrigin.y, tm.tmAscent);
                // Origin y is the height of the top row above the baseline, so subtracting the
                // rows gives the bottom edge. With a descent of 3, a bottom of -3 passes and -4
                // fails. The cast keeps the arithmetic signed; an unsigned difference would make a
                // negative bottom look huge.
                EXPECT_GT(gm.gmptGlyphOrigin.y - static_cast<s32>(gm.gmBlackBoxY), -tm.tmDescent - 1);
                EXPECT_NEAR(gm.gmCellIncX, height, 1);
                std::vector<u8> bits(size);
                ASSERT_EQ(platform::GetGlyphOutline(dc, code, platform::GGO_BITMAP, &gm, size, bits.data(), nullptr),
                          size);
                s32 set = 0;
                for (u8 b : bits) set += __builtin_popcount(b);
                // More than a twentieth of the cell must be ink: over 28 bits at height 24, over
                // 720 at height 120.
                EXPECT_GT(set, height * height / 20) << std::hex << code;
                // Too small a buffer is refused.
                EXPECT_EQ(platform::GetGlyphOutline(dc, code, platform::GGO_BITMAP, &gm, size - 1, bits.data(),
                                                    nullptr),
                          platform::GDI_ERROR);
            }
            // The font is deselected first, so the context never holds a deleted one.
            platform::SelectFont(dc, platform::kNoFont);
            platform::DeleteFont(font);
        }
    }
    platform::DeleteDc(dc);
}

TEST_F(FreeTypeGlyphsTest, FontsMadeAlikeHaveEqualMetrics) {
    ASSERT_NE(source, nullptr);
    const platform::Hdc dc = platform::CreateMemoryDc();
    platform::TextMetrics first;
    platform::TextMetrics second;
    const platform::Hfont a = platform::CreateFont(24, 12, 0, 0, 400, 0, 0, 0, 128, 7, 0, 4, 0x31, FontFaceTable[1]);
    const platform::Hfont b = platform::CreateFont(24, 12, 0, 0, 400, 0, 0, 0, 128, 7, 0, 4, 0x31, FontFaceTable[1]);
    platform::SelectFont(dc, a);
    ASSERT_TRUE(platform::GetTextMetrics(dc, &first));
    platform::SelectFont(dc, b);
    ASSERT_TRUE(platform::GetTextMetrics(dc, &second));
    // Metrics are part of the glyph cache key, so two handles for the same font can share entries
    // only if every field agrees.
    EXPECT_EQ(first, second);
    platform::DeleteDc(dc);
}

TEST_F(FreeTypeGlyphsTest, RenderedLineIsSavedForLooking) {
    ASSERT_NE(source, nullptr);
    const std::string line = Utf8ToSjis("日本語の文章、かなカナ漢字。ｱｲｳ ABC 123");
    testing::TestImage canvas(800, 140, 3);
    canvas.Fill(0xFFFFFF);
    const platform::Hdc dc = GlyphDeviceContext();
    Rect drawn[2];
    for (s32 on = 0; on < 2; ++on) {
        // The switch has to come before CreateTextFont, because a font keeps the scale it was made
        // with.
        SetGlyphAntialias(on);
        const platform::Hfont font = CreateTextFont(FontFaceTable[on], 400, 24);
        ASSERT_NE(font, platform::kNoFont);
        platform::SelectFont(dc, font);
        drawn[on] = DrawGlyphRun(dc, canvas, line.c_str(), Point{10, 10 + 60 * on}, 24, 0x202020, 0xA0A0A0,
                                 ShadowKind::BelowRight);
        platform::SelectFont(dc, platform::kNoFont);
        platform::DeleteFont(font);
        // 14 full-width and 11 half-width cells; the last glyph starts in
        // the last cell.
        EXPECT_GT(drawn[on].right, 10 + 24 * 14 + 12 * 10);
        // The full advance ends at 10 + 336 + 132 = 478. The extra 8 leaves room for a mask width
        // rounded up to a multiple of 4 and for the shadow one pixel to the right.
        EXPECT_LE(drawn[on].right, 10 + 24 * 14 + 12 * 11 + 8);
        EXPECT_GE(drawn[on].top, 10 + 60 * on - 2);
        EXPECT_LE(drawn[on].bottom, 10 + 60 * on + 24 + 3);
    }
    const std::string path = std::string(VELMORA_BINARY_DIR) + "/glyph_line.png";
    EXPECT_TRUE(testing::WritePng(path, canvas));
}

}  // namespace
}  // namespace velmora
