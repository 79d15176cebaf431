// The blend matrix: for every source and destination depth, mode and
// source/destination alpha, the pixel the rules of each cell call for, with
// opacity and coverage masks; then the clipping table.
#include <gtest/gtest.h>

#include "graphics/blit.h"
#include "graphics/image.h"
#include "graphics/pixel_ops.h"
#include "support/random_image.h"

namespace velmora {
namespace {

using testing::TestImage;

constexpr u32 kAlphas[] = {0, 1, 128, 254, 255};
constexpr u32 kDstColour = 0x306090;  // colour bytes of the destination pixel
constexpr u32 kSrcColour = 0xF0A040;  // and of the source pixel

// What a cell does to one pixel, in the words of the rules.
enum class Rule {
    Refused,         // the blit returns 0 and draws nothing
    Nothing,         // returns 1 and draws nothing
    Copy,            // the source bytes as they are
    ColourOpaque,    // source colour, alpha 255
    ColourWhereDa,   // source colour where da != 0, alpha kept
    MulOpaque,       // MultiplyPixel colour, alpha 255
    MulWhereDa,      // MultiplyPixel colour where da != 0, alpha kept
    Multiply24,      // 24-bit target: MultiplyPixel colour
    AlphaByte,       // 8-bit target: the source alpha
    ColourOnly,      // 32 -> 24 copy: colour, alpha dropped
    Blend24,         // BlendPixel(d, s, sa) for every sa
    MulRule24,       // sa 0 left, 255 product, else product blended in by sa
    RulesA1,
    RulesA2,
    RulesB3,
    RulesB4,
};

u32 Mul(u32 d, u32 s) { return MultiplyPixel(d, s); }

// Rules A and B of 32-bit onto 32-bit, written from their tables.
u32 RulesA(u32 d, u32 s, u32 da, u32 sa, bool mode2) {
    if (sa == 0) return d;
    if (!mode2) {
        if (sa == 255 || da == 0) return s;
        if (da == 255) return BlendPixel(d, s, sa);
        return OverPixel(d, s, da, sa);
    }
    if (da == 0) return d;
    if (sa == 255) return WithAlpha(s, da);
    if (da == 255) return BlendPixel(d, s, sa);
    return WithAlpha(OverPixel(d, s, da, sa), da);
}

u32 RulesB(u32 d, u32 s, u32 da, u32 sa, bool mode4) {
    if (sa == 0) return d;
    if (da == 255) return BlendPixel(d, Mul(d, s), sa);
    if (da == 0) return mode4 ? d : s;
    const u32 c = OverPixel(d, s, da, sa);
    const u32 e = OverPixel(d, Mul(d, s), da, sa);
    const u32 v = OverPixel(c, e, sa, da);
    return mode4 ? WithAlpha(v, da) : v;
}

// The expected destination pixel as the raster code packs it (24-bit: three
// bytes, 8-bit: one).
u32 Expected(Rule rule, s32 dstBpp, u32 d, u32 s, u32 da, u32 sa) {
    const u32 mask = dstBpp == 4 ? 0xFFFFFFFFu : (dstBpp == 3 ? 0xFFFFFFu : 0xFFu);
    switch (rule) {
        case Rule::Refused:
        case Rule::Nothing: return d & mask;
        case Rule::Copy: return s & mask;
        case Rule::ColourOpaque: return WithAlpha(s, 255);
        case Rule::ColourWhereDa: return da ? WithAlpha(s, da) : d;
        case Rule::MulOpaque: return WithAlpha(Mul(d, s), 255);
        case Rule::MulWhereDa: return da ? WithAlpha(Mul(d, s), da) : d;
        case Rule::Multiply24: return Mul(d, s) & mask;
        case Rule::AlphaByte: return sa;
        case Rule::ColourOnly: return s & mask;
        case Rule::Blend24: return BlendPixel(d, s, sa) & mask;
        case Rule::MulRule24:
            if (sa == 0) return d & mask;
            return (sa == 255 ? Mul(d, s) : BlendPixel(d, Mul(d, s), sa)) & mask;
        case Rule::RulesA1: return RulesA(d, s, da, sa, false);
        case Rule::RulesA2: return RulesA(d, s, da, sa, true);
        case Rule::RulesB3: return RulesB(d, s, da, sa, false);
        case Rule::RulesB4: return RulesB(d, s, da, sa, true);
    }
    return 0;
}

struct Cell {
    s32 srcBpp, dstBpp;
    Rule modes[5];
};

// The matrix: rows are depth pairs, columns modes 0 to 4.
constexpr Cell kMatrix[] = {
    {1, 1, {Rule::Copy, Rule::Copy, Rule::Copy, Rule::Copy, Rule::Copy}},
    {1, 3, {Rule::Refused, Rule::Refused, Rule::Refused, Rule::Refused, Rule::Refused}},
    {1, 4, {Rule::Refused, Rule::Refused, Rule::Refused, Rule::Refused, Rule::Refused}},
    {3, 1, {Rule::Nothing, Rule::Nothing, Rule::Nothing, Rule::Nothing, Rule::Nothing}},
    {3, 3, {Rule::Copy, Rule::Copy, Rule::Copy, Rule::Multiply24, Rule::Multiply24}},
    {3, 4, {Rule::ColourOpaque, Rule::ColourOpaque, Rule::ColourWhereDa, Rule::MulOpaque, Rule::MulWhereDa}},
    {4, 1, {Rule::AlphaByte, Rule::Nothing, Rule::Nothing, Rule::Nothing, Rule::Nothing}},
    {4, 3, {Rule::ColourOnly, Rule::Blend24, Rule::Blend24, Rule::MulRule24, Rule::MulRule24}},
    {4, 4, {Rule::Copy, Rule::RulesA1, Rule::RulesA2, Rule::RulesB3, Rule::RulesB4}},
};

// One pixel of the given depth: colour, alpha in byte 3 (or the byte itself).
TestImage OnePixel(s32 bpp, u32 colour, u32 alpha) {
    TestImage image(1, 1, bpp);
    image.SetPixel(0, 0, bpp == 1 ? alpha : WithAlpha(colour, alpha));
    return image;
}

TEST(BlendTableTest, EveryDepthModeAndAlphaPair) {
    for (const Cell& cell : kMatrix) {
        for (s32 mode = 0; mode <= 4; ++mode) {
            const Rule rule = cell.modes[mode];
            for (u32 sa : kAlphas) {
                for (u32 da : kAlphas) {
                    TestImage src = OnePixel(cell.srcBpp, kSrcColour, sa);
                    TestImage dst = OnePixel(cell.dstBpp, kDstColour, da);
                    const u32 d = cell.dstBpp == 1 ? da : (cell.dstBpp == 3 ? kDstColour : WithAlpha(kDstColour, da));
                    const u32 s = cell.srcBpp == 1 ? sa : (cell.srcBpp == 3 ? kSrcColour : WithAlpha(kSrcColour, sa));
                    const u32 effectiveSa = cell.srcBpp == 3 ? 255 : sa;
                    const s32 result = Blit(dst, {0, 0}, src, {0, 0, 1, 1}, static_cast<BlendMode>(mode));
                    SCOPED_TRACE(::testing::Message() << "src " << cell.srcBpp << " dst " << cell.dstBpp << " mode "
                                                      << mode << " sa " << sa << " da " << da);
                    EXPECT_EQ(result, rule == Rule::Refused ? 0 : 1);
                    EXPECT_EQ(dst.Pixel(0, 0), Expected(rule, cell.dstBpp, d, s, da, effectiveSa));
                }
            }
        }
    }
}

TEST(BlendTableTest, ModesOutsideTheRangeAreRefused) {
    for (s32 mode : {-1, 5, 100}) {
        TestImage src = OnePixel(4, kSrcColour, 128), dst = OnePixel(3, kDstColour, 255);
        EXPECT_EQ(Blit(dst, {0, 0}, src, {0, 0, 1, 1}, static_cast<BlendMode>(mode)), 0);
        EXPECT_EQ(BlitOpacity(dst, {0, 0}, src, {0, 0, 1, 1}, static_cast<BlendMode>(mode), 128), 0);
        TestImage mask = OnePixel(1, 0, 128);
        EXPECT_EQ(DrawColourThroughMask(dst, {0, 0}, mask, 0xFFFFFF, {0, 0, 1, 1}, static_cast<BlendMode>(mode)), 0);
        EXPECT_EQ(FillImageRect(dst, {0, 0, 1, 1}, 0x80FFFFFF, static_cast<BlendMode>(mode)), 0);
        EXPECT_EQ(dst.Pixel(0, 0), kDstColour);
    }
}

TEST(BlendTableTest, Opacity) {
    for (u32 opacity : {0u, 128u, 255u}) {
        for (s32 mode = 0; mode <= 4; ++mode) {
            for (u32 sa : kAlphas) {
                SCOPED_TRACE(::testing::Message() << "opacity " << opacity << " mode " << mode << " sa " << sa);
                const u32 s = WithAlpha(kSrcColour, sa);
                // 32-bit onto 24-bit: the fade scales the source alpha.
                TestImage src = OnePixel(4, kSrcColour, sa), dst = OnePixel(3, kDstColour, 0);
                EXPECT_EQ(BlitOpacity(dst, {0, 0}, src, {0, 0, 1, 1}, static_cast<BlendMode>(mode), s32(opacity)), 1);
                u32 want = kDstColour;
                if (opacity == 255) {
                    TestImage plain = OnePixel(3, kDstColour, 0);
                    Blit(plain, {0, 0}, src, {0, 0, 1, 1}, static_cast<BlendMode>(mode));
                    want = plain.Pixel(0, 0);
                } else if (opacity > 0) {
                    const u32 a = opacity * sa / 256;
                    if (mode == 0) want = kSrcColour;
                    else if (mode <= 2) want = BlendPixel(kDstColour, s, a) & 0xFFFFFF;
                    else want = (a == 0 ? kDstColour : BlendPixel(kDstColour, Mul(kDstColour, s), a)) & 0xFFFFFF;
                }
                EXPECT_EQ(dst.Pixel(0, 0), want);
                // A 24-bit source ignores the opacity (unless it is 0).
                TestImage src24 = OnePixel(3, kSrcColour, 0), dst24 = OnePixel(3, kDstColour, 0);
                BlitOpacity(dst24, {0, 0}, src24, {0, 0, 1, 1}, static_cast<BlendMode>(mode), s32(opacity));
                const u32 plain24 = mode >= 3 ? Mul(kDstColour, kSrcColour) & 0xFFFFFF : kSrcColour;
                EXPECT_EQ(dst24.Pixel(0, 0), opacity == 0 ? kDstColour : plain24);
            }
        }
    }
}

TEST(BlendTableTest, FadingOntoA32BitTargetIsRefused) {
    TestImage src = OnePixel(4, kSrcColour, 200), dst = OnePixel(4, kDstColour, 100);
    EXPECT_EQ(BlitOpacity(dst, {0, 0}, src, {0, 0, 1, 1}, BlendMode::Blend, 128), 0);
    EXPECT_EQ(dst.Pixel(0, 0), WithAlpha(kDstColour, 100));
    EXPECT_EQ(BlitOpacity(dst, {0, 0}, src, {0, 0, 1, 1}, BlendMode::Blend, 0), 1);  // 0 draws nothing
    TestImage none(1, 1, 4);
    const Image empty{};
    EXPECT_EQ(BlitOpacity(none, {0, 0}, empty, {0, 0, 1, 1}, BlendMode::Blend, 0), 0);  // missing pixels first
}

// Colour through a coverage mask: m is the mask byte, col the colour.
u32 ExpectedMask(s32 dstBpp, s32 mode, u32 d, u32 col, u32 da, u32 m) {
    if (dstBpp == 3) {
        if (mode == 0) return col;
        if (mode <= 2) return BlendPixel(d, col, m) & 0xFFFFFF;
        return BlendPixel(d, Mul(d, col), m) & 0xFFFFFF;
    }
    if (mode == 0) return WithAlpha(col, m);
    const bool keep = mode == 2 || mode == 4;
    if (da == 255) return mode <= 2 ? BlendPixel(d, col, m) : BlendPixel(d, Mul(d, col), m);
    if (da == 0) return keep ? d : WithAlpha(col, m);
    const u32 v = mode <= 2 ? OverPixel(d, col, da, m)
                            : OverPixel(OverPixel(d, col, da, m), OverPixel(d, Mul(d, col), da, m), m, da);
    return keep ? WithAlpha(v, da) : v;
}

TEST(BlendTableTest, ColourThroughMask) {
    for (s32 dstBpp : {3, 4}) {
        for (s32 mode = 0; mode <= 4; ++mode) {
            for (u32 m : kAlphas) {
                for (u32 da : kAlphas) {
                    SCOPED_TRACE(::testing::Message() << "dst " << dstBpp << " mode " << mode << " m " << m << " da " << da);
                    TestImage mask = OnePixel(1, 0, m), dst = OnePixel(dstBpp, kDstColour, da);
                    const u32 d = dstBpp == 3 ? kDstColour : WithAlpha(kDstColour, da);
                    EXPECT_EQ(DrawColourThroughMask(dst, {0, 0}, mask, 0x55000000 | kSrcColour, {0, 0, 1, 1},
                                                    static_cast<BlendMode>(mode)),
                              1);
                    EXPECT_EQ(dst.Pixel(0, 0), ExpectedMask(dstBpp, mode, d, kSrcColour, da, m));
                }
            }
        }
    }
    TestImage mask = OnePixel(1, 0, 9), notMask = OnePixel(3, 0, 0), dst8 = OnePixel(1, 0, 7);
    EXPECT_EQ(DrawColourThroughMask(dst8, {0, 0}, mask, 0, {0, 0, 1, 1}, BlendMode::Copy), 0);
    EXPECT_EQ(DrawColourThroughMask(notMask, {0, 0}, notMask, 0, {0, 0, 1, 1}, BlendMode::Copy), 0);
}

// The rules' own examples.
TEST(BlendTableTest, WhiteOverBlackWithoutARunListIsOneShort) {
    TestImage src = OnePixel(4, 0xFFFFFF, 255), dst = OnePixel(3, 0, 0);
    Blit(dst, {0, 0}, src, {0, 0, 1, 1}, BlendMode::Blend);
    EXPECT_EQ(dst.Pixel(0, 0), 0xFEFEFEu);
}

TEST(BlendTableTest, ATwentyFourBitMultiplyLeavesTheNextPixel) {
    TestImage src(2, 1, 3), dst(2, 1, 3);
    src.SetPixel(0, 0, 0x808080);
    src.SetPixel(1, 0, 0x808080);
    dst.SetPixel(0, 0, 0xFFFFFF);
    dst.SetPixel(1, 0, 0x406080);
    Blit(dst, {0, 0}, src, {0, 0, 1, 1}, BlendMode::Multiply);
    EXPECT_EQ(dst.Pixel(0, 0), 0x7F7F7Fu);
    EXPECT_EQ(dst.Pixel(1, 0), 0x406080u);
    // A 32-bit source too, whichever alpha it has.
    TestImage src32 = OnePixel(4, 0x808080, 255);
    Blit(dst, {0, 0}, src32, {0, 0, 1, 1}, BlendMode::Multiply);
    EXPECT_EQ(dst.Pixel(1, 0), 0x406080u);
}

struct ClipCase {
    Point at;
    Rect src;
    s32 result;
    Point atAfter;
    Rect srcAfter;
};

TEST(BlendTableTest, ClippingTable) {
    // Destination 200 x 100, source 120 x 60.
    static constexpr ClipCase kCases[] = {
        {{-10, -5}, {0, 0, 100, 50}, 1, {0, 0}, {10, 5, 100, 50}},          // negative origin
        {{10, 10}, {0, 0, 500, 500}, 1, {10, 10}, {0, 0, 120, 60}},         // wider than the source
        {{150, 80}, {0, 0, 100, 50}, 1, {150, 80}, {0, 0, 50, 20}},         // past the right and bottom edges
        {{0, 0}, {-20, -30, 40, 40}, 1, {20, 30}, {0, 0, 40, 40}},          // negative source corner
        {{200, 0}, {0, 0, 10, 10}, 0, {200, 0}, {0, 0, 0, 10}},             // at the right edge: nothing left
        {{-150, 0}, {0, 0, 100, 10}, 0, {0, 0}, {150, 0, 100, 10}},         // wholly left of the image
        {{5, 5}, {30, 30, 30, 40}, 0, {5, 5}, {30, 30, 30, 40}},            // empty to start with
        {{-2147483647 - 1, 0}, {0, 0, 10, 10}, 0, {0, 0}, {2147483647, 0, 10, 10}},  // no overflow
    };
    for (const ClipCase& c : kCases) {
        Point at = c.at;
        Rect r = c.src;
        SCOPED_TRACE(::testing::Message() << "at " << c.at.x << "," << c.at.y);
        EXPECT_EQ(ClipBlitRects(200, 100, &at, 120, 60, &r), c.result);
        EXPECT_EQ(at, c.atAfter);
        EXPECT_EQ(r, c.srcAfter);
    }
}

TEST(BlendTableTest, ClippedBlitsDrawOnlyInsideTheClip) {
    TestImage src(10, 10, 3), dst(20, 20, 3);
    src.Fill(0xFFFFFF);
    struct Case {
        Point at;
        Rect clip;
        Rect drawn;  // in destination coordinates; empty when nothing is drawn
        s32 result;
    };
    static constexpr Case kCases[] = {
        {{5, 5}, {0, 0, 20, 20}, {5, 5, 15, 15}, 1},
        {{5, 5}, {8, 6, 12, 30}, {8, 6, 12, 15}, 1},
        {{-3, 2}, {-10, -10, 4, 4}, {0, 2, 4, 4}, 1},  // the clip is not checked against the image
        {{5, 5}, {16, 0, 20, 20}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : kCases) {
        dst.Fill(0);
        EXPECT_EQ(BlitClipped(dst, c.at, src, {0, 0, 10, 10}, BlendMode::Copy, c.clip), c.result);
        for (s32 y = 0; y < 20; ++y) {
            for (s32 x = 0; x < 20; ++x) {
                const bool inside = x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
                ASSERT_EQ(dst.Pixel(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
            }
        }
        dst.Fill(0);
        TestImage src32(10, 10, 4);
        src32.Fill(0x80FFFFFF);
        EXPECT_EQ(BlitOpacityClipped(dst, c.at, src32, {0, 0, 10, 10}, BlendMode::Copy, 100, c.clip), c.result);
        if (c.result) {
            EXPECT_EQ(dst.Pixel(c.drawn.left, c.drawn.top), 0xFFFFFFu);
        }
    }
}

TEST(BlendTableTest, RowsGoBottomUpAndTopDownCoordinatesHold) {
    // A 2 x 3 source with distinct rows lands the right way up, and the
    // rows of the destination outside the rectangle stay.
    TestImage src(2, 3, 3), dst(4, 5, 3);
    for (s32 y = 0; y < 3; ++y)
        for (s32 x = 0; x < 2; ++x) src.SetPixel(x, y, u32(0x10 * (y + 1) + x));
    dst.Fill(0xABCDEF);
    EXPECT_EQ(Blit(dst, {1, 1}, src, {0, 1, 2, 3}, BlendMode::Copy), 1);
    EXPECT_EQ(dst.Pixel(1, 1), 0x20u);
    EXPECT_EQ(dst.Pixel(2, 2), 0x31u);
    EXPECT_EQ(dst.Pixel(1, 3), 0xABCDEFu);
    EXPECT_EQ(dst.Pixel(0, 1), 0xABCDEFu);
    EXPECT_EQ(ImageRow(dst, 0), dst.image().bits + 4 * 12);  // the top row is the last in memory
}

TEST(BlendTableTest, ExpandsRowsToOpaqueBgra) {
    const u8 row24[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    u8 row32[20] = {};
    ExpandRowBgrToBgra(row32, row24, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row32[4 * i], row24[3 * i]);
        EXPECT_EQ(row32[4 * i + 2], row24[3 * i + 2]);
        EXPECT_EQ(row32[4 * i + 3], 255);
    }
}

}  // namespace
}  // namespace velmora
