// The LZSS variant that compresses archive entries: a 4096-byte ring that
// starts filled with spaces up to 0xFEE, flag bits from bit 0 up, a set bit
// for a two-byte reference (12-bit position, length 3 to 18), a clear bit for
// a literal.
#pragma once
#include <cstddef>

#include "base/types.h"

namespace velmora {

constexpr u32 kLzssRingSize = 4096;
constexpr u32 kLzssRingStart = 0xFEE;
constexpr u32 kLzssMinMatch = 3;
constexpr u32 kLzssMaxMatch = 18;

// Writes exactly `length` bytes to `destination`. 1 when the input held them
// all (input left over is ignored), 0 when it ran out first.
s32 DecodeLzss(u8* destination, u32 length, const u8* source, size_t source_length);

// The most bytes `source_length` bytes of input can expand to.
u64 LzssMaxExpansion(size_t source_length);

}  // namespace velmora
