#include "frame/lzss.h"

#include <bit>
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

inline void Move8(u8* d, const u8* s) { std::memcpy(d, s, 8); }
inline void Move16(u8* d, const u8* s) { std::memcpy(d, s, 16); }

// The smallest whole number of periods of a short pattern that is at least
// eight bytes, by period 1 to 7.
constexpr u8 kPatternStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// A reference of up to 18 bytes from `distance` bytes back in the output,
// written as 24 or 32 bytes: each move reads only bytes that are already
// final, so a copy that overlaps itself repeats its pattern as the ring does.
inline void CopyBack(u8* d, u32 distance) {
    const u8* s = d - distance;
    if (distance >= 16) {
        Move16(d, s);
        Move16(d + 16, s + 16);
        return;
    }
    u32 step = distance;
    if (distance < 8) {
        // The period spread over eight bytes; the bytes read past it are dropped.
        u64 pattern;
        std::memcpy(&pattern, s, 8);
        pattern &= (u64{1} << (8 * distance)) - 1;
        for (u32 have = distance; have < 8; have *= 2) pattern |= pattern << (8 * have);
        std::memcpy(d, &pattern, 8);
        step = kPatternStep[distance];
    } else {
        Move8(d, s);
    }
    Move8(d + 8, d + 8 - step);
    Move8(d + 16, d + 16 - step);
}

// A whole group of a flag byte and eight items, for when the input holds the
// largest group and the output has room for the largest group, so neither
// is tested per item. Literal runs move eight bytes at once (also the empty
// run after a reference in bit 7) and references up to 32, so reads may pass
// the group by kFastInputSlack bytes and writes the output by
// kFastOutputSlack.
constexpr size_t kLargestGroupInput = 17;
constexpr size_t kFastInputSlack = 8;
constexpr u32 kFastOutputSlack = 32;
constexpr size_t kFastInput = kLargestGroupInput + kFastInputSlack;
constexpr u32 kFastRoom = 8 * kLzssMaxMatch + kFastOutputSlack;

inline void DecodeGroupFast(u8* destination, u32& out, const u8* source, size_t& in) {
    // Bit 8 marks the end of the group, so the trailing zeros count the
    // literals before the next reference, or before the end.
    u32 flags = source[in++] | 0x100u;
    for (;;) {
        const u32 literals = static_cast<u32>(std::countr_zero(flags));
        Move8(destination + out, source + in);
        out += literals;
        in += literals;
        flags >>= literals;
        if (flags == 1) return;
        const u32 b0 = source[in];
        const u32 b1 = source[in + 1];
        in += 2;
        const u32 position = b0 | ((b1 & 0xF0) << 4);
        const u32 count = (b1 & 0x0F) + kLzssMinMatch;
        const u32 distance = RingDistance(out, position);
        if (distance <= out) {
            CopyBack(destination + out, distance);
            out += count;
        } else {
            CopySlow(destination, out, position, count);
        }
        flags >>= 1;
    }
}

}  // namespace

// The ring is never kept: every byte written to the ring is also in the
// output, so a reference reads from the output `distance` bytes back, or from
// the initial fill when that lies before the output's start.
s32 DecodeLzss(u8* destination, u32 length, const u8* source, size_t source_length) {
    u32 out = 0;
    size_t in = 0;
    while (source_length - in >= kFastInput && length - out >= kFastRoom) {
        if (source[in] == 0) {
            // Eight literals: data that hardly compresses is mostly these.
            Move8(destination + out, source + in + 1);
            in += 9;
            out += 8;
            continue;
        }
        DecodeGroupFast(destination, out, source, in);
    }
    // The last groups, with every item checked against both ends.
    u32 flags = 0;
    while (out < length) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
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
