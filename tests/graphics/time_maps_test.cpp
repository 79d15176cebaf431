// The time maps of the patterned transitions, on the canvas-sized map that
// "backbuf" gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "frame/pump.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "graphics/time_maps.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

// Builds the level maps that time the patterned transitions and checks their pixels against known
// levels. Level 0 marks the pixels that change first, 255 those that change last. The fixture
// makes an 800 x 600 backbuf before each test, because the builders take their canvas from it and
// give no pixels without it. Tests hand their maps to Keep, which stores them in maps_ for
// release, and read levels with At. Some tests swap the global TimeMapRandom for a fixed source,
// so teardown puts RandomBelow back.
class TimeMapsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateSurface(platform::kNoWindow, 800, 600, 24, kSurfaceBackBuf), 1); }
    void TearDown() override {
        for (Image& map : maps_) ReleaseImage(&map);
        DestroySurface(kSurfaceBackBuf);
        TimeMapRandom = RandomBelow;
    }
    // Keeps the map to release it at the end.
    const Image& Keep(const Image& map) {
        maps_.push_back(map);
        EXPECT_NE(map.bits, nullptr);
        return maps_.back();
    }
    static u8 At(const Image& map, s32 x, s32 y) { return ImageRow(map, y)[s64{x} * map.bytesPerPixel]; }

    testing::EngineEnv env;
    std::deque<Image> maps_;  // references stay valid as it grows
};

TEST(IntHypotTest, Values) {
    struct Case {
        s64 a, b, result;
    };
    const Case cases[] = {{3200, 2400, 4000}, {8, 8, 11}, {1, 1, 1}, {0, 0, 0}, {-3200, 2400, 4000}, {0, -7, 7}};
    for (const Case& c : cases) EXPECT_EQ(IntHypot(c.a, c.b), c.result) << c.a << "," << c.b;
    // Far off the canvas the squares pass 32 bits.
    EXPECT_NEAR(static_cast<double>(IntHypot(8 * 2000000000LL, 8 * 2000000000LL)), 8 * 2000000000.0 * 1.41421356, 1e8);
}

TEST_F(TimeMapsTest, StraightWipeEdges) {
    struct Case {
        s32 type, x, y;
        u8 level;
    };
    // The far edge must reach the full 255: 256 * 799 / 800 gives that, while 255 * 799 / 800
    // would stop at 254. Type 5 starts at the two middle columns, 399 and 400.
    const Case cases[] = {
        {0, 0, 100, 0},   {0, 799, 100, 255}, {1, 0, 5, 255},    {5, 399, 0, 0},   {5, 400, 599, 0},
        {5, 0, 7, 255},   {5, 799, 7, 255},   {2, 0, 0, 0},      {2, 5, 599, 255}, {3, 0, 599, 0},
        {6, 3, 0, 0},     {6, 3, 599, 0},     {7, 3, 300, 0},    {4, 0, 0, 0},     {4, 400, 0, 255},
    };
    for (s32 type = 0; type < 8; ++type) {
        const Image& map = Keep(StraightWipeMap(type));
        for (const Case& c : cases)
            if (c.type == type) {
                EXPECT_EQ(At(map, c.x, c.y), c.level) << type << " at " << c.x << "," << c.y;
            }
    }
}

TEST_F(TimeMapsTest, SoftRampMovesLikeTheStraightWipeOfItsType) {
    for (s32 type = 0; type < 8; ++type) {
        const Image& ramp = Keep(SoftRampImage(type));
        const Image& map = Keep(StraightWipeMap(type));
        ASSERT_EQ(ramp.bytesPerPixel, 3);
        for (Point p : {Point{0, 0}, Point{123, 456}, Point{799, 599}, Point{400, 300}}) {
            const u8* px = ImageRow(ramp, p.y) + p.x * 3;
            EXPECT_EQ(px[0], px[1]);
            EXPECT_EQ(px[1], px[2]);
            // Bright changes first: the ramp is the map inverted.
            EXPECT_EQ(px[0], 255 - At(map, p.x, p.y)) << type;
        }
    }
}

TEST_F(TimeMapsTest, IrisBothWaysAndOffTheScreen) {
    const Image& open = Keep(IrisMap({400, 300}, 0));
    EXPECT_EQ(At(open, 400, 300), 0);
    EXPECT_EQ(At(open, 0, 0), 255);
    // Corner (0, 0) is exactly 500 from the centre, but (799, 599) is about 498.6 away, and 255 *
    // 498.6 / 500 truncates to 254.
    EXPECT_EQ(At(open, 799, 599), 254);
    const Image& close = Keep(IrisMap({400, 300}, 1));
    EXPECT_EQ(At(close, 400, 300), 255);
    EXPECT_EQ(At(close, 0, 0), 0);
    // Distances beyond the radius stay at 255.
    const Image& far = Keep(IrisMap({-3000, 300}, 0));
    EXPECT_EQ(At(far, 799, 0), 255);
    // The distance from INT32_MIN to column 0 is 2^31, which a 32-bit difference cannot hold, so
    // the offsets need wider arithmetic.
    EXPECT_EQ(At(Keep(IrisMap({INT32_MIN, INT32_MAX}, 0)), 0, 0), 255);
}

TEST_F(TimeMapsTest, RectangleAtTheCorner) {
    const Image& map = Keep(RectangleMap({0, 0}, 0));
    EXPECT_EQ(At(map, 0, 0), 0);
    for (Point p : {Point{400, 10}, Point{10, 300}, Point{799, 599}, Point{200, 450}})
        EXPECT_EQ(At(map, p.x, p.y), std::max(255 * p.x / 800, 255 * p.y / 600)) << p.x << "," << p.y;
    EXPECT_EQ(At(Keep(RectangleMap({0, 0}, 1)), 0, 0), 255);
}

TEST_F(TimeMapsTest, BlindsAndInterlacedColumns) {
    const Image& blinds = Keep(BlindsMap(0));
    const Image& interlaced = Keep(InterlacedMap(3));
    struct Case {
        const Image* map;
        s32 x;
        u8 level;
    };
    // The blinds levels fit slats 32 columns wide, each starting two steps after the one before,
    // on a scale of 80 steps: 256 * 31 / 80 = 99, 256 * 2 / 80 = 6, and the last column 256 * (31
    // + 24 * 2) / 80 = 252.
    const Case cases[] = {{&blinds, 0, 0},       {&blinds, 31, 99},      {&blinds, 32, 6},      {&blinds, 799, 252},
                          {&interlaced, 0, 255}, {&interlaced, 1, 0},    {&interlaced, 798, 0}, {&interlaced, 799, 255}};
    for (const Case& c : cases)
        for (s32 y : {0, 301, 599}) EXPECT_EQ(At(*c.map, c.x, y), c.level) << c.x << "," << y;
}

TEST_F(TimeMapsTest, HorizontalBlindsAndInterlacedRows) {
    // Type 2 slats run from the top; type 12 rows: even r rise, odd r fall.
    const Image& blinds = Keep(BlindsMap(2));
    EXPECT_EQ(At(blinds, 5, 0), 0);
    EXPECT_EQ(At(blinds, 5, 23), 256 * 23 / 72);
    EXPECT_EQ(At(blinds, 5, 24), 256 * 2 / 72);
    const Image& rows = Keep(InterlacedMap(12));
    EXPECT_EQ(At(rows, 0, 599), 0);    // r = 0
    EXPECT_EQ(At(rows, 0, 598), 255);  // r = 1
}

u32 AlwaysZero(u32) { return 0; }

TEST_F(TimeMapsTest, OneSegmentJaggedLine) {
    TimeMapRandom = AlwaysZero;
    const Image& map = Keep(JaggedWipeMap(0));
    for (s32 y : {0, 299, 599}) {
        // With the draws fixed at 0 the edge is the same in the rows probed: the level is 256 * (x
        // + 100) / 1000, so 25 at the left and 230 at the right.
        EXPECT_EQ(At(map, 0, y), 256 * 100 / 1000);
        EXPECT_EQ(At(map, 799, y), 256 * 899 / 1000);
    }
    EXPECT_EQ(At(Keep(JaggedWipeMap(1)), 0, 0), 255 - 25);
}

TEST_F(TimeMapsTest, JaggedEdgesRiseAlongEveryLine) {
    for (s32 type : {0, 2, 5}) {
        const Image& map = Keep(JaggedWipeMap(type));
        // Type 0 rises left to right in every row, type 2 top to bottom in
        // every column, type 5 outwards from the centre line.
        s32 falls = 0;
        for (s32 i = 1; i < 400; ++i) {
            const s32 now = type == 0 ? At(map, i, 10) : type == 2 ? At(map, 10, i) : At(map, 400 + i, 10);
            const s32 before = type == 0 ? At(map, i - 1, 10) : type == 2 ? At(map, 10, i - 1) : At(map, 399 + i, 10);
            falls += now < before;
        }
        EXPECT_EQ(falls, 0) << type;
    }
}

u32 Counting(u32 n) {
    static u32 next = 0;
    // The counter runs on between calls and is not reset, so a test must take its first value from
    // the map. The test for 0 avoids a division by zero.
    return n == 0 ? 0 : next++ % n;
}

TEST_F(TimeMapsTest, RandomBlocksCoverTheMapInDrawOrder) {
    TimeMapRandom = Counting;
    const Image& map = Keep(RandomBlocksMap());
    const u8 first = At(map, 0, 0);
    for (s32 j = 0; j < 30; ++j)
        for (s32 i = 0; i < 40; ++i) {
            // Block levels follow the draws row by row and wrap at 256: block 16 of row 6 is
            // number 256 and has the first block's level again.
            const u8 level = static_cast<u8>(first + j * 40 + i);
            EXPECT_EQ(At(map, 20 * i, 20 * j), level);
            EXPECT_EQ(At(map, 20 * i + 19, 20 * j + 19), level);
        }
}

TEST_F(TimeMapsTest, TypesOutsideTheirRangeGiveLevelZero) {
    // An unknown type still yields a map with pixels, as Keep checks, but a flat one. For the
    // interlaced maps 0 is already out of range.
    const Image* maps[] = {&Keep(StraightWipeMap(8)), &Keep(StraightWipeMap(-1)), &Keep(BlindsMap(9)),
                           &Keep(JaggedWipeMap(8)),   &Keep(InterlacedMap(0)),    &Keep(InterlacedMap(16)),
                           &Keep(SoftRampImage(99))};
    for (const Image* map : maps) {
        const u8* bytes = map->bits;
        EXPECT_TRUE(std::all_of(bytes, bytes + ImageByteSize(*map), [](u8 b) { return b == 0; }));
    }
}

TEST_F(TimeMapsTest, NoBackbufNoMap) {
    DestroySurface(kSurfaceBackBuf);
    EXPECT_EQ(StraightWipeMap(0).bits, nullptr);
    EXPECT_EQ(TileMap().bits, nullptr);  // and no tile either
}

}  // namespace
}  // namespace velmora
