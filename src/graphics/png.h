// PNG pictures from archive entries, decoded by libpng from memory into
// bottom-up images in blue-green-red order: 24-bit without alpha, 32-bit
// with it. Only 8-bit RGB and RGBA pictures are taken.
#pragma once
#include <png.h>

#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

struct Image;

// No picture side may be longer than this (nor the image larger than the
// pool takes).
constexpr u32 kMaxPngSide = 16384;

// Decodes `size` bytes of PNG data into `image`; `name` (the archive path)
// goes into the messages. 1 when the image was made and filled; 0 for data
// that is damaged, cut short, of another kind of picture or too large, with
// nothing read outside the data.
s32 DecodePngToImage(platform::Hwnd window, const char* name, const u8* data, size_t size, Image* image);

// libpng's read callback: the next `count` bytes of the data being decoded.
// Asking for more than is left is a libpng error.
void ReadPngFromMemory(png_structp png, png_bytep destination, png_size_t count);

}  // namespace velmora
