/*
 * Compresses by greedy search: at each position it takes the longest earlier match, or a literal
 * byte when none is long enough. Positions are counted from the start of the input, with negative
 * ones standing for the initial spaces, and become ring positions only when a reference is
 * written.
 */
#include "support/lzss_encoder.h"

#include <algorithm>

#include "frame/lzss.h"

namespace velmora::testing {

namespace {

constexpr s64 kWindow = kLzssRingSize;
// Ring positions below the start hold spaces before anything is written.
constexpr s64 kInitialSpaces = kLzssRingStart;

// The byte a reference sees at history index v: output bytes from 0 up, the
// initial spaces below.
inline u8 HistoryAt(const u8* data, s64 v) { return v < 0 ? 0x20 : data[v]; }

// A match may run past `out` into bytes it produces itself: in a run of equal bytes, from = out -
// 1 matches on, as the decoder copies byte by byte.
s64 MatchLength(const u8* data, s64 size, s64 out, s64 from) {
    s64 most = std::min<s64>(kLzssMaxMatch, size - out);
    s64 n = 0;
    while (n < most && data[out + n] == HistoryAt(data, from + n)) ++n;
    return n;
}

u32 Hash3(const u8* p) { return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & 0xFFFF; }

}  // namespace

std::vector<u8> EncodeLzss(const u8* data, size_t size_in) {
    const s64 size = static_cast<s64>(size_in);
    std::vector<u8> out;
    std::vector<s64> head(0x10000, -1);
    std::vector<s64> prev(size_in, -1);
    s64 inserted = 0;
    // Positions before `end` only, so none can match itself; the last two have no three bytes to
    // hash.
    auto insert_up_to = [&](s64 end) {
        for (; inserted < end && inserted + 2 < size; ++inserted) {
            u32 h = Hash3(data + inserted);
            prev[inserted] = head[h];
            head[h] = inserted;
        }
    };

    size_t flag_at = 0;
    int bit = 8;
    s64 pos = 0;
    while (pos < size) {
        if (bit == 8) {
            flag_at = out.size();
            // Reserves the flag byte for the next eight items. A set bit, lowest first, marks a
            // reference.
            out.push_back(0);
            bit = 0;
        }
        insert_up_to(pos);
        s64 best_len = 0, best_from = 0;
        const s64 lowest = std::max<s64>(pos - kWindow, -kInitialSpaces);
        // Starts inside the initial spaces: only the last 18 differ.
        for (s64 from = std::max<s64>(lowest, -static_cast<s64>(kLzssMaxMatch)); from < 0; ++from) {
            s64 n = MatchLength(data, size, pos, from);
            if (n > best_len) best_len = n, best_from = from;
        }
        if (pos + 2 < size) {
            // The chain runs from newest to oldest, so the first start below the window ends it.
            // Hash collisions only cost time, since MatchLength compares the bytes.
            for (s64 from = head[Hash3(data + pos)]; from >= 0 && from >= lowest; from = prev[from]) {
                s64 n = MatchLength(data, size, pos, from);
                if (n > best_len) best_len = n, best_from = from;
                if (best_len == static_cast<s64>(kLzssMaxMatch)) break;
            }
        }
        if (best_len >= static_cast<s64>(kLzssMinMatch)) {
            u32 ring = static_cast<u32>((kLzssRingStart + best_from) & (kLzssRingSize - 1));
            out[flag_at] |= static_cast<u8>(1u << bit);
            out.push_back(static_cast<u8>(ring & 0xFF));
            // Ring position 0xABC with a length 2 above the minimum is written as 0xBC, 0xA2.
            out.push_back(static_cast<u8>(((ring >> 4) & 0xF0) | (best_len - kLzssMinMatch)));
            pos += best_len;
        } else {
            out.push_back(data[pos]);
            ++pos;
        }
        ++bit;
    }
    return out;
}

}  // namespace velmora::testing
