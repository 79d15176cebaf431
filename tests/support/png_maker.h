// PNG pictures made with libpng for the tests, benchmarks and fuzz seeds:
// any colour type, bit depth and interlacing, with the samples given or a
// fixed pattern, plus the raw edits that make damaged files.
#pragma once
#include <png.h>

#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

// Samples as PNG stores them: rows top-down, channels in PNG order (grey,
// grey-alpha, palette index, R G B, R G B A), 16-bit samples big-endian.
struct PngPicture {
    u32 width = 0;
    u32 height = 0;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<u8> samples;

    size_t Channels() const;
    size_t RowBytes() const;
};

// A picture whose samples follow a fixed pattern that differs in every
// channel, row and column (alpha included), so that swapped channels, rows
// or strides show.
PngPicture PatternPicture(u32 width, u32 height, int colour_type, int bit_depth = 8);

// The PNG file of the picture; a palette picture gets a grey palette of 256
// entries.
std::vector<u8> EncodePng(const PngPicture& picture);

// Raw edits: the file's IHDR width and height (its CRC made right again),
// and the CRC of the first chunk of a type made wrong.
void SetPngSize(std::vector<u8>* png, u32 width, u32 height);
void BreakChunkCrc(std::vector<u8>* png, const char* type);
// The offset of the first chunk of this type, or 0 when there is none.
size_t FindPngChunk(const std::vector<u8>& png, const char* type);

}  // namespace velmora::testing
