// The window picture: 24-bit bitmaps of every width drawn into it, and the
// scroll of a rectangle with the part it uncovers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/canvas.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "support/headless_env.h"

namespace velmora::platform {
namespace {

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowClassDesc c;
        c.name = "canvas";
        c.proc = &DefWindowProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        hwnd = CreateWindowRecord(0, "canvas", "canvas", WS_POPUP, 0, 0, 40, 30, kNoWindow, 0);
        ShowWindow(hwnd, SW_SHOW);
    }
    void TearDown() override { ResetCanvas(); }

    u32 At(s32 x, s32 y) const { return GetWindowPicture(hwnd)->pixels[static_cast<size_t>(y) * 40 + x] & 0xFFFFFF; }

    testing::HeadlessEnv env;
    Hwnd hwnd = kNoWindow;
};

// 0x00RRGGBB of a test bitmap pixel.
u32 Colour(s32 x, s32 y) { return static_cast<u32>(x * 5 + 1) << 16 | static_cast<u32>(y * 9 + 2) << 8 | 0x30; }

TEST_F(CanvasTest, BitmapsOfEveryWidthArriveWhole) {
    for (s32 width = 1; width <= 9; ++width) {
        SCOPED_TRACE(width);
        const s32 stride = (width * 3 + 3) & ~3;
        std::vector<u8> bits(static_cast<size_t>(stride) * 3, 0xEE);
        for (s32 y = 0; y < 3; ++y)
            for (s32 x = 0; x < width; ++x) {
                u8* p = bits.data() + (2 - y) * stride + x * 3;
                const u32 c = Colour(x, y);
                p[0] = static_cast<u8>(c), p[1] = static_cast<u8>(c >> 8), p[2] = static_cast<u8>(c >> 16);
            }
        const BitmapView view{bits.data(), width, 3, 3};
        EXPECT_EQ(DrawBitmapToWindow(hwnd, Point{2, 4}, view, Rect{0, 0, width, 3}), (Rect{2, 4, 2 + width, 7}));
        for (s32 y = 0; y < 3; ++y)
            for (s32 x = 0; x < width; ++x) EXPECT_EQ(At(2 + x, 4 + y), Colour(x, y)) << x << "," << y;
        EXPECT_EQ(At(2 + width, 4), 0u);
    }
}

// What FillWindowRect with COLORREF y << 8 | x shows: red x, green y.
u32 Cell(u32 x, u32 y) { return x << 16 | y << 8; }

TEST_F(CanvasTest, ScrollMovesTheRectangleAndReturnsWhatItUncovered) {
    for (s32 y = 0; y < 30; ++y)
        for (s32 x = 0; x < 40; ++x) FillWindowRect(hwnd, Rect{x, y, x + 1, y + 1}, static_cast<u32>(y << 8 | x));
    ClearCanvasEvents();
    EXPECT_EQ(ScrollWindowPicture(hwnd, Rect{10, 5, 30, 25}, 0, 3), (Rect{10, 5, 30, 8}));
    // Inside the rectangle rows moved down by 3; outside nothing changed.
    EXPECT_EQ(At(12, 8), Cell(12, 5));
    EXPECT_EQ(At(12, 24), Cell(12, 21));
    EXPECT_EQ(At(12, 25), Cell(12, 25));
    EXPECT_EQ(At(9, 9), Cell(9, 9));
    EXPECT_EQ(At(12, 5), Cell(12, 5));  // uncovered: the old pixels stay
    ASSERT_EQ(CanvasEvents().size(), 1u);
    EXPECT_EQ(CanvasEvents()[0].op, CanvasOp::Scroll);
    EXPECT_EQ(ScrollWindowPicture(hwnd, Rect{0, 0, 40, 30}, -4, 0), (Rect{36, 0, 40, 30}));
    EXPECT_EQ(At(0, 0), Cell(4, 0));
    // A move as large as the rectangle uncovers all of it; cut to the picture.
    EXPECT_EQ(ScrollWindowPicture(hwnd, Rect{30, 20, 60, 50}, 0, -15), (Rect{30, 20, 40, 30}));
    EXPECT_EQ(ScrollWindowPicture(hwnd, Rect{0, 0, 40, 30}, 0, 0), Rect{});
}

}  // namespace
}  // namespace velmora::platform
