// Script colours and luma scaling with the documented examples; indexes
// outside the table are refused and no factor makes the scaling overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "graphics/script_colours.h"

namespace velmora {
namespace {

// COLORREF from red, green, blue.
constexpr u32 Rgb(u32 r, u32 g, u32 b) { return b << 16 | g << 8 | r; }

TEST(ScriptColours, TableAndRefusedIndexes) {
    EXPECT_EQ(ScriptColour(3), ScriptColour(23));
    EXPECT_EQ(ScriptColour(15), ScriptColour(20));
    EXPECT_EQ(ScriptColour(19), ScriptColour(22));
    struct Case {
        s32 index;
        u32 colour;
    };
    const Case cases[] = {
        {0, 0x000000},  {1, 0x000080},  {8, 0x00FE00},  {9, 0xF0FBFF},  {10, 0xF0CAA6}, {11, 0xA4A0A0},
        {13, Rgb(255, 0, 0)}, {16, Rgb(0, 0, 255)}, {21, 0xC8C8C8}, {24, 0xFFFFFF}, {25, 0xFFFFFF},
        {26, 0xC8C8C8}, {27, 0xC8C8C8}, {28, kNoScriptColour}, {-1, kNoScriptColour}, {1000, kNoScriptColour},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptColour(c.index), c.colour) << "index " << c.index;
    // The four text colours are variables the engine may change.
    ScriptColourTable[24] = 0x123456;
    EXPECT_EQ(ScriptColour(24), 0x123456u);
    ResetScriptColours();
    EXPECT_EQ(ScriptColour(24), 0xFFFFFFu);
    EXPECT_EQ(ColourRefToArgb(Rgb(0x11, 0x22, 0x33), 0x7F), 0x7F112233u);
}

TEST(ScriptColours, ScaleLuma) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        u32 colour;
        double factor;
        u32 expect;
    };
    const Case cases[] = {
        {Rgb(255, 255, 255), 0.5, Rgb(127, 127, 127)},
        {Rgb(255, 0, 0), 2.0, Rgb(255, 76, 76)},  // red is held at 255
        {Rgb(100, 150, 200), 1.0, Rgb(100, 149, 200)},
        {Rgb(0, 0, 0), 3.0, Rgb(0, 0, 0)},
        // Factors no caller passes still give bytes.
        {Rgb(10, 20, 30), 1e300, Rgb(255, 255, 255)},
        {Rgb(10, 20, 30), -1e300, Rgb(0, 0, 0)},
        {Rgb(10, 20, 30), nan, Rgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleLuma(c.colour, c.factor), c.expect) << std::hex << c.colour << " x " << c.factor;
    }
}

}  // namespace
}  // namespace velmora
