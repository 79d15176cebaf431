// Run lists: their encoding, the slots that hold them, and blits through
// them against blits pixel by pixel.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/alpha_runs.h"
#include "graphics/blit.h"
#include "graphics/graphics_state.h"
#include "graphics/image_pool.h"
#include "support/random_image.h"

namespace velmora {
namespace {

using testing::AlphaStyle;
using testing::TestImage;

// Builds run lists from small synthetic images and checks their bytes literally, then uses the
// same lists to drive row seeking and blitting. A list lives in a slot of the shared
// AlphaRunCache, tied to an image until it is forgotten, and Blit takes the run path when the
// image has one. So each comparison has to blit without a list, build one, blit again and forget
// it, in that order. Tests also read slots by index, which relies on the cache being empty when a
// test begins.
class AlphaRunsTest : public ::testing::Test {
protected:
    // Slots left by one test would shift the indices the next one reads and could make it run out
    // of slots.
    void TearDown() override { ResetGraphicsState(); }
};

// The codes of a list up to and including its end code.
std::vector<u8> Codes(const u8* list) {
    std::vector<u8> out;
    for (const u8* p = list;;) {
        const u8 code = *p;
        // Codes 1, 3 and 5 carry two operand bytes, 0 carries none and the rest carry one. For 1
        // they are rows down and start column; for 3 they are a length, high byte first, so 3 1 44
        // is 256 + 44 = 300 opaque pixels.
        const int length = (code == 1 || code == 3 || code == 5) ? 3 : (code == 0 ? 1 : 2);
        // Operands are copied together with their code, so a zero operand, such as the start
        // column in 1 255 0, is not mistaken for the end code.
        out.insert(out.end(), p, p + length);
        if (code == 0) return out;
        p += length;
    }
}

TestImage WithAlphas(s32 width, s32 height, const std::vector<u8>& alphas) {
    TestImage image(width, height, 4);
    for (s32 y = 0; y < height; ++y)
        for (s32 x = 0; x < width; ++x) image.SetPixel(x, y, 0x00405060u | u32{alphas[size_t(y * width + x)]} << 24);
    return image;
}

std::vector<u8> EncodingOf(const TestImage& image) {
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(BuildImageRuns(image), 1);
    const u8* list = GetImageRuns(image);
    if (!list) return {};
    // The codes are copied before the slot is given up, so the result stays valid and the next
    // image finds the slot free.
    std::vector<u8> codes = Codes(list);
    ForgetImageRuns(image);
    return codes;
}

TEST_F(AlphaRunsTest, Encodings) {
    struct Case {
        s32 width, height;
        std::vector<u8> alphas;
        std::vector<u8> codes;
    };
    // Only the last pixel is drawn, 599 rows below the first. One row change says at most 255, so
    // the distance becomes 255 + 255 + 89.
    std::vector<u8> tall(600, 0);
    tall[599] = 255;
    // Transparent pixels after the last drawn one in a row get no code: alphas 0, 255, 128, 0 give
    // skip 1, opaque 1, partial 1, end. An image with nothing drawn is just the end code.
    const std::vector<Case> cases = {
        {10, 3, std::vector<u8>(30, 0), {0}},
        {4, 1, {0, 255, 128, 0}, {2, 1, 4, 1, 6, 1, 0}},
        {2, 2, {255, 255, 255, 255}, {4, 2, 1, 1, 0, 4, 2, 0}},
        {300, 1, std::vector<u8>(300, 255), {3, 1, 44, 0}},
        {1, 600, tall, {1, 255, 0, 1, 255, 0, 1, 89, 0, 4, 1, 0}},
        // A partly drawn row, then a row starting with three transparent
        // pixels after an empty one; partial and opaque runs split.
        {5, 3, {7, 7, 0, 0, 0, /**/ 0, 0, 0, 0, 0, /**/ 0, 0, 0, 255, 9}, {6, 2, 1, 2, 3, 4, 1, 6, 1, 0}},
    };
    for (const Case& c : cases) {
        const TestImage image = WithAlphas(c.width, c.height, c.alphas);
        EXPECT_EQ(EncodingOf(image), c.codes) << c.width << " x " << c.height;
    }
}

TEST_F(AlphaRunsTest, LongTransparentStretchesAndRowStarts) {
    // 600 transparent pixels before one opaque one: codes 2 of 255 at most;
    // a row starting after 300 transparent pixels starts at 255.
    std::vector<u8> alphas(2 * 601, 0);
    alphas[600] = 255;
    alphas[601 + 300] = 255;
    const TestImage image = WithAlphas(601, 2, alphas);
    EXPECT_EQ(EncodingOf(image), (std::vector<u8>{2, 255, 2, 255, 2, 90, 4, 1, 1, 1, 255, 2, 45, 4, 1, 0}));
}

TEST_F(AlphaRunsTest, RunsLongerThanTwoBytesCanSayAreSplit) {
    // The length splits into 65535 (255, 255) and 4465 (17 * 256 + 113), with no code between the
    // two runs.
    const TestImage image = WithAlphas(70000, 1, std::vector<u8>(70000, 255));
    EXPECT_EQ(EncodingOf(image), (std::vector<u8>{3, 255, 255, 3, 17, 113, 0}));
}

TEST_F(AlphaRunsTest, EightBitImagesUseTheirBytesAndOtherDepthsTakeNoSlot) {
    TestImage mask(3, 1, 1);
    mask.SetPixel(0, 0, 0);
    mask.SetPixel(1, 0, 255);
    mask.SetPixel(2, 0, 3);
    EXPECT_EQ(EncodingOf(mask), (std::vector<u8>{2, 1, 4, 1, 6, 1, 0}));
    TestImage rgb(3, 1, 3);
    EXPECT_EQ(BuildImageRuns(rgb), 0);
    EXPECT_EQ(GetImageRuns(rgb), nullptr);
    // Also shows that forgetting the mask's list cleared its key.
    for (const AlphaRunSlot& slot : AlphaRunCache) EXPECT_EQ(slot.key, nullptr);
}

TEST_F(AlphaRunsTest, ThirtyTwoSlotsThenRefusalAndReuse) {
    std::vector<TestImage> images;
    // All images exist before the first build, so growth of the vector cannot move one that
    // already has a list.
    for (int i = 0; i < kAlphaRunSlots + 1; ++i) images.emplace_back(2, 2, 4);
    for (int i = 0; i < kAlphaRunSlots; ++i) ASSERT_EQ(BuildImageRuns(images[size_t(i)]), 1);
    EXPECT_EQ(BuildImageRuns(images.back()), 0);
    EXPECT_EQ(GetImageRuns(images.back()), nullptr);
    // Rebuilding an image keeps to one slot; forgetting one frees it with its buffer kept.
    EXPECT_EQ(BuildImageRuns(images[3]), 1);
    // Images were built in order into an empty cache, so images[3] sits in slot 3. Once forgotten,
    // that is the one free slot, and the refused image must get this very buffer.
    const u8* buffer = AlphaRunCache[3].runList;
    ForgetImageRuns(images[3]);
    EXPECT_EQ(GetImageRuns(images[3]), nullptr);
    EXPECT_EQ(BuildImageRuns(images.back()), 1);
    EXPECT_EQ(GetImageRuns(images.back()), buffer);
    FreeImageRunCache();
    for (const AlphaRunSlot& slot : AlphaRunCache) EXPECT_EQ(slot.runList, nullptr);
}

TEST_F(AlphaRunsTest, ReleasedBuffersFindNoOldList) {
    Image sprite;
    ASSERT_EQ(CreateImage(&sprite, 8, 8, 4), 1);
    u8* bits = sprite.bits;
    ASSERT_EQ(BuildImageRuns(sprite), 1);
    ReleaseImage(&sprite);
    Image next;
    ASSERT_EQ(CreateImage(&next, 8, 8, 4), 1);
    // Without the pool handing back the same buffer, the check below would pass even if releasing
    // left the old list in place.
    ASSERT_EQ(next.bits, bits);
    EXPECT_EQ(GetImageRuns(next), nullptr);
    // Nor does an image of another shape on a buffer that has a list.
    ASSERT_EQ(BuildImageRuns(next), 1);
    // 4 x 16 takes the same 256 bytes as 8 x 8, so neither the address nor the byte count tells
    // the two apart.
    const Image reshaped{next.bits, 4, 16, 4, next.poolTicket};
    EXPECT_EQ(GetImageRuns(reshaped), nullptr);
}

TEST_F(AlphaRunsTest, SeekingRows) {
    // Rows: 0 drawn, 1-3 empty, 4 starts at column 2, 5 drawn.
    std::vector<u8> alphas(6 * 4, 0);
    alphas[0] = alphas[1] = 255;
    alphas[4 * 4 + 2] = 128;
    alphas[5 * 4 + 0] = 255;
    const TestImage image = WithAlphas(4, 6, alphas);
    ASSERT_EQ(BuildImageRuns(image), 1);
    const u8* list = GetImageRuns(image);
    struct Case {
        s32 row, result, column, reached;
    };
    // The list is 4 2, 1 4 2, 6 1, 1 1 0, 4 1, 0. Asking for empty row 1 lands on row 4 at column
    // 2; row 6 lies past the last drawn row, so the seek fails with the cursor on the end code.
    for (const Case c : {Case{0, 1, 0, 0}, Case{1, 1, 2, 4}, Case{4, 1, 2, 4}, Case{5, 1, 0, 5}, Case{6, 0, 0, 0}}) {
        const u8* cursor = list;
        s32 column = -1, reached = -1;
        ASSERT_EQ(SeekRunRow(c.row, &cursor, &column, &reached), c.result) << c.row;
        if (!c.result) {
            EXPECT_EQ(*cursor, 0) << c.row;
            continue;
        }
        EXPECT_EQ(column, c.column) << c.row;
        EXPECT_EQ(reached, c.reached) << c.row;
    }
    EXPECT_EQ(SkipToNextRunRow(list), list + 2);  // past "4 2" to the row change
    EXPECT_EQ(*SkipToNextRunRow(list + 2), 1);
}

// A blit through the run list equals the blit pixel by pixel, except that in
// modes 1 and 2 opaque source pixels arrive exactly instead of at 255/256.
TEST_F(AlphaRunsTest, RunPathMatchesThePerPixelPath) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<s32> coord(-6, 40);
    for (int round = 0; round < 60; ++round) {
        // Sixty rounds cover every width from 1 to 37 and every height from 1 to 23, since 7 and
        // 23 share no factor.
        const s32 w = 1 + round % 37, h = 1 + (round * 7) % 23;
        TestImage sprite(w, h, 4);
        sprite.Randomise(rng, round % 3 == 0 ? AlphaStyle::Edges : AlphaStyle::Sprite);
        if (round % 5 == 0) {
            for (s32 y = 0; y < h; y += 2)
                for (s32 x = 0; x < w; ++x) sprite.SetPixel(x, y, sprite.Pixel(x, y) & 0x00FFFFFF);  // empty rows
        }
        TestImage scene(30, 30, 3);
        scene.Randomise(rng);
        const Point at{coord(rng) - 10, coord(rng) - 10};
        Rect r{coord(rng) / 4, coord(rng) / 4, 0, 0};
        // The extent runs from -5 to 41, so empty and inverted rectangles occur, as do ones
        // reaching beyond the sprite.
        r.right = r.left + 1 + coord(rng);
        r.bottom = r.top + 1 + coord(rng);
        for (s32 mode = 1; mode <= 4; ++mode) {
            TestImage perPixel = scene, throughRuns = scene;
            // Must come before the build, or this blit would take the run path too and the
            // comparison would prove nothing.
            const s32 plain = Blit(perPixel, at, sprite, r, static_cast<BlendMode>(mode));
            ASSERT_EQ(BuildImageRuns(sprite), 1);
            ASSERT_EQ(Blit(throughRuns, at, sprite, r, static_cast<BlendMode>(mode)), plain);
            ForgetImageRuns(sprite);
            if (mode <= 2 && plain) {
                Point p = at;
                Rect c = r;
                // Clipping a copy of the same rectangles gives the pixels the blit covered, with p
                // the scene position of the source corner c.left, c.top.
                ClipBlitRects(30, 30, &p, w, h, &c);
                for (s32 y = c.top; y < c.bottom; ++y) {
                    for (s32 x = c.left; x < c.right; ++x) {
                        const u32 s = sprite.Pixel(x, y);
                        if (s >> 24 == 255) perPixel.SetPixel(p.x + x - c.left, p.y + y - c.top, s & 0xFFFFFF);
                    }
                }
            }
            ASSERT_TRUE(perPixel == throughRuns) << "round " << round << " mode " << mode;
        }
    }
}

TEST_F(AlphaRunsTest, WhiteOverBlackThroughTheRunListIsExact) {
    TestImage src(1, 1, 4), dst(1, 1, 3);
    src.SetPixel(0, 0, 0xFFFFFFFF);
    ASSERT_EQ(BuildImageRuns(src), 1);
    // A weight of 255/256 would give 255 * 255 / 256, just over 254, so full white shows that the
    // opaque run was copied.
    Blit(dst, {0, 0}, src, {0, 0, 1, 1}, BlendMode::Blend);
    EXPECT_EQ(dst.Pixel(0, 0), 0xFFFFFFu);
}

TEST_F(AlphaRunsTest, ListsGrowPastTheFirstBuffer) {
    // Alternating alphas make four bytes of codes per two pixels.
    TestImage image(200, 100, 4);
    for (s32 y = 0; y < 100; ++y)
        for (s32 x = 0; x < 200; ++x) image.SetPixel(x, y, (x % 2 ? 0xFF000000u : 0x80000000u) | 0x123456);
    ASSERT_EQ(BuildImageRuns(image), 1);
    // Each row takes 400 bytes and each of the 99 row changes 3, so with the end code the list is
    // 40298 bytes.
    EXPECT_GT(Codes(GetImageRuns(image)).size(), size_t{16384});
    EXPECT_GE(AlphaRunCache[0].capacity, Codes(GetImageRuns(image)).size() + 3);
    TestImage a(200, 100, 3), b(200, 100, 3);
    Blit(a, {0, 0}, image, {0, 0, 200, 100}, BlendMode::Multiply);
    // With the list gone, the second blit goes pixel by pixel and serves as the reference for the
    // first.
    ForgetImageRuns(image);
    Blit(b, {0, 0}, image, {0, 0, 200, 100}, BlendMode::Multiply);
    EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace velmora
