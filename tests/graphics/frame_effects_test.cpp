// The frame effects in "anmbuf": mosaic and scatter builds, the smoothing,
// the flip-book sequences with their skip, the stills and series with the
// scene filter, and the operands no caller guards.
#include <vector>

#include "frame/main_window.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/frame_effects.h"
#include "graphics/scene_layers.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "scene_fixture.h"
#include "support/image_pixels.h"
#include "text/system_buttons.h"

namespace velmora::scene_test {
namespace {

// Steps each colour byte on its own: for k up to 7 none of them carries into the next, so frame 7
// is 0x9BFC8B and the eight frames stay distinct. A larger step could carry and make a wrong frame
// hard to tell in a failure.
u32 FrameColour(s32 k) { return 0x0F2A45u + 0x141E0Au * static_cast<u32>(k); }
// Matches none of the eight FrameColour values, so a pixel of this colour shows that no frame was
// drawn over it.
constexpr u32 kSaved = 0xABCDEF;

// Fixture whose frame buffer is one tall surface: 4800 rows hold eight 800 x 600 frames, with
// frame k starting at row 600 * k.
class FrameEffects : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_EQ(CreateSurface(MainWindow, 800, 4800, 24, kSurfaceAnmBuf), 1);
    }

    void ColourFrames() {
        for (s32 k = 0; k < kEffectFrames; ++k)
            FillImageRect(EffectFrame(k), Rect{0, 0, 800, 600}, 0xFF000000u | FrameColour(k), BlendMode::Copy);
    }

    // The colours the window showed at one point, each change once, with the
    // virtual time it was first seen.
    std::vector<std::pair<u32, u32>> ShownChanges() const {
        // Only the first probe counts. A colour that comes back later is listed again, since each
        // sample is compared with the last entry alone: A, A, B, A gives A, B, A.
        std::vector<std::pair<u32, u32>> out;
        for (const SamplingBackend::Sample& s : screen.samples)
            if (out.empty() || out.back().first != s.pixels[0]) out.push_back({s.pixels[0], s.time});
        return out;
    }
    // Adds one reading of the first probe by hand, for a picture drawn after the last automatic
    // sample.
    void SampleNow() { screen.samples.push_back({screen.Now(), {Shown(screen.probes[0].x, screen.probes[0].y)}}); }

    std::vector<u32> ShownColours() const {
        std::vector<u32> out;
        for (const auto& c : ShownChanges()) out.push_back(c.first);
        return out;
    }
};

TEST_F(FrameEffects, MosaicCellsAreSampledNearTheirMiddleFromTheBottomLeft) {
    PatternSurface(kSurfaceMainBuf);
    // Non-zero values put in first, so the zero sum at the end shows that the build itself resets
    // all four.
    EffectScatterRadius = EffectScatterSeries = EffectSequenceDone = EffectFrameShown = 5;
    EXPECT_EQ(BuildMosaicFrames(MainWindow, kSurfaceMainBuf, 8, 0), 0);
    const Image& anm = Surface(kSurfaceAnmBuf);
    struct Case {
        s32 frame, cell, offset;
    };
    for (const Case& c : {Case{0, 8, 3}, Case{1, 16, 7}}) {
        // Steps of 5 and 3 share no factor with cells of 8 and 16, so the probes fall on every
        // position within a cell without reading every pixel.
        for (s32 y = 0; y < 600; y += 5) {
            for (s32 x = 0; x < 800; x += 3) {
                // Cells are counted from the bottom row, so y is turned over before rounding and
                // back afterwards. With cell 8, y = 0 gives r = 599, cell start 592, sampled row
                // 595 and so sy = 4; x = 13 samples column 11. With cell 16 the top cell is only 8
                // rows high, yet 592 + 7 = 599 is still inside.
                const s32 r = 599 - y;
                const s32 sy = 599 - (r / c.cell * c.cell + c.offset);
                const s32 sx = x / c.cell * c.cell + c.offset;
                ASSERT_EQ(PixelAt(anm, x, 600 * c.frame + y), Pattern(sx, sy)) << c.frame << " " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(EffectMosaicCell, 8);
    EXPECT_EQ(EffectScatterRadius + EffectScatterSeries + EffectSequenceDone + EffectFrameShown, 0);
}

TEST_F(FrameEffects, OperandsNoCallerGuardsStaySafe) {
    PatternSurface(kSurfaceMainBuf);
    // A cell below 1 is 1: a plain copy.
    BuildMosaicFrames(MainWindow, kSurfaceMainBuf, 0, 0);
    EXPECT_EQ(PixelAt(EffectFrame(0), 13, 17), Pattern(13, 17));
    // Cells that divide neither side sample inside the picture.
    BuildMosaicFrames(MainWindow, kSurfaceMainBuf, 150, 2);
    // Doubling this cell even once would pass the s32 range, so the growth from frame to frame has
    // to be held.
    BuildMosaicFrames(MainWindow, kSurfaceMainBuf, 1 << 30, 2);
    // One cell covers the whole frame here, and its sample point is held to the last column and
    // the highest row from the bottom, which is y = 0.
    EXPECT_EQ(PixelAt(EffectFrame(7), 0, 0), Pattern(799, 0));
    // A radius below 0 is 0; one past the generator's range is held to it.
    BuildScatterFrames(MainWindow, kSurfaceMainBuf, -1, 0);
    EXPECT_EQ(PixelAt(EffectFrame(0), 300, 200), Pattern(300, 200));
    // Nothing is compared for this radius; the build only has to come back.
    BuildScatterFrames(MainWindow, kSurfaceMainBuf, 1 << 30, 0);
    // Frames outside 0-7 show nothing and change no state.
    EffectFrameShown = 2;
    // A known colour in the back buffer, so a refused frame that still drew something would show.
    FillSurface(kSurfaceBackBuf, kSaved);
    for (s32 frame : {8, -1, 1 << 20}) PlayEffectFrames(MainWindow, kSurfaceMainBuf, 0, 0, frame);
    EXPECT_EQ(EffectFrameShown, 2);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 5, 5), kSaved);
    // Frame 8 would start at row 4800, just past the surface, so the result is an image without
    // pixels.
    EXPECT_EQ(EffectFrame(8).bits, nullptr);
}

TEST_F(FrameEffects, ScatterOfRadiusZeroCopiesAndOthersStayNearTheirPixel) {
    PatternSurface(kSurfaceMainBuf);
    ASSERT_EQ(BuildScatterFrames(MainWindow, kSurfaceMainBuf, 0, 1), 1);
    for (s32 k = 0; k < 4; ++k) EXPECT_EQ(PixelAt(EffectFrame(k), 321, 123), Pattern(321, 123)) << k;
    EXPECT_EQ(EffectScatterRadius, 0);
    EXPECT_EQ(EffectScatterSeries, 1);

    ASSERT_EQ(BuildScatterFrames(MainWindow, kSurfaceMainBuf, 3, 0), 1);
    EXPECT_EQ(EffectScatterSeries, 0);
    s32 moved = 0;
    // Starting at 10 keeps the search of 3 pixels each way inside the picture. The step of 7 gives
    // 28 x 28 = 784 probes.
    for (s32 y = 10; y < 200; y += 7) {
        for (s32 x = 10; x < 200; x += 7) {
            const u32 v = PixelAt(EffectFrame(0), x, y);
            bool near = false;
            // The direction of the scatter is random, so any of the 7 x 7 source pixels around the
            // probe is accepted.
            for (s32 dy = -3; dy <= 3; ++dy)
                for (s32 dx = -3; dx <= 3; ++dx) near = near || v == Pattern(x + dx, y + dy);
            EXPECT_TRUE(near) << x << "," << y;
            moved += v != Pattern(x, y);
        }
    }
    // A build that merely copied would pass the nearness check, so at least one probe must have
    // changed.
    EXPECT_GT(moved, 0);
    // Reseeded from the calendar second: the same second scatters the same way.
    const Image first = EffectFrame(0);
    std::vector<u32> again;
    Image copy;
    ASSERT_EQ(CreateImage(&copy, 800, 600, 3), 1);
    // Renders one frame directly at the radius used for frame 0 above, so equal pixels need the
    // same seed and the same order of random draws.
    RenderScatterFrame(Surface(kSurfaceMainBuf), copy, 800, 600, 3);
    EXPECT_EQ(PixelAt(copy, 77, 88), PixelAt(first, 77, 88));
    ReleaseImage(&copy);
}

TEST_F(FrameEffects, SmoothingKeepsTheBorderAndWorksInPlace) {
    PatternSurface(kSurfaceMainBuf);
    Image frame;
    ASSERT_EQ(CreateImage(&frame, 8, 6, 3), 1);
    for (s32 y = 0; y < 6; ++y)
        for (s32 x = 0; x < 8; ++x) SetPixelAt(frame, x, y, Pattern(x * 37, y * 53));
    // The smoothing overwrites its own source, so the original pixels are kept here, row by row
    // from the top, eight to a row.
    std::vector<u32> before;
    for (s32 y = 0; y < 6; ++y)
        for (s32 x = 0; x < 8; ++x) before.push_back(PixelAt(frame, x, y));
    SmoothFrame(frame, frame, 8, 6);
    for (s32 y = 0; y < 6; ++y)
        for (s32 x = 0; x < 8; ++x) {
            if (x == 0 || y == 0 || x == 7 || y == 5) {
                EXPECT_EQ(PixelAt(frame, x, y), before[y * 8 + x]) << x << "," << y;
            }
        }
    // The first pixel smoothed (second row from the bottom, second column)
    // reads unsmoothed neighbours; the next one to its right reads it.
    auto byte = [&](s32 x, s32 y, s32 b) { return static_cast<s32>(before[y * 8 + x] >> (8 * b) & 0xFF); };
    for (s32 b = 0; b < 3; ++b) {
        // The four neighbours are averaged first, then the centre counts twice, and both divisions
        // drop the remainder. Neighbours 10, 20, 30 and 41 with centre 40 give 101 / 4 = 25, then
        // (25 + 80) / 3 = 35.
        const s32 want = ((byte(0, 4, b) + byte(2, 4, b) + byte(1, 5, b) + byte(1, 3, b)) / 4 + 2 * byte(1, 4, b)) / 3;
        EXPECT_EQ(static_cast<s32>(PixelAt(frame, 1, 4) >> (8 * b) & 0xFF), want) << b;
        const s32 left = want;
        // Only the left neighbour is already smoothed; the right one and the row above come later
        // in the scan, and the row below is border. A scan in another order would give other
        // values.
        const s32 next = ((left + byte(3, 4, b) + byte(2, 5, b) + byte(2, 3, b)) / 4 + 2 * byte(2, 4, b)) / 3;
        EXPECT_EQ(static_cast<s32>(PixelAt(frame, 2, 4) >> (8 * b) & 0xFF), next) << b;
    }
    ReleaseImage(&frame);

    // With the effects setting off every scattered frame is smoothed too.
    Settings.bcgeffect = 0;
    // Radius 0 makes the scatter a plain copy, so the smoothing alone accounts for the difference
    // from the source.
    ASSERT_EQ(BuildScatterFrames(MainWindow, kSurfaceMainBuf, 0, 0), 1);
    Image smoothed;
    ASSERT_EQ(CreateImage(&smoothed, 800, 600, 3), 1);
    Blit(smoothed, Point{0, 0}, Surface(kSurfaceMainBuf), Rect{0, 0, 800, 600}, BlendMode::Copy);
    SmoothFrame(smoothed, smoothed, 800, 600);
    // The two extreme inner corners, the middle, and one pixel on the left border, which smoothing
    // leaves as it was.
    for (Point p : {Point{1, 1}, Point{400, 300}, Point{798, 598}, Point{0, 10}})
        EXPECT_EQ(PixelAt(EffectFrame(0), p.x, p.y), PixelAt(smoothed, p.x, p.y)) << p.x << "," << p.y;
    ReleaseImage(&smoothed);
}

TEST_F(FrameEffects, SequenceShowsEachFrameAfterItsDelayAndASkipEndsOnTheLastFrame) {
    struct Case {
        bool skip;
        std::vector<u32> shown;
    };
    const Case cases[] = {
        {false, {FrameColour(0), FrameColour(1), FrameColour(0), kSaved}},
        {true, {FrameColour(0), kSaved, FrameColour(7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip ? "skipped" : "played");
        ColourFrames();
        FillSurface(kSurfaceMainBuf, kSaved);
        // Puts the saved picture on the window before sampling starts, so the first recorded
        // change is that picture and can be dropped below.
        PresentRect(0, 0, 800, 600, 1);
        screen.samples.clear();
        screen.probes = {{10, 10}};
        // Frame 7 follows the saved picture before the next pump.
        screen.sample_changes = c.skip;
        SkipMode = c.skip ? 1 : 0;
        // Cleared for each case, so the check at the end cannot pass on the value left by the case
        // before.
        EffectSequenceDone = 0;
        PlayFrameSequences(MainWindow, kSurfaceMainBuf, 5, 0, 0);
        // The last picture may be drawn after the final pump, where no sample would see it.
        SampleNow();
        std::vector<std::pair<u32, u32>> changes = ShownChanges();
        ASSERT_FALSE(changes.empty());
        changes.erase(changes.begin());  // the picture before
        std::vector<u32> colours;
        for (const auto& ch : changes) colours.push_back(ch.first);
        EXPECT_EQ(colours, c.shown);
        if (!c.skip) {
            // Drawn, then shown more than 80 ms after the pump.
            for (size_t i = 1; i < changes.size(); ++i)
                EXPECT_GE(platform::ClockDiff(changes[i].second, changes[i - 1].second), 81) << i;
        }
        // The main buffer must agree with the window: the saved picture after a full run, frame 7
        // after a skip.
        EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 400, 300), c.shown.back());
        EXPECT_EQ(EffectSequenceDone, 1);
    }
    // The last case leaves both switched on.
    SkipMode = 0;
    screen.sample_changes = false;
}

TEST_F(FrameEffects, HiddenStillDrawsOnlyIntoTheNextScene) {
    ColourFrames();
    FillSurface(kSurfaceMainBuf, kSaved);
    FillSurface(kSurfaceBackBuf, 0);
    SceneHidden = 1;
    // Drops earlier paint events, so the empty list below speaks for this call alone.
    platform::ClearCanvasEvents();
    PlayEffectFrames(MainWindow, kSurfaceMainBuf, 0, 0, 2);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 100, 100), FrameColour(2));
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 100, 100), kSaved);
    EXPECT_TRUE(PaintRects().empty());
    // The number kept is one more than the frame drawn, which leaves 0 free for the state after a
    // build.
    EXPECT_EQ(EffectFrameShown, 3);
    SceneHidden = 0;
}

TEST_F(FrameEffects, SeriesFramesAreGreyedOverlaidPresentedAndWaitedFor) {
    // The overlay is clear except for an opaque red corner. Probe (100, 100) therefore sees the
    // frame and (5, 5) the overlay, whose red must survive: greying has to come before the
    // overlay.
    Image overlay = Solid(800, 600, 4, 0);
    FillImageRect(overlay, Rect{0, 0, 20, 20}, 0xFFFF0000u, BlendMode::Copy);
    FilterOverlayImage = overlay;
    SceneFilterFlags.grey = 1;
    struct Case {
        s32 mode;
        std::vector<s32> frames;
    };
    // Series 1 covers frames 0 to 3; mode -1 runs them upwards and mode 1 downwards.
    for (const Case& c : {Case{-1, {0, 1, 2, 3}}, Case{1, {3, 2, 1, 0}}}) {
        SCOPED_TRACE(c.mode);
        ColourFrames();
        screen.samples.clear();
        screen.probes = {{100, 100}, {5, 5}};
        PlayEffectFrames(MainWindow, kSurfaceMainBuf, 1, c.mode, 0);
        std::vector<u32> want;
        for (s32 k : c.frames) {
            // The expected grey comes from running the same greying on a single pixel, so this
            // test checks order and layering, not the weights.
            Image one = Solid(1, 1, 3, 0xFF000000u | FrameColour(k));
            GreyImageRect(one, Rect{0, 0, 1, 1});
            want.push_back(PixelAt(one, 0, 0));
        }
        std::vector<u32> seen;
        for (const SamplingBackend::Sample& s : screen.samples) {
            if (seen.empty() || seen.back() != s.pixels[0]) seen.push_back(s.pixels[0]);
            EXPECT_TRUE(testing::NearColour(s.pixels[1], 0xFF0000)) << std::hex << s.pixels[1];
        }
        EXPECT_EQ(seen, want);
        EXPECT_EQ(EffectFrameShown, c.frames.back() + 1);
        EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 100, 100), want.back());
    }
    // The overlay and the grey flag are globals, so both are put back to none.
    FilterOverlayImage = Image{};
    SceneFilterFlags.grey = 0;
}

}  // namespace
}  // namespace velmora::scene_test
