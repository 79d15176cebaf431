// PNG decoding: pictures made with libpng come out bottom-up in BGR(A) order
// at the image's own stride; damaged, short, foreign and oversized pictures
// fail cleanly, reading nothing outside the data and keeping no pool buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/image.h"
#include "graphics/image_pool.h"
#include "graphics/png.h"
#include "support/engine_env.h"
#include "support/png_maker.h"

namespace velmora {
namespace {

using testing::EncodePng;
using testing::PatternPicture;
using testing::PngPicture;

s32 Decode(const std::vector<u8>& bytes, Image* image) {
    return DecodePngToImage(platform::kNoWindow, "pall0.dat", bytes.data(), bytes.size(), image);
}

s32 PoolBuffersInUse() {
    s32 n = 0;
    for (const ImagePoolEntry& e : ImagePool) n += e.inUse;
    return n;
}

// Every pixel of the image against the PNG's samples: PNG row y is image
// row y top-down (memory row height - 1 - y), channels turned to B, G, R, A.
void ExpectSamePixels(const PngPicture& picture, const Image& image) {
    const s32 bpp = picture.colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    ASSERT_EQ(image.width, static_cast<s32>(picture.width));
    ASSERT_EQ(image.height, static_cast<s32>(picture.height));
    ASSERT_EQ(image.bytesPerPixel, bpp);
    const s64 stride = ImageStride(image.width, bpp);
    for (u32 y = 0; y < picture.height; ++y) {
        const u8* row = image.bits + stride * (image.height - 1 - static_cast<s64>(y));
        const u8* png = picture.samples.data() + y * picture.RowBytes();
        for (u32 x = 0; x < picture.width; ++x) {
            const u8* p = row + x * bpp;
            const u8* s = png + x * bpp;
            ASSERT_TRUE(p[0] == s[2] && p[1] == s[1] && p[2] == s[0] && (bpp == 3 || p[3] == s[3]))
                << "pixel " << x << "," << y;
        }
    }
}

class PngDecode : public ::testing::Test {
protected:
    velmora::testing::EngineEnv env;
};

TEST_F(PngDecode, RowsComeOutBottomUpInBgrOrder) {
    struct Case {
        u32 width;
        u32 height;
        int type;
        bool interlaced;
    };
    // 801 pixels of RGB make rows of 2403 bytes, stored 2404 apart; a tall
    // picture needs more row pointers than the 600 the engine starts with.
    const Case cases[] = {
        {801, 600, PNG_COLOR_TYPE_RGB, false},       {33, 17, PNG_COLOR_TYPE_RGB_ALPHA, false},
        {801, 600, PNG_COLOR_TYPE_RGB, true},        {33, 17, PNG_COLOR_TYPE_RGB_ALPHA, true},
        {3, 1500, PNG_COLOR_TYPE_RGB, false},        {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " + std::to_string(c.type) +
                     (c.interlaced ? " interlaced" : ""));
        PngPicture picture = PatternPicture(c.width, c.height, c.type);
        picture.interlaced = c.interlaced;
        Image image;
        ASSERT_EQ(Decode(EncodePng(picture), &image), 1);
        ExpectSamePixels(picture, image);
        ReleaseImage(&image);
    }
    EXPECT_EQ(ImageStride(801, 3), 2404);
}

TEST_F(PngDecode, AlphaIsKeptAsStoredNotPremultiplied) {
    PngPicture picture = PatternPicture(2, 1, PNG_COLOR_TYPE_RGB_ALPHA);
    picture.samples = {200, 100, 50, 0, 10, 20, 30, 128};
    Image image;
    ASSERT_EQ(Decode(EncodePng(picture), &image), 1);
    const std::vector<u8> bytes(image.bits, image.bits + 8);
    EXPECT_EQ(bytes, (std::vector<u8>{50, 100, 200, 0, 30, 20, 10, 128}));
    ReleaseImage(&image);
}

TEST_F(PngDecode, BadPicturesFailWithoutReadingPastTheData) {
    const std::vector<u8> good = EncodePng(PatternPicture(40, 30, PNG_COLOR_TYPE_RGB));
    const size_t iend = testing::FindPngChunk(good, "IEND");
    ASSERT_NE(iend, 0u);
    struct Case {
        std::string what;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases;
    // Each cut copy sits in a buffer of exactly its length, so a read past
    // it is one the address sanitizer sees.
    for (size_t cut : {size_t{0}, size_t{7}, size_t{8}, size_t{30}, size_t{33}, good.size() / 2, iend - 1}) {
        cases.push_back({"cut to " + std::to_string(cut), std::vector<u8>(good.begin(), good.begin() + cut)});
    }
    for (const char* chunk : {"IHDR", "IDAT"}) {
        std::vector<u8> crc = good;
        testing::BreakChunkCrc(&crc, chunk);
        cases.push_back({std::string("bad CRC of ") + chunk, crc});
    }
    cases.push_back({"16-bit RGB", EncodePng(PatternPicture(8, 8, PNG_COLOR_TYPE_RGB, 16))});
    cases.push_back({"16-bit RGBA", EncodePng(PatternPicture(8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 16))});
    cases.push_back({"palette", EncodePng(PatternPicture(8, 8, PNG_COLOR_TYPE_PALETTE))});
    cases.push_back({"grey", EncodePng(PatternPicture(8, 8, PNG_COLOR_TYPE_GRAY))});
    cases.push_back({"grey with alpha", EncodePng(PatternPicture(8, 8, PNG_COLOR_TYPE_GRAY_ALPHA))});
    cases.push_back({"1-bit grey", EncodePng(PatternPicture(8, 8, PNG_COLOR_TYPE_GRAY, 1))});
    // Sizes the rows do not match, past the side limit, and within it but
    // larger than any image may be.
    for (auto [w, h] : {std::pair<u32, u32>{100000, 100000}, {kMaxPngSide + 1, 1}, {kMaxPngSide, kMaxPngSide},
                        {41, 30}, {40, 3000}}) {
        std::vector<u8> big = good;
        testing::SetPngSize(&big, w, h);
        cases.push_back({"IHDR " + std::to_string(w) + "x" + std::to_string(h), big});
    }
    cases.push_back({"not a PNG", std::vector<u8>(200, 0x5A)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::vector<u8> exact(c.bytes);
        EXPECT_EQ(DecodePngToImage(platform::kNoWindow, "x", exact.empty() ? nullptr : exact.data(), exact.size(),
                                   &image),
                  0);
        EXPECT_EQ(image.bits, nullptr);
        EXPECT_EQ(PoolBuffersInUse(), 0);
    }
    // No fatal message for bad data: the callers decide what a missing
    // picture means.
    EXPECT_TRUE(env->Boxes().empty());
    // The decoder is still good afterwards.
    Image image;
    EXPECT_EQ(Decode(good, &image), 1);
    ReleaseImage(&image);
}

TEST_F(PngDecode, TrailingChunksDoNotSpoilACompletePicture) {
    // Cut inside IEND: every row arrived.
    std::vector<u8> bytes = EncodePng(PatternPicture(5, 4, PNG_COLOR_TYPE_RGB));
    bytes.resize(bytes.size() - 6);
    Image image;
    EXPECT_EQ(Decode(bytes, &image), 1);
    ReleaseImage(&image);
}

}  // namespace
}  // namespace velmora
