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
}

}  // namespace
}  // namespace velmora
