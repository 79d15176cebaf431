/*
 * Handles pixels one byte at a time, lowest byte first, so the same code serves each pixel size up
 * to four bytes.
 */
#include "support/image_pixels.h"

namespace velmora::testing {

u32 PixelAt(const Image& image, s32 x, s32 y) {
    const u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    u32 v = 0;
    // With three bytes per pixel the top byte of the result stays 0.
    for (s32 i = 0; i < image.bytesPerPixel; ++i) v |= u32{p[i]} << (8 * i);
    return v;
}

void SetPixelAt(const Image& image, s32 x, s32 y, u32 v) {
    u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    for (s32 i = 0; i < image.bytesPerPixel; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

void FillImage(const Image& image, u32 v) {
    for (s32 y = 0; y < image.height; ++y)
        for (s32 x = 0; x < image.width; ++x) SetPixelAt(image, x, y, v);
}

u32 PatternColour(s32 x, s32 y) {
    // At (1, 2) red is 7 + 6 = 13, giving 0x0D0102.
    return static_cast<u32>((x * 7 + y * 3) & 0xFF) << 16 | static_cast<u32>(x & 0xFF) << 8 | static_cast<u32>(y & 0xFF);
}

::testing::AssertionResult NearColour(u32 got, u32 want) {
    // Alpha is not compared. 0x7F against 0x80 passes, 0x7E against 0x80 fails.
    for (int shift : {0, 8, 16}) {
        const s32 d = static_cast<s32>(got >> shift & 0xFF) - static_cast<s32>(want >> shift & 0xFF);
        if (d < -1 || d > 1) return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::testing
