// The numbered surfaces: creation rules, copies between surfaces (clipped,
// overlapping, across depths), and the raw row copy of the animation loader
// at the surface's real stride.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/surfaces.h"

namespace velmora {
namespace {

u32 PixelAt(s32 index, s32 x, s32 y) {
    const Image& image = *SurfaceImage(index);
    const u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    u32 v = 0;
    for (s32 i = 0; i < image.bytesPerPixel; ++i) v |= u32{p[i]} << (8 * i);
    return v;
}

void SetPixelAt(s32 index, s32 x, s32 y, u32 v) {
    const Image& image = *SurfaceImage(index);
    u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    for (s32 i = 0; i < image.bytesPerPixel; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// Every pixel a different value (x and y in the low two bytes).
void FillPattern(s32 index) {
    const Image& image = *SurfaceImage(index);
    for (s32 y = 0; y < image.height; ++y)
        for (s32 x = 0; x < image.width; ++x) SetPixelAt(index, x, y, static_cast<u32>(0x40 << 16 | x << 8 | y));
}

class Surfaces : public ::testing::Test {
protected:
    void TearDown() override { ClearSurfaceHandles(); }
};

TEST_F(Surfaces, CreationArguments) {
    struct Case {
        s32 width;
        s32 height;
        s32 bits;
        s32 index;
        s32 result;
        s32 made_width;
        s32 made_height;
    };
    const Case cases[] = {
        {800, 600, 24, 0, 1, 800, 600},  {0, 600, 24, 1, 1, 8, 600},   {10, -4, 8, 55, 1, 10, 8},
        {800, 600, 24, 56, 0, 0, 0},     {800, 600, 24, -1, 0, 0, 0},  {800, 600, 32, 3, 0, 0, 0},
        {800, 600, 16, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits) +
                     " at " + std::to_string(c.index));
        EXPECT_EQ(CreateSurface(0, c.width, c.height, c.bits, c.index), c.result);
        if (c.result == 0) continue;
        const Image& image = *SurfaceImage(c.index);
        EXPECT_EQ(image.width, c.made_width);
        EXPECT_EQ(image.height, c.made_height);
        EXPECT_EQ(image.bytesPerPixel, c.bits / 8);
        EXPECT_TRUE(SurfaceTable[c.index].live);
        ASSERT_NE(image.bits, nullptr);
        EXPECT_EQ(PixelAt(c.index, c.made_width - 1, 0), 0u);  // a new surface is black
    }
    EXPECT_EQ(SurfaceImage(56), nullptr);
    // Larger than any picture may be: refused, the size noted, no pixels.
    EXPECT_EQ(CreateSurface(0, 100000, 100000, 24, 9), 0);
    EXPECT_FALSE(SurfaceTable[9].live);
    EXPECT_EQ(SurfaceImage(9)->bits, nullptr);
    EXPECT_EQ(SurfaceImage(9)->width, 100000);
}

TEST_F(Surfaces, SameSizeIsKeptAnotherSizeReplaces) {
    ASSERT_EQ(CreateSurface(0, 800, 600, 24, kSurfaceMainBuf), 1);
    const u8* bits = SurfaceImage(kSurfaceMainBuf)->bits;
    SetPixelAt(kSurfaceMainBuf, 5, 5, 0x123456);
    ASSERT_EQ(CreateSurface(0, 800, 600, 24, kSurfaceMainBuf), 1);
    EXPECT_EQ(SurfaceImage(kSurfaceMainBuf)->bits, bits);
    EXPECT_EQ(PixelAt(kSurfaceMainBuf, 5, 5), 0x123456u);

    ASSERT_EQ(CreateSurface(0, 640, 480, 24, kSurfaceMainBuf), 1);
    EXPECT_EQ(SurfaceImage(kSurfaceMainBuf)->width, 640);
    EXPECT_EQ(PixelAt(kSurfaceMainBuf, 5, 5), 0u);
    // Another depth at the same size is another surface too.
    SetPixelAt(kSurfaceMainBuf, 5, 5, 0x123456);
    ASSERT_EQ(CreateSurface(0, 640, 480, 8, kSurfaceMainBuf), 1);
    EXPECT_EQ(PixelAt(kSurfaceMainBuf, 5, 5), 0u);

    DestroySurface(kSurfaceMainBuf);
    EXPECT_FALSE(SurfaceTable[kSurfaceMainBuf].live);
    EXPECT_EQ(SurfaceImage(kSurfaceMainBuf)->bits, nullptr);
    EXPECT_EQ(SurfaceImage(kSurfaceMainBuf)->width, 0);
    DestroySurface(kSurfaceMainBuf);  // harmless again
}

TEST_F(Surfaces, CopyIsClippedToBothSurfaces) {
    ASSERT_EQ(CreateSurface(0, 20, 10, 24, 3), 1);
    ASSERT_EQ(CreateSurface(0, 16, 16, 24, 4), 1);
    FillPattern(3);
    struct Case {
        s32 x, y, w, h, sx, sy;
        s32 result;
        Point probe;  // in the destination
        u32 expect;
    };
    const u32 untouched = 0x00FFFFFF;
    const Case cases[] = {
        {2, 3, 4, 4, 5, 1, 1, {2, 3}, 0x400501},
        // A negative destination point cuts the source's left and top.
        {-2, -1, 4, 4, 0, 0, 1, {0, 0}, 0x400201},
        // A source rectangle past the source's edge is cut there.
        {0, 0, 30, 30, 15, 5, 1, {4, 4}, 0x401309},
        {0, 0, 30, 30, 15, 5, 1, {5, 4}, untouched},
        {0, 0, 30, 30, 15, 5, 1, {4, 5}, untouched},
        {0, 0, 0, 5, 0, 0, 0, {0, 0}, untouched},
        {0, 0, 5, -1, 0, 0, 0, {0, 0}, untouched},
        {14, 14, 10, 10, 25, 0, 0, {14, 14}, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.x) + "," + std::to_string(c.y) + " from " + std::to_string(c.sx) +
                     "," + std::to_string(c.sy));
        for (s32 y = 0; y < 16; ++y)
            for (s32 x = 0; x < 16; ++x) SetPixelAt(4, x, y, untouched);
        EXPECT_EQ(CopySurface(4, 3, c.x, c.y, c.w, c.h, c.sx, c.sy), c.result);
        EXPECT_EQ(PixelAt(4, c.probe.x, c.probe.y), c.expect);
    }
    EXPECT_EQ(CopySurface(4, 12, 0, 0, 4, 4, 0, 0), 0);  // no such surface
}

TEST_F(Surfaces, OverlappingCopyWithinOneSurface) {
    ASSERT_EQ(CreateSurface(0, 12, 12, 24, 5), 1);
    struct Case {
        s32 dx, dy;
    };
    for (const Case& c : {Case{2, 3}, Case{-3, -2}, Case{1, -1}, Case{0, 3}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        FillPattern(5);
        ASSERT_EQ(CopySurface(5, 5, 3 + c.dx, 3 + c.dy, 6, 6, 3, 3), 1);
        // Each copied pixel holds the value its source had before the copy.
        for (s32 y = 0; y < 6; ++y)
            for (s32 x = 0; x < 6; ++x)
                ASSERT_EQ(PixelAt(5, 3 + c.dx + x, 3 + c.dy + y), static_cast<u32>(0x40 << 16 | (3 + x) << 8 | (3 + y)))
                    << x << "," << y;
    }
}

TEST_F(Surfaces, CopyAcrossDepthsGoesThroughTheColourTable) {
    ASSERT_EQ(CreateSurface(0, 4, 1, 8, 6), 1);
    ASSERT_EQ(CreateSurface(0, 4, 1, 24, 7), 1);
    for (s32 x = 0; x < 4; ++x) SetPixelAt(6, x, 0, std::vector<u32>{255, 254, 0, 1}[x]);
    ASSERT_EQ(CopySurface(7, 6, 0, 0, 4, 1, 0, 0), 1);
    EXPECT_EQ(PixelAt(7, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(7, 1, 0), 0u);
    // To 8 bits: the nearer of black and white.
    SetPixelAt(7, 2, 0, 0x808080);
    SetPixelAt(7, 3, 0, 0x7F7F80);
    ASSERT_EQ(CopySurface(6, 7, 0, 0, 4, 1, 0, 0), 1);
    EXPECT_EQ(PixelAt(6, 0, 0), 255u);
    EXPECT_EQ(PixelAt(6, 2, 0), 255u);
    EXPECT_EQ(PixelAt(6, 3, 0), 0u);
}

TEST_F(Surfaces, RawRowsUseTheSurfaceStrideAndStayInside) {
    // 10 pixels of 24 bits are 30 bytes, stored 32 apart.
    ASSERT_EQ(CreateSurface(0, 10, 6, 24, kSurfaceAnmBuf), 1);
    auto rows = [](s32 width, s32 count) {
        std::vector<u8> out;
        for (s32 r = 0; r < count; ++r)
            for (s32 x = 0; x < width; ++x) {
                out.push_back(static_cast<u8>(r));
                out.push_back(static_cast<u8>(x));
                out.push_back(0x77);
            }
        return out;
    };
    struct Case {
        s32 x, y, width, count;
        s32 result;
        Point probe;
        u32 expect;  // 0x77 << 16 | column << 8 | row of the source
    };
    const Case cases[] = {
        {0, 0, 10, 6, 1, {9, 5}, 0x770905},
        {3, 2, 4, 2, 1, {6, 3}, 0x770301},
        // Cut at the left, top, right and bottom.
        {-2, -1, 14, 9, 1, {0, 0}, 0x770201},
        {-2, -1, 14, 9, 1, {9, 5}, 0x770B06},
        {8, 4, 5, 5, 1, {9, 5}, 0x770101},
        {10, 0, 3, 3, 0, {9, 0}, 0},
        {0, 0, 0, 3, 0, {0, 0}, 0},
        {0, 0, 3, 0, 0, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.count));
        ClearImage(*SurfaceImage(kSurfaceAnmBuf));
        // The rows sit in a buffer of exactly their size.
        const std::vector<u8> pixels = rows(std::max(c.width, 1), std::max(c.count, 1));
        EXPECT_EQ(BlitRawRows(kSurfaceAnmBuf, pixels.data(), c.x, c.y, c.width, c.count), c.result);
        EXPECT_EQ(PixelAt(kSurfaceAnmBuf, c.probe.x, c.probe.y), c.expect);
    }
    // Only 24-bit surfaces take raw rows.
    ASSERT_EQ(CreateSurface(0, 10, 6, 8, 11), 1);
    const std::vector<u8> pixels = rows(2, 2);
    EXPECT_EQ(BlitRawRows(11, pixels.data(), 0, 0, 2, 2), 0);
    EXPECT_EQ(BlitRawRows(12, pixels.data(), 0, 0, 2, 2), 0);
}

}  // namespace
}  // namespace velmora
