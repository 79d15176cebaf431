// The integer pixel operators, against their arithmetic definitions.
#include <gtest/gtest.h>

#include "graphics/pixel_ops.h"

namespace velmora {
namespace {

// floor(n / 256) for any sign, by division rather than by shifting.
s32 FloorDiv256(s32 n) {
    // Division in C++ truncates toward zero, so a negative n with a remainder comes out one too
    // high. For n = -100, q is 0 and the remainder is -100, so the decrement gives -1, while -512
    // divides evenly and stays at -2.
    s32 q = n / 256;
    if (n % 256 != 0 && n < 0) --q;
    return q;
}

u32 Lane(u32 p, int lane) { return (p >> (8 * lane)) & 0xFF; }

TEST(PixelOpsTest, BlendPixelEveryByteTripleInEveryLane) {
    for (u32 a = 0; a < 256; ++a) {
        for (u32 d = 0; d < 256; ++d) {
            for (u32 s = 0; s < 256; ++s) {
                // Each lane tests a different pair in one call: lane 0 blends d toward s, lane 1
                // swaps the two, and lane 2 blends d toward 255 - s. A carry or borrow crossing
                // into the next lane would therefore show. The top bytes differ so that the result
                // proves it keeps the destination's 0xA5.
                const u32 dp = d | (s << 8) | (d << 16) | 0xA5000000u;
                const u32 sp = s | (d << 8) | ((255 - s) << 16) | 0x3C000000u;
                const u32 r = BlendPixel(dp, sp, a);
                const s32 ds = static_cast<s32>(d), ss = static_cast<s32>(s);
                // The difference may be negative, hence the signed arithmetic and the floor. With
                // d = 255, s = 0 and a = 255, -65025 / 256 floors to -255 and the lane reaches 0,
                // where truncation would leave 1.
                const u32 want0 = static_cast<u32>(ds + FloorDiv256((ss - ds) * static_cast<s32>(a)));
                const u32 want1 = static_cast<u32>(ss + FloorDiv256((ds - ss) * static_cast<s32>(a)));
                const u32 want2 = static_cast<u32>(ds + FloorDiv256((255 - ss - ds) * static_cast<s32>(a)));
                if (Lane(r, 0) != want0 || Lane(r, 1) != want1 || Lane(r, 2) != want2 || Lane(r, 3) != 0xA5) {
                    FAIL() << "d=" << d << " s=" << s << " a=" << a << " got " << std::hex << r;
                }
            }
        }
    }
}

TEST(PixelOpsTest, BlendPixelExamples) {
    EXPECT_EQ(BlendPixel(0x11223344, 0xFFFFFFFF, 0), 0x11223344u);
    EXPECT_EQ(BlendPixel(200, 100, 128) & 0xFF, 150u);
    EXPECT_EQ(BlendPixel(0, 255, 255) & 0xFF, 254u);  // full alpha stops one short
    EXPECT_EQ(BlendPixel(255, 0, 255) & 0xFF, 0u);    // but reaches a smaller source
}

TEST(PixelOpsTest, MultiplyPixelEveryBytePairInEveryLane) {
    for (u32 p = 0; p < 256; ++p) {
        for (u32 q = 0; q < 256; ++q) {
            // The top byte is multiplied like the colours, not kept. Lane 2 multiplies by 255,
            // which is not an identity here: 200 * 255 / 256 gives 199, and every nonzero p loses
            // one.
            const u32 r = MultiplyPixel(p | (q << 8) | (p << 16) | (q << 24), q | (p << 8) | (255u << 16) | (q << 24));
            const u32 pq = p * q / 256;
            ASSERT_EQ(r, pq | (pq << 8) | ((p * 255 / 256) << 16) | ((q * q / 256) << 24)) << p << " " << q;
        }
    }
}

// The ideal over composition that the fixed-point form approximates.
double IdealOverColour(u32 d, u32 s, u32 da, u32 sa) {
    // D is zero when both alphas are zero, so callers must leave that pair out. For da = sa = 128,
    // D is 32768 + 16384 = 49152, and the source weighs two thirds.
    const double D = sa * 256.0 + da * (256.0 - sa);
    return (s * sa * 256.0 + d * (256.0 - sa) * da) / D;
}

TEST(PixelOpsTest, OverPixelEveryAlphaPairWithSampledColours) {
    static constexpr u32 kColours[][2] = {{0, 255}, {255, 0}, {128, 128}, {17, 240}, {255, 255}, {3, 9}};
    for (u32 da = 0; da < 256; ++da) {
        for (u32 sa = 0; sa < 256; ++sa) {
            // The largest value, at da = sa = 255, is 65280 + 255 = 65535, so D / 256 always fits
            // in a byte.
            const u32 D = sa * 256 + da * (256 - sa);
            for (const auto& c : kColours) {
                const u32 d = c[0] | (c[1] << 8) | (c[0] << 16) | 0x77000000u;
                const u32 s = c[1] | (c[0] << 8) | (c[1] << 16) | 0x11000000u;
                const u32 r = OverPixel(d, s, da, sa);
                if (da == 0 && sa == 0) {
                    ASSERT_EQ(r, 0u);
                    continue;
                }
                ASSERT_EQ(PixelAlpha(r), D / 256) << da << " " << sa;
                // Only the alpha pairs (1, 0) and (0, 1) give D = 256. Their expected colour is
                // zero, far from the ideal formula, so they skip the tolerance check.
                if (D == 256) {
                    ASSERT_EQ(PixelColour(r), 0u) << da << " " << sa;
                    continue;
                }
                for (int lane = 0; lane < 3; ++lane) {
                    const double ideal = IdealOverColour(Lane(d, lane), Lane(s, lane), da, sa);
                    // The truncations and the rounded-up reciprocal stay within three levels.
                    ASSERT_NEAR(double(Lane(r, lane)), ideal, 3.0) << da << " " << sa << " lane " << lane;
                }
            }
        }
    }
}

TEST(PixelOpsTest, OverPixelExamples) {
    EXPECT_EQ(OverPixel(0xFF123456, 0xFF654321, 0, 0), 0u);
    // An opaque source gives alpha 255 and (to within truncation) the source colour.
    const u32 opaque = OverPixel(0x00102030, 0x00C08040, 77, 255);
    // D is 255 * 256 + 77 * 1 = 65357 here, and dividing by 256 truncates to 255.
    EXPECT_EQ(PixelAlpha(opaque), 255u);
    EXPECT_NEAR(double(Lane(opaque, 0)), 0x40, 1);
    EXPECT_NEAR(double(Lane(opaque, 1)), 0x80, 1);
    EXPECT_NEAR(double(Lane(opaque, 2)), 0xC0, 1);
    // A transparent source keeps the destination's alpha.
    EXPECT_EQ(PixelAlpha(OverPixel(0x00102030, 0x00C08040, 200, 0)), 200u);
    // Alphas 1 and 0 leave no colour.
    EXPECT_EQ(OverPixel(0x00FFFFFF, 0x00FFFFFF, 1, 0), 0x01000000u);
    EXPECT_EQ(OverPixel(0x00FFFFFF, 0x00FFFFFF, 0, 1), 0x01000000u);
}

}  // namespace
}  // namespace velmora
