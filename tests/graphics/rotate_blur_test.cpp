// Rotation and its bounds, the horizontal box blur and the area-averaging
// shrink, each vector path held against the scalar one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "graphics/raster_path.h"
#include "graphics/rotate_blur.h"
#include "support/random_image.h"

namespace velmora {
namespace {

using testing::TestImage;

TestImage Uniform(s32 width, s32 height, s32 bpp, u8 value) {
    TestImage image(width, height, bpp);
    // Multiplying by 0x01010101 repeats the byte in all four positions: 7 fills with 0x07070707,
    // and a 24-bit pixel reads back as 0x070707.
    image.Fill(value * 0x01010101u);
    return image;
}

TestImage Random(s32 width, s32 height, s32 bpp, u32 seed) {
    // The seed fixes the mt19937 sequence, so a failing case can be repeated with the same
    // picture.
    std::mt19937 rng(seed);
    TestImage image(width, height, bpp);
    image.Randomise(rng);
    return image;
}

// The same call on the scalar path and on the best vector path.
template <class Call>
void ExpectPathsAgree(Call&& call) {
    // The call runs twice, so it has to build its own destination each time and return it; only
    // the source may be shared. The best path stays selected afterwards.
    SetRasterPath(RasterPath::Scalar);
    const TestImage scalar = call();
    SetRasterPath(BestRasterPath());
    const TestImage vector = call();
    EXPECT_TRUE(scalar == vector);
}

std::string Str(const Rect& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

TEST(RotateTest, BoundsOfTurnedPictures) {
    struct Case {
        Point pivot, offset;
        s32 angle;
        Rect box;
    };
    // In the first case the right end of the pivot's row lands at 800 * cos 10 = 787.8, less the
    // offset of 28 about 759.8, so the box ends at 760. The pivot itself moves to 599 - 56 = 543,
    // the bottom. What falls left of or above the screen is cut to 0.
    const Case cases[] = {
        {{0, 599}, {-28, -56}, 10, {0, 0, 760, 543}},
        {{0, 0}, {0, 0}, 0, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(RotatedBounds({800, 600}, c.pivot, c.offset, c.angle)), Str(c.box)) << c.angle;
    }
    // A quarter turn about the lower left corner lays the picture to the left of the pivot, and
    // the offset of -256 takes it off the screen. Just the emptiness is checked, as a box without
    // width or without height will do.
    const Rect gone = RotatedBounds({800, 600}, {0, 599}, {-256, -512}, 90);
    EXPECT_TRUE(gone.right <= gone.left || gone.bottom <= gone.top) << Str(gone);
}

TEST(RotateTest, NoAngleCopiesAndAnEmptyBoxDrawsNothing) {
    const TestImage src = Random(64, 48, 3, 1);
    TestImage dst = Uniform(64, 48, 3, 7);
    EXPECT_EQ(Str(RotateImage(dst, src, {0, 47}, {0, 0}, 0)), Str({0, 0, 64, 48}));
    EXPECT_TRUE(dst == src);

    TestImage untouched = Uniform(800, 600, 3, 7);
    const TestImage big = Random(800, 600, 3, 2);
    // The same turn as the empty box above: the fill of 7 has to survive in the whole destination.
    RotateImage(untouched, big, {0, 599}, {-256, -512}, 90);
    EXPECT_TRUE(untouched == Uniform(800, 600, 3, 7));
}

TEST(RotateTest, QuarterTurnMovesThePictureAboveThePivot) {
    // Turned counter-clockwise on screen: a point right of the pivot ends up
    // above it.
    TestImage src = Uniform(40, 40, 3, 0);
    src.SetPixel(30, 20, 0xFFFFFF);
    TestImage dst = Uniform(40, 40, 3, 0);
    RotateImage(dst, src, {20, 20}, {0, 0}, 90);
    s32 found = 0;
    for (s32 y = 0; y < 40; ++y)
        for (s32 x = 0; x < 40; ++x)
            if (dst.Pixel(x, y) == 0xFFFFFF) {
                ++found;
                EXPECT_NEAR(x, 20, 1);
                EXPECT_NEAR(y, 10, 1);
            }
    // The checks in the loop run only for white pixels, so without this count a lost pixel would
    // pass.
    EXPECT_GE(found, 1);
}

// Every pixel of the box straight from the definition.
TEST(RotateTest, MatchesThePerPixelDefinition) {
    const TestImage src = Random(160, 120, 3, 3);
    struct Case {
        Point pivot, offset;
        s32 angle;
    };
    const Case cases[] = {{{0, 119}, {-7, -14}, 10}, {{80, 60}, {3, -2}, 33}, {{0, 0}, {0, 0}, 181},
                          {{159, 0}, {-40, 9}, -75}, {{0, 119}, {-60, -120}, 89}, {{5, 5}, {0, 0}, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        TestImage dst = Uniform(160, 120, 3, 9);
        const Rect box = RotateImage(dst, src, c.pivot, c.offset, c.angle);
        const double theta = c.angle * 0.017453292519943295;
        // 16.16 fixed point, cut towards zero by the cast. Rounding here instead would pick other
        // source pixels far from the pivot.
        const s64 cs = static_cast<s32>(std::cos(theta) * 65536.0), sn = static_cast<s32>(std::sin(theta) * 65536.0);
        for (s32 y = 0; y < 120; ++y)
            for (s32 x = 0; x < 160; ++x) {
                // The fill of 9 is expected outside the returned box, and also inside it where the
                // source position lies off the picture.
                u32 want = 0x090909;
                if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
                    const s64 dx = x - c.offset.x - c.pivot.x, dy = y - c.offset.y - c.pivot.y;
                    // The destination pixel is turned back into the source. With the numbers of
                    // the quarter turn above, dx 0, dy -10, cs 0 and sn 65536 give sx = 10 + 20 =
                    // 30 and sy = 20, the pixel set there. The pivot is added before the shift, so
                    // the whole coordinate is floored at once.
                    const s64 sx = (dx * cs - dy * sn + s64{c.pivot.x} * 65536) >> 16;
                    const s64 sy = (dx * sn + dy * cs + s64{c.pivot.y} * 65536) >> 16;
                    if (sx >= 0 && sx < 160 && sy >= 0 && sy < 120)
                        want = src.Pixel(static_cast<s32>(sx), static_cast<s32>(sy));
                }
                ASSERT_EQ(dst.Pixel(x, y), want) << x << "," << y;
            }
    }
}

TEST(BoxBlurTest, EdgesDarkenAndTheMiddleKeepsNearlyItsValue) {
    const TestImage src = Uniform(800, 2, 3, 200);
    TestImage dst(800, 2, 3);
    ASSERT_EQ(BoxBlurRows24(dst, src, 50), 1);
    // The window at x 0 holds only columns 0 to 50: 51 * 200 = 10200, times 65535 / 100 = 655,
    // shifted by 16, is 101.
    EXPECT_EQ(dst.Pixel(0, 0), 101 * 0x010101u);
    ASSERT_EQ(BoxBlurRows24(dst, src, 1), 1);
    // Two pixels sum to 400, and 400 * 32767 >> 16 is 199: the truncated weight costs one level
    // even away from the edges.
    EXPECT_EQ(dst.Pixel(400, 1), 199 * 0x010101u);
    // Radius 0 has no weight, since that divides by 2r, and must come out as a copy.
    ASSERT_EQ(BoxBlurRows24(dst, src, 0), 1);
    EXPECT_TRUE(dst == src);
}

TEST(BoxBlurTest, VectorMatchesScalarOnEveryRadiusAndWidth) {
    for (s32 bpp : {3, 4}) {
        for (s32 width : {1, 2, 3, 7, 50, 129, 800}) {
            // 64 and 65 lie on either side of the radius limit, and the larger radii reach past
            // both ends of the narrow rows. At width 1 the window 0 ... width - 2 is empty.
            for (s32 r : {1, 2, 13, 50, 64, 65, 1000}) {
                SCOPED_TRACE(std::to_string(bpp) + " " + std::to_string(width) + " r " + std::to_string(r));
                const TestImage src = Random(width, 5, bpp, static_cast<u32>(width * 131 + r));
                ExpectPathsAgree([&] {
                    TestImage dst(width, 5, bpp);
                    EXPECT_EQ(bpp == 3 ? BoxBlurRows24(dst, src, r) : BoxBlurRows32(dst, src, r), 1);
                    return dst;
                });
            }
        }
    }
}

TEST(BoxBlurTest, RadiusAbove64CountsAs64) {
    // The row is wide enough to tell the radii apart: at x 150 a radius of 64 takes columns 87 to
    // 214, while a true 500 would take the whole row at a far smaller weight.
    const TestImage src = Random(300, 3, 4, 9);
    TestImage at64(300, 3, 4), at500(300, 3, 4);
    BoxBlurRows32(at64, src, 64);
    BoxBlurRows32(at500, src, 500);
    EXPECT_TRUE(at64 == at500);
}

TEST(BoxBlurTest, WindowFollowsTheDefinition) {
    // The window of x is x - r + 1 ... x + r within 0 ... width - 2, over 2r.
    const TestImage src = Random(37, 3, 3, 4);
    for (s32 r : {1, 3, 20, 40}) {
        TestImage dst(37, 3, 3);
        BoxBlurRows24(dst, src, r);
        const s32 m = 65535 / (2 * r);
        for (s32 x = 0; x < 37; ++x) {
            u32 sum = 0;
            // The last column, 36, enters no window. A window cut at an edge is still weighted for
            // 2r pixels, which is what darkens the edges; at r 40 each x sums the same columns 0
            // to 35.
            for (s32 i = std::max(0, x - r + 1); i <= std::min(x + r, 35); ++i) sum += src.Pixel(i, 1) & 0xFF;
            EXPECT_EQ(dst.Pixel(x, 1) & 0xFF, (sum * static_cast<u32>(m)) >> 16) << "r " << r << " x " << x;
        }
    }
}

TEST(BoxBlurTest, RefusesMismatchedOrSharedImages) {
    const TestImage src = Random(10, 10, 3, 5);
    TestImage other(11, 10, 3);
    EXPECT_EQ(BoxBlurRows24(other, src, 3), 0);
    // Mismatched and shared at once: a 24-bit image given to the 32-bit blur as both source and
    // destination.
    EXPECT_EQ(BoxBlurRows32(src, src, 3), 0);
    EXPECT_EQ(BoxBlurRows24(src, src, 3), 0);
}

TEST(ShrinkTest, KeepsAUniformPictureAndAveragesBlocks) {
    const TestImage uniform = Uniform(800, 600, 3, 77);
    for (Rect box : {Rect{0, 0, 800, 600}, Rect{100, 50, 413, 301}, Rect{399, 299, 400, 300}}) {
        TestImage dst = Uniform(800, 600, 3, 0);
        ASSERT_EQ(ShrinkImage(dst, box, uniform), 1);
        EXPECT_EQ(dst.Pixel(box.left, box.top), 77 * 0x010101u) << Str(box);
        EXPECT_EQ(dst.Pixel(box.right - 1, box.bottom - 1), 77 * 0x010101u) << Str(box);
        // The box that starts at column 0 has no pixel to its left to check.
        if (box.left > 0) {
            EXPECT_EQ(dst.Pixel(box.left - 1, box.top), 0u);
        }
    }
    TestImage src(4, 2, 3);
    // The left block sums to 6 in each channel, which truncation would turn into 1 and not 2. The
    // right block has a different sum per channel, so swapped channels would show.
    const u32 pixels[2][4] = {{0x000000, 0x030303, 0x101010, 0x101010}, {0x010101, 0x020202, 0x102030, 0x305070}};
    for (s32 y = 0; y < 2; ++y)
        for (s32 x = 0; x < 4; ++x) src.SetPixel(x, y, pixels[y][x]);
    TestImage half = Uniform(2, 1, 3, 0);
    ShrinkImage(half, {0, 0, 2, 1}, src);
    EXPECT_EQ(half.Pixel(0, 0), 0x020202u);  // 6 / 4 rounds to 2
    EXPECT_EQ(half.Pixel(1, 0), 0x182430u);  // red 96 / 4, green 144 / 4, blue 192 / 4
}

// Each destination pixel is the rounded mean of its source cell, cells cut
// at i * size / n.
TEST(ShrinkTest, MatchesThePerPixelDefinition) {
    const TestImage src = Random(37, 23, 3, 11);
    for (Rect box : {Rect{2, 1, 13, 8}, Rect{0, 0, 37, 23}, Rect{5, 5, 6, 6}, Rect{0, 0, 20, 3}}) {
        SCOPED_TRACE(Str(box));
        TestImage dst = Uniform(40, 30, 3, 0);
        ShrinkImage(dst, box, src);
        const s32 bw = box.right - box.left, bh = box.bottom - box.top;
        for (s32 j = 0; j < bh; ++j)
            for (s32 i = 0; i < bw; ++i) {
                // Neighbouring cells share their cut, so no source pixel is skipped or counted
                // twice. With bw 11 the first cuts are 0, 3 and 6, and cells are 3 or 4 wide. No
                // box here is larger than the source, so the area is never 0.
                const s32 x0 = i * 37 / bw, x1 = (i + 1) * 37 / bw, y0 = j * 23 / bh, y1 = (j + 1) * 23 / bh;
                u32 want = 0;
                for (s32 shift : {0, 8, 16}) {
                    u32 sum = 0;
                    for (s32 y = y0; y < y1; ++y)
                        for (s32 x = x0; x < x1; ++x) sum += src.Pixel(x, y) >> shift & 0xFF;
                    const u32 area = static_cast<u32>((x1 - x0) * (y1 - y0));
                    want |= (sum + area / 2) / area << shift;
                }
                ASSERT_EQ(dst.Pixel(box.left + i, box.top + j), want) << i << "," << j;
            }
    }
}

TEST(ShrinkTest, VectorMatchesScalar) {
    for (s32 bpp : {3, 4}) {
        const TestImage src = Random(800, 600, bpp, static_cast<u32>(bpp));
        // The box from -5 starts left of the destination and has to be clipped alike on both
        // paths; the last one squeezes the picture into 2 x 2 pixels.
        for (Rect box : {Rect{0, 0, 800, 600}, Rect{300, 200, 500, 400}, Rect{-5, 3, 17, 9}, Rect{399, 299, 401, 301}}) {
            SCOPED_TRACE(Str(box));
            ExpectPathsAgree([&] {
                TestImage dst = Uniform(800, 600, bpp, 1);
                ShrinkImage(dst, box, src);
                return dst;
            });
        }
    }
}

}  // namespace
}  // namespace velmora
