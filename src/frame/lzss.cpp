#include "frame/lzss.h"

#include <cstring>

namespace velmora {

namespace {

// What a ring position holds before anything was written there: spaces up to
// the start position, zeros above it.
inline u8 InitialRingByte(u32 position) { return position < kLzssRingStart ? 0x20 : 0x00; }

// Ring distance from the next write position back to `position`: 1 to 4096.
inline u32 RingDistance(u32 out, u32 position) {
    u32 write = (kLzssRingStart + out) & (kLzssRingSize - 1);
    return ((write - position - 1) & (kLzssRingSize - 1)) + 1;
}

// A reference copied byte by byte: it may read the initial fill, or bytes it
// has just written itself.
inline void CopySlow(u8* destination, u32& out, u32 position, u32 count) {
    u32 distance = RingDistance(out, position);
    for (u32 i = 0; i < count; ++i, ++out) {
        destination[out] = distance <= out ? destination[out - distance]
                                           : InitialRingByte((position + i) & (kLzssRingSize - 1));
    }
}

// A whole group of a flag byte and eight items, for when the input holds the
// largest group and the output has room for the largest group and 8 bytes
// more, so neither is tested per item and copies may run over by up to 7.
constexpr size_t kLargestGroupInput = 17;
constexpr u32 kFastGroupRoom = 8 * kLzssMaxMatch + 8;

inline void DecodeGroupFast(u8* destination, u32& out, const u8* source, size_t& in) {
    u32 flags = source[in++];
    for (int item = 0; item < 8; ++item, flags >>= 1) {
        if ((flags & 1) == 0) {
            destination[out++] = source[in++];
            continue;
        }
        u32 b0 = source[in];
        u32 b1 = source[in + 1];
        in += 2;
        u32 position = b0 | ((b1 & 0xF0) << 4);
        u32 count = (b1 & 0x0F) + kLzssMinMatch;
        u32 distance = RingDistance(out, position);
        if (distance <= out && distance >= 8) {
            // Eight bytes at a time: each chunk reads only bytes already final.
            u8* d = destination + out;
            const u8* s = d - distance;
            for (u32 done = 0; done < count; done += 8) std::memcpy(d + done, s + done, 8);
            out += count;
        } else {
            CopySlow(destination, out, position, count);
        }
    }
}

}  // namespace

// The ring is never kept: every byte written to the ring is also in the
// output, so a reference reads from the output `distance` bytes back, or from
// the initial fill when that lies before the output's start.
s32 DecodeLzss(u8* destination, u32 length, const u8* source, size_t source_length) {
    u32 out = 0;
    size_t in = 0;
    u32 flags = 0;
    while (out < length) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (source_length - in >= kLargestGroupInput && length - out >= kFastGroupRoom) {
                DecodeGroupFast(destination, out, source, in);
                flags = 0;
                continue;
            }
            if (in >= source_length) return 0;
            flags = source[in++] | 0xFF00u;
        }
        if ((flags & 1) == 0) {
            if (in >= source_length) return 0;
            destination[out++] = source[in++];
            continue;
        }
        if (source_length - in < 2) return 0;
        u32 b0 = source[in];
        u32 b1 = source[in + 1];
        in += 2;
        u32 position = b0 | ((b1 & 0xF0) << 4);
        u32 count = (b1 & 0x0F) + kLzssMinMatch;
        if (count > length - out) count = length - out;
        CopySlow(destination, out, position, count);
    }
    return 1;
}

u64 LzssMaxExpansion(size_t source_length) {
    // A group is one flag byte and eight references of two bytes, 18 bytes each.
    u64 groups = source_length / 17;
    u64 rest = source_length % 17;
    u64 most = groups * 8 * kLzssMaxMatch;
    if (rest > 1) most += ((rest - 1) / 2) * kLzssMaxMatch + ((rest - 1) % 2);
    return most;
}

}  // namespace velmora
