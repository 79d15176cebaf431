// Run lists of 8 and 32-bit images: each row classified once into
// transparent, opaque and partly transparent runs, so that a sprite blit
// skips what is invisible and copies what is opaque without arithmetic.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "graphics/image.h"

namespace velmora {

// Codes of a run list, read top row first, each row left to right.
enum RunCode : u8 {
    kRunEnd = 0,         // end of the image
    kRunNextRow = 1,     // r, s: down r rows (1-255), then s transparent pixels skipped
    kRunClear = 2,       // n transparent pixels (1-255)
    kRunOpaqueLong = 3,  // hi, lo: hi * 256 + lo opaque pixels
    kRunOpaque = 4,      // n opaque pixels (1-255)
    kRunPartialLong = 5, // hi, lo: partly transparent pixels
    kRunPartial = 6,     // n partly transparent pixels (1-255)
};

struct AlphaRunSlot {
    const u8* key = nullptr;  // pixel pointer of the image; null = free
    u8* runList = nullptr;    // kept when the slot is freed, for the next build
    size_t capacity = 0;      // bytes allocated at runList
    // The geometry the list was built for: a list is only handed out for an
    // image of the same shape, so it can never walk outside the pixels.
    s32 width = 0;
    s32 height = 0;
    s32 bytesPerPixel = 0;
};

constexpr s32 kAlphaRunSlots = 32;
extern AlphaRunSlot AlphaRunCache[kAlphaRunSlots];

// Encodes the image's runs into the first free slot (an old list of the same
// image is dropped first); 0 when all slots are taken, the image is not 8 or
// 32-bit, or memory fails.
s32 BuildImageRuns(const Image& image);
const u8* GetImageRuns(const Image& image);
void ForgetImageRuns(const Image& image);
void FreeImageRunCache();

// Walks *cursor (at the start of a list) until the rows passed reach `row`;
// gives the column and the row reached. 0 when the list ends first.
s32 SeekRunRow(s32 row, const u8** cursor, s32* column, s32* rowReached);
// The next row change or end code at or after cursor.
const u8* SkipToNextRunRow(const u8* cursor);

}  // namespace velmora
