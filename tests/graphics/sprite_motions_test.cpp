// Sprite motions on the headless backend: the easing curves, arming a
// motion, and the blocking loop on the virtual clock (crossing its wrap),
// its frames looked at in "mainbuf" as each one is drawn.
#include <cstring>
#include <string>
#include <vector>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "graphics/blit.h"
#include "graphics/image_cache.h"
#include "graphics/scene_layers.h"
#include "graphics/sprite_motions.h"
#include "graphics/sprites.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "scene_fixture.h"
#include "support/call_later.h"
#include "text/system_buttons.h"

namespace velmora::scene_test {
namespace {

using testing::SetPicturePixel;
using testing::SolidPicture;
using testing::WritePictureArchive;

// Progress is counted in thousandths of the way. The angle is cut to whole degrees and the product
// with the cosine or sine is cut again, so a curve computed in plain floating point misses some of
// these values.
TEST(EaseProgress, WholeDegreesAndTruncatedProducts) {
    struct Case {
        s32 t;
        s32 progress[5];  // classes 0 to 4
    };
    // At t 333 the quarter turn gives 333 * 90 / 1000 = 29 degrees. Class 1 is 1000 less the
    // truncated 874 of the cosine, so 126, and class 3 is the sine, 484. Class 2 runs over a half
    // turn, 59 degrees: 500 less the truncated 257 gives 243. Class 4 stays at 0 even at the end.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0}},
        {333, {333, 126, 243, 484, 0}},  // 29 and 59 degrees, not 29.97 and 59.94
        {500, {500, 293, 500, 707, 0}},
        {1000, {1000, 1000, 1000, 1000, 0}},
    };
    for (const Case& c : cases)
        for (s32 k = 0; k < 5; ++k) EXPECT_EQ(EaseProgress(c.t, 1000, k), c.progress[k]) << "t " << c.t << " class " << k;
    EXPECT_EQ(EaseProgress(5, 10, 1), 293);
    EXPECT_EQ(EaseProgress(10, 10, 3), 1000);
    EXPECT_EQ(EaseProgress(1, 10, -1), 0);
}

// pall0: 0 red and 1 green, 100 x 100 with a transparent 10-pixel rim; 2 a
// 200 x 300 figure, opaque below a transparent top; gall0 a gradient.
class Motions : public SceneTest {
protected:
    // The virtual clock starts 256 ms before its 32-bit wrap, so a 500 ms motion can run across
    // it. Times are therefore compared by ClockDiff or unsigned subtraction, not by their size.
    Motions() : SceneTest(0, 0xFFFFFF00u) {}

    void SetUp() override {
        SceneTest::SetUp();
        std::vector<testing::PngPicture> parts = {SolidPicture(100, 100, true, 0), SolidPicture(100, 100, true, 0),
                                                  SolidPicture(200, 300, true, 0)};
        for (u32 y = 10; y < 90; ++y)
            for (u32 x = 10; x < 90; ++x) {
                SetPicturePixel(&parts[0], x, y, 0xFFFF0000);
                SetPicturePixel(&parts[1], x, y, 0xFF00FF00);
            }
        for (u32 y = 40; y < 300; ++y)
            for (u32 x = 0; x < 200; ++x) SetPicturePixel(&parts[2], x, y, y < 60 ? 0x802040F0 : 0xFF3060D0);
        ASSERT_TRUE(WritePictureArchive(Game("pall0.dat"), parts));
        testing::PngPicture bg = SolidPicture(800, 600, false, 0);
        // Red steps every 3 rows and blue every 8 columns without carrying into the next channel:
        // red peaks at 32 + 199 and blue at 64 + 99. Background restored from a place some way off
        // therefore shows up in a comparison.
        for (u32 y = 0; y < 600; ++y)
            for (u32 x = 0; x < 800; ++x) SetPicturePixel(&bg, x, y, 0x203040 + (y / 3) * 0x010000 + (x / 8));
        ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {bg}));
        ASSERT_EQ(ShowBackground(MainWindow, 0, 0, 0, 0, 0), 1);
        platform::ClearCanvasEvents();
        // Each poll ends in NoteFrame, which is how the tests look into a loop that does not
        // return until the motions are over. Nothing is recorded before Watch sets its flag.
        screen.on_poll = [this](u32 time) { NoteFrame(time); };
    }

    // Frames are noted from here on, against "mainbuf" as it is now.
    void Watch() {
        // The copy is the reference for the first NoteFrame. Call this after showing the sprites,
        // or their first appearance would count as a frame of the motion. It empties frames but
        // leaves pictures and running_seen alone.
        const Image& main = Surface(kSurfaceMainBuf);
        previous.assign(main.bits, main.bits + static_cast<size_t>(ImageByteSize(main)));
        frames.clear();
        watching = true;
    }

    // The loop draws its last frame after its last pump: noted here.
    s32 RunAndNote() {
        const s32 done = RunSpriteMotions(MainWindow);
        // in_loop is false because SpriteMotionRunning is already back at 0 here, and the check in
        // NoteFrame would turn running_seen false. If a poll has already noted the last frame,
        // nothing differs and no second entry is made.
        NoteFrame(screen.Now(), false);
        return done;
    }

    void TearDown() override {
        // The callback holds this fixture, so it is dropped before the base class takes the scene
        // down.
        screen.on_poll = nullptr;
        SceneTest::TearDown();
    }

    s32 Show(s32 picture, s32 key, s32 x, s32 y) {
        SpriteShow s;
        s.picture = picture;
        s.key = key;
        s.x = x;
        s.y = y;
        return ShowSprite(MainWindow, s);
    }

    // A frame as the loop drew it into "mainbuf".
    struct Frame {
        u32 time = 0;
        Rect changed;  // the pixels that differ from the frame before
        std::vector<s16> alpha;
    };

    // Called on every pump: a changed "mainbuf" is a new frame.
    void NoteFrame(u32 time, bool in_loop = true) {
        const Image& main = Surface(kSurfaceMainBuf);
        const size_t bytes = static_cast<size_t>(ImageByteSize(main));
        // Until Watch has run, previous is empty and the comparison below would read past its end.
        if (!watching) return;
        if (std::memcmp(previous.data(), main.bits, bytes) == 0) return;
        // The rectangle starts inside out, so the first differing pixel sets all four edges. A
        // single change at (5, 7) gives {5, 7, 6, 8}, right and bottom being exclusive.
        Frame f{time, Rect{800, 600, 0, 0}, {}};
        for (s32 y = 0; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x) {
                // The offset is taken from the row's own address, so it does not depend on the
                // order or padding of the rows. It fits previous as well, which is a copy of the
                // whole buffer.
                const size_t at = static_cast<size_t>(ImageRow(main, y) - main.bits) + static_cast<size_t>(x) * 3;
                if (std::memcmp(previous.data() + at, main.bits + at, 3) == 0) continue;
                f.changed = Rect{std::min(f.changed.left, x), std::min(f.changed.top, y),
                                 std::max(f.changed.right, x + 1), std::max(f.changed.bottom, y + 1)};
            }
        for (s32 i = 0; i < SpriteTable.count; ++i) f.alpha.push_back(SpriteTable.records[i].alpha);
        frames.push_back(f);
        if (keep_pictures) pictures.emplace_back(main.bits, main.bits + bytes);
        previous.assign(main.bits, main.bits + bytes);
        if (in_loop) running_seen &= SpriteMotionRunning == 1;
    }

    // The sprite's place on a frame `t` ms into a motion.
    static Point Eased(Point from, Point to, s32 t, s32 duration, s32 motion_class) {
        // From the end on the target is returned without asking the curve, so a sprite with a
        // short motion stays put while a longer one goes on.
        if (t >= duration) return to;
        const s32 p = EaseProgress(t, duration, motion_class);
        // Integer division truncates toward zero. Halfway from (800, 150) to (500, 150) in class 3
        // the step is -300 * 707 / 1000 = -212, so x is 588.
        return Point{from.x + (to.x - from.x) * p / 1000, from.y + (to.y - from.y) * p / 1000};
    }

    static Rect Bounds(s32 index, Point at) {
        const Rect& b = SpriteTable.bounds[index];
        return Rect{b.left + at.x, b.top + at.y, b.right + at.x, b.bottom + at.y};
    }

    static bool Inside(const Rect& inner, const Rect& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    }

    static u32 Main(s32 x, s32 y) { return PixelAt(Surface(kSurfaceMainBuf), x, y); }

    bool watching = false;
    // Off by default, since each stored picture is a full 800 x 600 x 3 copy, about 1.4 MB. Set it
    // before Watch, or pictures and frames no longer share their indexes.
    bool keep_pictures = false;
    bool running_seen = true;
    std::vector<u8> previous;
    std::vector<Frame> frames;
    std::vector<std::vector<u8>> pictures;
};

TEST_F(Motions, ArmingClampsTheSpeedAndTargetAndChoosesTheCurve) {
    ASSERT_EQ(Show(0, 5, 100, 100), 1);
    ASSERT_EQ(Show(1, 6, -300, 100), 1);
    const SpriteRecord& a = SpriteTable.records[0];
    const SpriteRecord& b = SpriteTable.records[1];
    struct Case {
        const char* name;
        s32 key, mode, x, y, speed, fade;
        s32 speed_index, target_x, target_y, motion_class, alpha;
    };
    // The rows run in order on the same two sprites, so each motion is armed over the one before.
    // Mode 1 adds to the sprite's place and not to its last target: key 6 had the target (300,
    // 100), yet -100 leads from -300 to -400. In these rows class 1 ends at the canvas edge, class
    // 3 comes in from outside, and class 2 is the rest.
    const Case cases[] = {
        {"speed -3 is the fastest", 5, 0, 200, 100, -3, 0, 0, 200, 100, 2, 255},
        {"speed 12 is the slowest", 5, 0, 200, 100, 12, 0, 9, 200, 100, 2, 255},
        {"the target is held to the canvas", 5, 0, 900, 700, 3, 0, 3, 800, 600, 1, 255},
        {"negative targets are kept", 5, 0, -50, -50, 3, 0, 3, -50, -50, 2, 255},
        {"to x 800 leaves the screen", 5, 0, 800, 100, 3, -1, 3, 800, 100, 1, 255},
        {"a fade in starts unseen", 5, 1, 10, 20, 3, 1, 3, 110, 120, 2, 0},
        {"from off screen enters", 6, 0, 300, 100, 3, 0, 3, 300, 100, 3, 255},
        {"off screen to off screen stays", 6, 1, -100, 0, 3, 0, 3, -400, 100, 2, 255},
        {"y 9999 makes x a preset", 6, 0, 2, 9999, 3, 0, 3, 2, -1, 3, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const s32 index = SetSpriteMotion(c.key, c.mode, c.x, c.y, c.speed, c.fade);
        ASSERT_EQ(index, c.key == 5 ? 0 : 1);
        const SpriteRecord& r = c.key == 5 ? a : b;
        EXPECT_EQ(r.motion_speed, c.speed_index);
        EXPECT_EQ(r.target_x, c.target_x);
        EXPECT_EQ(r.target_y, c.target_y);
        EXPECT_EQ(r.motion_class, c.motion_class);
        EXPECT_EQ(r.alpha, c.alpha);
        EXPECT_EQ(r.fade, c.fade);
    }
    EXPECT_EQ(SpriteMotionDurations[0], 10);
    EXPECT_EQ(SpriteMotionDurations[9], 2000);
    // Preset 2 for 100 x 100: x 550, standing on the bottom edge.
    EXPECT_EQ(GetSpriteTargetPos(1), PackPosition(550, 500));
    // Other modes keep the target; a key no sprite has arms nothing.
    EXPECT_EQ(SetSpriteMotion(6, 2, 1, 1, 3, 0), 1);
    EXPECT_EQ(GetSpriteTargetPos(1), PackPosition(550, 500));
    EXPECT_EQ(SetSpriteMotion(77, 0, 1, 1, 3, 0), -1);
    EXPECT_EQ(SetSpriteMotion(0, 0, 1, 1, 3, 0), -1);
    // A relative move of a sprite placed by preset starts from its place.
    SpriteShow preset;
    preset.picture = 0;
    preset.key = 7;
    ASSERT_EQ(ShowSprite(MainWindow, preset), 1);  // code 1: centre bottom
    // The show left the place to preset 1, which puts a 100 x 100 picture at (400 - 50, 600 -
    // 100). The record has to hold that (350, 500) once the motion is armed, or the offset (10,
    // -20) would be added to the wrong start.
    ASSERT_EQ(SetSpriteMotion(7, 1, 10, -20, 3, 0), 2);
    EXPECT_EQ(SpriteTable.records[2].x, 350);
    EXPECT_EQ(SpriteTable.records[2].y, 500);
    EXPECT_EQ(GetSpriteTargetPos(2), PackPosition(360, 480));
}

TEST_F(Motions, TwoSpritesMoveFrameByFrameToTheirTargets) {
    ASSERT_EQ(Show(0, 1, 100, 100), 1);
    ASSERT_EQ(Show(1, 2, 100, 300), 1);
    ASSERT_EQ(SetSpriteMotion(1, 0, 500, 100, 6, 0), 0);  // 500 ms, stays on screen
    ASSERT_EQ(SetSpriteMotion(2, 0, 300, 400, 5, 0), 1);  // 250 ms
    Watch();
    const u32 start = platform::Milliseconds();
    ASSERT_EQ(RunAndNote(), 1);
    const s32 took = platform::ClockDiff(platform::Milliseconds(), start);
    EXPECT_GE(took, 500);
    EXPECT_LE(took, 515);
    EXPECT_EQ(SpriteMotionRunning, 0);
    EXPECT_TRUE(running_seen);

    ASSERT_GE(frames.size(), 40u);
    u32 last = start;
    for (const Frame& f : frames) {
        SCOPED_TRACE(platform::ClockDiff(f.time, start));
        // Unsigned subtraction gives the right gap across the wrap: 0x00000004 - 0xFFFFFFFC is 8.
        EXPECT_GT(f.time - last, kMotionFrameGapMs);
        // What changed lies inside the old and new places of the two.
        Rect swept;
        MakeEmptyRect(&swept);
        const s32 t0 = platform::ClockDiff(last, start), t1 = platform::ClockDiff(f.time, start);
        // After 250 ms the second sprite rests at its target, where Eased returns the same place
        // for both times. All bounds are joined into one rectangle, so this catches drawing
        // outside the paths, not extra drawing between the two sprites.
        for (s32 t : {t0, t1}) {
            for (const Rect& r : {Bounds(0, Eased({100, 100}, {500, 100}, t, 500, 2)),
                                  Bounds(1, Eased({100, 300}, {300, 400}, t, 250, 2))})
                UnionIntoRect(&swept, r.left, r.top, r.right, r.bottom);
        }
        EXPECT_TRUE(Inside(f.changed, swept));
        last = f.time;
    }
    for (s32 i : {0, 1}) {
        EXPECT_EQ(SpriteTable.records[i].motion_speed, -1);
        EXPECT_EQ(SpriteTable.records[i].alpha, 255);
    }
    EXPECT_EQ(GetSpritePos(0), PackPosition(500, 100));
    EXPECT_EQ(GetSpritePos(1), PackPosition(300, 400));
    EXPECT_EQ(Main(550, 150), 0xFF0000u);
    EXPECT_EQ(Main(350, 450), 0x00FF00u);
    EXPECT_EQ(Main(150, 150), PixelAt(BackgroundImage, 150, 150));
    EXPECT_EQ(Main(150, 350), PixelAt(BackgroundImage, 150, 350));
}

TEST_F(Motions, ASkipPutsEverySpriteAtItsTargetInTheNextFrame) {
    ASSERT_EQ(Show(0, 1, 100, 100), 1);
    ASSERT_EQ(Show(1, 2, 100, 300), 1);
    SetSpriteMotion(1, 0, 500, 100, 9, 0);
    SetSpriteMotion(2, 0, 300, 400, 9, -1);
    testing::Later(300, [] { SkipMode = 1; });
    Watch();
    const u32 start = platform::Milliseconds();
    ASSERT_EQ(RunAndNote(), 1);
    SkipMode = 0;
    const s32 took = platform::ClockDiff(platform::Milliseconds(), start);
    EXPECT_GE(took, 300);
    EXPECT_LE(took, 315);
    EXPECT_EQ(GetSpritePos(0), PackPosition(500, 100));
    EXPECT_EQ(GetSpritePos(1), PackPosition(300, 400));
    EXPECT_EQ(SpriteTable.records[1].alpha, 0);  // faded out: not drawn
    EXPECT_EQ(Main(550, 150), 0xFF0000u);
    EXPECT_EQ(Main(350, 450), PixelAt(BackgroundImage, 350, 450));
}

TEST_F(Motions, AFadeFollowsTheFramesAndEndsWithTheMotion) {
    struct Case {
        s32 speed;
        s32 duration;
    };
    // The two lengths lie on either side of the fade. In 2000 ms the alpha reaches 255 by its own
    // steps before 1200 ms; in 100 ms it does not get there, and the end of the motion sets it.
    for (const Case& c : {Case{9, 2000}, Case{4, 100}}) {
        SCOPED_TRACE(c.speed);
        ASSERT_EQ(Show(0, 1, 100, 100), 1);
        SetSpriteMotion(1, 0, 100, 100, c.speed, 1);  // a fade in where it stands
        Watch();
        const u32 start = platform::Milliseconds();
        ASSERT_EQ(RunAndNote(), 1);
        ASSERT_FALSE(frames.empty());
        s32 opaque_at = -1;
        for (const Frame& f : frames)
            if (opaque_at < 0 && f.alpha[0] == 255) opaque_at = platform::ClockDiff(f.time, start);
        if (c.speed == 9) {
            EXPECT_GT(opaque_at, 0);
            EXPECT_LT(opaque_at, 1200);
        } else {
            EXPECT_GE(opaque_at, c.duration);  // only the end makes it opaque
            EXPECT_LT(frames[frames.size() - 2].alpha[0], 255);
        }
        EXPECT_EQ(SpriteTable.records[0].alpha, 255);
        EXPECT_EQ(Main(150, 150), 0xFF0000u);
    }
}

TEST_F(Motions, NothingArmedReturnsAtOnce) {
    ASSERT_EQ(Show(0, 1, 100, 100), 1);
    platform::ClearCanvasEvents();
    Watch();
    const u32 start = platform::Milliseconds();
    EXPECT_EQ(RunSpriteMotions(MainWindow), 1);
    EXPECT_EQ(platform::Milliseconds(), start);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(platform::CanvasEvents().empty());
    EXPECT_EQ(SpriteMotionRunning, 0);
}

TEST_F(Motions, ABackdropThatCannotBeBuiltLeavesTheMotionsArmed) {
    ASSERT_EQ(Show(0, 1, 100, 100), 1);
    SetSpriteMotion(1, 0, 300, 100, 3, 0);
    // Every pool buffer taken, and no cached picture to give one up.
    ClearImageCache();
    std::vector<Image> filler;
    // Each pass aims at one pool entry. A free buffer is preferred; without one, a tiny image
    // claims an entry that has no memory yet. The loop ends when every entry has memory and is in
    // use.
    for (;;) {
        const ImagePoolEntry* free_buffer = nullptr;
        bool unused_entry = false;
        for (const ImagePoolEntry& e : ImagePool) {
            if (e.bits != nullptr && e.inUse == 0 && free_buffer == nullptr) free_buffer = &e;
            unused_entry |= e.bits == nullptr;
        }
        if (free_buffer == nullptr && !unused_entry) break;
        Image image;
        // One row of one byte per pixel, rounded down to a multiple of 4, asks for nearly all that
        // the free buffer holds: a capacity of 1003 gives a width of 1000.
        const s32 width = free_buffer != nullptr ? static_cast<s32>(free_buffer->capacity & ~u64{3}) : 4;
        ASSERT_EQ(CreateImage(&image, width, 1, 1), 1);
        filler.push_back(image);
    }
    Watch();
    EXPECT_EQ(RunSpriteMotions(MainWindow), 0);
    // Still 3, so the failed run has not used up the motion, and the second run below needs no new
    // SetSpriteMotion.
    EXPECT_EQ(SpriteTable.records[0].motion_speed, 3);
    EXPECT_EQ(SpriteMotionRunning, 0);
    EXPECT_TRUE(frames.empty());
    for (Image& image : filler) ReleaseImage(&image);
    EngineState = 0;
    EXPECT_EQ(RunSpriteMotions(MainWindow), 1);
    EXPECT_EQ(GetSpritePos(0), PackPosition(300, 100));
}

// A figure easing in from the right edge: its first, middle and last frames
// are the background with the figure where the curve puts it.
TEST_F(Motions, EndToEndASlideInFromTheRightEdge) {
    ASSERT_EQ(Show(2, 1, 800, 150), 1);
    ASSERT_EQ(SetSpriteMotion(1, 0, 500, 150, 6, 0), 0);
    ASSERT_EQ(SpriteTable.records[0].motion_class, kMotionEnters);
    keep_pictures = true;
    Watch();
    const u32 start = platform::Milliseconds();
    ASSERT_EQ(RunAndNote(), 1);
    ASSERT_GE(frames.size(), 40u);
    const Image& figure = SpriteTable.pictures[0];
    Image expected;
    ASSERT_EQ(CreateImage(&expected, 800, 600, 3), 1);
    size_t mid = 0;
    while (mid + 1 < frames.size() && platform::ClockDiff(frames[mid].time, start) < 250) ++mid;
    for (size_t k : {size_t{0}, mid, frames.size() - 1}) {
        const s32 t = platform::ClockDiff(frames[k].time, start);
        SCOPED_TRACE(t);
        const Point at = Eased({800, 150}, {500, 150}, t, 500, kMotionEnters);
        // The expected frame is built apart from the motion loop: the plain background, then the
        // whole figure blended at the place that Eased gives for this frame's time.
        Blit(expected, Point{0, 0}, BackgroundImage, Rect{0, 0, 800, 600}, BlendMode::Copy);
        Blit(expected, at, figure, Rect{0, 0, figure.width, figure.height}, BlendMode::Blend);
        const size_t bytes = static_cast<size_t>(ImageByteSize(expected));
        EXPECT_EQ(std::memcmp(pictures[k].data(), expected.bits, bytes), 0);
        if (k == 0) {
            EXPECT_GT(at.x, 700);
        } else if (k == mid) {
            // Linear motion would stand at 650 halfway, while class 3 is already at 588.
            EXPECT_LT(at.x, 650);  // mostly in already: a slow end
        } else {
            EXPECT_EQ(at.x, 500);
        }
    }
    const char* keep = std::getenv("VELMORA_KEEP_PICTURES");
    if (keep != nullptr) {
        std::memcpy(expected.bits, pictures[mid].data(), static_cast<size_t>(ImageByteSize(expected)));
        const Image& main = Surface(kSurfaceMainBuf);
        Blit(main, Point{0, 0}, expected, Rect{0, 0, 800, 600}, BlendMode::Copy);
        PresentRect(0, 0, 800, 600, 1);
        ASSERT_TRUE(platform::SaveWindowPicturePng(MainWindow, std::string(keep) + "/slide_mid.png"));
    }
    ReleaseImage(&expected);
}

TEST_F(Motions, TheWindowShowsTheFrames) {
    SetPixelAt(Surface(kSurfaceMainBuf), 0, 0, 0x123456);
    PresentRectIfNotEmpty(MainWindow, Rect{0, 0, 1, 1}, 1);
    ASSERT_EQ(Shown(0, 0), 0x123456u);
    ASSERT_EQ(Show(0, 1, 100, 100), 1);
    SetSpriteMotion(1, 0, 500, 100, 6, 0);
    screen.probes = {{550, 150}, {150, 150}};
    ASSERT_EQ(RunAndNote(), 1);
    // The last frame may still be waiting to be painted; one pump and an update bring it to the
    // window before Shown reads it.
    PumpOnceAndCheckQuit(MainWindow);
    platform::UpdateWindow(MainWindow);
    ASSERT_FALSE(screen.samples.empty());
    EXPECT_NE(screen.samples.front().pixels[0], 0xFF0000u);
    EXPECT_EQ(screen.samples.front().pixels[1], 0xFF0000u);
    // The new place shown, and the old one given back to the background.
    EXPECT_EQ(Shown(550, 150), 0xFF0000u);
    EXPECT_EQ(Shown(150, 150), PixelAt(BackgroundImage, 150, 150));
}

}  // namespace
}  // namespace velmora::scene_test
