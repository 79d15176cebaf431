// Every vector row against the scalar reference: the same operation run on
// the same random pictures through both paths must leave the same bytes,
// with odd widths, unaligned positions and row padding included.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "graphics/alpha_runs.h"
#include "graphics/blit.h"
#include "graphics/graphics_state.h"
#include "graphics/kernels.h"
#include "graphics/raster_path.h"
#include "graphics/raster_rules.h"
#include "support/random_image.h"

namespace velmora {
namespace {

using testing::AlphaStyle;
using testing::TestImage;

// Each test gets its own fixture object, so the path list is rebuilt and the random sequence
// restarts from the seed for every test.
class RasterPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (RasterPath path : {RasterPath::Sse2, RasterPath::Ssse3, RasterPath::Avx2})
            if (HasRasterPath(path)) paths_.push_back(path);
        // With no vector path, ExpectSamePaths would compare nothing and pass, so the test is
        // reported as skipped instead. Skipping in SetUp also keeps the test body from running.
        if (paths_.empty()) GTEST_SKIP() << "no vector rows on this processor";
    }
    void TearDown() override { ResetGraphicsState(); }

    // Runs op on a copy of `start` through the scalar rows and through each
    // vector variant, and compares the results.
    void ExpectSamePaths(const TestImage& start, const std::function<void(TestImage&)>& op, const std::string& what) {
        // Every run starts from its own copy, because op writes to the image it is given. Anything
        // else op captures is shared by all the runs, so it must not change in a way that affects
        // the result.
        TestImage scalar = start;
        SetRasterPath(RasterPath::Scalar);
        op(scalar);
        for (RasterPath path : paths_) {
            TestImage vector = start;
            // The choice of path outlives the call: the last one in paths_ stays selected until
            // something sets another, and code between two comparisons runs with it.
            SetRasterPath(path);
            op(vector);
            // The whole images are compared first, and the byte search runs only on a mismatch, to
            // name the first byte that differs.
            if (scalar == vector) continue;
            for (size_t i = 0; i < scalar.bytes().size(); ++i) {
                if (scalar.bytes()[i] != vector.bytes()[i]) {
                    ADD_FAILURE() << what << " (path " << int(path) << "): byte " << i << " scalar "
                                  << int(scalar.bytes()[i]) << " vector " << int(vector.bytes()[i]);
                    // One differing byte ends this comparison, so later paths are not tried for
                    // the same op. ADD_FAILURE does not stop the test, and the caller's loops go
                    // on to their next case.
                    return;
                }
            }
        }
    }

    std::vector<RasterPath> paths_;
    // The fixed seed makes the pictures repeat from run to run. An extra draw early in a test
    // changes every picture drawn after it in that test.
    std::mt19937 rng_{20240611};
};

// Up to and past the sixteen-pixel groups of the widest rows, and a width
// whose leftover takes the four-pixel groups.
constexpr s32 kWidths[] = {1, 2, 3, 4, 5, 7, 8, 13, 17, 33, 67, 84};
constexpr AlphaStyle kStyles[] = {AlphaStyle::Uniform, AlphaStyle::Sprite, AlphaStyle::Edges};

std::string Describe(const char* op, s32 width, s32 x, s32 mode, s32 extra = -1) {
    std::string s = std::string(op) + " width " + std::to_string(width) + " x " + std::to_string(x) + " mode " +
                    std::to_string(mode);
    // A negative extra means there is none, while zero is printed, as a fill with alpha 0 needs.
    // Callers put whatever else varies here: the blit test packs both depths into one number, so
    // 34 is a 3-byte source on a 4-byte target.
    if (extra >= 0) s += " extra " + std::to_string(extra);
    return s;
}

TEST_F(RasterPathsTest, BlitsOfEveryDepthAndMode) {
    for (s32 width : kWidths) {
        for (AlphaStyle style : kStyles) {
            for (s32 srcBpp : {3, 4}) {
                for (s32 dstBpp : {3, 4}) {
                    // The source is read from column 1 and the target is wider and taller than the
                    // area drawn, so there are pixels around the rectangle. A vector row that
                    // writes too far changes them and fails the comparison.
                    TestImage src(width + 3, 5, srcBpp), dst(width + 6, 6, dstBpp);
                    src.Randomise(rng_, style);
                    dst.Randomise(rng_, style);
                    // At three bytes a pixel, columns 0 to 3 start at byte offsets 0, 3, 6 and 9,
                    // which covers every remainder modulo 4.
                    for (s32 x = 0; x < 4; ++x) {
                        for (s32 mode = 0; mode <= 4; ++mode) {
                            ExpectSamePaths(
                                dst,
                                [&](TestImage& d) {
                                    Blit(d, {x, 1}, src, {1, 0, 1 + width, 5}, static_cast<BlendMode>(mode));
                                },
                                Describe("blit", width, x, mode, srcBpp * 10 + dstBpp));
                        }
                    }
                }
            }
        }
    }
}

TEST_F(RasterPathsTest, FadedBlits) {
    for (s32 width : kWidths) {
        TestImage src(width + 1, 4, 4), dst(width + 5, 4, 3);
        src.Randomise(rng_, AlphaStyle::Sprite);
        dst.Randomise(rng_);
        // The ends 0 and 255 are left out, so every value here is a real partial fade.
        for (s32 opacity : {1, 77, 128, 200, 254}) {
            for (s32 mode = 0; mode <= 4; ++mode) {
                ExpectSamePaths(
                    dst,
                    [&](TestImage& d) {
                        BlitOpacity(d, {3, 0}, src, {1, 0, 1 + width, 4}, static_cast<BlendMode>(mode), opacity);
                    },
                    Describe("faded blit", width, 3, mode, opacity));
            }
        }
    }
}

TEST_F(RasterPathsTest, BlitsThroughRunLists) {
    for (s32 width : {5, 31, 70, 300}) {
        TestImage src(width, 9, 4), dst(width + 7, 12, 3);
        src.Randomise(rng_, AlphaStyle::Sprite);
        dst.Randomise(rng_);
        // The run list describes the pixels as they are now, so it is built after Randomise, and
        // src must not be changed until the list is forgotten.
        ASSERT_EQ(BuildImageRuns(src), 1);
        for (s32 mode = 1; mode <= 4; ++mode) {
            ExpectSamePaths(
                dst,
                [&](TestImage& d) { Blit(d, {2, 1}, src, {1, 1, width - 1, 8}, static_cast<BlendMode>(mode)); },
                Describe("run blit", width, 2, mode));
        }
        // Gives up the list while src still exists, since src is destroyed at the end of this
        // pass.
        ForgetImageRuns(src);
    }
}

// Rows of runs of every length from 1 to 12, their kinds and phase moving
// from row to row, with a transparent first row and one in the middle, so
// that runs start at every column and rows are skipped.
TestImage RunsPicture(s32 width, s32 height, std::mt19937& rng) {
    TestImage image(width, height, 4);
    image.Randomise(rng);
    // 0 and 255 are excluded because they belong to the transparent and opaque kinds.
    std::uniform_int_distribution<u32> partial(1, 254);
    s32 length = 1, kind = 0;
    for (s32 y = 0; y < height; ++y) {
        // The first run of a row continues the previous row's kind for y % 5 pixels before a new
        // run starts. Row 0 starts a new run at column 0, row 3 at column 3.
        s32 left = y % 5 + 1;
        for (s32 x = 0; x < width; ++x) {
            if (--left == 0) {
                length = length % 12 + 1;
                left = length;
                // The step depends on the row. Where y % 3 is 2 it is a multiple of 3, so the kind
                // never changes and the whole row becomes one long run, unless it is forced
                // transparent.
                kind = (kind + 1 + y) % 3;
            }
            // Kind 0 is transparent, 1 opaque and 2 partial with a new alpha for each pixel. Row 0
            // and the middle row, row 4 of 9, are transparent whatever their kind.
            const u32 a = y == 0 || y == height / 2 || kind == 0 ? 0 : kind == 1 ? 255 : partial(rng);
            image.SetPixel(x, y, (image.Pixel(x, y) & 0xFFFFFF) | a << 24);
        }
    }
    return image;
}

// What a run-list blit does to one pixel: transparent left, opaque copied
// exactly, partial blended; the multiply modes take the 24-bit multiply rule.
u32 RunListRule(u32 d, u32 s, s32 mode) {
    const u32 sa = PixelAlpha(s);
    // The multiply modes come first because they have no shortcut for alpha 0 or 255: every pixel
    // goes through the rule.
    if (mode >= 3) return PixelColour(raster::MultiplyRule24(d, s, sa));
    if (sa == 0) return d;
    // An opaque pixel cannot go through BlendPixel, which stops one short at alpha 255: 0 blended
    // toward 255 gives 254, while a copied run must give 255.
    return PixelColour(sa == 255 ? s : BlendPixel(d, s, sa));
}

// Every path against the rule itself, with source rectangles that cut runs
// on all four sides and destinations at odd columns.
TEST_F(RasterPathsTest, RunListBlitsFollowTheRunRules) {
    std::vector<RasterPath> all = paths_;
    // The expected picture comes from the rule and not from the scalar rows, so the scalar path is
    // checked here as well.
    all.push_back(RasterPath::Scalar);
    for (s32 width : {1, 3, 9, 17, 40, 131}) {
        const TestImage src = RunsPicture(width, 9, rng_);
        TestImage dst(width + 9, 12, 3);
        dst.Randomise(rng_);
        ASSERT_EQ(BuildImageRuns(src), 1);
        // For width 9 these are the whole picture, columns 3 to 6 of rows 1 to 6, and the last
        // column alone from row 3 down. The second cuts into runs at both ends.
        const Rect rects[] = {{0, 0, width, 9}, {width / 3, 1, width - width / 4, 7}, {width - 1, 3, width, 9}};
        for (const Rect& r : rects) {
            for (s32 x : {0, 1, 5}) {
                for (s32 mode = 1; mode <= 4; ++mode) {
                    TestImage expected = dst;
                    for (s32 y = r.top; y < r.bottom; ++y) {
                        for (s32 sx = r.left; sx < r.right; ++sx) {
                            // The target has room for the largest offset, column 5 and row 2, so
                            // nothing is clipped and each source pixel has exactly one target
                            // pixel.
                            const Point p{x + sx - r.left, 2 + y - r.top};
                            // The old value is read from dst, which stays untouched, so expected
                            // never feeds back into itself.
                            expected.SetPixel(p.x, p.y, RunListRule(dst.Pixel(p.x, p.y), src.Pixel(sx, y), mode));
                        }
                    }
                    for (RasterPath path : all) {
                        SetRasterPath(path);
                        TestImage out = dst;
                        Blit(out, {x, 2}, src, r, static_cast<BlendMode>(mode));
                        EXPECT_TRUE(out == expected) << Describe("run rules", width, x, mode, int(path)) << " rect "
                                                     << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                    }
                }
            }
        }
        ForgetImageRuns(src);
    }
}

// Copies of whole unpadded rows (moved as one block) against rows copied one
// at a time from the bottom row up, as the row walk goes; within one image
// the rows moving up and down overlap their source.
TEST_F(RasterPathsTest, CopiesOfWholeRows) {
    for (s32 bpp : {1, 3, 4}) {
        for (s32 width : {8, 12, 7}) {  // 7: padded rows at depths 1 and 3
            TestImage src(width, 6, bpp), dst(width, 8, bpp);
            src.Randomise(rng_);
            dst.Randomise(rng_);
            // Copies source rows top to bottom - 1 so that they start at row y of the target. A
            // row is read in full before it is written, but when both images are the same, a row
            // written earlier can be read later as a source.
            const auto byRows = [&](TestImage& to, const TestImage& from, s32 y, s32 top, s32 bottom) {
                for (s32 sy = bottom - 1, dy = y + bottom - top - 1; sy >= top; --sy, --dy) {
                    std::vector<u32> row(static_cast<size_t>(width));
                    for (s32 x = 0; x < width; ++x) row[size_t(x)] = from.Pixel(x, sy);
                    for (s32 x = 0; x < width; ++x) to.SetPixel(x, dy, row[size_t(x)]);
                }
            };
            TestImage expected = dst, out = dst;
            byRows(expected, src, 1, 1, 6);
            Blit(out, {0, 1}, src, {0, 1, width, 6}, BlendMode::Copy);
            EXPECT_TRUE(out == expected) << "depth " << bpp << " width " << width;
            // Shift -2 moves rows 2 to 4 onto 0 to 2. Going from the bottom up, old row 4 is
            // written to row 2 before row 2 is read, so row 0 also ends as old row 4, and the blit
            // has to give that same result. Shift 3 moves them to rows 5 to 7, which share no row
            // with the source.
            for (s32 shift : {-2, 3}) {
                TestImage within = dst, expectedWithin = dst;
                byRows(expectedWithin, expectedWithin, 2 + shift, 2, 5);
                Blit(within, {0, 2 + shift}, within, {0, 2, width, 5}, BlendMode::Copy);
                EXPECT_TRUE(within == expectedWithin) << "depth " << bpp << " width " << width << " shift " << shift;
            }
        }
    }
}

TEST_F(RasterPathsTest, ColourThroughMask) {
    // The default range is all of u32, so the drawn colour has a random top byte too, while the
    // two greys have zero there.
    std::uniform_int_distribution<u32> colour;
    for (s32 width : kWidths) {
        for (s32 dstBpp : {3, 4}) {
            // The mask has one byte per pixel and is read from column 2, so mask and target
            // columns line up differently as x moves.
            TestImage mask(width + 2, 5, 1), dst(width + 4, 5, dstBpp);
            mask.Randomise(rng_, AlphaStyle::Sprite);
            dst.Randomise(rng_, AlphaStyle::Edges);
            // A colour of three channels and greys, which share one plane.
            for (const u32 c : {colour(rng_), 0xFFFFFFu, 0x404040u}) {
                for (s32 x = 0; x < 4; ++x) {
                    for (s32 mode = 0; mode <= 4; ++mode) {
                        ExpectSamePaths(
                            dst,
                            [&](TestImage& d) {
                                DrawColourThroughMask(d, {x, 0}, mask, c, {2, 0, 2 + width, 5},
                                                      static_cast<BlendMode>(mode));
                            },
                            Describe("mask", width, x, mode, dstBpp));
                    }
                }
            }
        }
    }
}

TEST_F(RasterPathsTest, Fills) {
    // The widths sit on and around 16 and 48, where whole 16-byte groups end, so leftovers of
    // none, one and several pixels all occur.
    for (s32 width : {1, 3, 15, 16, 17, 47, 48, 50}) {
        for (s32 bpp : {1, 3, 4}) {
            TestImage dst(width + 3, 4, bpp);
            dst.Randomise(rng_, AlphaStyle::Edges);
            for (u32 alpha : {0u, 1u, 77u, 128u, 254u, 255u}) {
                for (s32 mode = 0; mode <= 4; ++mode) {
                    ExpectSamePaths(
                        dst,
                        [&](TestImage& d) {
                            // The alpha travels in the top byte of the colour, and the three
                            // channels differ, so a swapped channel would show. Column 0, row 0
                            // and the columns right of the rectangle lie outside the fill.
                            FillImageRect(d, {1, 1, 1 + width, 4}, (alpha << 24) | 0x3C9AF0u, static_cast<BlendMode>(mode));
                        },
                        Describe("fill", width, 1, mode, s32(alpha)));
                }
            }
        }
    }
}

TEST_F(RasterPathsTest, RowExpansion) {
    // Starts at zero, where the row must write nothing.
    for (s32 count = 0; count < 13; ++count) {
        // The source is read from its second pixel, so exactly count pixels remain. The target has
        // one pixel more than count, which reveals a write past the end.
        TestImage src(count + 1, 1, 3), dst(count + 1, 1, 4);
        src.Randomise(rng_);
        dst.Randomise(rng_);
        ExpectSamePaths(
            dst, [&](TestImage& d) { ExpandRowBgrToBgra(d.image().bits, src.image().bits + 3, count); },
            "expand " + std::to_string(count));
    }
}

TEST_F(RasterPathsTest, ByteKernels) {
    // Sizes whose byte count is and is not a multiple of 8 and of 16.
    for (s32 width : {1, 5, 8, 11, 800}) {
        // With rows padded to 4 bytes, three rows of width 5 take 48 bytes, a multiple of 16.
        // Width 8 takes 72, a multiple of 8 only, and width 11 takes 108, a multiple of neither.
        TestImage a(width, 3, 3), b(width, 3, 3), map(width, 3, 3), tmap(width, 3, 1), dst(width, 3, 3);
        a.Randomise(rng_);
        b.Randomise(rng_);
        map.Randomise(rng_);
        tmap.Randomise(rng_);
        dst.Randomise(rng_);
        // -5 and 300 lie outside the byte range, and every path must treat them as the scalar rows
        // do.
        for (s32 level : {-5, 0, 1, 100, 254, 255, 300}) {
            for (s32 half : {0, 1}) {
                ExpectSamePaths(dst, [&](TestImage& d) { SubtractLevel(d, level, half, a); }, "subtract");
                ExpectSamePaths(dst, [&](TestImage& d) { AddLevel(d, level, half, a); }, "add");
                ExpectSamePaths(dst, [&](TestImage& d) { FillColourOver(d, 0x00C08020, level, half, a); }, "wash");
            }
            ExpectSamePaths(dst, [&](TestImage& d) { Crossfade(d, level, a, b); }, "crossfade");
        }
        ExpectSamePaths(dst, [&](TestImage& d) { AlphaMapBlend(d, map, a, b); }, "alpha map");
        ExpectSamePaths(dst, [&](TestImage& d) { AverageImages(d, a, b); }, "average");
        // The scratch image is shared by all the soft wipe runs and is never compared itself. Only
        // the target decides the result.
        TestImage scratch(width, 3, 3);
        for (s32 progress : {-1, 0, 1, 128, 254, 255, 256, 999}) {
            ExpectSamePaths(dst, [&](TestImage& d) { ThresholdSelect(d, progress, tmap, a, b); }, "threshold");
            // The copy of a serves as both target and first source, so a row that writes before it
            // has finished reading would give itself away. The lambda works on the copy, and a
            // keeps its pixels for the next round.
            ExpectSamePaths(a, [&](TestImage& k) { ThresholdSelect(k, progress, tmap, k, b); }, "threshold in place");
            ExpectSamePaths(dst, [&](TestImage& d) { SoftWipeFrame(d, scratch, map, progress, a, b); }, "soft wipe");
        }
    }
}

// Every (destination, source, alpha) byte triple through the 24-bit blend
// and multiply rows: 256 x 256 pixels per alpha value.
TEST_F(RasterPathsTest, EveryBlendTripleOnA24BitTarget) {
    // The target is filled once for all alphas, since ExpectSamePaths only copies it.
    TestImage dst(256, 256, 3), src(256, 256, 4);
    for (s32 y = 0; y < 256; ++y) {
        for (s32 x = 0; x < 256; ++x) dst.SetPixel(x, y, u32(x) | u32(y) << 8 | u32(255 - x) << 16);
    }
    for (u32 a = 0; a < 256; ++a) {
        for (s32 y = 0; y < 256; ++y) {
            // Each lane meets all 65536 pairs: lane 0 pairs x with y, lane 1 y with x, and lane 2
            // 255 - x with x ^ y, which takes every value as y runs through a row of values for a
            // fixed x.
            for (s32 x = 0; x < 256; ++x) src.SetPixel(x, y, u32(y) | u32(x) << 8 | u32(x ^ y) << 16 | a << 24);
        }
        for (s32 mode : {1, 3}) {
            ExpectSamePaths(
                dst, [&](TestImage& d) { Blit(d, {0, 0}, src, {0, 0, 256, 256}, static_cast<BlendMode>(mode)); },
                "every triple, mode " + std::to_string(mode) + " alpha " + std::to_string(a));
        }
    }
}

// Every (destination alpha, source alpha) pair through the 32-bit rows that
// compose over translucent pixels, with several colour pairs.
TEST_F(RasterPathsTest, EveryAlphaPairOnA32BitTarget) {
    static constexpr u32 kColours[][2] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x80FF01, 0x7F00FE},
                                          {0x123456, 0xFEDCBA}};
    for (const auto& c : kColours) {
        TestImage dst(256, 256, 4), src(256, 256, 4), mask(256, 256, 1);
        for (s32 y = 0; y < 256; ++y) {
            for (s32 x = 0; x < 256; ++x) {
                // The row gives the target alpha and the column the source alpha, so each pair
                // appears once: pixel (64, 128) puts source alpha 64 over target alpha 128.
                dst.SetPixel(x, y, c[0] | u32(y) << 24);
                src.SetPixel(x, y, c[1] | u32(x) << 24);
                // The mask holds the same alphas as src, and the draw below uses the same colour
                // c[1], so the mask rows meet the same alpha pairs as the blit rows.
                mask.SetPixel(x, y, u32(x));
            }
        }
        for (s32 mode = 1; mode <= 4; ++mode) {
            ExpectSamePaths(
                dst, [&](TestImage& d) { Blit(d, {0, 0}, src, {0, 0, 256, 256}, static_cast<BlendMode>(mode)); },
                "alpha pairs, blit mode " + std::to_string(mode));
            ExpectSamePaths(
                dst,
                [&](TestImage& d) {
                    DrawColourThroughMask(d, {0, 0}, mask, c[1], {0, 0, 256, 256}, static_cast<BlendMode>(mode));
                },
                "alpha pairs, mask mode " + std::to_string(mode));
        }
    }
}

}  // namespace
}  // namespace velmora
