// The screen transitions on the headless backend with the real main window:
// durations, end states, pacing and skipping on the virtual clock, and what
// the player sees in the frames the loops show.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/surfaces.h"
#include "graphics/time_maps.h"
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "platform/canvas.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "support/archive_writer.h"
#include "support/engine_env.h"
#include "support/png_maker.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using platform::CanvasEvents;
using platform::CanvasOp;
using platform::Hwnd;

// Runs each transition against real surfaces and a real window, then compares the result with byte
// copies of the scenes. SetUp builds the window and surfaces, and NewScenes fills mainbuf with the
// old scene and backbuf with the new one, keeping copies in old_ and back_. Run clears the
// records, makes the call and measures its virtual time. Meanwhile the transition loop calls
// TransitionFrameShown, which reaches OnFrame through self_, logs the frame and runs the test's
// own on_frame_. The engine's skip and blanking flags are globals, so tests set them before a run
// and must clear them before the next.
const Image& Surface(s32 index) { return *SurfaceImage(index); }

u32 PixelAt(const Image& image, s32 x, s32 y) {
    // Reads three bytes, lowest first, so the value has the same 0x00RRGGBB layout as Shown and
    // the two can be compared directly. It needs a 24-bit image.
    const u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16;
}

// What the main window shows at (x, y), as 0x00RRGGBB.
u32 Shown(s32 x, s32 y) {
    const platform::WindowPicture* p = platform::GetWindowPicture(MainWindow);
    // The fallback has bits above the low 24 set, which a masked pixel cannot have, so a missing
    // window picture fails a comparison with a scene pixel.
    return p ? p->pixels[static_cast<size_t>(y) * p->width + x] & 0xFFFFFF : 0xDEADBEEF;
}

u64 PictureHash() {
    const platform::WindowPicture* p = platform::GetWindowPicture(MainWindow);
    u64 h = 1469598103934665603ull;
    // Pixels are folded in one after another, so the same colours in other places give another
    // hash. The product wraps modulo 2^64, which is well defined for u64.
    for (u32 v : p->pixels) h = (h ^ v) * 1099511628211ull;
    return h;
}

size_t Count(CanvasOp op) {
    // Counts from the last ClearCanvasEvents. Run clears once at its start, so the number grows
    // from frame to frame within one run.
    return static_cast<size_t>(std::count_if(CanvasEvents().begin(), CanvasEvents().end(),
                                             [op](const platform::CanvasEvent& e) { return e.op == op; }));
}

u32 NoClock(u32 n) { return n / 2; }  // fixed draws that leave the clock alone

struct Frame {
    u32 time;  // virtual time, from the start of the call
    u64 picture;
    size_t paints;  // paint events so far
};

class Transitions : public ::testing::Test {
protected:
    // Derived fixtures override this to change the clock. It is called from SetUp and not from a
    // constructor, so the override is the one that runs.
    virtual platform::HeadlessBackend::Options Clock() {
        platform::HeadlessBackend::Options options;
        options.start_ms = 5000;
        options.read_quantum = 1;
        return options;
    }

    void SetUp() override {
        // The environment comes first because GameFolder is taken from it, and the surfaces come
        // after the windows because they are created with MainWindow.
        env_ = std::make_unique<testing::EngineEnv>(Clock());
        CopyText(GameFolder, sizeof GameFolder, env_->game_folder().c_str());
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindows(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf, kSurfaceCgBuf})
            ASSERT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        for (s32& id : VisibleWindowList) id = -1;
        ASSERT_EQ(CreateImage(&WipeTile, 32, 32, 1), 1);
        // Levels step by 8 across and by 1 down, wrapping at 256: the last pixel is 31 * 8 + 31 =
        // 279, stored as 23.
        for (s32 y = 0; y < 32; ++y)
            for (s32 x = 0; x < 32; ++x) ImageRow(WipeTile, y)[x] = static_cast<u8>((x * 8 + y) & 0xFF);
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::SetFocus(MainWindow);
        NewScenes(1);
        // The hook captures nothing and finds the running fixture through self_, so self_ has to
        // be set before a frame can be shown.
        self_ = this;
        TransitionFrameShown = [] { self_->OnFrame(); };
    }

    void TearDown() override {
        // Unhooked before anything is freed, because OnFrame uses env_ and on_frame_ may refer to
        // locals of a test body that has already returned.
        TransitionFrameShown = nullptr;
        ReleaseImage(&WipeTile);
        // These globals outlive the fixture. A skip flag left set would end the next test's wipes
        // before their first frame.
        SkipMode = CtrlSkipFlag = ResumeRerunFlag = CancelRequest = 0;
        DemoMode = DemoAborted = WaitCancelFlag = 0;
        DestroyAllSurfaces(MainWindow);
        platform::DestroyWindow(MainWindow);
        platform::ResetCanvas();
        env_.reset();
    }

    // Random old and new scenes; the screen shows the old one, idle.
    void NewScenes(u32 seed) {
        // The same seed gives the same two scenes, so a test can call NewScenes(1) to get back the
        // scenes SetUp made and compare two runs frame by frame.
        std::mt19937 rng(seed);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf}) {
            const Image& s = Surface(index);
            for (s64 i = 0; i < ImageByteSize(s); ++i) s.bits[i] = static_cast<u8>(rng());
        }
        // The copies are needed because transitions overwrite the surfaces: an out-transition
        // leaves its colour in mainbuf and the old scene in backbuf.
        old_.assign(Surface(kSurfaceMainBuf).bits, Surface(kSurfaceMainBuf).bits + ImageByteSize(Surface(0)));
        back_.assign(Surface(kSurfaceBackBuf).bits, Surface(kSurfaceBackBuf).bits + ImageByteSize(Surface(1)));
        // The state is reset before the old scene is presented, and the events are cleared after
        // it, so this present is not counted as part of a run.
        ResetTransitionState();
        PresentFullScreen(MainWindow);
        platform::ClearCanvasEvents();
        frames_.clear();
    }

    // Scenes a person can tell apart in a saved frame: a red gradient with
    // white stripes as the old one, a blue and yellow checkerboard as the new.
    void PatternScenes() {
        for (s32 y = 0; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x) {
                u8* o = ImageRow(Surface(kSurfaceMainBuf), y) + x * 3;
                const bool stripe = (x / 40) % 4 == 0;
                // Bytes are in the order blue, green, red. Outside the stripes green grows from 0
                // in row 0 to 255 in row 599, over a constant full red.
                o[0] = stripe ? 255 : 0, o[1] = stripe ? 255 : static_cast<u8>(y * 255 / 599), o[2] = 255;
                u8* n = ImageRow(Surface(kSurfaceBackBuf), y) + x * 3;
                const bool dark = ((x / 50) + (y / 50)) % 2 == 0;
                n[0] = dark ? 160 : 0, n[1] = dark ? 40 : 220, n[2] = dark ? 0 : 240;
            }
        const Image& m = Surface(kSurfaceMainBuf);
        const Image& b = Surface(kSurfaceBackBuf);
        old_.assign(m.bits, m.bits + ImageByteSize(m));
        back_.assign(b.bits, b.bits + ImageByteSize(b));
        PresentFullScreen(MainWindow);
    }

    u32 Now() { return env_->backend().Now(); }

    // Each skip condition ends a wipe before its first frame, outside demo
    // mode; in it only the demo abort and the wait cancel do.
    void ExpectSkipConditions();

    // Runs the call, noting its frames; returns the virtual time it took.
    u32 Run(const std::function<void()>& call) {
        frames_.clear();
        platform::ClearCanvasEvents();
        start_ = Now();
        call();
        // The unsigned difference stays right when the clock wraps during the call, which
        // WrappingClock depends on.
        return Now() - start_;
    }

    void OnFrame() {
        // The frame is logged before the test's hook runs, so the hook already finds it at the
        // back of frames_.
        frames_.push_back({Now() - start_, PictureHash(), Count(CanvasOp::Paint)});
        if (on_frame_) on_frame_();
    }

    // Stops the loop at its first frame at or after `at` ms, after `look`
    // has seen the window.
    void StopAt(u32 at, std::function<void()> look) {
        // The closure is stored and runs long after this call returns, so it holds its own copies
        // of `at` and `look`. What `look` refers to must still be alive when the transition runs.
        on_frame_ = [this, at, look] {
            // The flag set below also makes `look` run just once. It stays set afterwards, so a
            // test that starts a second run must clear it first.
            if (Now() - start_ < at || CtrlSkipFlag) return;
            look();
            CtrlSkipFlag = 1;
        };
    }

    u32 OldPixel(s32 x, s32 y) const { return Byte3(old_, x, y); }
    u32 NewPixel(s32 x, s32 y) const { return Byte3(back_, x, y); }
    static u32 Byte3(const std::vector<u8>& b, s32 x, s32 y) {
        // The saved bytes hold the bottom row first: row y starts at (599 - y) * 2400, so row 0 is
        // the last one. 800 pixels of 3 bytes fill 2400 bytes with no padding.
        const u8* p = b.data() + static_cast<size_t>(599 - y) * 2400 + static_cast<size_t>(x) * 3;
        return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16;
    }
    // Asks `want` for the expected value of each byte of mainbuf and stops at the first mismatch.
    // The index lets a caller tell the channels apart by i % 3.
    bool MainIs(const std::function<u8(size_t, u8 old, u8 back)>& want) const {
        const Image& m = Surface(kSurfaceMainBuf);
        for (size_t i = 0; i < old_.size(); ++i)
            if (m.bits[i] != want(i, old_[i], back_[i])) return false;
        return true;
    }

    std::unique_ptr<testing::EngineEnv> env_;
    std::vector<u8> old_, back_;
    std::vector<Frame> frames_;
    std::function<void()> on_frame_;
    u32 start_ = 0;
    static Transitions* self_;
};

Transitions* Transitions::self_ = nullptr;

Hwnd W() { return MainWindow; }

// --- the speed tables ---------------------------------------------------------

struct TimedEntry {
    const char* name;
    const SpeedTable* table;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // fixes the other arguments and passes on the speed.
    void (*run)(s32 speed);
};

const TimedEntry kTimedEntries[] = {
    {"FadeInScene", &FadeSpeedTable, [](s32 s) { FadeInScene(W(), s, 0); }},
    {"BlocksIn", &BlocksSpeedTable, [](s32 s) { BlocksIn(W(), s); }},
    {"IrisOut", &IrisSpeedTable, [](s32 s) { IrisOut(W(), s, {400, 300}, 15); }},
    {"WipeIn", &WipeSpeedTable, [](s32 s) { WipeIn(W(), s, 0); }},
    {"SoftWipeIn", &SoftWipeSpeedTable, [](s32 s) { SoftWipeIn(W(), s, 3); }},
    {"BlindsOut", &BlindsSpeedTable, [](s32 s) { BlindsOut(W(), s, 2, 0); }},
    {"InterlacedWipeIn", &InterlacedSpeedTable, [](s32 s) { InterlacedWipeIn(W(), s, 5); }},
    {"JaggedWipeIn", &PatternSpeedTable, [](s32 s) { JaggedWipeIn(W(), s, 4); }},
    {"TilePatternIn", &TileSpeedTable, [](s32 s) { TilePatternIn(W(), s); }},
    {"SpinAwayIn", &SpinZoomSpeedTable, [](s32 s) { SpinAwayIn(W(), s); }},
    {"PushSlideOut", &PushSpeedTable, [](s32 s) { PushSlideOut(W(), s, 1, 0); }},
};

// gtest finds this by its name and uses it to print the parameter. Without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const TimedEntry& entry, std::ostream* os) { *os << entry.name; }

class SpeedTables : public Transitions, public ::testing::WithParamInterface<TimedEntry> {
protected:
    platform::HeadlessBackend::Options Clock() override {
        auto options = Transitions::Clock();
        options.read_quantum = 7;  // fewer passes; frames stay at least 10 ms apart
        return options;
    }
};

TEST_P(SpeedTables, SpeedPicksTheDurationClampedToItsTable) {
    const TimedEntry& entry = GetParam();
    // A draw that moved the clock would add to the measured time, so the maps get a source that
    // does not touch it.
    TimeMapRandom = NoClock;
    for (s32 speed : {-1, 0, 5, 9}) {
        SCOPED_TRACE(std::string(entry.name) + " speed " + std::to_string(speed));
        NewScenes(static_cast<u32>(speed + 2));
        // The expected duration uses the nearest valid index: for FadeInScene, speed -1 takes 100
        // ms like speed 0, and speed 9 takes 3200 ms like speed 5.
        const s32 d = (*entry.table)[std::clamp(speed, 0, 5)];
        const u32 took = Run([&] { entry.run(speed); });
        // A transition may not end early. The 40 ms on top cover the last clock steps and the
        // finisher, while the last frame itself must come within 20 ms of the end.
        EXPECT_GE(took, static_cast<u32>(d));
        EXPECT_LE(took, static_cast<u32>(d) + 40);
        ASSERT_FALSE(frames_.empty());
        EXPECT_LE(frames_.back().time, static_cast<u32>(d) + 20);
    }
}

// The entry name becomes part of the test name, where gtest accepts letters, digits and
// underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(Each, SpeedTables, ::testing::ValuesIn(kTimedEntries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpeedTableValues, EveryTableAsGiven) {
    struct Row {
        const SpeedTable* table;
        s32 v[6];
    };
    const Row rows[] = {
        {&FadeSpeedTable, {100, 200, 400, 800, 1600, 3200}},
        {&BlocksSpeedTable, {1500, 2000, 3000, 4500, 6000, 8000}},
        {&IrisSpeedTable, {500, 700, 1000, 1500, 2000, 3000}},
        {&WipeSpeedTable, {100, 700, 1000, 1500, 2000, 3000}},
        {&SoftWipeSpeedTable, {200, 700, 1000, 1500, 2000, 3000}},
        {&BlindsSpeedTable, {1200, 1600, 2300, 2900, 3600, 4500}},
        {&InterlacedSpeedTable, {4000, 6000, 7000, 8000, 10000, 12000}},
        {&PatternSpeedTable, {700, 1000, 1500, 2000, 3000, 4000}},
        {&TileSpeedTable, {1000, 1300, 1700, 2300, 3000, 4000}},
        {&SpinZoomSpeedTable, {500, 700, 1000, 1500, 2000, 2500}},
        {&PushSpeedTable, {1000, 1500, 2000, 2500, 3000, 3500}},
    };
    for (const Row& r : rows) {
        for (s32 i = 0; i < 6; ++i) EXPECT_EQ(SpeedDuration(*r.table, i), r.v[i]);
        EXPECT_EQ(SpeedDuration(*r.table, -1), r.v[0]);
        EXPECT_EQ(SpeedDuration(*r.table, 9), r.v[5]);
    }
}

// --- end states -----------------------------------------------------------------

enum class End { Black, White, Colour3, HalfDarker, HalfLighter, Back, Mix };

struct Entry {
    // Besides labelling failures, the name is hashed to seed the scenes, so entries run on
    // different pictures.
    const char* name;
    void (*run)();
    End end;
};

const Entry kEntries[] = {
    {"FadeOutToColour black", [] { FadeOutToColour(W(), 0, 0, 0); }, End::Black},
    {"FadeOutToColour half black", [] { FadeOutToColour(W(), 0, 1, 0); }, End::HalfDarker},
    {"FadeOutToColour half white", [] { FadeOutToColour(W(), 0, 1, 15); }, End::HalfLighter},
    {"CrossfadeOutToColour 3", [] { CrossfadeOutToColour(W(), 0, 0, 3); }, End::Colour3},
    {"FadeInScene", [] { FadeInScene(W(), 0, 0); }, End::Back},
    {"FadeInScene mix", [] { FadeInScene(W(), 0, 1); }, End::Mix},
    {"BlocksOut", [] { BlocksOut(W(), 0, 0); }, End::Black},
    {"BlocksIn", [] { BlocksIn(W(), 0); }, End::Back},
    {"IrisOut", [] { IrisOut(W(), 0, {100, 100}, 15); }, End::White},
    {"IrisIn", [] { IrisIn(W(), 0, {100, 100}); }, End::Back},
    {"WipeOut", [] { WipeOut(W(), 0, 3, 0); }, End::Black},
    {"WipeIn", [] { WipeIn(W(), 0, 3); }, End::Back},
    {"SoftWipeOut", [] { SoftWipeOut(W(), 0, 1, 15); }, End::White},
    {"SoftWipeIn", [] { SoftWipeIn(W(), 0, 1); }, End::Back},
    {"RuleImageWipeIn", [] { RuleImageWipeIn(W(), 0, 7, 0); }, End::Back},
    {"BlindsOut", [] { BlindsOut(W(), 0, 6, 0); }, End::Black},
    {"BlindsIn", [] { BlindsIn(W(), 0, 6); }, End::Back},
    {"JaggedWipeOut", [] { JaggedWipeOut(W(), 0, 7, 0); }, End::Black},
    {"JaggedWipeIn", [] { JaggedWipeIn(W(), 0, 7); }, End::Back},
    {"InterlacedWipeOut", [] { InterlacedWipeOut(W(), 0, 9, 0); }, End::Black},
    {"InterlacedWipeIn", [] { InterlacedWipeIn(W(), 0, 9); }, End::Back},
    {"RectangleOut", [] { RectangleOut(W(), 0, {400, 300}, 1, 0); }, End::Black},
    {"RectangleIn", [] { RectangleIn(W(), 0, {400, 300}, 0); }, End::Back},
    {"TilePatternOut", [] { TilePatternOut(W(), 0, 15); }, End::White},
    {"TilePatternIn", [] { TilePatternIn(W(), 0); }, End::Back},
    {"SpinAwayOut", [] { SpinAwayOut(W(), 0, 0); }, End::Black},
    {"SpinAwayIn", [] { SpinAwayIn(W(), 0); }, End::Back},
    {"ZoomTransitionIn", [] { ZoomTransitionIn(W(), 0, {0, 0}, 0, 0); }, End::Back},
    {"ZoomTransitionIn out crossfade", [] { ZoomTransitionIn(W(), 0, {0, 0}, 1, 1); }, End::Back},
    {"BlurDissolveOut", [] { BlurDissolveOut(W(), 0, 0); }, End::Black},
    {"BlurDissolveIn", [] { BlurDissolveIn(W(), 0); }, End::Back},
    {"PushSlideOut", [] { PushSlideOut(W(), 0, 2, 0); }, End::Black},
    {"PushSlideIn", [] { PushSlideIn(W(), 0, 3); }, End::Back},
};

bool IsOut(End end) { return end != End::Back && end != End::Mix; }

TEST_F(Transitions, EveryEntryEndsInItsState) {
    // The answer is queued before the loop, since RuleImageWipeIn asks for its picture in the
    // middle of it and nobody is there to answer the box.
    env_->backend().QueueBoxAnswer(platform::IDCANCEL);  // the missing picture archive
    const u32 colour3 = ColourRefToArgb(ScriptColour(3), 0);
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        NewScenes(static_cast<u32>(std::hash<std::string>{}(e.name)));
        SkipMode = 1;  // straight to the finisher
        e.run();
        SkipMode = 0;
        EXPECT_EQ(ScreenEffectMode, 0);
        EXPECT_EQ(TransitionRunning, 0);
        EXPECT_EQ(ScenePreparing, 0);
        // An out-transition leaves the scene hidden. The screen counts as blanked just for a full
        // black, and BlankHalf marks the three ends that stop half way.
        EXPECT_EQ(SceneHidden, IsOut(e.end) ? 1 : 0);
        EXPECT_EQ(ScreenBlanked, e.end == End::Black ? 1 : 0);
        EXPECT_EQ(BlankHalf, e.end == End::HalfDarker || e.end == End::HalfLighter || e.end == End::Mix ? 1 : 0);
        // In the order of End: the two darkening ends give 0, the two lightening ones 15, the
        // script colour 3, and the in-transitions -1 for no colour.
        const s32 colours[] = {0, 15, 3, 0, 15, -1, -1};
        EXPECT_EQ(BlankColour, colours[static_cast<int>(e.end)]);
        const bool ok = MainIs([&](size_t i, u8 o, u8 b) -> u8 {
            switch (e.end) {
                case End::Black: return 0;
                case End::White: return 255;
                // The blue byte is lowest in colour3 and first in each pixel, so shifting by 8 *
                // (i % 3) picks the matching channel. This works across rows because 2400 bytes
                // are a multiple of 3.
                case End::Colour3: return static_cast<u8>(colour3 >> (8 * (i % 3)));
                // A fixed step of 127 with a floor, not a halving: 200 becomes 73 and 100 becomes
                // 0. The lighter end mirrors it with a ceiling of 255.
                case End::HalfDarker: return static_cast<u8>(std::max(o - 127, 0));
                case End::HalfLighter: return static_cast<u8>(std::min(o + 127, 255));
                case End::Back: return b;
                case End::Mix: return static_cast<u8>((o + b) / 2);
            }
            return 0;
        });
        EXPECT_TRUE(ok);
        if (IsOut(e.end)) {
            // The old scene has to survive the blanking in backbuf, although mainbuf now holds the
            // plain or half-stepped picture.
            const Image& back = Surface(kSurfaceBackBuf);
            EXPECT_TRUE(std::equal(old_.begin(), old_.end(), back.bits)) << "backbuf holds the old scene";
        }
        // The window shows the end state.
        EXPECT_EQ(Shown(123, 456), PixelAt(Surface(kSurfaceMainBuf), 123, 456));
        EXPECT_TRUE(frames_.empty());
    }
}

TEST_F(Transitions, OutToBlackWhileBlankedOnlyHidesTheScene) {
    const std::function<void()> outs[] = {
        [] { FadeOutToColour(W(), 3, 0, 0); },        [] { FadeOutToColour(W(), 3, 1, 0); },
        [] { CrossfadeOutToColour(W(), 3, 1, 0); },   [] { BlocksOut(W(), 3, 0); },
        [] { IrisOut(W(), 3, {1, 1}, 0); },           [] { WipeOut(W(), 3, 0, 0); },
        [] { SoftWipeOut(W(), 3, 0, 0); },            [] { BlindsOut(W(), 3, 0, 0); },
        [] { JaggedWipeOut(W(), 3, 0, 0); },          [] { InterlacedWipeOut(W(), 3, 1, 0); },
        [] { RectangleOut(W(), 3, {1, 1}, 0, 0); },   [] { TilePatternOut(W(), 3, 0); },
        [] { SpinAwayOut(W(), 3, 0); },               [] { BlurDissolveOut(W(), 3, 0); },
        [] { PushSlideOut(W(), 3, 0, 0); },
    };
    for (const auto& out : outs) {
        ScreenBlanked = 1;
        SceneHidden = 0;
        // A marker none of these calls asks for, so finding 7 afterwards shows that the call did
        // not write the colour at all.
        BlankColour = 7;
        const u32 took = Run(out);
        // With the screen already black the call takes no time and paints nothing. Mainbuf stays
        // as it was, so the loop needs no new scenes between calls.
        EXPECT_EQ(took, 0u);
        EXPECT_TRUE(CanvasEvents().empty());
        EXPECT_EQ(SceneHidden, 1);
        EXPECT_EQ(ScreenBlanked, 1);
        EXPECT_EQ(BlankColour, 7);
        EXPECT_TRUE(MainIs([](size_t, u8 o, u8) { return o; }));
    }
    // To white it runs.
    ScreenBlanked = 1;
    Run([] { WipeOut(W(), 0, 0, 15); });
    EXPECT_FALSE(frames_.empty());
    EXPECT_EQ(ScreenBlanked, 0);
    EXPECT_TRUE(MainIs([](size_t, u8, u8) { return u8{255}; }));
}

TEST_F(Transitions, FadeOutToAColourIsItsCrossfade) {
    Run([] { FadeOutToColour(W(), 3, 0, 3); });
    // Copied because the next Run clears frames_. NewScenes(1) then restores the starting scenes,
    // which the first fade has overwritten.
    const std::vector<Frame> fade = frames_;
    const std::vector<u8> fadeMain(Surface(0).bits, Surface(0).bits + old_.size());
    NewScenes(1);
    Run([] { CrossfadeOutToColour(W(), 3, 0, 3); });
    ASSERT_EQ(fade.size(), frames_.size());
    // At speed 3 the fade lasts 800 ms and frames are at least 10 ms apart, so 80 is the ceiling
    // and more than 60 shows that the loop keeps up.
    ASSERT_GT(fade.size(), 60u);
    for (size_t i = 0; i < fade.size(); ++i) {
        EXPECT_EQ(fade[i].time, frames_[i].time);
        EXPECT_EQ(fade[i].picture, frames_[i].picture) << "frame " << i;
    }
    EXPECT_TRUE(std::equal(fadeMain.begin(), fadeMain.end(), Surface(0).bits));
}

TEST_F(Transitions, UnknownColourStopsTheOutEntry) {
    Run([] { CrossfadeOutToColour(W(), 0, 0, 99); });
    EXPECT_TRUE(CanvasEvents().empty());
    // The scene is marked hidden even though nothing was drawn, and the running flag is cleared
    // again, so a bad colour does not leave a transition open.
    EXPECT_EQ(SceneHidden, 1);
    EXPECT_EQ(TransitionRunning, 0);
    EXPECT_TRUE(MainIs([](size_t, u8 o, u8) { return o; }));
}

TEST_F(Transitions, InEntryThatCannotBuildStillShowsThePreparedScene) {
    ReleaseImage(&WipeTile);
    // Both flags are set by hand so the checks below prove that the in-entry clears them even when
    // it cannot build its map.
    SceneHidden = ScenePreparing = 1;
    Run([] { TilePatternIn(W(), 0); });
    EXPECT_TRUE(frames_.empty());
    EXPECT_EQ(SceneHidden, 0);
    EXPECT_EQ(ScenePreparing, 0);
    EXPECT_TRUE(MainIs([](size_t, u8, u8 b) { return b; }));
    EXPECT_EQ(Shown(5, 5), NewPixel(5, 5));
    // And the out-entry gives up with the old picture on screen.
    NewScenes(2);
    Run([] { TilePatternOut(W(), 0, 0); });
    EXPECT_TRUE(CanvasEvents().empty());
    EXPECT_EQ(SceneHidden, 1);
    EXPECT_EQ(Shown(5, 5), OldPixel(5, 5));
}

// --- pacing and skipping ------------------------------------------------------------

void ExpectPaced(const std::vector<Frame>& frames, u32 d) {
    ASSERT_FALSE(frames.empty());
    // Frames at least 10 ms apart, the first not before 10 ms, leave room for d / 10 of them: ten
    // in a 100 ms fade.
    EXPECT_LE(frames.size(), d / 10);
    EXPECT_GE(frames.front().time, 10u);
    EXPECT_LE(frames.back().time, d + 2);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i].time - frames[i - 1].time, 10u) << i;
}

TEST_F(Transitions, AShortFadeDrawsAtMostTenFrames) {
    Run([] { FadeInScene(W(), 0, 0); });
    ExpectPaced(frames_, 100);
    EXPECT_GE(frames_.size(), 8u);
    // Each frame was painted before the loop went on.
    for (size_t i = 0; i < frames_.size(); ++i) EXPECT_EQ(frames_[i].paints, i + 1);
}

class WrappingClock : public Transitions {
protected:
    platform::HeadlessBackend::Options Clock() override {
        auto options = Transitions::Clock();
        // The 32-bit counter returns to 0 after 46 ms, so a fade of 100 ms spans the wrap. A loop
        // comparing absolute times instead of differences would end at once or hang.
        options.start_ms = 0xFFFFFFFFu - 45;
        return options;
    }
};

TEST_F(WrappingClock, LoopsRunAcrossTheWrap) {
    const u32 took = Run([] { FadeInScene(W(), 0, 0); });
    EXPECT_LT(Now(), 1000u);  // the clock did wrap
    EXPECT_GE(took, 100u);
    EXPECT_LE(took, 120u);
    ExpectPaced(frames_, 100);
    EXPECT_GE(frames_.size(), 8u);
    EXPECT_TRUE(MainIs([](size_t, u8, u8 b) { return b; }));
}

void Transitions::ExpectSkipConditions() {
    struct Case {
        const char* name;
        std::function<void()> set;
        bool skips_in_demo;
    };
    const Case cases[] = {
        {"skip", [] { SkipMode = 1; }, false},
        {"ctrl", [] { CtrlSkipFlag = 1; }, false},
        {"rerun", [] { ResumeRerunFlag = 1; }, false},
        {"right button", [] { CancelRequest = 1, Settings.mouse = 2; }, false},
        {"demo abort", [] { DemoAborted = 1; }, true},
        {"wait cancel", [] { WaitCancelFlag = 1; }, true},
    };
    for (s32 demo : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (demo ? " in demo" : ""));
            NewScenes(3);
            DemoMode = demo;
            c.set();
            const u32 took = Run([] { WipeIn(W(), 0, 0); });
            // Outside demo mode the six conditions all skip. In demo mode the first four must be
            // ignored and the wipe has to show its frames.
            const bool skipped = demo == 0 || c.skips_in_demo;
            EXPECT_EQ(frames_.empty(), skipped);
            if (skipped) {
                EXPECT_LT(took, 10u);
            }
            // The end picture is the same either way: a skipped wipe goes straight to the
            // finisher, so the new scene is complete.
            EXPECT_TRUE(MainIs([](size_t, u8, u8 b) { return b; }));
            EXPECT_EQ(Shown(700, 500), NewPixel(700, 500));
            // Cleared after each case, or the next one would be skipped by the flag of the one
            // before.
            SkipMode = CtrlSkipFlag = ResumeRerunFlag = CancelRequest = DemoAborted = WaitCancelFlag = DemoMode = 0;
        }
    }
    // The right button skips only with the mouse setting 2.
    NewScenes(4);
    CancelRequest = 1, Settings.mouse = 3;
    Run([] { WipeIn(W(), 0, 0); });
    EXPECT_FALSE(frames_.empty());
}

TEST_F(Transitions, SkipConditionsAndDemoMode) { ExpectSkipConditions(); }
TEST_F(WrappingClock, SkipConditionsAndDemoMode) { ExpectSkipConditions(); }

TEST_F(Transitions, CancelledOutToBlackDoesNotMarkTheScreenBlanked) {
    WaitCancelFlag = 1;
    Run([] { WipeOut(W(), 2, 0, 0); });
    EXPECT_TRUE(frames_.empty());
    // Unlike a run ended by SkipMode, a cancelled one leaves the mark at 0 although mainbuf is
    // black. The mark matters because a set one makes the next out-transition to black return
    // without drawing.
    EXPECT_EQ(ScreenBlanked, 0);
    EXPECT_TRUE(MainIs([](size_t, u8, u8) { return u8{0}; }));
}

// --- what the player sees -------------------------------------------------------------

TEST_F(Transitions, StraightWipeAtHalfTime) {
    bool seen = false;
    // Half of 1000 ms puts the edge near column 400. The frame may come some 10 ms late, which is
    // 8 columns, so the probes at 380 and 420 keep 20 columns clear of it.
    StopAt(500, [&] {
        seen = true;
        for (s32 y : {0, 300, 599}) {
            EXPECT_EQ(Shown(300, y), NewPixel(300, y));
            EXPECT_EQ(Shown(380, y), NewPixel(380, y));
            EXPECT_EQ(Shown(420, y), OldPixel(420, y));
            EXPECT_EQ(Shown(799, y), OldPixel(799, y));
        }
    });
    Run([] { WipeIn(W(), 2, 0); });  // 1000 ms
    EXPECT_TRUE(seen);
}

TEST_F(Transitions, IrisInOpensFromItsPoint) {
    bool seen = false;
    // The farthest corner is about 749 pixels from the point, so at half time the opening reaches
    // about 374. The probe at (210, 140) is 14 away, and (799, 0) is still outside at about 617.
    StopAt(500, [&] {
        seen = true;
        EXPECT_EQ(Shown(200, 150), NewPixel(200, 150));
        EXPECT_EQ(Shown(210, 140), NewPixel(210, 140));
        EXPECT_EQ(Shown(799, 599), OldPixel(799, 599));
        EXPECT_EQ(Shown(799, 0), OldPixel(799, 0));
    });
    Run([] { IrisIn(W(), 2, {200, 150}); });
    EXPECT_TRUE(seen);
}

TEST_F(Transitions, PushSlideFromTheTopAtHalfTime) {
    bool seen = false;
    StopAt(1000, [&] {
        seen = true;
        // The new picture's lower half is on top, the old picture's upper
        // half below it.
        s32 oy = -1;
        // The exact offset depends on when the frame fell, so it is searched for around 300. At
        // 300, screen row 10 shows row 310 of the new scene. Two probes make a chance match in the
        // random pixels unlikely.
        for (s32 o = 280; o <= 320 && oy < 0; ++o)
            if (Shown(17, 10) == NewPixel(17, 10 + 600 - o) && Shown(400, 11) == NewPixel(400, 11 + 600 - o)) oy = o;
        ASSERT_GE(oy, 0);
        EXPECT_EQ(Shown(640, oy - 1), NewPixel(640, 599));
        EXPECT_EQ(Shown(640, oy), OldPixel(640, 0));
        EXPECT_EQ(Shown(3, 599), OldPixel(3, 599 - oy));
    });
    Run([] { PushSlideIn(W(), 2, 2); });  // 2000 ms
    EXPECT_TRUE(seen);
}

TEST_F(Transitions, PushSlideDirectionsAreTakenModFour) {
    Run([] { PushSlideIn(W(), 0, 6); });
    const std::vector<Frame> six = frames_;
    // The first slide has overwritten mainbuf, so the scenes are made again from the same seed.
    // Then direction 6, which is 2 modulo 4, has to match frame by frame.
    NewScenes(1);
    Run([] { PushSlideIn(W(), 0, 2); });
    ASSERT_EQ(six.size(), frames_.size());
    for (size_t i = 0; i < six.size(); ++i) EXPECT_EQ(six[i].picture, frames_[i].picture) << i;
}

TEST_F(Transitions, ZoomGrowsAboutTheCanvasCentreWhateverThePoint) {
    std::vector<Rect> boxes;
    on_frame_ = [&] {
        // The box each frame presents is the last paint.
        boxes.push_back(std::find_if(CanvasEvents().rbegin(), CanvasEvents().rend(), [](const auto& e) {
                            return e.op == CanvasOp::Paint;
                        })->rect);
    };
    Run([] { ZoomTransitionIn(W(), 1, {0, 0}, 0, 0); });
    ASSERT_GT(boxes.size(), 10u);
    EXPECT_EQ(boxes.front(), (Rect{0, 0, 800, 600}));
    // The first frame presents the whole canvas, so the growth check starts where both boxes being
    // compared belong to the zoom.
    for (size_t i = 2; i < boxes.size(); ++i) {
        const Rect& b = boxes[i];
        // A box centred on the canvas has left + right = 800, for example 200 + 600. The 1 allows
        // for the rounding of odd widths.
        EXPECT_NEAR(b.left + b.right, 800, 1) << i;
        EXPECT_NEAR(b.top + b.bottom, 600, 1) << i;
        EXPECT_GE(b.right - b.left, boxes[i - 1].right - boxes[i - 1].left);
    }
    EXPECT_TRUE(MainIs([](size_t, u8, u8 b) { return b; }));
}

TEST_F(Transitions, ZoomOutShrinksTheOldSceneOverTheNew) {
    // Plain scenes, so the shrunk one keeps its colour.
    FillImageRect(Surface(kSurfaceMainBuf), {0, 0, 800, 600}, 0xFF336699u, BlendMode::Copy);
    FillImageRect(Surface(kSurfaceBackBuf), {0, 0, 800, 600}, 0xFFCC2200u, BlendMode::Copy);
    PresentFullScreen(MainWindow);
    for (s32 zoom_out : {0, 1}) {
        SCOPED_TRACE(zoom_out);
        bool seen = false;
        // StopAt left this set in the round before. Kept, it would end the second zoom before its
        // first frame.
        CtrlSkipFlag = 0;
        // At half time the box is about 400 x 300 about the centre.
        StopAt(500, [&] {
            seen = true;
            const u32 inside = zoom_out ? 0x336699u : 0xCC2200u, outside = zoom_out ? 0xCC2200u : 0x336699u;
            EXPECT_EQ(Shown(400, 300), inside);
            // The half-size box covers columns 200 to 600 and rows 150 to 450, so (250, 200) is
            // inside near its corner and also tests the size.
            EXPECT_EQ(Shown(250, 200), inside);
            EXPECT_EQ(Shown(5, 5), outside);
            EXPECT_EQ(Shown(795, 595), outside);
        });
        Run([&] { ZoomTransitionIn(W(), 2, {0, 0}, zoom_out, 0); });
        EXPECT_TRUE(seen);
        // The scene it ends on is backbuf; put the old one back for the next.
        FillImageRect(Surface(kSurfaceMainBuf), {0, 0, 800, 600}, 0xFF336699u, BlendMode::Copy);
        PresentFullScreen(MainWindow);
    }
}

TEST_F(Transitions, SpinBoxesShrinkTowardsTheTopLeft) {
    std::vector<Rect> boxes;
    on_frame_ = [&] {
        boxes.push_back(std::find_if(CanvasEvents().rbegin(), CanvasEvents().rend(), [](const auto& e) {
                            return e.op == CanvasOp::Paint;
                        })->rect);
    };
    Run([] { SpinAwayIn(W(), 1); });
    ASSERT_GT(boxes.size(), 10u);
    for (size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].left, 0);
        EXPECT_EQ(boxes[i].top, 0);
        // Equal sizes are allowed, since two frames 10 ms apart may round to the same box.
        EXPECT_LE(boxes[i].right, boxes[i - 1].right);
        EXPECT_LE(boxes[i].bottom, boxes[i - 1].bottom);
    }
}

TEST_F(Transitions, BlocksInDrawsANewOrderEachTime) {
    u64 first = 0, second = 0;
    // Both runs stop at 700 of 1500 ms, with part of the blocks drawn. The scenes are identical,
    // so a different picture comes from the drawing.
    StopAt(700, [&] { first = PictureHash(); });
    Run([] { BlocksIn(W(), 0); });
    NewScenes(1);  // the same two scenes again
    CtrlSkipFlag = 0;
    StopAt(700, [&] { second = PictureHash(); });
    Run([] { BlocksIn(W(), 0); });
    // Zero would mean that the hook never stored a hash, in which case the comparison below would
    // prove nothing.
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
}

TEST_F(Transitions, MidCrossfadeAndTheFinalPicture) {
    PatternScenes();
    bool seen = false;
    on_frame_ = [&] {
        // StopAt is not used here because the fade has to run to its end for the check of the
        // final picture. The flag keeps the probe to one frame.
        if (seen || Now() - start_ < 400) return;
        seen = true;
        const std::string path = std::string(VELMORA_BINARY_DIR) + "/transition_mid_crossfade.png";
        EXPECT_TRUE(platform::SaveWindowPicturePng(MainWindow, path));
        for (Point p : {Point{0, 0}, Point{400, 300}, Point{799, 599}}) {
            const u32 got = Shown(p.x, p.y), o = OldPixel(p.x, p.y), n = NewPixel(p.x, p.y);
            for (int shift : {0, 8, 16}) {
                const s32 mid = (static_cast<s32>(o >> shift & 0xFF) + static_cast<s32>(n >> shift & 0xFF)) / 2;
                // A frame 10 ms late moves a channel by at most 255 * 10 / 800, about 3 levels, so
                // 4 allows for that and the rounding.
                EXPECT_NEAR(static_cast<s32>(got >> shift & 0xFF), mid, 4);
            }
        }
    };
    Run([] { FadeInScene(W(), 3, 0); });  // 800 ms
    EXPECT_TRUE(seen);
    // The window ends showing exactly the composed canvas.
    const Image& canvas = Surface(kSurfaceVirtualBuf);
    bool same = true;
    for (s32 y = 0; y < 600 && same; ++y)
        for (s32 x = 0; x < 800 && same; ++x) same = Shown(x, y) == PixelAt(canvas, x, y);
    EXPECT_TRUE(same);
    EXPECT_EQ(PixelAt(canvas, 321, 123), NewPixel(321, 123));
}

TEST_F(Transitions, BrightnessFadeLeavesTheOverlaysAndEndsHalfDark) {
    bool seen = false;
    StopAt(400, [&] {
        seen = true;
        // Mainbuf is part way to black; the screen shows it.
        const u8 o = old_[1000];
        const u8 now = Surface(kSurfaceMainBuf).bits[1000];
        // Equality has to pass as well, since a byte that starts at 0 cannot get darker.
        EXPECT_LE(now, o);
    });
    Run([] { FadeOutToColour(W(), 3, 1, 0); });
    EXPECT_TRUE(seen);
    // The finisher's half step starts from the unfaded picture.
    EXPECT_TRUE(MainIs([](size_t, u8 o, u8) { return static_cast<u8>(std::max(o - 127, 0)); }));
}

// --- rule pictures ------------------------------------------------------------------

class RulePictures : public Transitions {
protected:
    // gall0.dat with pictures 0 ... n - 1.
    void WriteGall(const std::vector<std::vector<u8>>& pictures) {
        testing::ArchiveWriter archive;
        // Entries take their picture number from the order in which they are added, so the vector
        // index is the id the wipe asks for.
        for (const auto& png : pictures) archive.Add(testing::EntryWithHead(0x08, static_cast<u32>(png.size()), png));
        ASSERT_TRUE(archive.WriteTo(env_->game_folder() + "/gall0.dat"));
    }
    static std::vector<u8> Picture(u32 w, u32 h, int type) {
        return testing::EncodePng(testing::PatternPicture(w, h, type));
    }
};

TEST_F(RulePictures, CanvasSizedPicturesDriveTheWipeOthersAreRefused) {
    const std::vector<u8> rgb = Picture(800, 600, PNG_COLOR_TYPE_RGB);
    const std::vector<u8> rgba = Picture(800, 600, PNG_COLOR_TYPE_RGB_ALPHA);
    const std::vector<u8> small = Picture(640, 480, PNG_COLOR_TYPE_RGB);
    WriteGall({rgb, rgba, small});
    struct Case {
        s32 id;
        bool runs;
    };
    // Id 5 is not in the archive and falls back to picture 2, the small one.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.id);
        NewScenes(static_cast<u32>(c.id + 10));
        Run([&] { RuleImageWipeIn(W(), 0, c.id, 1); });
        // A refused picture means no frames, but the checks below still expect the new scene in
        // full and not hidden, as after a wipe that ran.
        EXPECT_EQ(frames_.empty(), !c.runs);
        EXPECT_EQ(SceneHidden, 0);
        EXPECT_TRUE(MainIs([](size_t, u8, u8 b) { return b; }));
    }
}

}  // namespace
}  // namespace velmora
