// Single-image operations: geometry, clearing, probes, inverting, greying
// and the fill matrix of depth x mode x strength x destination alpha.
#include <gtest/gtest.h>

#include <random>

#include "graphics/image.h"
#include "graphics/pixel_ops.h"
#include "support/random_image.h"

namespace velmora {
namespace {

using testing::TestImage;

// Rows are padded to a multiple of four bytes: 801 pixels of 3 bytes take 2403, rounded up to
// 2404. The size must be worked out in 64 bits, as 65536 x 65536 x 4 is 2^34.
TEST(ImageTest, StrideAndSize) {
    EXPECT_EQ(ImageStride(801, 3), 2404);
    EXPECT_EQ(ImageStride(3, 1), 4);
    EXPECT_EQ(ImageStride(800, 4), 3200);
    EXPECT_EQ(ImageByteSize(800, 600, 3), 1440000);
    EXPECT_EQ(ImageByteSize(65536, 65536, 4), s64{1} << 34);  // no wrap
}

// Left and top are only raised to 0, right and bottom only lowered to the 20 x 10 size. A
// rectangle starting at 25 thus ends up with right 20 below left 25, and is reported as empty
// although it has been changed.
TEST(ImageTest, ClipRectToImage) {
    struct Case {
        Rect in, out;
        s32 result;
    };
    static constexpr Case kCases[] = {
        {{-5, -5, 5, 5}, {0, 0, 5, 5}, 1},
        {{5, 5, 50, 50}, {5, 5, 20, 10}, 1},
        {{10, 2, 10, 8}, {10, 2, 10, 8}, 0},      // right <= left
        {{25, 0, 30, 5}, {25, 0, 20, 5}, 0},      // wholly outside
        {{0, 0, 20, 10}, {0, 0, 20, 10}, 1},
    };
    for (const Case& c : kCases) {
        Rect r = c.in;
        EXPECT_EQ(ClipRectToImage(20, 10, &r), c.result);
        EXPECT_EQ(r, c.out);
    }
}

TEST(ImageTest, AlphaAtReadsTopDown) {
    TestImage image(3, 2, 4);
    image.Fill(0x10000000);
    image.SetPixel(0, 0, 0xAB000000);
    EXPECT_EQ(AlphaAt(image, {0, 0}), 0xABu);
    // Rows are stored bottom up. Three 4-byte pixels make a stride of 12, so the top row of two
    // starts at byte 12 and its first alpha is byte 15.
    EXPECT_EQ(image.image().bits[ImageStride(3, 4) + 3], 0xAB);  // the top row is the last in memory
    EXPECT_EQ(AlphaAt(image, {2, 1}), 0x10u);
    EXPECT_EQ(AlphaAt(image, {3, 0}), 0u);
    EXPECT_EQ(AlphaAt(image, {0, 2}), 0u);
    EXPECT_EQ(AlphaAt(image, {-1, 0}), 0u);
    TestImage rgb(2, 2, 3), mask(2, 2, 1);
    mask.SetPixel(1, 1, 77);
    // A 24-bit image has no alpha and counts as opaque, while an 8-bit one gives its byte as the
    // alpha. Points outside and images without pixels give 0.
    EXPECT_EQ(AlphaAt(rgb, {1, 1}), 255u);
    EXPECT_EQ(AlphaAt(mask, {1, 1}), 77u);
    EXPECT_EQ(AlphaAt(Image{}, {0, 0}), 0u);
}

// Right and bottom are exclusive: visible pixels at x = 3 and x = 7 in row 5 give {3, 5, 8, 6}.
// With nothing visible the result is all zeros, and a 24-bit image is visible throughout whatever
// its colours.
TEST(ImageTest, OpaqueBounds) {
    struct Case {
        s32 width, height, bpp;
        std::vector<Point> visible;
        Rect bounds;
    };
    const std::vector<Case> cases = {
        {10, 6, 4, {}, {0, 0, 0, 0}},
        {10, 6, 3, {}, {0, 0, 10, 6}},
        {10, 6, 4, {{3, 5}, {7, 5}}, {3, 5, 8, 6}},  // only the bottom row
        {9, 1, 4, {{4, 0}}, {4, 0, 5, 1}},
        {10, 6, 1, {{8, 1}, {2, 3}, {5, 4}}, {2, 1, 9, 5}},
        {10, 6, 4, {{0, 0}, {9, 5}}, {0, 0, 10, 6}},
        {10, 6, 4, {{6, 2}, {1, 2}, {9, 3}, {4, 4}}, {1, 2, 10, 5}},
    };
    for (const Case& c : cases) {
        TestImage image(c.width, c.height, c.bpp);
        std::mt19937 rng(1);
        image.Randomise(rng);
        for (s32 y = 0; y < c.height; ++y)
            for (s32 x = 0; x < c.width; ++x) image.SetPixel(x, y, image.Pixel(x, y) & (c.bpp == 4 ? 0x00FFFFFF : 0));
        // Alpha 1, the smallest that is not zero, already has to count as visible.
        for (const Point& p : c.visible) image.SetPixel(p.x, p.y, c.bpp == 4 ? 0x01000000 : 1);
        EXPECT_EQ(OpaqueBounds(image), c.bounds) << c.visible.size();
    }
    EXPECT_EQ(OpaqueBounds(TestImage(4, 4, 2)), (Rect{0, 0, 0, 0}));
}

TEST(ImageTest, ClearingTouchesOnlyTheRectangle) {
    TestImage image(5, 4, 3);
    image.Fill(0x123456);
    // Bottom 9 is clipped to the height of 4, so columns 1 and 2 of rows 1 to 3 are cleared.
    EXPECT_EQ(ClearImageRect(image, {1, 1, 3, 9}), 1);
    EXPECT_EQ(image.Pixel(1, 1), 0u);
    EXPECT_EQ(image.Pixel(2, 3), 0u);
    EXPECT_EQ(image.Pixel(3, 1), 0x123456u);
    EXPECT_EQ(image.Pixel(1, 0), 0x123456u);
    // Left equals right, so there is nothing to clear and the call reports 0.
    EXPECT_EQ(ClearImageRect(image, {4, 0, 4, 4}), 0);
    EXPECT_EQ(ClearImageRect(Image{}, {0, 0, 1, 1}), 0);
    EXPECT_EQ(ClearImage(image), 1);
    for (u8 b : image.bytes()) EXPECT_EQ(b, 0);
    EXPECT_EQ(ClearImage(Image{}), 0);
}

TEST(ImageTest, InvertAndGrey) {
    TestImage rgb(2, 1, 3), rgba(2, 1, 4);
    rgb.SetPixel(0, 0, 0x0A14C8);
    rgb.SetPixel(1, 0, 0x0A14C8);
    rgba.SetPixel(0, 0, 0x800A14C8);
    rgba.SetPixel(1, 0, 0x000A14C8);
    EXPECT_EQ(InvertImageRect(rgb, {1, 0, 2, 1}), 1);
    EXPECT_EQ(rgb.Pixel(0, 0), 0x0A14C8u);
    EXPECT_EQ(rgb.Pixel(1, 0), 0xF5EB37u);
    EXPECT_EQ(InvertImageRect(rgba, {0, 0, 1, 1}), 1);
    // Each colour byte becomes 255 minus itself, as in 0x0A to 0xF5, and the alpha 0x80 is kept.
    EXPECT_EQ(rgba.Pixel(0, 0), 0x80F5EB37u);
    // grey = (240082 B + 1230210 G + 626860 R) / 2^21: B 200, G 20, R 10 give 37.
    EXPECT_EQ(GreyImageRect(rgb, {0, 0, 1, 1}), 1);
    // The weighted sum is 78889200, about 37.6 after the division; the fraction is dropped, and 37
    // is 0x25.
    EXPECT_EQ(rgb.Pixel(0, 0), 0x252525u);
    rgba.SetPixel(0, 0, 0x800A14C8);
    EXPECT_EQ(GreyImageRect(rgba, {0, 0, 2, 1}), 1);
    EXPECT_EQ(rgba.Pixel(0, 0), 0x80252525u);
    EXPECT_EQ(rgba.Pixel(1, 0), 0x000A14C8u);  // alpha 0 is left
    rgb.SetPixel(0, 0, 0xFFFFFF);
    GreyImageRect(rgb, {0, 0, 1, 1});
    EXPECT_EQ(rgb.Pixel(0, 0), 0xFFFFFFu);  // the weights sum to one
    TestImage mask(2, 1, 1);
    // Inverting and greying need colour, so an 8-bit image is refused with 0.
    EXPECT_EQ(InvertImageRect(mask, {0, 0, 2, 1}), 0);
    EXPECT_EQ(GreyImageRect(mask, {0, 0, 2, 1}), 0);
}

// What a fill does to one pixel, named as the fill's table names it.
enum class Fill { Unchanged, AlphaByte, Colour, ColourKeepAlpha, WholeColour, Blend, Over, OverKeep, MulBlend, MulOver, MulOverKeep };

// One row of the fill matrix: ca is the alpha of the fill colour, used as its strength, and da the
// alpha of the pixel underneath. For 8-bit images da is the whole pixel.
struct FillCase {
    s32 bpp, mode;
    u32 ca, da;
    Fill expect;
};

constexpr u32 kColour = 0x4080F0;
constexpr u32 kPixel = 0xC06030;

// Builds the expected pixel from the same pixel operations the library offers, so the matrix
// checks which operation a fill picks in each case, not the arithmetic inside it.
u32 ExpectedFill(const FillCase& c) {
    const u32 d = c.bpp == 1 ? c.da : (c.bpp == 3 ? kPixel : WithAlpha(kPixel, c.da));
    const u32 m = MultiplyPixel(d, kColour);
    // A 24-bit pixel has no fourth byte, so whatever a blend leaves there is masked off before
    // comparing.
    const u32 colour3 = c.bpp == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
    switch (c.expect) {
        case Fill::Unchanged: return d;
        case Fill::AlphaByte: return c.ca;
        case Fill::Colour: return kColour;
        case Fill::ColourKeepAlpha: return WithAlpha(kColour, c.da);
        case Fill::WholeColour: return WithAlpha(kColour, c.ca);
        case Fill::Blend: return BlendPixel(d, kColour, c.ca) & colour3;
        case Fill::Over: return OverPixel(d, kColour, c.da, c.ca);
        case Fill::OverKeep: return WithAlpha(OverPixel(d, kColour, c.da, c.ca), c.da);
        case Fill::MulBlend: return BlendPixel(d, m, c.ca) & colour3;
        case Fill::MulOver:
        case Fill::MulOverKeep: {
            // The plain and the multiplied colour are each laid over the pixel, then joined with
            // the two alphas swapped, so da now weighs the multiplied one. This fits the ends of
            // the table: da 255 is a pure multiplied blend, da 0 the plain colour.
            const u32 v = OverPixel(OverPixel(d, kColour, c.da, c.ca), OverPixel(d, m, c.da, c.ca), c.ca, c.da);
            return c.expect == Fill::MulOver ? v : WithAlpha(v, c.da);
        }
    }
    // No enumerator gets here; it only gives the function a value on every path.
    return 0;
}

// Modes 2 and 4 differ from 1 and 3 on 32-bit images by keeping the pixel's alpha. Over a pixel of
// alpha 0, modes 1 and 3 therefore store the whole colour even at strength 1, while 2 and 4 change
// nothing.
TEST(ImageTest, FillMatrix) {
    static constexpr FillCase kCases[] = {
        {1, 0, 77, 0, Fill::AlphaByte},      {1, 1, 77, 9, Fill::Unchanged},      {1, 3, 77, 9, Fill::Unchanged},
        {3, 0, 128, 0, Fill::Colour},        {3, 1, 0, 0, Fill::Unchanged},       {3, 1, 255, 0, Fill::Colour},
        {3, 1, 128, 0, Fill::Blend},         {3, 2, 77, 0, Fill::Blend},          {3, 3, 0, 0, Fill::Unchanged},
        {3, 3, 255, 0, Fill::MulBlend},      {3, 4, 128, 0, Fill::MulBlend},      {4, 0, 77, 128, Fill::WholeColour},
        {4, 1, 0, 128, Fill::Unchanged},     {4, 1, 255, 0, Fill::WholeColour},   {4, 1, 255, 128, Fill::WholeColour},
        {4, 2, 255, 0, Fill::ColourKeepAlpha}, {4, 2, 255, 128, Fill::ColourKeepAlpha},
        {4, 1, 128, 255, Fill::Blend},       {4, 1, 128, 128, Fill::Over},        {4, 1, 128, 1, Fill::Over},
        {4, 1, 1, 0, Fill::WholeColour},     {4, 2, 128, 255, Fill::Blend},       {4, 2, 128, 128, Fill::OverKeep},
        {4, 2, 128, 0, Fill::Unchanged},     {4, 3, 255, 255, Fill::MulBlend},    {4, 3, 128, 128, Fill::MulOver},
        {4, 3, 255, 1, Fill::MulOver},       {4, 3, 128, 0, Fill::WholeColour},   {4, 4, 128, 128, Fill::MulOverKeep},
        {4, 4, 1, 0, Fill::Unchanged},       {4, 4, 200, 255, Fill::MulBlend},    {4, 3, 0, 128, Fill::Unchanged},
    };
    for (const FillCase& c : kCases) {
        TestImage image(3, 2, c.bpp);
        const u32 d = c.bpp == 1 ? c.da : (c.bpp == 3 ? kPixel : WithAlpha(kPixel, c.da));
        image.Fill(d);
        // Right 9 is clipped to the width of 3, so pixels 1 and 2 of the top row are filled. The
        // result is 1 even where the strength leaves the pixels unchanged.
        EXPECT_EQ(FillImageRect(image, {1, 0, 9, 1}, (c.ca << 24) | kColour, static_cast<BlendMode>(c.mode)), 1);
        SCOPED_TRACE(::testing::Message() << "depth " << c.bpp << " mode " << c.mode << " ca " << c.ca << " da " << c.da);
        EXPECT_EQ(image.Pixel(1, 0), ExpectedFill(c));
        EXPECT_EQ(image.Pixel(2, 0), ExpectedFill(c));
        EXPECT_EQ(image.Pixel(0, 0), d);  // outside the rectangle
        EXPECT_EQ(image.Pixel(1, 1), d);
    }
}

TEST(ImageTest, FillEdges) {
    TestImage image(2, 2, 3);
    // Left 2 is already the width, so the clipped rectangle is empty.
    EXPECT_EQ(FillImageRect(image, {2, 0, 5, 2}, 0xFF000000, BlendMode::Copy), 0);  // outside
    EXPECT_EQ(FillImageRect(Image{}, {0, 0, 1, 1}, 0, BlendMode::Copy), 0);
    TestImage odd(2, 2, 2);
    odd.Fill(0x1234);
    EXPECT_EQ(FillImageRect(odd, {0, 0, 2, 2}, 0xFFFFFFFF, BlendMode::Copy), 1);  // another depth: nothing
    EXPECT_EQ(odd.Pixel(1, 1), 0x1234u);
    // A 24-bit fill never writes the row padding past its last pixel.
    TestImage rgb(5, 3, 3);
    std::mt19937 rng(3);
    rgb.Randomise(rng);
    const auto padding = testing::RowPadding(rgb);
    // Five 3-byte pixels fill 15 of 16 bytes in a row. Writing four bytes for the last pixel would
    // spill into the padding, so modes 0 to 4 are all run, at strength 128.
    for (s32 mode = 0; mode <= 4; ++mode)
        FillImageRect(rgb, {0, 0, 5, 3}, 0x80FFFFFF, static_cast<BlendMode>(mode));
    EXPECT_EQ(testing::RowPadding(rgb), padding);
}

}  // namespace
}  // namespace velmora
