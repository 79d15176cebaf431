// The glyph cache: hits, separate entries per font, recency order and
// eviction, emptying.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/os_services.h"
#include "support/fake_glyphs.h"
#include "support/headless_env.h"
#include "support/random_image.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"
#include "text/message_renderer.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

using testing::FakeGlyphSource;
using testing::TestImage;

// Exercises the glyph cache from two sides. The drawing tests go through DrawGlyphRun with a fake
// source that records the glyphs it is asked for, so a cache hit shows as a request that never
// arrives. The fixture tests call StoreGlyph and LookUpGlyph directly and also inspect the shared
// GlyphCache table, where code 0 marks an empty entry and a newly stored glyph sits at index 0.
// Because that table outlives a single test, the fixture clears it on the way out.
TEST(GlyphCacheDrawing, RepeatedCharacterOfOneFontRendersOnce) {
    FakeGlyphSource fake;
    TestImage canvas(200, 40, 3);
    const platform::Hdc dc = GlyphDeviceContext();
    platform::SelectFont(dc, CreateTextFont(FontFaceTable[1], 400, 24));
    // The literal is split because a hex escape takes as many hex digits as follow, and the A
    // after \xA0 would be read as one.
    DrawGlyphRun(dc, canvas, "A\x82\xA0" "A\x82\xA0", Point{0, 0}, 24, 0, 0, ShadowKind::BelowRight);
    ASSERT_EQ(fake.glyphCalls.size(), 2u);
    EXPECT_EQ(fake.glyphCalls[0].code, 0x41u);
    EXPECT_EQ(fake.glyphCalls[1].code, 0x82A0u);
}

TEST(GlyphCacheDrawing, FontsOfOtherSizeWeightFaceOrScaleGetEntriesOfTheirOwn) {
    FakeGlyphSource fake;
    TestImage canvas(64, 200, 3);
    SetGlyphAntialias(1);
    // Made while antialiasing is on, this font stays at five times its size, 120, after the switch
    // back. Both switches come before any drawing because each one empties the cache.
    const platform::Hfont fivefold = CreateTextFont(FontFaceTable[1], 400, 24);
    SetGlyphAntialias(0);
    const platform::Hfont fonts[] = {
        CreateTextFont(FontFaceTable[1], 400, 24), CreateTextFont(FontFaceTable[1], 400, 30),
        CreateTextFont(FontFaceTable[1], 700, 24), CreateTextFont(FontFaceTable[0], 400, 24), fivefold,
    };
    const platform::Hdc dc = GlyphDeviceContext();
    // Ten draws in all; the second round must be served wholly from the cache, leaving five
    // requests.
    for (s32 round = 0; round < 2; ++round) {
        for (platform::Hfont f : fonts) {
            platform::SelectFont(dc, f);
            DrawGlyphRun(dc, canvas, "A", Point{0, 0}, 24, 0, 0, ShadowKind::BelowRight);
        }
    }
    std::vector<s32> heights;
    for (const auto& call : fake.glyphCalls) heights.push_back(call.height);
    // 24 appears three times: for the regular font, the bold one and the one with the other face.
    // Height alone therefore cannot be the key.
    EXPECT_EQ(heights, (std::vector<s32>{24, 30, 24, 24, 120}));
    s32 used = 0;
    for (const GlyphCacheEntry& e : GlyphCache) used += e.code != 0;
    EXPECT_EQ(used, 5);
}

class GlyphCacheTest : public ::testing::Test {
protected:
    GlyphCacheTest() : mask(3, 2, 1) {}
    ~GlyphCacheTest() override {
        ClearGlyphCache();
        std::free(out.bits);
    }

    // Face and metrics are the same for each call, so only the code tells these entries apart. The
    // mask is filled from the low byte alone, so codes 1 and 257 get equal masks.
    s32 Store(s32 code) {
        mask.Fill(static_cast<u32>(code & 0xFF));
        platform::GlyphMetrics gm;
        gm.gmCellIncX = static_cast<s16>(code);
        return StoreGlyph(code, "face", metrics, gm, mask);
    }
    // A hit is not a passive check: it also makes the entry the most recently used, which changes
    // what is evicted next.
    bool Finds(s32 code) {
        platform::GlyphMetrics gm;
        return LookUpGlyph(code, "face", metrics, &gm, &out) == 1;
    }

    TestImage mask;
    platform::TextMetrics metrics;
    // Receives the mask on a hit; the buffer left in it at the end is the fixture's to free.
    Image out;
};

TEST_F(GlyphCacheTest, HitGivesBackTheStoredMaskAndMetrics) {
    mask.SetPixel(0, 0, 7);
    mask.SetPixel(2, 1, 9);
    platform::GlyphMetrics stored;
    stored.gmBlackBoxX = 3;
    stored.gmBlackBoxY = 2;
    stored.gmptGlyphOrigin = Point{-1, 4};
    ASSERT_EQ(StoreGlyph(0x82A0, "face", metrics, stored, mask), 1);
    platform::GlyphMetrics got;
    ASSERT_EQ(LookUpGlyph(0x82A0, "face", metrics, &got, &out), 1);
    EXPECT_EQ(got, stored);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.bytesPerPixel, 1);
    // Rows of 3 one-byte pixels are padded to 4, so two rows make the 8 bytes compared.
    EXPECT_EQ(std::vector<u8>(out.bits, out.bits + 8), mask.bytes());
    // Any other key misses: code, face, or a single field of the metrics.
    platform::TextMetrics other = metrics;
    other.tmWeight = 700;
    EXPECT_EQ(LookUpGlyph(0x82A1, "face", metrics, &got, &out), 0);
    EXPECT_EQ(LookUpGlyph(0x82A0, "fade", metrics, &got, &out), 0);
    EXPECT_EQ(LookUpGlyph(0x82A0, "face", other, &got, &out), 0);
}

TEST_F(GlyphCacheTest, LeastRecentlyUsedEntryGivesWay) {
    struct Case {
        bool touchFirst;  // look up glyph 1 before the 513th is stored
        std::vector<s32> found;
        std::vector<s32> lost;
    };
    // The table holds 512 entries, so storing 513 pushes out exactly one. Untouched, glyph 1 is
    // the oldest; once it has been looked up, glyph 2 is.
    const Case cases[] = {
        {false, {2, 512, 513}, {1}},
        {true, {1, 3, 513}, {2}},
    };
    for (const Case& c : cases) {
        ClearGlyphCache();
        for (s32 code = 1; code <= kGlyphCacheEntries; ++code) ASSERT_EQ(Store(code), 1);
        if (c.touchFirst) {
            ASSERT_TRUE(Finds(1));
        }
        ASSERT_EQ(Store(513), 1);
        EXPECT_EQ(GlyphCache[0].code, 513);
        for (s32 code : c.lost) EXPECT_FALSE(Finds(code)) << code;
        for (s32 code : c.found) EXPECT_TRUE(Finds(code)) << code;
    }
}

TEST_F(GlyphCacheTest, ClearEmptiesEveryEntry) {
    for (s32 code = 1; code <= 20; ++code) ASSERT_EQ(Store(code), 1);
    ClearGlyphCache();
    // Walks the whole table, not just the 20 entries that were filled.
    for (const GlyphCacheEntry& e : GlyphCache) {
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(e.mask.bits, nullptr);
    }
    EXPECT_FALSE(Finds(20));
}

TEST_F(GlyphCacheTest, MaskThatCannotBeHadLeavesTheEntryEmpty) {
    testing::HeadlessEnv env;  // the allocator's fatal message needs a backend
    ASSERT_EQ(Store(5), 1);
    TestImage big(100, 100, 1);
    // The 100 x 100 mask needs 10000 bytes, well over this limit, so copying it into the cache
    // fails.
    SetAllocLimitForTest(1000);
    EXPECT_EQ(StoreGlyph(6, "face", metrics, platform::GlyphMetrics{}, big), 0);
    SetAllocLimitForTest(0);
    // The failed store has already claimed the front entry and leaves it empty. Glyph 5, stored
    // just before, has moved back rather than been overwritten, so it is still found.
    EXPECT_EQ(GlyphCache[0].code, 0);
    EXPECT_FALSE(Finds(6));
    EXPECT_TRUE(Finds(5));
}

}  // namespace
}  // namespace velmora
