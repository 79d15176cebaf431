// Images for raster tests: pixel buffers owned by the test (not the pool),
// filled with random pixels, with helpers to read and write single pixels.
#pragma once
#include <random>
#include <vector>

#include "base/types.h"
#include "graphics/image.h"

namespace velmora::testing {

// How the alpha bytes of a random 32-bit (or 8-bit) picture are drawn.
enum class AlphaStyle {
    Uniform,  // any byte
    Sprite,   // runs of 0, of 255 and of partial values, as a sprite has
    Edges,    // only 0, 1, 128, 254, 255
};

class TestImage {
public:
    TestImage(s32 width, s32 height, s32 bytesPerPixel);
    TestImage(const TestImage& other);
    TestImage& operator=(const TestImage& other);

    const Image& image() const { return image_; }
    operator const Image&() const { return image_; }
    s32 width() const { return image_.width; }
    s32 height() const { return image_.height; }

    // The pixel at top-down (x, y), packed as the raster code packs it
    // (missing bytes are 0).
    u32 Pixel(s32 x, s32 y) const;
    void SetPixel(s32 x, s32 y, u32 value);
    void Fill(u32 value);

    // Random colours with alpha drawn in the given style; the row padding
    // gets random bytes too.
    void Randomise(std::mt19937& rng, AlphaStyle style = AlphaStyle::Uniform);

    const std::vector<u8>& bytes() const { return bytes_; }
    bool operator==(const TestImage& other) const { return bytes_ == other.bytes_; }

private:
    void Bind();

    std::vector<u8> bytes_;
    Image image_;
};

// The padding bytes at the end of every row (those past width pixels).
std::vector<u8> RowPadding(const TestImage& image);

}  // namespace velmora::testing
