#include "frame/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/lzss_encoder.h"

namespace velmora {
namespace {

std::vector<u8> Hex(std::initializer_list<int> bytes) { return std::vector<u8>(bytes.begin(), bytes.end()); }

struct DecodeCase {
    const char* what;
    std::vector<u8> stream;
    u32 length;
    bool ok;
    std::string result;
};

// The destination is exactly `length` bytes, so a write past it is caught.
TEST(DecodeLzss, Streams) {
    std::vector<u8> wrap;  // 18 literals fill 0xFEE..0xFFF, then a reference at 0xFFE
    for (int g = 0; g < 2; ++g) {
        wrap.push_back(0x00);
        for (int i = 0; i < 8; ++i) wrap.push_back(static_cast<u8>('A' + g * 8 + i));
    }
    for (int b : {0x04, int{'Q'}, int{'R'}, 0xFE, 0xF1}) wrap.push_back(static_cast<u8>(b));

    const DecodeCase cases[] = {
        {"literals", Hex({0x00, 0x41, 0x42}), 2, true, "AB"},
        {"initial spaces", Hex({0x01, 0x00, 0x00}), 3, true, "   "},
        {"self-overlapping copy", Hex({0x04, 0x61, 0x62, 0xEE, 0xF3}), 8, true, "abababab"},
        {"reference cut at the length", Hex({0x04, 0x61, 0x62, 0xEE, 0xF3}), 5, true, "ababa"},
        {"fill then written bytes", Hex({0x02, 0x61, 0xEC, 0xF1}), 5, true, "a  a "},
        {"ring wraps from 0xFFF to 0", wrap, 22, true, "ABCDEFGHIJKLMNOPQRQRQR"},
        {"leftover input ignored", Hex({0x00, 0x41, 0x42, 0x43, 0x44}), 2, true, "AB"},
        {"length 0 is empty", {}, 0, true, ""},
        {"reference cut short", Hex({0x01, 0x00}), 3, false, ""},
        {"literals run out", Hex({0x00, 0x41, 0x42}), 3, false, ""},
        {"no flag byte", {}, 1, false, ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> out(c.length);
        EXPECT_EQ(DecodeLzss(out.data(), c.length, c.stream.data(), c.stream.size()), c.ok ? 1 : 0);
        if (c.ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.result);
        }
    }
}

std::vector<u8> RoundTrip(const std::vector<u8>& data) {
    std::vector<u8> packed = testing::EncodeLzss(data);
    std::vector<u8> out(data.size());
    EXPECT_EQ(DecodeLzss(out.data(), static_cast<u32>(out.size()), packed.data(), packed.size()), 1);
    EXPECT_LE(data.size(), LzssMaxExpansion(packed.size()));
    return out;
}

TEST(DecodeLzss, EncoderRoundTrips) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "The quick brown fox " + std::to_string(i % 37) + " jumps.\n";
    std::vector<u8> prose(text.begin(), text.end());
    std::vector<u8> zeros(20000, 0);
    std::vector<u8> random(30000);
    std::mt19937 rng(7);
    for (u8& b : random) b = static_cast<u8>(rng());
    std::vector<u8> spaces(5000, ' ');

    for (const std::vector<u8>* data : {&prose, &zeros, &random, &spaces}) {
        EXPECT_EQ(RoundTrip(*data), *data);
    }
    // Asking for less than the stream holds stops exactly there.
    std::vector<u8> packed = testing::EncodeLzss(prose);
    for (u32 length : {1u, 100u, 4095u, static_cast<u32>(prose.size() - 7)}) {
        std::vector<u8> part(length);
        EXPECT_EQ(DecodeLzss(part.data(), length, packed.data(), packed.size()), 1);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), prose.begin())) << length;
    }
    // Compressible data compresses; the encoder really matches.
    EXPECT_LT(testing::EncodeLzss(prose).size(), prose.size() / 4);
    EXPECT_LT(testing::EncodeLzss(zeros).size(), zeros.size() / 8);
}

// The format read the plain way, as the reference: a 4096-byte ring written
// and read one byte at a time.
s32 RingDecode(std::vector<u8>* out, u32 length, const std::vector<u8>& in) {
    std::vector<u8> ring(kLzssRingSize, 0);
    std::fill(ring.begin(), ring.begin() + kLzssRingStart, u8{0x20});
    u32 write = kLzssRingStart;
    size_t i = 0;
    out->clear();
    auto put = [&](u8 b) {
        out->push_back(b);
        ring[write] = b;
        write = (write + 1) % kLzssRingSize;
    };
    while (out->size() < length) {
        if (i >= in.size()) return 0;
        const u8 flags = in[i++];
        for (int bit = 0; bit < 8 && out->size() < length; ++bit) {
            if (((flags >> bit) & 1) == 0) {
                if (i >= in.size()) return 0;
                put(in[i++]);
                continue;
            }
            if (in.size() - i < 2) return 0;
            const u32 position = in[i] | ((in[i + 1] & 0xF0u) << 4);
            const u32 count = (in[i + 1] & 0x0Fu) + kLzssMinMatch;
            i += 2;
            for (u32 k = 0; k < count && out->size() < length; ++k) put(ring[(position + k) % kLzssRingSize]);
        }
    }
    return 1;
}

// A stream of the shapes the decoder takes apart: groups of eight literals,
// mixed groups, references a few bytes back that overlap themselves, far
// ones, ones into the initial fill and across the ring's wrap. Gives the
// stream and the bytes it stands for.
std::vector<u8> RandomStream(std::mt19937& rng, u32 items, u32* produced) {
    std::vector<u8> stream;
    u32 out = 0;
    for (u32 done = 0; done < items; done += 8) {
        const u32 shape = rng() % 4;
        const u8 flags = shape == 0 ? 0 : shape == 1 ? 0xFF : static_cast<u8>(rng());
        stream.push_back(flags);
        for (int bit = 0; bit < 8; ++bit) {
            if (((flags >> bit) & 1) == 0) {
                stream.push_back(static_cast<u8>(rng() % 4 == 0 ? ' ' : rng()));
                ++out;
                continue;
            }
            const u32 write = (kLzssRingStart + out) % kLzssRingSize;
            const u32 pick = rng() % 8;
            const u32 distance = pick < 5 ? 1 + rng() % 20 : pick < 7 ? 1 + rng() % kLzssRingSize : 0;
            const u32 position = distance ? (write - distance) % kLzssRingSize : rng() % kLzssRingSize;
            const u32 count = rng() % 16;
            stream.push_back(static_cast<u8>(position));
            stream.push_back(static_cast<u8>(((position >> 4) & 0xF0) | count));
            out += count + kLzssMinMatch;
        }
    }
    *produced = out;
    return stream;
}

// Whole streams, shorter lengths and cut inputs: the decoder and the ring
// agree on the result and the bytes. Buffers are exactly as long as stated,
// so a read or write past either end is caught.
TEST(DecodeLzss, AgreesWithTheRingOnRandomStreams) {
    std::mt19937 rng(91);
    for (u32 items : {8u, 40u, 600u, 3000u}) {
        u32 full = 0;
        const std::vector<u8> stream = RandomStream(rng, items, &full);
        std::vector<u32> lengths = {full, full - 1, full / 2, full / 3 + 1};
        // Every cut near the end, so that each of the last groups is met where
        // the whole-group decoding gives way to the checked one.
        std::vector<size_t> cuts = {stream.size() / 2, 1};
        for (size_t back = 0; back <= 48 && back < stream.size(); ++back) cuts.push_back(stream.size() - back);
        for (u32 length : lengths) {
            for (size_t cut : cuts) {
                if (cut > stream.size()) continue;
                SCOPED_TRACE(std::to_string(items) + " items, length " + std::to_string(length) + ", input " +
                             std::to_string(cut));
                const std::vector<u8> input(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
                std::vector<u8> expected;
                const s32 ok = RingDecode(&expected, length, input);
                std::vector<u8> out(length);
                ASSERT_EQ(DecodeLzss(out.data(), length, input.data(), input.size()), ok);
                if (ok) {
                    ASSERT_EQ(out, expected);
                }
            }
        }
    }
}

TEST(LzssMaxExpansion, BoundsWhatAStreamGives) {
    // Eight references of 18 bytes per 17 input bytes; a cut group gives less.
    EXPECT_EQ(LzssMaxExpansion(0), 0u);
    EXPECT_EQ(LzssMaxExpansion(1), 0u);
    EXPECT_EQ(LzssMaxExpansion(2), 1u);
    EXPECT_EQ(LzssMaxExpansion(3), 18u);
    EXPECT_EQ(LzssMaxExpansion(17), 144u);
    std::vector<u8> all_refs(17, 0xFF);
    std::vector<u8> out(144);
    EXPECT_EQ(DecodeLzss(out.data(), 144, all_refs.data(), all_refs.size()), 1);
    EXPECT_EQ(DecodeLzss(out.data(), 144, all_refs.data(), 16), 0);
    // Streams of nothing but whole references, 18 bytes each, read from
    // buffers of just their size.
    for (size_t size = 17; size <= 60; ++size) {
        const std::vector<u8> refs(size, 0xFF);
        const size_t rest = size % 17;
        std::vector<u8> most((size / 17) * 144 + (rest > 1 ? (rest - 1) / 2 * 18 : 0));
        EXPECT_EQ(DecodeLzss(most.data(), static_cast<u32>(most.size()), refs.data(), refs.size()), 1) << size;
    }
}

}  // namespace
}  // namespace velmora
