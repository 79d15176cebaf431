// The entry and exit styles of the blocking pans: the fade byte order and
// levels, where the fade-ins end, the slide-out, the whole pixel buffer
// faded, and every entry and exit combined in every direction.
#include <algorithm>
#include <vector>

#include "frame/main_window.h"
#include "graphics/pan_styles.h"
#include "graphics/panning.h"
#include "graphics/transitions.h"
#include "pan_pictures.h"
#include "platform/canvas.h"

namespace velmora::scene_test {
namespace {

TEST(FadeBytes, EachPassTreatsEveryByteOnceAndTheLevelsEndAsExpected) {
    std::vector<u8> bytes(23, 255);
    LowerFadeBytes(bytes.data(), 23, 0, 31);
    for (s32 i = 0; i < 23; ++i) EXPECT_EQ(bytes[i], i % 7 == 0 ? 224 : 255) << i;
    for (s32 k = 1; k < kFadeSubSteps; ++k) LowerFadeBytes(bytes.data(), 23, k, 31);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 224), 23);

    // Whole blocks and the tail alike: 1000 bytes of the same value.
    struct Case {
        s32 passes, amount;
        u8 from, to;
    };
    for (const Case& c : {Case{8, 31, 255, 7}, Case{8, 31, 200, 0}, Case{2, 127, 255, 1}, Case{2, 127, 200, 0}}) {
        std::vector<u8> b(1000, c.from);
        for (s32 pass = 0; pass < c.passes; ++pass)
            for (s32 k = 0; k < kFadeSubSteps; ++k) LowerFadeBytes(b.data(), 1000, k, c.amount);
        EXPECT_EQ(std::count(b.begin(), b.end(), c.to), 1000) << c.passes << " passes from " << s32{c.from};
    }
    // Raising stops at the picture's own byte, and leaves untreated bytes alone.
    std::vector<u8> dark(1000, 0);
    std::vector<u8> limit(1000);
    for (s32 i = 0; i < 1000; ++i) limit[i] = i % 3 == 0 ? 200 : 255;
    for (s32 pass = 0; pass < 4; ++pass)
        for (s32 k = 0; k < kFadeSubSteps; ++k) RaiseFadeBytes(dark.data(), limit.data(), 1000, k, 63);
    for (s32 i = 0; i < 1000; ++i) ASSERT_EQ(dark[i], i % 3 == 0 ? 200 : 252) << i;
    std::vector<u8> bright(1000, 250);
    RaiseFadeBytes(bright.data(), dark.data(), 1000, 0, 63);
    for (s32 i = 0; i < 1000; ++i) ASSERT_EQ(bright[i], i % 7 == 0 ? dark[i] : 250) << i;
}

class PanStyles : public SceneTest {
protected:
    // The fades of the styles pump without sleeping: the clock moves on reads.
    PanStyles() : SceneTest(1) {}

    void MakePicture(s32 width, s32 height) {
        ASSERT_EQ(CreateSurface24(MainWindow, width, height, kSurfaceCgBuf), 1);
        ASSERT_EQ(CreateSurface24(MainWindow, width, height, kSurfaceScrollBuf), 1);
        DestroySurface(kSurfaceCgBuf3);
        ASSERT_EQ(EnsureCgBuf3(MainWindow, width, height), 1);
        PaintPanPicture(Surface(kSurfaceCgBuf));
        PaintPanPicture(Surface(kSurfaceScrollBuf));
    }

    // Paint rectangles exactly the window's.
    s32 WindowPaints(const Rect& window) const {
        s32 n = 0;
        for (const Rect& r : PaintRects()) n += r == window;
        return n;
    }
};

TEST_F(PanStyles, FadeInsEndTwentyEightAndFourteenStepsIn) {
    MakePicture(800, 700);
    SetPixelAt(Surface(kSurfaceCgBuf), 7, 7, 0xFFFFFF);
    const PanWindow pan{0, 0, 0, 800, 600, 800, 700};
    EXPECT_EQ(DitherFadeInScroll(MainWindow, pan, 4), 112);
    // Four passes of 63 over a new, black work copy.
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf3), 300, 10), PicColour(300, 10));
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf3), 7, 7), 0xFCFCFCu);
    DestroySurface(kSurfaceCgBuf3);
    ASSERT_EQ(EnsureCgBuf3(MainWindow, 800, 700), 1);
    EXPECT_EQ(QuickFadeInScroll(MainWindow, pan, 4), 56);
    // Cancelled: -1.
    CancelRequest = 1;
    EXPECT_EQ(QuickFadeInScroll(MainWindow, pan, 4), -1);
}

TEST_F(PanStyles, SlideOutOfASixHundredWindowAtStepTenTakesSixtyOneStepsAndEndsBlack) {
    MakePicture(800, 700);
    FillSurface(kSurfaceMainBuf, 0x336699);
    platform::ClearCanvasEvents();
    const PanWindow pan{0, 0, 0, 800, 600, 800, 700};
    EXPECT_GE(SlideOutScroll(MainWindow, pan, 10, 0), 0);
    EXPECT_EQ(WindowPaints(Rect{0, 0, 800, 600}), 61);
    for (s32 y = 0; y < 600; y += 29) EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 401, y), 0u) << y;
    EXPECT_EQ(Shown(401, 599), 0u);
}

TEST_F(PanStyles, FadeTreatsTheWholeBufferOfAnOddWidth) {
    MakePicture(802, 600);
    FillImageRect(Surface(kSurfaceCgBuf), Rect{0, 0, 802, 600}, 0xFFFFFFFF, BlendMode::Copy);
    const PanWindow pan{0, 0, 0, 800, 600, 802, 600};
    EXPECT_GE(DitherFadeOutScroll(MainWindow, 0, pan, 0, 2, 0), 0);
    for (Point p : {Point{0, 0}, Point{801, 0}, Point{400, 1}, Point{0, 599}, Point{801, 599}})
        EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), p.x, p.y), 0x070707u) << p.x << "," << p.y;
}

// The picture rolls in from the window's edge: up from the top edge and on
// to the picture's top; down from the bottom edge, then the plain pan.
TEST_F(PanStyles, RolledWindowsEnterFromTheEdgeAndPanOn) {
    struct Case {
        s32 direction;
        Point probe;
        std::vector<s32> rows;  // the picture rows the probe shows, in order
    };
    std::vector<s32> up, down;
    for (s32 p = 10; p <= 300; p += 10) up.push_back(300 - p + 2);
    for (s32 p = 10; p < 80; p += 10) down.push_back(p - 2);
    for (s32 p = 0; p <= 220; p += 10) down.push_back(78 + p);
    for (const Case& c : {Case{0, {150, 52}, up}, Case{1, {150, 128}, down}}) {
        SCOPED_TRACE(c.direction);
        MakePicture(100, 300);
        FillSurface(kSurfaceMainBuf, 0x5A3C1E);
        PresentRect(0, 0, 800, 600, 1);
        screen.samples.clear();
        screen.probes = {c.probe};
        screen.sample_changes = true;
        if (c.direction == 0) ScrollCgUp(MainWindow, 100, 300, 100, 50, 200, 130, 3, 0, 10, 1, 0);
        else ScrollCgDown(MainWindow, 100, 300, 100, 50, 200, 130, 3, 0, 10, 1, 0);
        screen.sample_changes = false;
        std::vector<u32> seen;
        for (const SamplingBackend::Sample& s : screen.samples)
            if (s.pixels[0] != 0x5A3C1E && (seen.empty() || seen.back() != s.pixels[0])) seen.push_back(s.pixels[0]);
        std::vector<u32> want;
        for (s32 row : c.rows) want.push_back(PicColour(c.probe.x - 100, row));
        EXPECT_EQ(seen, want);
    }
}

// Every entry with every exit in every direction, in a small window away
// from the canvas edges: nothing is drawn outside the window, and the window
// ends as the exit style says.
TEST_F(PanStyles, EveryEntryAndExitInEveryDirection) {
    constexpr u32 kMarker = 0x5A3C1E;
    const Rect window{100, 50, 200, 130};
    for (s32 direction = 0; direction < 4; ++direction) {
        const bool vertical = direction < 2;
        const s32 pw = vertical ? 100 : 300, ph = vertical ? 300 : 80;
        const PanWindow pan{direction, window.left, window.top, 100, 80, pw, ph};
        const Point end = pan.EndSource();
        for (s32 entry = 0; entry <= 5; ++entry) {
            for (s32 exit = 0; exit <= 4; ++exit) {
                SCOPED_TRACE(::testing::Message() << "direction " << direction << " entry " << entry << " exit "
                                                  << exit);
                MakePicture(pw, ph);
                FillSurface(kSurfaceMainBuf, kMarker);
                platform::ClearCanvasEvents();
                ScreenEffectMode = 1;
                const s32 r = direction == 0   ? ScrollCgUp(MainWindow, pw, ph, 100, 50, 200, 130, entry, exit, 10, 1, 0)
                              : direction == 1 ? ScrollCgDown(MainWindow, pw, ph, 100, 50, 200, 130, entry, exit, 10, 1, 0)
                              : direction == 2 ? ScrollCgRight(MainWindow, pw, ph, 100, 50, 200, 130, entry, exit, 10)
                                               : ScrollCgLeft(MainWindow, pw, ph, 100, 50, 200, 130, entry, exit, 10);
                ASSERT_EQ(r, 1);
                const Image& main = Surface(kSurfaceMainBuf);
                // The cross-fade in and the fade to black are screen
                // transitions: they take the whole screen.
                const bool whole_screen = entry == 1 || exit == 1;
                for (Point p : {Point{99, 50}, Point{200, 129}, Point{150, 49}, Point{150, 130}, Point{0, 0}}) {
                    if (!whole_screen) {
                        ASSERT_EQ(PixelAt(main, p.x, p.y), kMarker) << p.x << "," << p.y;
                    }
                }
                // What reached the window, at most the row below it that
                // every presentation adds; the plain downward pan repaints
                // the whole window from "virtualbuf" at each step.
                for (const platform::CanvasEvent& e : platform::CanvasEvents()) {
                    if (e.hwnd != MainWindow || whole_screen) continue;
                    if (direction == 1 && entry <= 1 && exit <= 1 && e.rect == Rect{0, 0, 800, 600}) continue;
                    ASSERT_GE(e.rect.left, window.left);
                    ASSERT_GE(e.rect.top, window.top);
                    ASSERT_LE(e.rect.right, window.right);
                    ASSERT_LE(e.rect.bottom, window.bottom + 1);
                }
                const bool panned = entry <= 4;
                bool all = true;
                for (s32 y = 50; y < 130; y += 3) {
                    for (s32 x = 100; x < 200; x += 3) {
                        const u32 v = PixelAt(main, x, y);
                        const u32 picture = PicColour(x - 100 + end.x, y - 50 + end.y);
                        if (exit == 0) all = all && v == picture;
                        else if (exit == 1) all = all && v == 0;
                        else if (exit == 2 && panned) all = all && (v & 0xF8F8F8) == 0;
                        else if (exit == 3 && panned) all = all && v == 0;
                        else if (exit == 4 && entry == 1) all = all && v != kMarker;  // the start window faded in
                        else if (exit == 4 && entry != 2 && entry != 4) all = all && v == kMarker;
                        else if (exit >= 2 && !panned) all = all && v == kMarker;
                    }
                }
                EXPECT_TRUE(all);
                // A screen transition leaves the mode as its own end sets it.
                if (!whole_screen) {
                    EXPECT_EQ(ScreenEffectMode, exit == 0 ? 0 : 1);
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora::scene_test
