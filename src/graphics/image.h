// The raster image record and the operations that work on one image at a
// time: row geometry, clearing, clipping, alpha probes, inverting, greying and
// filling. Rows are stored bottom-up and padded to 4 bytes, as in a Windows
// DIB; every coordinate the engine passes in is top-down.
#pragma once
#include "base/types.h"
#include "graphics/blend_mode.h"

namespace velmora {

struct Image {
    u8* bits = nullptr;  // null: no image
    s32 width = 0;
    s32 height = 0;
    s32 bytesPerPixel = 0;  // 1 mask or time map, 3 BGR, 4 BGRA
    // Which hand-out of the pool buffer this record holds (0 for buffers the
    // pool does not own). Lets ReleaseImage refuse a stale copy of a record
    // whose buffer has since gone to another image.
    u32 poolTicket = 0;
};

// Row size in bytes: width * bytes per pixel rounded up to a multiple of 4.
// Computed in 64 bits so that no size the engine is handed can wrap.
constexpr s64 ImageStride(s64 width, s64 bytesPerPixel) { return (width * bytesPerPixel + 3) & ~s64{3}; }
constexpr s64 ImageByteSize(s64 width, s64 height, s64 bytesPerPixel) {
    return height * ImageStride(width, bytesPerPixel);
}
inline s64 ImageByteSize(const Image& image) {
    return ImageByteSize(image.width, image.height, image.bytesPerPixel);
}

// First byte of the row at top-down coordinate y.
inline u8* ImageRow(const Image& image, s32 y) {
    return image.bits + ImageStride(image.width, image.bytesPerPixel) * (image.height - 1 - y);
}

// Clamps the rectangle to {0, 0, width, height}; 1 when something is left.
s32 ClipRectToImage(s32 width, s32 height, Rect* rect);

s32 ClearImage(const Image& image);
s32 ClearImageRect(const Image& image, Rect rect);

// Alpha of one pixel: the byte of an 8-bit image, 255 for 24-bit, byte 3 for
// 32-bit; 0 outside the image or for any other depth.
u32 AlphaAt(const Image& image, Point point);

// Smallest rectangle holding every pixel of non-zero alpha (8 and 32-bit),
// the whole image for 24-bit, {0, 0, 0, 0} when there is none.
Rect OpaqueBounds(const Image& image);

s32 InvertImageRect(const Image& image, Rect rect);
s32 GreyImageRect(const Image& image, Rect rect);

// colour is 0xAARRGGBB; its alpha byte is the fill's strength.
s32 FillImageRect(const Image& image, Rect rect, u32 colour, BlendMode mode);

}  // namespace velmora
