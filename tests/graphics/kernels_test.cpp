// The whole-image transition kernels.
#include <gtest/gtest.h>

#include <random>

#include "graphics/image.h"
#include "graphics/kernels.h"
#include "graphics/pixel_ops.h"
#include "support/random_image.h"

namespace velmora {
namespace {

using testing::TestImage;

// Checks the image kernels by their results: uniform images, whose expected bytes can be worked
// out by hand, and random ones compared with the same effect built from simpler calls. Uniform
// makes the hand-worked inputs by multiplying one byte by 0x01010101, which repeats it in each
// channel, so a whole result pixel is the expected byte times 0x010101. The kernels run over the
// raw buffer, so sizes are chosen for their byte count as much as for their shape. A return of 1
// means the work was done, 0 that the images were refused.
TestImage Uniform(s32 width, s32 height, s32 bpp, u8 value) {
    TestImage image(width, height, bpp);
    for (s32 y = 0; y < height; ++y)
        for (s32 x = 0; x < width; ++x) image.SetPixel(x, y, value * 0x01010101u);
    return image;
}

TEST(KernelsTest, BrightnessLevels) {
    struct Case {
        // A nonzero half halves the level after it is clamped to 0..255, rounding down: level 3
        // becomes 1, so 10 gives 9 and 11.
        s32 level, half;
        u8 in, sub, add;
    };
    static constexpr Case kCases[] = {
        {300, 1, 200, 73, 255},  // clamped to 255, halved to 127
        {-5, 0, 200, 200, 200},  // nothing below 0
        {100, 0, 60, 0, 160},
        {255, 0, 255, 0, 255},
        {3, 1, 10, 9, 11},
    };
    for (const Case& c : kCases) {
        const TestImage src = Uniform(8, 2, 3, c.in);
        TestImage sub(8, 2, 3), add(8, 2, 3);
        EXPECT_EQ(SubtractLevel(sub, c.level, c.half, src), 1);
        EXPECT_EQ(AddLevel(add, c.level, c.half, src), 1);
        EXPECT_EQ(sub.Pixel(5, 1), c.sub * 0x010101u) << c.level;
        EXPECT_EQ(add.Pixel(5, 1), c.add * 0x010101u) << c.level;
    }
}

TEST(KernelsTest, EightByteStepsEndAtTheEndOfTheBuffer) {
    // 4 x 1 x 3: a 12-byte buffer, so its first 4 bytes are left alone.
    const TestImage src = Uniform(4, 1, 3, 50);
    TestImage dst = Uniform(4, 1, 3, 9);
    SubtractLevel(dst, 10, 0, src);
    const auto& bytes = dst.bytes();
    // One eight-byte step fits in 12 bytes and covers bytes 4 to 11, where 50 - 10 = 40; bytes 0
    // to 3 keep the 9 they started with.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[size_t(i)], i < 4 ? 9 : 40) << i;
    // The canvas is a multiple of 8 and is done whole.
    const TestImage canvasSrc = Uniform(800, 2, 3, 50);
    TestImage canvas(800, 2, 3);
    // Alpha 0 yields the first source. The 4800 bytes are exactly 600 steps, so the whole buffers
    // can be compared.
    Crossfade(canvas, 0, canvasSrc, canvasSrc);
    EXPECT_EQ(canvas.bytes(), canvasSrc.bytes());
}

TEST(KernelsTest, Crossfade) {
    struct Case {
        s32 alpha;
        u8 a, b, out;
    };
    // The outputs fit a + ((b - a) * alpha >> 8) with alpha clamped to 0..255. The divisor is 256,
    // so full alpha stops just short of b: from 0 to 255 it gives 65025 >> 8 = 254.
    static constexpr Case kCases[] = {
        {0, 10, 20, 10}, {255, 10, 20, 19}, {255, 20, 10, 10}, {255, 0, 255, 254}, {128, 200, 100, 150}, {999, 0, 255, 254},
        {-3, 7, 99, 7},
    };
    for (const Case& c : kCases) {
        const TestImage a = Uniform(4, 2, 3, c.a), b = Uniform(4, 2, 3, c.b);
        TestImage dst(4, 2, 3);
        EXPECT_EQ(Crossfade(dst, c.alpha, a, b), 1);
        EXPECT_EQ(dst.Pixel(3, 1), c.out * 0x010101u) << c.alpha << " " << int(c.a) << " " << int(c.b);
    }
}

TEST(KernelsTest, AlphaMapBlendWeighsEachByte) {
    const TestImage a = Uniform(4, 2, 3, 0), b = Uniform(4, 2, 3, 200);
    TestImage map(4, 2, 3), dst(4, 2, 3);
    map.SetPixel(0, 0, 0x00FF80);
    map.SetPixel(1, 1, 0x404040);
    // Each map byte weighs its own channel: 200 * 0x40 >> 8 = 50, which is 0x32.
    EXPECT_EQ(AlphaMapBlend(dst, map, a, b), 1);
    EXPECT_EQ(dst.Pixel(0, 0), 0x00C764u);  // 0, 199, 100
    EXPECT_EQ(dst.Pixel(1, 1), 0x323232u);
    EXPECT_EQ(dst.Pixel(2, 1), 0u);
}

// The soft wipe's frame against its definition: the weights over a whole
// map (black to the ramp, then the ramp to white), then the map blend. The
// pictures span several stretches and end off the eight-byte steps; a ramp
// larger than the destination takes the two passes through the map.
TEST(KernelsTest, SoftWipeFrameMatchesItsTwoPasses) {
    std::mt19937 rng(31);
    for (const s32 rampHeight : {37, 38}) {
        TestImage ramp(102, rampHeight, 3), old(102, 37, 3), target(102, 37, 3), black(102, rampHeight, 3);
        ramp.Randomise(rng);
        old.Randomise(rng);
        target.Randomise(rng);
        black.Fill(0);
        for (const s32 p : {0, 1, 64, 127, 128, 129, 200, 255, 256}) {
            // Both results start as copies of old because rows pad to 308 bytes and 37 of them
            // make 11396, four past a multiple of eight. Bytes the steps leave alone then still
            // match.
            TestImage want = old, got = old, map(102, rampHeight, 3), scratch(102, rampHeight, 3);
            // Progress 128 is where the map equals the ramp, give or take the crossfade's
            // rounding. The doubled level reaches 256 at either end and relies on the kernels
            // clamping it to 255.
            if (p <= 128) {
                Crossfade(map, 2 * p, black, ramp);
            } else {
                AddLevel(map, 2 * p - 256, 0, ramp);
            }
            ASSERT_EQ(AlphaMapBlend(want, map, old, target), 1);
            ASSERT_EQ(SoftWipeFrame(got, scratch, ramp, p, old, target), 1);
            EXPECT_TRUE(got == want) << "ramp height " << rampHeight << ", progress " << p;
        }
    }
}

TEST(KernelsTest, ThresholdSelect) {
    TestImage keep = Uniform(4, 2, 3, 1), target = Uniform(4, 2, 3, 2), map(4, 2, 1);
    for (s32 x = 0; x < 4; ++x) {
        map.SetPixel(x, 0, u32(x));        // levels 0 1 2 3
        map.SetPixel(x, 1, u32(252 + x));  // 252 253 254 255
    }
    struct Case {
        s32 progress;
        s32 switched;  // pixels showing the target
    };
    // A pixel switches when its map level is at or below the progress, which is clamped to 0..255.
    // So -4 still switches the level 0 pixel, and 254 leaves just the one at 255.
    for (const Case c : {Case{-4, 1}, Case{0, 1}, Case{2, 3}, Case{254, 7}, Case{255, 8}, Case{300, 8}}) {
        TestImage dst(4, 2, 3);
        EXPECT_EQ(ThresholdSelect(dst, c.progress, map, keep, target), 1);
        s32 switched = 0;
        for (s32 y = 0; y < 2; ++y)
            for (s32 x = 0; x < 4; ++x) switched += dst.Pixel(x, y) == 0x020202u;
        EXPECT_EQ(switched, c.switched) << c.progress;
    }
    // In place the switch is cumulative: a pixel once switched stays.
    TestImage work = keep;
    ThresholdSelect(work, 2, map, work, target);
    TestImage later = Uniform(4, 2, 3, 3);
    // The lower progress reaches levels 0 and 1 only. Level 2 keeps the earlier target because
    // work is also the keep image.
    ThresholdSelect(work, 1, map, work, later);
    EXPECT_EQ(work.Pixel(2, 0), 0x020202u);
    EXPECT_EQ(work.Pixel(1, 0), 0x030303u);
    EXPECT_EQ(work.Pixel(3, 0), 0x010101u);
    TestImage wrongMap(4, 2, 3);
    // The map must hold one byte per pixel; a 24-bit one is refused.
    EXPECT_EQ(ThresholdSelect(work, 1, wrongMap, work, later), 0);
}

TEST(KernelsTest, FillColourOverCopiesThenWashes) {
    std::mt19937 rng(5);
    TestImage src(8, 3, 3);
    src.Randomise(rng);
    for (s32 half : {0, 1}) {
        TestImage dst(8, 3, 3), want = src;
        EXPECT_EQ(FillColourOver(dst, 0x00C08040, 255, half, src), 1);  // COLORREF: red 0x40, blue 0xC0
        // FillImageRect takes alpha, red, green, blue from the top byte down, so the COLORREF's
        // red and blue swap places. Level 255 halves to alpha 127.
        FillImageRect(want, {0, 0, 8, 3}, (half ? 127u : 255u) << 24 | 0x4080C0u, BlendMode::Blend);
        EXPECT_TRUE(dst == want) << half;
    }
    TestImage same = src;
    EXPECT_EQ(FillColourOver(same, 0, 0, 0, same), 1);  // level 0: the copy alone
    EXPECT_TRUE(same == src);
}

TEST(KernelsTest, AverageImagesFloorsTheMean) {
    const TestImage a = Uniform(4, 3, 3, 7), b = Uniform(4, 3, 3, 10);
    TestImage dst(4, 3, 3);
    EXPECT_EQ(AverageImages(dst, a, b), 1);
    // (7 + 10) / 2 rounds down to 8. The buffer is 36 bytes, not a multiple of eight, yet the mean
    // must reach all of it.
    for (u8 byte : dst.bytes()) EXPECT_EQ(byte, 8);
    const TestImage c = Uniform(4, 3, 3, 255);
    // 255 + 255 does not fit a byte, so this fails if the sum loses its carry.
    AverageImages(dst, c, c);
    EXPECT_EQ(dst.Pixel(2, 2), 0xFFFFFFu);
}

TEST(KernelsTest, ImagesSmallerThanTheDestinationAreRefused) {
    // Rows pad to four bytes: 2 pixels take 8 bytes and 4 take 12, over three rows.
    const TestImage small = Uniform(2, 3, 3, 1);  // 24 bytes against 36
    TestImage dst = Uniform(4, 3, 3, 9), map(4, 3, 3);
    EXPECT_EQ(SubtractLevel(dst, 1, 0, small), 0);
    EXPECT_EQ(AddLevel(dst, 1, 0, small), 0);
    EXPECT_EQ(Crossfade(dst, 1, dst, small), 0);
    EXPECT_EQ(AlphaMapBlend(dst, map, small, dst), 0);
    EXPECT_EQ(SoftWipeFrame(dst, map, dst, 64, small, dst), 0);
    EXPECT_EQ(AverageImages(dst, small, dst), 0);
    // An image with no pixels counts as too small as well.
    EXPECT_EQ(Crossfade(dst, 1, Image{}, dst), 0);
    // Refusal has to come before any write. This pixel lies beyond the first 4 bytes, which a
    // kernel might skip anyway.
    EXPECT_EQ(dst.Pixel(3, 2), 0x090909u);
}

}  // namespace
}  // namespace velmora
