// Screen transitions. First the drawing of one frame of each loop on the
// 800 x 600 canvas, timed beside memcpy of the canvas in the same run
// (counters: frame_us, memcpy_us, ratio = frame / memcpy). Then one-second
// runs of the loops themselves on a real clock, with the headless window
// painting every frame (counters: frames shown, the largest gap between
// two frames in ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "base/format.h"
#include "frame/startup.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/kernels.h"
#include "graphics/rotate_blur.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/time_maps.h"
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "platform/platform.h"
#include "platform/windows.h"
#include "support/engine_env.h"
#include "support/random_image.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using testing::TestImage;
using Clock = std::chrono::steady_clock;

constexpr s32 kW = 800;
constexpr s32 kH = 600;

// The same seed gives the same picture in every run; callers use different seeds to get different
// pictures.
TestImage Random(s32 bpp, u32 seed) {
    std::mt19937 rng(seed);
    TestImage image(kW, kH, bpp);
    image.Randomise(rng);
    return image;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times frame(progress 0-255 across the run) against memcpy of the canvas.
void FrameBeside(benchmark::State& state, const std::function<void(u32)>& frame) {
    // A separate pair of canvases, so the copy leaves the frame's own pictures alone.
    const TestImage a = Random(3, 1);
    TestImage b = Random(3, 2);
    double ours = 0, copy = 0;
    u32 step = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // 37 is odd, so the steps visit all 256 progress values once before repeating: 0, 37, 74,
        // ... 222, 3. Even a short run therefore mixes early, middle and late frames, whose costs
        // can differ.
        frame(step++ * 37 % 256);
        const auto t1 = Clock::now();
        // The copy runs right after each frame, so both are measured under the same machine load.
        // ClobberMemory keeps the compiler from dropping the writes.
        std::memcpy(b.image().bits, a.image().bits, static_cast<size_t>(ImageByteSize(a.image())));
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        ours += Seconds(t1 - t0);
        copy += Seconds(t2 - t1);
        // Manual time leaves the memcpy out of the reported figure.
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = ours / n * 1e6;
    state.counters["memcpy_us"] = copy / n * 1e6;
    state.counters["ratio"] = ours / copy;
}

// Pictures shared by the frame benchmarks, each from its own seed. dst and work are written to and
// keep what the last frame left there; map has one byte a pixel, the others three.
struct Canvas {
    TestImage dst = Random(3, 3), old = Random(3, 4), target = Random(3, 5), work = Random(3, 6);
    TestImage map = Random(1, 7);
    TestImage ramp = Random(3, 8);
};

// Built on the first call, which each benchmark makes before its timed loop, so filling the
// pictures is never measured.
Canvas& Pictures() {
    static Canvas canvas;
    return canvas;
}

void BM_FrameBrightnessFade(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) { SubtractLevel(c.dst, static_cast<s32>(p), 0, c.old); });
}

void BM_FrameCrossfade(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) { Crossfade(c.dst, static_cast<s32>(p), c.old, c.target); });
}

// dst is passed as an input as well as the output, so each frame builds on the one before and not
// on a fresh old picture.
void BM_FrameThresholdWipe(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) { ThresholdSelect(c.dst, static_cast<s32>(p), c.map, c.dst, c.target); });
}

void BM_FrameSoftWipe(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) { SoftWipeFrame(c.dst, c.work, c.ramp, static_cast<s32>(p), c.old, c.target); });
}

// Two passes a frame at the same progress: the threshold pass updates work, then old is crossfaded
// with work into dst.
void BM_FrameMaskedCrossfade(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) {
        ThresholdSelect(c.work, static_cast<s32>(p), c.map, c.work, c.target);
        Crossfade(c.dst, static_cast<s32>(p), c.old, c.work);
    });
}

void BM_FramePushSlide(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) {
        // The new picture sits directly above the old one and both move down: p = 128 gives oy =
        // 300, so each fills half the canvas. Both blits reach past the canvas edges and rely on
        // Blit clipping them.
        const s32 oy = static_cast<s32>(p * 600 / 256);
        Blit(c.dst, {0, oy - 600}, c.target, {0, 0, kW, kH}, BlendMode::Copy);
        Blit(c.dst, {0, oy}, c.old, {0, 0, kW, kH}, BlendMode::Copy);
    });
}

void BM_FrameSpin(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) {
        const s32 s = static_cast<s32>(p) / 2;
        // The new picture has to go down first, since the turning old one is drawn on top of it.
        // At p = 128 the old one is turned by 45 around the bottom left corner and shifted by
        // (-64, -128).
        Blit(c.dst, {0, 0}, c.target, {0, 0, kW, kH}, BlendMode::Copy);
        RotateImage(c.dst, c.old, {0, kH - 1}, {-s, -2 * s}, static_cast<s32>(p * 90 / 256));
    });
}

void BM_FrameZoom(benchmark::State& state) {
    Canvas& c = Pictures();
    FrameBeside(state, [&](u32 p) {
        const s32 bw = static_cast<s32>(kW * p / 256), bh = static_cast<s32>(kH * p / 256);
        // The far edges are the near edges plus the size, so odd sizes survive the halving: p = 37
        // gives bw = 115 and a box from 343 to 458. At p = 0 the box is empty.
        const Rect box{400 - bw / 2, 300 - bh / 2, 400 - bw / 2 + bw, 300 - bh / 2 + bh};
        ShrinkImage(c.work, box, c.target);
        Blit(c.dst, {box.left, box.top}, c.work, box, BlendMode::Copy);
    });
}

void BM_FrameBlurDissolve(benchmark::State& state) {
    Canvas& c = Pictures();
    // Static, so the two scratch images are allocated once and not inside the timed frames.
    static TestImage blurOld(kW, kH, 3), blurNew(kW, kH, 3);
    FrameBeside(state, [&](u32 p) {
        // The two radii always add up to 50: the old picture blurs as the new one sharpens, 0 and
        // 50 at the start, 25 and 25 at p = 128, 49 and 1 at p = 255.
        const s32 r = static_cast<s32>(p * 50 / 256);
        BoxBlurRows24(blurOld, c.old, r);
        BoxBlurRows24(blurNew, c.target, 50 - r);
        Crossfade(c.dst, static_cast<s32>(p), blurOld, blurNew);
    });
}

// UseManualTime is what makes the library take the time set in FrameBeside; without it the memcpy
// would count too.
BENCHMARK(BM_FrameBrightnessFade)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCrossfade)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameThresholdWipe)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSoftWipe)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMaskedCrossfade)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePushSlide)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSpin)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameZoom)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBlurDissolve)->UseManualTime()->Unit(benchmark::kMicrosecond);

// --- whole loops on a real clock --------------------------------------------------

// The headless backend with the wall clock in place of the virtual one.
class RealClockBackend : public platform::HeadlessBackend {
public:
    explicit RealClockBackend(const Options& options) : HeadlessBackend(options) {}
    // The cast keeps the low 32 bits, which wrap about every 49.7 days, and the clock's zero is
    // arbitrary. Only differences between two readings mean anything.
    u32 Milliseconds() override {
        return static_cast<u32>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    }
};

// Where the frame hook stores its times. It points to a local vector of the running
// RunLoopForASecond, which clears the hook before that vector goes away.
std::vector<Clock::time_point>* g_frames = nullptr;

// One run of the entry at the speed that gives 1000 ms (800 for the fades).
void RunLoopForASecond(benchmark::State& state, void (*entry)()) {
    // Builds a whole engine around one transition, runs it and takes everything down again, so no
    // benchmark inherits another's state. entry is a plain function pointer, so the lambdas passed
    // in cannot capture anything.
    platform::HeadlessBackend::Options options;
    options.spin_limit = 0;  // the loops poll without sleeping, as they must
    testing::EngineEnv env(options);
    RealClockBackend real(options);
    // Replaces the environment's backend before any window exists, so windows, painting and time
    // all go through the real clock's backend.
    platform::SetBackend(&real);
    CopyText(GameFolder, sizeof GameFolder, env.game_folder().c_str());
    PrepareEnvironment();
    CreateMainWindows();
    for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf, kSurfaceCgBuf})
        CreateSurface(MainWindow, kW, kH, 24, index);
    for (s32& id : VisibleWindowList) id = -1;
    CreateImage(&WipeTile, 32, 32, 1);
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
    std::mt19937 rng(9);
    std::vector<Clock::time_point> frames;
    g_frames = &frames;
    // Without captures the lambda can reach the vector only through g_frames.
    TransitionFrameShown = [] { g_frames->push_back(Clock::now()); };
    double frameCount = 0, worstGap = 0;
    for (auto _ : state) {
        // The transition changes the canvas, so both surfaces get new noise before each run;
        // otherwise a second run could start from its own end picture.
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf}) {
            const Image& s = *SurfaceImage(index);
            for (s64 i = 0; i < ImageByteSize(s); ++i) s.bits[i] = static_cast<u8>(rng());
        }
        PresentFullScreen(MainWindow);
        // Cleared after the opening present, so the list holds only frames shown by the transition
        // itself.
        frames.clear();
        entry();
        frameCount += static_cast<double>(frames.size());
        // Starts at 1 because a gap needs two frames. The waits before the first frame and after
        // the last are not counted.
        for (size_t i = 1; i < frames.size(); ++i)
            worstGap = std::max(worstGap, Seconds(frames[i] - frames[i - 1]) * 1e3);
    }
    // Frames are averaged over the iterations, while the gap is the worst seen in any of them.
    state.counters["frames"] = frameCount / static_cast<double>(state.iterations());
    state.counters["max_gap_ms"] = worstGap;
    // The hook goes first, as it leads to a local. Surfaces and window are then destroyed under
    // the backend that made them, and the environment's backend is back in place before real is
    // destroyed.
    TransitionFrameShown = nullptr;
    ReleaseImage(&WipeTile);
    DestroyAllSurfaces(MainWindow);
    platform::DestroyWindow(MainWindow);
    platform::SetBackend(&env.backend());
}

// Reads the global at the time of the call, because the window is created only inside
// RunLoopForASecond.
platform::Hwnd W() { return MainWindow; }

void BM_LoopCrossfade(benchmark::State& s) { RunLoopForASecond(s, [] { FadeInScene(W(), 3, 0); }); }
void BM_LoopThresholdWipe(benchmark::State& s) { RunLoopForASecond(s, [] { WipeIn(W(), 2, 0); }); }
void BM_LoopSoftWipe(benchmark::State& s) { RunLoopForASecond(s, [] { SoftWipeIn(W(), 2, 0); }); }
// The rectangle grows from (400, 300), the middle of the canvas.
void BM_LoopMaskedCrossfade(benchmark::State& s) { RunLoopForASecond(s, [] { RectangleIn(W(), 1, {400, 300}, 0); }); }
void BM_LoopSpin(benchmark::State& s) { RunLoopForASecond(s, [] { SpinAwayIn(W(), 2); }); }
void BM_LoopZoomIn(benchmark::State& s) { RunLoopForASecond(s, [] { ZoomTransitionIn(W(), 2, {}, 0, 1); }); }
// Differs from the zoom-in run only in the fourth argument, 1 instead of 0.
void BM_LoopZoomOut(benchmark::State& s) { RunLoopForASecond(s, [] { ZoomTransitionIn(W(), 2, {}, 1, 1); }); }
void BM_LoopBlurDissolve(benchmark::State& s) { RunLoopForASecond(s, [] { BlurDissolveIn(W(), 1); }); }
void BM_LoopPushSlide(benchmark::State& s) { RunLoopForASecond(s, [] { PushSlideIn(W(), 0, 2); }); }
void BM_LoopBrightnessFade(benchmark::State& s) { RunLoopForASecond(s, [] { FadeOutToColour(W(), 3, 0, 15); }); }

// One run already lasts about a second, so the count is fixed at one and the library does not
// repeat it to reach its minimum time.
BENCHMARK(BM_LoopCrossfade)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopThresholdWipe)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSoftWipe)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopMaskedCrossfade)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSpin)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopZoomIn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopZoomOut)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopBlurDissolve)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPushSlide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopBrightnessFade)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
