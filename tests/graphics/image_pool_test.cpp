// The image pool's size window and buffer reuse, and the image cache's
// admission, order and eviction, with the fatal messages of the pool.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "frame/os_services.h"
#include "graphics/blit.h"
#include "graphics/graphics_state.h"
#include "graphics/image_cache.h"
#include "graphics/image_pool.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

class ImagePoolTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGraphicsState(); }
    void TearDown() override {
        SetAllocLimitForTest(0);
        ResetGraphicsState();
    }

    // An image of exactly `bytes` bytes (a multiple of 4): one 8-bit row.
    static Image Bytes(s32 bytes) {
        Image image;
        EXPECT_EQ(CreateImage(&image, bytes, 1, 1), 1) << bytes;
        return image;
    }

    // A buffer of `bytes` capacity, left free in the pool.
    static u8* FreeBuffer(s32 bytes) {
        Image image = Bytes(bytes);
        u8* bits = image.bits;
        ReleaseImage(&image);
        return bits;
    }

    std::string LastBox() {
        const auto& boxes = env_->Boxes();
        return boxes.empty() ? std::string() : boxes.back().request.text_utf8;
    }

    testing::EngineEnv env_;
};

TEST_F(ImagePoolTest, ReCreatingAtTheSameSizeGetsTheSameBuffer) {
    Image image;
    ASSERT_EQ(CreateImage(&image, 800, 600, 3), 1);
    u8* bits = image.bits;
    EXPECT_EQ(image.width, 800);
    ASSERT_EQ(CreateImage(&image, 800, 600, 3), 1);  // releases first
    EXPECT_EQ(image.bits, bits);
    ReleaseImage(&image);
    EXPECT_EQ(image.bits, nullptr);
    ASSERT_EQ(CreateImage(&image, -800, -600, 3), 1);  // signs are dropped
    EXPECT_EQ(image.bits, bits);
    EXPECT_EQ(image.height, 600);
}

TEST_F(ImagePoolTest, SizeWindowTable) {
    struct Case {
        s32 request;
        s32 capacity;
        bool taken;
    };
    // 800 x 600 x 3 is 1440000 bytes; 100 x 100 x 4 is 40000.
    static constexpr Case kCases[] = {
        {1440000, 1440000, true},  {1440000, 2159996, true}, {1440000, 2160000, false},
        {1440000, 1439996, false}, {40000, 539996, true},    {40000, 540000, false},
    };
    for (const Case& c : kCases) {
        ResetGraphicsState();
        u8* bits = FreeBuffer(c.capacity);
        Image image = Bytes(c.request);
        EXPECT_EQ(image.bits == bits, c.taken) << c.request << " from " << c.capacity;
        EXPECT_EQ(ImagePool[image.bits == bits ? 0 : 1].capacity, u64(image.bits == bits ? c.capacity : c.request));
    }
    EXPECT_TRUE(InSizeWindow(2159999, 1440000));
    EXPECT_FALSE(InSizeWindow(2160000, 1440000));
}

TEST_F(ImagePoolTest, TheSmallestFittingBufferWinsAndTheLowestIndexOnATie) {
    Image a = Bytes(1600000), b = Bytes(1500000), c = Bytes(1500000);
    u8* middle = b.bits;
    ReleaseImage(&a);
    ReleaseImage(&b);
    ReleaseImage(&c);
    Image image = Bytes(1440000);
    EXPECT_EQ(image.bits, middle);
}

TEST_F(ImagePoolTest, AStaleCopyCannotReleaseAnotherImagesBuffer) {
    Image first = Bytes(400);
    const Image stale = first;
    Image copy = stale;
    ASSERT_EQ(ReleaseImage(&first), 1);
    Image second = Bytes(400);
    ASSERT_EQ(second.bits, stale.bits);
    EXPECT_EQ(ReleaseImage(&copy), 0);
    EXPECT_EQ(ImagePool[0].inUse, 1);
    EXPECT_EQ(ReleaseImage(&second), 1);
    // Nor can one that is not a pool buffer at all.
    u8 own[4];
    Image foreign{own, 1, 1, 4, 0};
    EXPECT_EQ(ReleaseImage(&foreign), 0);
    EXPECT_EQ(foreign.bits, own);
}

TEST_F(ImagePoolTest, HugeAndWrappedSizesAreRefused) {
    Image image = Bytes(16);
    EXPECT_EQ(CreateImage(&image, INT_MIN, 1, 4), 0);
    EXPECT_EQ(image.bits, nullptr);
    EXPECT_NE(LastBox().find("Byte"), std::string::npos);
    EXPECT_EQ(CreateImage(&image, 65536, 65536, 4), 0);
    EXPECT_EQ(CanCreateImage(65536, 65536, 4), 0);
    EXPECT_EQ(CanCreateImage(1, INT_MIN, 3), 0);
}

TEST_F(ImagePoolTest, The257thBufferShowsTheFatalMessage) {
    Image images[kImagePoolEntries + 1];
    for (s32 i = 0; i < kImagePoolEntries; ++i) ASSERT_EQ(CreateImage(&images[i], 1, 1, 4), 1);
    // Only the cache asks first, and it is told no without a message.
    EXPECT_EQ(CanCreateImage(1, 1, 4), 0);
    EXPECT_TRUE(env_->Boxes().empty());
    EXPECT_EQ(CreateImage(&images[kImagePoolEntries], 1, 1, 4), 0);
    EXPECT_EQ(images[kImagePoolEntries].bits, nullptr);
    EXPECT_NE(LastBox().find("dibmaneger"), std::string::npos);
}

TEST_F(ImagePoolTest, ARefusedAllocationShowsItsSizeAndLeavesNoBuffer) {
    SetAllocLimitForTest(1000);
    Image image;
    EXPECT_EQ(CreateImage(&image, 100, 100, 4), 0);
    EXPECT_NE(LastBox().find("40000 Byte"), std::string::npos);
    EXPECT_EQ(ImagePool[0].bits, nullptr);
    EXPECT_EQ(ImagePoolSize(), 0u);
}

TEST_F(ImagePoolTest, CanCreateImageMakesAFreeBufferOnlyUnderTheCacheLimit) {
    EXPECT_EQ(CanCreateImage(800, 600, 4), 1);  // 1920000 bytes, made now and left free
    EXPECT_EQ(ImagePool[0].inUse, 0);
    EXPECT_EQ(ImagePool[0].capacity, 1920000u);
    EXPECT_EQ(CanCreateImage(800, 600, 4), 1);  // that free buffer fits: nothing new
    EXPECT_EQ(ImagePool[1].bits, nullptr);
    Image big[10];
    for (Image& b : big) ASSERT_EQ(CreateImage(&b, 800, 600, 4), 1);
    // 19200000 bytes in use: another 1920000 would reach 20 MB.
    EXPECT_EQ(ImagePoolSize(), 19200000u);
    EXPECT_EQ(CanCreateImage(800, 600, 4), 0);
    EXPECT_EQ(CanCreateImage(100, 100, 4), 1);
    Image plain;
    EXPECT_EQ(CreateImage(&plain, 800, 600, 4), 1);  // the limit never stops a plain image
}

// A small picture whose bytes say which one it is.
Image Picture(s32 width, s32 height, s32 bpp, u8 tag) {
    Image image;
    EXPECT_EQ(CreateImage(&image, width, height, bpp), 1);
    for (s64 i = 0; i < ImageByteSize(image); ++i) image.bits[i] = static_cast<u8>(tag + i);
    return image;
}

bool SamePixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) return false;
    for (s64 i = 0; i < ImageByteSize(a); ++i)
        if (a.bits[i] != b.bits[i]) return false;
    return true;
}

TEST_F(ImagePoolTest, CacheOrderAndEviction) {
    for (s32 n = 0; n < kImageCacheEntries + 1; ++n) {
        Image picture = Picture(3, 2, 4, static_cast<u8>(n));
        CacheImage(kCacheCgPicture, n, picture);
        ReleaseImage(&picture);
    }
    // The 65th evicted the least recently used: number 0.
    EXPECT_EQ(ImageCache[0].number, kImageCacheEntries);
    EXPECT_EQ(ImageCache[63].number, 1);
    Image out;
    EXPECT_EQ(LookupCachedImage(kCacheCgPicture, 0, &out), 0);
    EXPECT_EQ(LookupCachedImage(kCachePartPicture, 5, &out), 0);  // the kind is part of the key
    // A hit at index 10 moves to the front; entries 0 to 9 move down one.
    const s32 atTen = ImageCache[10].number;
    ASSERT_EQ(LookupCachedImage(kCacheCgPicture, atTen, &out), 1);
    EXPECT_EQ(ImageCache[0].number, atTen);
    EXPECT_EQ(ImageCache[1].number, kImageCacheEntries);
    EXPECT_EQ(ImageCache[10].number, atTen + 1);
    EXPECT_EQ(ImageCache[11].number, atTen - 1);
    // Memory was plentiful: a copy, and the entry stays.
    EXPECT_NE(out.bits, ImageCache[0].image.bits);
    EXPECT_TRUE(SamePixels(out, ImageCache[0].image));
    EXPECT_EQ(out.bits[0], static_cast<u8>(atTen));
    ClearImageCache();
    for (const ImageCacheEntry& e : ImageCache) EXPECT_EQ(e.image.bits, nullptr);
    for (s32 i = 0; i < kImagePoolEntries && ImagePool[i].bits; ++i)
        EXPECT_EQ(ImagePool[i].inUse, ImagePool[i].bits == out.bits ? 1 : 0);
}

// Takes `count` 1920000-byte images from the pool.
template <size_t N>
void Hold(Image (&held)[N], size_t count = N) {
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(CreateImage(&held[i], 800, 600, 4), 1);
}

TEST_F(ImagePoolTest, AdmissionRules) {
    Image big = Picture(800, 600, 4, 1), small = Picture(10, 10, 4, 2), other = Picture(800, 600, 4, 3);
    Image held[8];
    Hold(held);  // 10 x 1920000 + 400 bytes in the pool, all in use
    // A new 1920000-byte buffer would reach 20 MB and nothing fits: not cached.
    CacheImage(kCacheCgPicture, 1, big);
    EXPECT_EQ(ImageCache[0].image.bits, nullptr);
    // A small one still fits under the limit.
    CacheImage(kCacheCgPicture, 2, small);
    EXPECT_EQ(ImageCache[0].number, 2);
    // A free buffer in the window admits the big one.
    ReleaseImage(&held[7]);
    CacheImage(kCacheCgPicture, 1, big);
    EXPECT_EQ(ImageCache[0].number, 1);
    EXPECT_TRUE(SamePixels(ImageCache[0].image, big));
    // Now only evicting a cached picture of fitting size makes room.
    CacheImage(kCacheCgPicture, 3, other);
    EXPECT_EQ(ImageCache[0].number, 3);
    EXPECT_EQ(ImageCache[1].number, 2);  // number 1 gave its buffer
    EXPECT_EQ(ImageCache[2].image.bits, nullptr);
    EXPECT_TRUE(SamePixels(ImageCache[0].image, other));
}

TEST_F(ImagePoolTest, CreateImageEvictsTheLeastRecentlyUsedFittingPicture) {
    Image a = Picture(800, 600, 4, 1), b = Picture(800, 600, 4, 2), small = Picture(4, 4, 4, 3);
    CacheImage(kCacheCgPicture, 1, a);
    CacheImage(kCacheCgPicture, 2, b);
    CacheImage(kCacheCgPicture, 3, small);
    u8* oldest = ImageCache[2].image.bits;
    ReleaseImage(&a);
    ReleaseImage(&b);
    ReleaseImage(&small);
    Image held[2];
    Hold(held);  // the two free 1920000-byte buffers are taken again
    Image image;
    ASSERT_EQ(CreateImage(&image, 800, 600, 4), 1);
    // Number 1 was the least recently used picture of fitting size; the
    // small one, less recent than number 2, does not fit.
    EXPECT_EQ(image.bits, oldest);
    EXPECT_EQ(ImageCache[0].number, 3);
    EXPECT_EQ(ImageCache[1].number, 2);
    EXPECT_EQ(ImageCache[2].image.bits, nullptr);
}

TEST_F(ImagePoolTest, ShortMemoryHandsTheCachedPictureOver) {
    Image picture = Picture(800, 600, 4, 5);
    CacheImage(kCacheCgPicture, 7, picture);
    u8* cached = ImageCache[0].image.bits;
    ReleaseImage(&picture);
    const Image again = Picture(800, 600, 4, 0);  // takes the free buffer back
    ASSERT_NE(again.bits, nullptr);
    // Pictures of another size take the pool past 20 MB without touching the cache.
    Image other[6];
    for (Image& o : other) ASSERT_EQ(CreateImage(&o, 1000, 1000, 3), 1);
    ASSERT_GE(ImagePoolSize(), kImagePoolCacheLimit);
    ASSERT_EQ(ImageCache[0].image.bits, cached);
    Image out;
    ASSERT_EQ(LookupCachedImage(kCacheCgPicture, 7, &out), 1);
    EXPECT_EQ(out.bits, cached);
    EXPECT_EQ(out.bits[0], 5);
    EXPECT_EQ(ImageCache[0].image.bits, nullptr);
    EXPECT_EQ(LookupCachedImage(kCacheCgPicture, 7, &out), 0);
    EXPECT_EQ(ReleaseImage(&out), 1);  // the handed-over record is a proper pool image
}

TEST_F(ImagePoolTest, ARecordOfFittingSizeGetsACopyThatCannotEvictTheHit) {
    // The record is 500000 bytes on a 900000-byte buffer: its size lies in
    // the window of the 40000-byte picture, its buffer does not, and the
    // only cached buffer that fits is the hit's own.
    FreeBuffer(900000);
    Image record = Bytes(500000);
    ASSERT_EQ(ImagePool[0].capacity, 900000u);
    Image picture = Picture(100, 100, 4, 9);
    CacheImage(kCacheCgPicture, 1, picture);
    ReleaseImage(&picture);
    const Image filler = Bytes(40000);  // the picture's own buffer is taken again, so no free one fits
    ASSERT_NE(filler.bits, nullptr);
    ASSERT_EQ(LookupCachedImage(kCacheCgPicture, 1, &record), 1);
    ASSERT_NE(ImageCache[0].image.bits, nullptr);
    EXPECT_EQ(ImageCache[0].number, 1);
    EXPECT_NE(record.bits, ImageCache[0].image.bits);
    EXPECT_EQ(record.width, 100);
    EXPECT_TRUE(SamePixels(record, ImageCache[0].image));
    EXPECT_EQ(record.bits[1], 10);
}

}  // namespace
}  // namespace velmora
