// Pictures for the pan tests whose every pixel differs from every other
// below 4096 x 4096, so that any window of one tells where it came from.
#pragma once
#include "graphics/image.h"
#include "scene_fixture.h"
#include "support/scene_pictures.h"

namespace velmora::scene_test {

inline u32 PicColour(s32 x, s32 y) {
    return static_cast<u32>(y & 0xFF) << 16 | static_cast<u32>((y >> 8 & 0xF) | (x >> 8 & 0xF) << 4) << 8 |
           static_cast<u32>(x & 0xFF);
}

inline testing::PngPicture PanPicture(u32 width, u32 height) {
    testing::PngPicture p;
    p.width = width;
    p.height = height;
    p.samples.resize(p.RowBytes() * height);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) testing::SetPicturePixel(&p, x, y, PicColour(x, y));
    return p;
}

// The same picture drawn straight into a 24-bit image.
inline void PaintPanPicture(const Image& image) {
    for (s32 y = 0; y < image.height; ++y)
        for (s32 x = 0; x < image.width; ++x) SetPixelAt(image, x, y, PicColour(x, y));
}

}  // namespace velmora::scene_test
