// From 1-bit outline bitmaps to coverage masks: the plain expansion, the
// five-times reduction through the Lanczos weights, and the weights.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/fake_glyphs.h"
#include "text/fonts.h"
#include "text/glyphs.h"
#include "text/text_state.h"

namespace velmora {
namespace {

using testing::GlyphBits;

class GlyphBitmapTest : public ::testing::Test {
protected:
    GlyphBitmapTest() { SetGlyphAntialias(1); }
    ~GlyphBitmapTest() override { ResetTextState(); }

    // Reduces a bitmap of width x height bits; the mask is left top-down.
    void Reduce(u32 width, u32 height, const std::function<bool(u32, u32)>& set, Point origin = {}) {
        raw = GlyphBits(width, height, set);
        metrics = platform::GlyphMetrics{};
        metrics.gmBlackBoxX = width;
        metrics.gmBlackBoxY = height;
        metrics.gmptGlyphOrigin = origin;
        ASSERT_EQ(ReduceGlyphBitmap(&GlyphWorkImage, raw.data(), static_cast<u32>(raw.size()), &metrics), 1);
    }
    // Top-down, as the reduction writes it.
    u8 At(s32 row, s32 column) const {
        return GlyphWorkImage.bits[row * ImageStride(GlyphWorkImage.width, 1) + column];
    }

    std::vector<u8> raw;
    platform::GlyphMetrics metrics;
};

// The reduction as written: every output pixel sums all 256 weights of the
// window at offsets -8..+7 and those of its set bits.
std::vector<u8> ReferenceReduce(const std::vector<u8>& raw, u32 stride, u32 rows, s32 width, s32 height) {
    auto bit = [&](s32 y, s32 x) {
        if (y < 0 || x < 0 || y >= static_cast<s32>(rows) || x >= static_cast<s32>(stride * 8)) return false;
        return (raw[y * stride + x / 8] >> (7 - x % 8) & 1) != 0;
    };
    std::vector<u8> out;
    for (s32 i = 0; i < height; ++i) {
        for (s32 j = 0; j < width; ++j) {
            double total = 0, covered = 0;
            for (s32 dy = -8; dy <= 7; ++dy) {
                for (s32 dx = -8; dx <= 7; ++dx) {
                    const double w = LanczosWeights[dy + 10][dx + 10];
                    total += w;
                    if (bit(5 * i + dy, 5 * j + dx)) covered += w;
                }
            }
            double q = total <= 0 ? 0 : covered / total * 255;
            out.push_back(static_cast<u8>(q < 0 ? 0 : q > 255 ? 255 : static_cast<s32>(q)));
        }
    }
    return out;
}

TEST(LanczosWeights, CentreEdgesAndLobes) {
    FillLanczosWeights();
    EXPECT_EQ(LanczosWeights[10][10], 1.0);
    // Distance 2 (offset 10 on one axis) and distance 1 (offset 5) are the
    // zeros of the kernel, up to rounding.
    EXPECT_NEAR(LanczosWeights[10][20], 0.0, 1e-15);
    EXPECT_NEAR(LanczosWeights[0][10], 0.0, 1e-15);
    EXPECT_NEAR(LanczosWeights[10][15], 0.0, 1e-15);
    // Beyond distance 2 exactly 0; between 1 and 2 negative; inside 1 positive.
    EXPECT_EQ(LanczosWeights[0][0], 0.0);
    EXPECT_EQ(LanczosWeights[2][18], 0.0);
    EXPECT_LT(LanczosWeights[10][17], 0.0);
    EXPECT_LT(LanczosWeights[14][14], 0.0);  // distance sqrt(2) x 0.8
    EXPECT_GT(LanczosWeights[12][11], 0.0);
    for (s32 a = 0; a < kLanczosSpan; ++a) {
        for (s32 b = 0; b < kLanczosSpan; ++b) {
            EXPECT_EQ(LanczosWeights[a][b], LanczosWeights[b][a]);
            EXPECT_EQ(LanczosWeights[a][b], LanczosWeights[20 - a][b]);
        }
    }
}

TEST(ExpandGlyphBits, EachBitBecomesAByteMostSignificantFirst) {
    // 5 x 2: row 0 is 10110, row 1 is 01001.
    const std::vector<u8> raw = GlyphBits(5, 2, [](u32 x, u32 y) { return (y == 0 ? 0x16u : 0x09u) >> (4 - x) & 1; });
    platform::GlyphMetrics m;
    m.gmBlackBoxX = 5;
    m.gmBlackBoxY = 2;
    m.gmptGlyphOrigin = Point{-3, 7};
    ASSERT_EQ(ExpandGlyphBits(&GlyphWorkImage, raw.data(), static_cast<u32>(raw.size()), m), 1);
    EXPECT_EQ(GlyphWorkImage.width, 8);  // rounded up to 4
    EXPECT_EQ(GlyphWorkImage.height, 2);
    EXPECT_EQ(GlyphWorkImage.bytesPerPixel, 1);
    const std::vector<u8> got(GlyphWorkImage.bits, GlyphWorkImage.bits + 16);
    EXPECT_EQ(got, (std::vector<u8>{255, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0}));
    ResetTextState();
}

TEST_F(GlyphBitmapTest, FullSourceGivesFullInteriorAndEmptyGivesNothing) {
    Reduce(32, 40, [](u32, u32) { return true; });
    ASSERT_EQ(GlyphWorkImage.width, 8);
    ASSERT_EQ(GlyphWorkImage.height, 9);
    // Windows wholly inside the source: rows 2-6, columns 2-4.
    for (s32 i = 2; i <= 6; ++i)
        for (s32 j = 2; j <= 4; ++j) EXPECT_EQ(At(i, j), 255) << i << "," << j;
    EXPECT_LT(At(0, 0), 255);

    Reduce(32, 40, [](u32, u32) { return false; });
    for (s32 i = 0; i < 9; ++i)
        for (s32 j = 0; j < 8; ++j) EXPECT_EQ(At(i, j), 0);
}

TEST_F(GlyphBitmapTest, CentredBlockGivesSymmetricMask) {
    // A 5 x 5 block centred on source pixel (10, 10), the centre of output (2, 2).
    Reduce(32, 24, [](u32 x, u32 y) { return x >= 8 && x <= 12 && y >= 8 && y <= 12; });
    EXPECT_GT(At(2, 2), 100);
    for (s32 a = -1; a <= 1; ++a) {
        for (s32 b = -1; b <= 1; ++b) {
            EXPECT_EQ(At(2 + a, 2 + b), At(2 - a, 2 + b));
            EXPECT_EQ(At(2 + a, 2 + b), At(2 + a, 2 - b));
            EXPECT_EQ(At(2 + a, 2 + b), At(2 + b, 2 + a));
        }
    }
}

TEST_F(GlyphBitmapTest, WindowReachesEightBeforeTheCentreAndSevenAfter) {
    auto block = [](u32 x, u32 y) { return x >= 8 && x <= 12 && y >= 8 && y <= 12; };
    Reduce(32, 24, block);
    const u8 alone = At(2, 2);
    // A column 8 pixels left of the centre is inside the window (its weights
    // are negative there) ...
    Reduce(32, 24, [&](u32 x, u32 y) { return block(x, y) || (x == 2 && y >= 2 && y <= 17); });
    EXPECT_LT(At(2, 2), alone);
    // ... 8 pixels right of it is not.
    Reduce(32, 24, [&](u32 x, u32 y) { return block(x, y) || (x == 18 && y >= 2 && y <= 17); });
    EXPECT_EQ(At(2, 2), alone);
}

TEST_F(GlyphBitmapTest, MatchesTheReductionAsWritten) {
    std::mt19937 rng(7);
    for (u32 width : {1u, 31u, 33u, 70u}) {
        for (u32 height : {1u, 13u, 40u}) {
            std::bernoulli_distribution coin(0.4);
            std::vector<bool> pattern(width * height);
            for (size_t k = 0; k < pattern.size(); ++k) pattern[k] = coin(rng);
            Reduce(width, height, [&](u32 x, u32 y) { return pattern[y * width + x]; });
            const u32 stride = platform::GlyphBitmapStride(width);
            const std::vector<u8> want =
                ReferenceReduce(raw, stride, height, GlyphWorkImage.width, GlyphWorkImage.height);
            std::vector<u8> got;
            for (s32 i = 0; i < GlyphWorkImage.height; ++i)
                for (s32 j = 0; j < GlyphWorkImage.width; ++j) got.push_back(At(i, j));
            EXPECT_EQ(got, want) << width << " x " << height;
        }
    }
}

TEST_F(GlyphBitmapTest, OriginComesToDisplayScaleRoundingTowardZero) {
    struct Case {
        Point in;
        Point out;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}},   {{2, 3}, {0, 1}},    {{13, 97}, {3, 19}},
        {{-3, -2}, {0, 0}}, {{-8, -7}, {-1, -1}}, {{-13, -12}, {-2, -2}},
    };
    for (const Case& c : cases) {
        Reduce(8, 8, [](u32, u32) { return true; }, c.in);
        EXPECT_EQ(metrics.gmptGlyphOrigin, c.out) << c.in.x << "," << c.in.y;
        EXPECT_EQ(metrics.gmBlackBoxX, 8u);  // the black box is left as it was
    }
}

}  // namespace
}  // namespace velmora
