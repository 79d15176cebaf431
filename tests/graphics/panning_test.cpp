// Panning of oversized pictures on the headless backend: the wait rule, the
// pan call over directions and modes, what the window shows at every step,
// the timer pan, the stored pan continued, and the end frames.
#include <algorithm>
#include <set>
#include <vector>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "graphics/pan_styles.h"
#include "graphics/panning.h"
#include "graphics/scene_layers.h"
#include "graphics/transitions.h"
#include "pan_pictures.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "scene_fixture.h"
#include "support/image_pixels.h"

namespace velmora::scene_test {
namespace {

enum Picture : s32 { kTall = 0, kWide = 1, kExact = 2, kTenTaller = 3 };

// The points of the window every frame is judged by.
const std::vector<Point> kProbes = {{0, 0}, {5, 2}, {123, 45}, {400, 300}, {640, 555}, {799, 599}};

class PanTest : public SceneTest {
protected:
    // Every clock read moves 10 ms, so the one-second calibration counts
    // a known number of frames.
    explicit PanTest(u32 read_quantum = 10, u32 start_ms = 0) : SceneTest(read_quantum, start_ms) {}

    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(testing::WritePictureArchive(
            Game("gall0.dat"), {PanPicture(800, 1000), PanPicture(1200, 600), PanPicture(800, 600),
                                PanPicture(800, 610)}));
    }

    // The whole 800 x 600 window of `image` shows the picture from `source`.
    static ::testing::AssertionResult ShowsWindow(const Image& image, Point source) {
        for (s32 y = 0; y < 600; y += 7)
            for (s32 x = 0; x < 800; x += 11)
                if (PixelAt(image, x, y) != PicColour(x + source.x, y + source.y))
                    return ::testing::AssertionFailure() << "at " << x << "," << y << " for source " << source.x
                                                         << "," << source.y;
        return ::testing::AssertionSuccess();
    }
    static ::testing::AssertionResult ShowsWindowOnScreen(Point source) {
        for (s32 y = 0; y < 600; y += 7)
            for (s32 x = 0; x < 800; x += 11)
                if (Shown(x, y) != PicColour(x + source.x, y + source.y))
                    return ::testing::AssertionFailure() << "shown at " << x << "," << y;
        return ::testing::AssertionSuccess();
    }

    // Notes what the window shows now, as the next pump would.
    void SampleNow() {
        SamplingBackend::Sample s{screen.Now(), {}};
        for (const Point& p : screen.probes) s.pixels.push_back(Shown(p.x, p.y));
        screen.samples.push_back(std::move(s));
    }

    // A downward pan with step 0 and seconds 0 on a picture 10 rows taller.
    void PanDownTwoPixelsInTwoSeconds() {
        screen.probes = kProbes;
        const u32 start = screen.Now();
        ASSERT_EQ(ScrollCg(MainWindow, kTenTaller, 0, 0, 800, 600, 1, 1, 0, 0, 0, 0, 0), 1);
        SampleNow();
        EXPECT_EQ(ShownPositions(1, 10, 2), (std::vector<s32>{0, 2, 4, 6, 8, 10}));
        // A second of calibration, then five steps 400 ms apart from the pan's start.
        const s32 spent = platform::ClockDiff(screen.Now(), start);
        EXPECT_GE(spent, 1000 + 1600);
        EXPECT_LT(spent, 1000 + 2000);
        EXPECT_EQ(ScrollState.fields.step, 0);
    }

    // The window positions the sampled frames show, in order, each once; a
    // frame that matches no position (torn, or anything else) is -1.
    std::vector<s32> ShownPositions(s32 direction, s32 distance, s32 step) const {
        std::vector<s32> out;
        bool started = false;
        for (const SamplingBackend::Sample& s : screen.samples) {
            s32 found = -1;
            for (s32 p = 0;; p = std::min(p + step, distance)) {
                const Point src = direction == 0   ? Point{0, distance - p}
                                  : direction == 1 ? Point{0, p}
                                  : direction == 2 ? Point{p, 0}
                                                   : Point{distance - p, 0};
                bool all = true;
                for (size_t i = 0; i < kProbes.size(); ++i)
                    all = all && s.pixels[i] == PicColour(kProbes[i].x + src.x, kProbes[i].y + src.y);
                if (all) {
                    found = p;
                    break;
                }
                if (p == distance) break;
            }
            if (found < 0 && !started) continue;  // before the start window
            started = true;
            if (out.empty() || out.back() != found) out.push_back(found);
        }
        return out;
    }
};

TEST(ScrollWaitRule, ExamplesAndDegenerateInputs) {
    struct Case {
        s32 fps, width, height, right, bottom, entry, step, seconds;
        bool vertical;
        s32 result, wait;
    };
    const Case cases[] = {
        // 300 steps of 99 ms do not fit 20 s: too slow.
        {10, 800, 1200, 800, 600, 0, 2, 20, true, 0, 1},
        // 120 steps in 2 s.
        {1000, 800, 1200, 800, 600, 0, 5, 2, true, 1, 16},
        // The fade-in styles travel the whole picture.
        {1000, 800, 1200, 800, 600, 2, 5, 2, true, 1, 8},
        {1000, 1600, 600, 800, 600, 0, 8, 1, false, 1, 10},
        {1000, 800, 1200, 800, 600, 0, 0, 2, true, 1, 1},
        {1000, 800, 1200, 800, 600, 0, 5, 0, true, 1, 1},
        // A negative step is timed as the 2 px it pans.
        {1000, 800, 1200, 800, 600, 0, -7, 3, true, 1, 10},
        // A calibration below 1 counts as 1; a distance shorter than a step is one step.
        {0, 800, 1200, 800, 600, 0, 5, 100, true, 0, 1},
        {1000, 800, 603, 800, 600, 0, 5, 1, true, 1, 1000},
    };
    for (const Case& c : cases) {
        ScrollFramesPerSecond = c.fps;
        const s32 r = c.vertical ? CalcScrollWaitV(c.width, c.height, c.right, c.bottom, c.entry, 0, c.step, c.seconds)
                                 : CalcScrollWaitH(c.width, c.height, c.right, c.bottom, c.entry, 0, c.step, c.seconds);
        EXPECT_EQ(r, c.result) << c.fps << " " << c.step << " " << c.seconds;
        EXPECT_EQ(ScrollStepWait, c.wait) << c.fps << " " << c.step << " " << c.seconds;
    }
}

TEST_F(PanTest, ScrollCgOverDirectionsAndModes) {
    struct Case {
        s32 direction;
        Picture picture;
        Point start, end;
        ScrollFields view_start, view_end;  // only view_x and view_y are read
        s32 row_start, row_end;             // PanViewOffsetY
    };
    const Case cases[] = {
        {0, kTall, {0, 400}, {0, 0}, {.view_y = 400}, {}, 400, 0},
        {1, kTall, {0, 0}, {0, 400}, {}, {.view_y = 400}, 0, 400},
        {2, kWide, {0, 0}, {400, 0}, {}, {.view_x = 400}, 0, 0},
        {3, kWide, {400, 0}, {0, 0}, {.view_x = 400}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        for (s32 mode : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " mode " << mode);
            PanViewOffsetY = 0;
            ASSERT_EQ(ScrollCg(MainWindow, c.picture, 0, 0, 800, 600, c.direction, mode, 0, 0, 50, 0, 1), 1);
            const ScrollFields& f = ScrollState.fields;
            EXPECT_EQ(f.active, 1);
            EXPECT_EQ((std::vector<s32>{f.left, f.top, f.right, f.bottom, f.step, f.seconds}),
                      (std::vector<s32>{0, 0, 800, 600, 50, 0}));
            const ScrollFields& view = mode == 0 ? c.view_start : c.view_end;
            EXPECT_EQ(f.view_x, view.view_x);
            EXPECT_EQ(f.view_y, view.view_y);
            EXPECT_EQ(PanViewOffsetY, mode == 0 ? c.row_start : c.row_end);
            const ScrollFields& saved = ScrollState.saved;
            EXPECT_EQ((std::vector<s32>{saved.active, saved.right, saved.view_x, saved.view_y, saved.step}),
                      (std::vector<s32>{f.active, f.right, f.view_x, f.view_y, f.step}));
            EXPECT_EQ(ScrollState.picture_width, c.picture == kTall ? 800 : 1200);
            EXPECT_EQ(ScrollState.picture_height, c.picture == kTall ? 1000 : 600);
            EXPECT_EQ(BackgroundId, c.picture + 20);
            EXPECT_EQ(Surface(kSurfaceCgBuf).width, 800);
            EXPECT_EQ(Surface(kSurfaceCgBuf).height, 600);
            EXPECT_EQ(Surface(kSurfaceScrollBuf).width, ScrollState.picture_width);
            EXPECT_EQ(ScreenEffectMode, 0);
            const Point shown = mode == 0 ? c.start : c.end;
            EXPECT_TRUE(ShowsWindow(Surface(kSurfaceMainBuf), shown));
            EXPECT_TRUE(ShowsWindowOnScreen(shown));
            if (mode == 1) {
                EXPECT_TRUE(ShowsWindow(Surface(kSurfaceBackBuf), shown));
            }
        }
    }
    // The calibration drew the start window once per 10 ms read for a second.
    EXPECT_EQ(ScrollFramesPerSecond, 99);
    EXPECT_TRUE(screen.Boxes().empty());
}

TEST_F(PanTest, PictureAsHighAsTheCanvasDrawsNoStepAndEndsOnItsTop) {
    ASSERT_EQ(ScrollCg(MainWindow, kExact, 0, 0, 800, 600, 0, 1, 0, 0, 5, 0, 0), 1);
    for (const platform::CanvasEvent& e : platform::CanvasEvents()) EXPECT_NE(e.op, platform::CanvasOp::Scroll);
    EXPECT_TRUE(ShowsWindow(Surface(kSurfaceMainBuf), Point{0, 0}));
}

// The same pan with the clock wrapping in the middle of it.
class PanAcrossTheWrap : public PanTest {
protected:
    PanAcrossTheWrap() : PanTest(10, 0xFFFFFFFFu - 1500) {}
};

TEST_F(PanTest, DownwardPanWithoutStepOrSecondsPansTwoPixelsInTwoSeconds) { PanDownTwoPixelsInTwoSeconds(); }
TEST_F(PanAcrossTheWrap, DownwardPanKeepsItsDeadlines) { PanDownTwoPixelsInTwoSeconds(); }

TEST_F(PanTest, EveryStepOfEachPlainPanShowsThePicturesWindow) {
    for (s32 direction = 0; direction < 4; ++direction) {
        SCOPED_TRACE(::testing::Message() << "direction " << direction);
        screen.samples.clear();
        screen.probes = kProbes;
        const Picture picture = direction < 2 ? kTall : kWide;
        ASSERT_EQ(ScrollCg(MainWindow, picture, 0, 0, 800, 600, direction, 1, 0, 0, 40, 1, 0), 1);
        SampleNow();
        screen.probes.clear();
        std::vector<s32> want;
        for (s32 p = 0; p <= 400; p += 40) want.push_back(p);
        std::vector<s32> shown = ShownPositions(direction, 400, 40);
        // The horizontal pans draw their first step before they first pump.
        if (direction >= 2 && !shown.empty() && shown[0] == 40) shown.insert(shown.begin(), 0);
        EXPECT_EQ(shown, want);
    }
    bool scrolled = false;
    for (const platform::CanvasEvent& e : platform::CanvasEvents()) scrolled |= e.op == platform::CanvasOp::Scroll;
    EXPECT_TRUE(scrolled);
}

TEST_F(PanTest, RightClickMidPanEndsItOnTheEndFrame) {
    screen.probes = kProbes;
    // A second of calibration, then ten steps 200 ms apart.
    const u32 at = screen.Now() + 1000 + 500;
    screen.ScheduleButton(at, platform::VK_RBUTTON, true, 300, 300);
    screen.ScheduleButton(at + 10, platform::VK_RBUTTON, false, 300, 300);
    ASSERT_EQ(ScrollCg(MainWindow, kTall, 0, 0, 800, 600, 0, 1, 0, 0, 40, 2, 1), 1);
    SampleNow();
    const std::vector<s32> shown = ShownPositions(0, 400, 40);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_LE(shown.size(), 6u);
    EXPECT_EQ(shown.back(), 400);
    EXPECT_TRUE(ShowsWindow(Surface(kSurfaceMainBuf), Point{0, 0}));
    EXPECT_TRUE(ShowsWindowOnScreen(Point{0, 0}));
    EXPECT_EQ(CancelRequest, 0);
}

// Timing to the millisecond: a clock that moves only when the engine sleeps
// (a rightward pan with a step needs no calibration).
class TimerPanTest : public PanTest {
protected:
    TimerPanTest() : PanTest(0) {}
};

TEST_F(TimerPanTest, StepsEveryTwentyMillisecondsWhileTheScriptWaits) {
    ASSERT_EQ(ScrollCg(MainWindow, kWide, 0, 0, 800, 600, 2, 2, 0, 0, 50, 0, 0), 1);
    EXPECT_EQ(ScreenEffectMode, 2);
    EXPECT_EQ(TimerScrollState.direction, 2);
    screen.probes = {{400, 300}};
    ASSERT_EQ(WaitScrollStep(MainWindow, 400), 1);
    std::vector<u32> changes;
    std::vector<u32> values;
    for (const SamplingBackend::Sample& s : screen.samples) {
        if (!values.empty() && values.back() == s.pixels[0]) continue;
        values.push_back(s.pixels[0]);
        changes.push_back(s.time);
    }
    // The start window, then positions 0 to 400 each one step ahead; the
    // last reaches one step past the picture's end.
    std::vector<u32> want{PicColour(400, 300)};
    for (s32 source = 50; source <= 450; source += 50) want.push_back(PicColour(400 + source, 300));
    EXPECT_EQ(values, want);
    for (size_t i = 2; i < changes.size(); ++i) EXPECT_EQ(platform::ClockDiff(changes[i], changes[i - 1]), 20);
    EXPECT_EQ(TimerScrollState.direction, -1);
    EXPECT_EQ(TimerScrollState.position, 0);
    EXPECT_EQ(ScreenEffectMode, 0);
    EXPECT_FALSE(platform::KillTimer(MainWindow, kScrollTimerId));
}

TEST_F(PanTest, ContinueCgScrollPansTheStoredPictureAndDoublesTheStepWhenTooSlow) {
    // Nothing stored: nothing happens.
    EXPECT_EQ(ContinueCgScroll(MainWindow, 1, 0, 0, 2, 19), 0);
    ASSERT_EQ(ScrollCg(MainWindow, kTall, 0, 0, 800, 600, 0, 0, 0, 0, 2, 19, 0), 1);
    // 10 frames a second: 200 steps of 2 px at 99 ms do not fit 19 s.
    ScrollFramesPerSecond = 10;
    screen.probes = kProbes;
    ASSERT_EQ(ContinueCgScroll(MainWindow, 1, 0, 0, 2, 19), 1);
    SampleNow();
    const std::vector<s32> shown = ShownPositions(1, 400, 4);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), -1), 0);
    EXPECT_EQ(shown.size(), 101u);
    EXPECT_EQ(ScrollState.fields.view_y, 400);
    EXPECT_EQ(PanViewOffsetY, 400);
    EXPECT_EQ(Surface(kSurfaceCgBuf).height, 600);
    EXPECT_TRUE(ShowsWindow(Surface(kSurfaceMainBuf), Point{0, 400}));
}

TEST_F(PanTest, TallPictureRisesAndThenFadesToBlack) {
    screen.probes = kProbes;
    ASSERT_EQ(ScrollCg(MainWindow, kTall, 0, 0, 800, 600, 0, 1, 0, 2, 10, 0, 1), 1);
    SampleNow();
    // The plain window rises until 28 steps before the top; from there every
    // frame is darker, and the last nearly black.
    std::vector<s32> shown = ShownPositions(0, 400, 10);
    std::vector<s32> want;
    for (s32 p = 0; p < 120; p += 10) want.push_back(p);
    want.push_back(-1);
    EXPECT_EQ(shown, want);
    for (s32 y = 0; y < 600; y += 13)
        for (s32 x = 0; x < 800; x += 17) ASSERT_EQ(Shown(x, y) & 0xF8F8F8, 0u) << x << "," << y;
    // The view rests at the top.
    EXPECT_EQ(ScrollState.fields.view_y, 0);
    EXPECT_EQ(PanViewOffsetY, 0);
}

TEST_F(PanTest, PartsPanUnderTheOverlayInBothDirections) {
    testing::PngPicture overlay = testing::SolidPicture(800, 600, true, 0);
    for (u32 y = 0; y < 10; ++y)
        for (u32 x = 0; x < 10; ++x) testing::SetPicturePixel(&overlay, x, y, 0xFF0000FF);
    ASSERT_TRUE(testing::WritePictureArchive(Game("pall0.dat"),
                                             {PanPicture(200, 400), overlay, PanPicture(500, 100), overlay}));
    struct Case {
        s32 number, x, direction;
        Point probe;         // inside the window
        Point end;           // the picture's point at the window's corner at the end
        Point source_at_40;  // and 40 px into the pan
    };
    for (const Case& c : {Case{0, 100, 1, {150, 20}, {0, 300}, {0, 40}}, Case{2, 0, 3, {20, 50}, {0, 0}, {260, 0}}}) {
        SCOPED_TRACE(c.direction);
        FillSurface(kSurfaceMainBuf, 0x123456);
        ASSERT_EQ(ScrollPartsWithOverlay(MainWindow, c.number, c.x, 0, 200, 100, c.direction, 0, 0, 0, 40, 0), 1);
        const Image& main = Surface(kSurfaceMainBuf);
        const Point start = c.direction == 1 ? Point{0, 0} : Point{300, 0};
        EXPECT_EQ(PixelAt(main, c.probe.x, c.probe.y), PicColour(c.probe.x - c.x + start.x, c.probe.y + start.y));
        EXPECT_TRUE(testing::NearColour(PixelAt(main, 5, 5), 0x0000FF));
        EXPECT_EQ(PixelAt(main, 400, 300), 0x123456u);
        screen.samples.clear();
        screen.probes = {c.probe};
        ASSERT_EQ(ScrollPartsWithOverlay(MainWindow, c.number, c.x, 0, 200, 100, c.direction, 1, 0, 0, 40, 0), 1);
        bool seen = false;
        const u32 at_40 = PicColour(c.probe.x - c.x + c.source_at_40.x, c.probe.y + c.source_at_40.y);
        for (const SamplingBackend::Sample& s : screen.samples) seen = seen || s.pixels[0] == at_40;
        EXPECT_TRUE(seen);
        EXPECT_EQ(PixelAt(main, c.probe.x, c.probe.y), PicColour(c.probe.x - c.x + c.end.x, c.probe.y + c.end.y));
        EXPECT_TRUE(testing::NearColour(PixelAt(main, 5, 5), 0x0000FF));
        EXPECT_EQ(PixelAt(main, 400, 300), 0x123456u);
        EXPECT_EQ(Shown(c.probe.x, c.probe.y), PixelAt(main, c.probe.x, c.probe.y));
    }
}

TEST_F(PanTest, WindowOfNoAreaPansNothingAndStartsNoTimer) {
    const u32 start = screen.Now();
    for (s32 mode : {1, 2}) {
        ASSERT_EQ(ScrollCg(MainWindow, kTall, 0, 600, 800, -2000000000, 1, mode, 0, 0, 2, 0, 0), 1);
        EXPECT_EQ(ScreenEffectMode, 0);
    }
    EXPECT_EQ(TimerScrollState.direction, -1);
    ASSERT_TRUE(testing::WritePictureArchive(Game("pall0.dat"), {PanPicture(200, 400), PanPicture(8, 8)}));
    EXPECT_EQ(ScrollPartsWithOverlay(MainWindow, 0, 0, 0, 200, -5, 1, 1, 0, 0, 2, 0), 0);
    // Two calibrations and nothing else.
    EXPECT_LT(platform::ClockDiff(screen.Now(), start), 2100);
}

TEST_F(PanTest, FailedSurfaceIsFatalWithItsName) {
    // A picture no surface can hold.
    ASSERT_TRUE(testing::WritePictureArchive(Game("gall0.dat"), {PanPicture(1, 1)}));
    EXPECT_EQ(CreateSurface24(MainWindow, 800, 600, kSurfaceCgBuf3), 1);
    EXPECT_EQ(EnsureCgBuf3(MainWindow, 1 << 16, 1 << 14), 0);
    ASSERT_EQ(screen.Boxes().size(), 1u);
    const std::string& text = screen.Boxes()[0].request.text_utf8;
    EXPECT_NE(text.find("[0:"), std::string::npos) << text;
    EXPECT_NE(text.find("cgbuf3"), std::string::npos) << text;
}

}  // namespace
}  // namespace velmora::scene_test
