/*
 * Gives raster tests an image backed by its own byte vector. The Image inside only points into
 * that vector, so construction and both copies end in Bind. Pixel access goes through ImageRow,
 * which takes rows from the top. Randomise fills the whole buffer, padding included, and
 * RowPadding lets a test compare the padding before and after an operation.
 */
#include "support/random_image.h"

#include <cstring>

namespace velmora::testing {

TestImage::TestImage(s32 width, s32 height, s32 bytesPerPixel)
    : bytes_(static_cast<size_t>(ImageByteSize(width, height, bytesPerPixel))) {
    image_ = Image{nullptr, width, height, bytesPerPixel, 0};
    Bind();
}

// The copied Image still points at the other object's bytes until Bind.
TestImage::TestImage(const TestImage& other) : bytes_(other.bytes_), image_(other.image_) { Bind(); }

TestImage& TestImage::operator=(const TestImage& other) {
    bytes_ = other.bytes_;
    image_ = other.image_;
    Bind();
    return *this;
}

void TestImage::Bind() { image_.bits = bytes_.empty() ? nullptr : bytes_.data(); }

u32 TestImage::Pixel(s32 x, s32 y) const {
    const u8* p = ImageRow(image_, y) + s64{x} * image_.bytesPerPixel;
    u32 v = 0;
    // The lowest address goes to the lowest bits: bytes 10 20 30 (hex) read as 0x302010.
    for (s32 i = 0; i < image_.bytesPerPixel; ++i) v |= u32{p[i]} << (8 * i);
    return v;
}

void TestImage::SetPixel(s32 x, s32 y, u32 value) {
    u8* p = ImageRow(image_, y) + s64{x} * image_.bytesPerPixel;
    for (s32 i = 0; i < image_.bytesPerPixel; ++i) p[i] = static_cast<u8>(value >> (8 * i));
}

void TestImage::Fill(u32 value) {
    for (s32 y = 0; y < image_.height; ++y)
        for (s32 x = 0; x < image_.width; ++x) SetPixel(x, y, value);
}

void TestImage::Randomise(std::mt19937& rng, AlphaStyle style) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (u8& b : bytes_) b = static_cast<u8>(byte(rng));
    const s32 bpp = image_.bytesPerPixel;
    // A 24-bit picture has no alpha byte, so any style leaves it uniform.
    if (style == AlphaStyle::Uniform || (bpp != 1 && bpp != 4)) return;
    // Alpha is the fourth byte of a 32-bit pixel, or the whole of an 8-bit one.
    const s32 alphaByte = bpp == 4 ? 3 : 0;
    static constexpr u8 kEdges[] = {0, 1, 128, 254, 255};
    std::uniform_int_distribution<int> edge(0, 4);
    std::uniform_int_distribution<int> runLength(1, 40);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<int> partial(1, 254);
    for (s32 y = 0; y < image_.height; ++y) {
        u8* row = ImageRow(image_, y);
        // Reset for each row, so a run ends at the row's edge.
        s32 left = 0;
        int k = 0;
        for (s32 x = 0; x < image_.width; ++x) {
            u8& a = row[s64{x} * bpp + alphaByte];
            if (style == AlphaStyle::Edges) {
                a = kEdges[edge(rng)];
                continue;
            }
            if (left == 0) {
                left = runLength(rng);
                k = kind(rng);
            }
            --left;
            // A partial run draws a new value for each pixel.
            a = k == 0 ? 0 : (k == 1 ? 255 : static_cast<u8>(partial(rng)));
        }
    }
}

std::vector<u8> RowPadding(const TestImage& image) {
    std::vector<u8> out;
    const Image& im = image.image();
    // The padding lies from `used` to `stride`; rows are joined from the top down.
    const s64 used = s64{im.width} * im.bytesPerPixel;
    const s64 stride = ImageStride(im.width, im.bytesPerPixel);
    for (s32 y = 0; y < im.height; ++y) {
        const u8* row = ImageRow(im, y);
        out.insert(out.end(), row + used, row + stride);
    }
    return out;
}

}  // namespace velmora::testing
