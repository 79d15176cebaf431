// One step of the plain upward pan (the window copied into "virtualbuf", the
// window's picture scrolled, the upload and the repaint of the uncovered
// strip through the window procedure) and one sub-step of the dithered
// fade-out (a seventh of the picture's bytes lowered and the window
// presented, and the bytes alone), each beside a memcpy of the 800 x 600 canvas in the same run. Counters:
// ours_us, memcpy_us and ratio = ours / memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "graphics/graphics_state.h"
#include "graphics/pan_styles.h"
#include "graphics/panning.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/windows.h"

namespace velmora {
namespace {

constexpr s32 kW = 800;
constexpr s32 kH = 600;
constexpr s32 kPictureH = 1200;

double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The main window with its own procedure, the canvas surfaces and a tall
// picture in "cgbuf" and "scrollbuf".
struct PanScene {
    platform::HeadlessBackend backend;
    PanScene() {
        platform::ResetPlatform();
        platform::SetBackend(&backend);
        ResetGraphicsState();
        platform::WindowClassDesc desc;
        desc.name = "bench";
        desc.proc = &MainWndProc;
        platform::RegisterWindowClass(desc);
        MainWindow = platform::CreateWindowRecord(0, "bench", "bench", platform::WS_POPUP, 0, 0, kW, kH,
                                                  platform::kNoWindow, 0);
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf})
            CreateSurface(MainWindow, kW, kH, 24, index);
        for (s32 index : {kSurfaceCgBuf, kSurfaceScrollBuf, kSurfaceCgBuf3})
            CreateSurface(MainWindow, kW, kPictureH, 24, index);
        for (s32 index : {kSurfaceCgBuf, kSurfaceScrollBuf}) {
            const Image& p = *SurfaceImage(index);
            for (s64 i = 0; i < ImageByteSize(p); ++i) p.bits[i] = static_cast<u8>(i * 7 + i / 2400);
        }
        platform::UpdateWindow(MainWindow);
    }
    ~PanScene() {
        DestroyAllSurfaces(MainWindow);
        platform::ResetCanvas();
        platform::ResetPlatform();
        platform::SetBackend(nullptr);
        ResetGraphicsState();
    }
};

// Each iteration times `step` and then a memcpy of the canvas; the counters
// give both per iteration and their ratio.
void TimeBesideMemcpy(benchmark::State& state, const std::function<void()>& step) {
    std::vector<u8> from(static_cast<size_t>(kW) * kH * 3, 1), to(from.size());
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const double t = Seconds(step);
        state.SetIterationTime(t);
        ours += t;
        reference += Seconds([&] { std::memcpy(to.data(), from.data(), from.size()); });
        benchmark::DoNotOptimize(to.data());
        platform::ClearCanvasEvents();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["memcpy_us"] = reference / n * 1e6;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}

void BM_PlainPanStep_vs_Memcpy(benchmark::State& state) {
    PanScene scene;
    const PanWindow pan{0, 0, 0, kW, kH, kW, kPictureH};
    ScreenEffectMode = 2;
    s32 p = 0;
    TimeBesideMemcpy(state, [&] {
        p = (p + 2) % (kPictureH - kH);
        DrawVerticalPanStep(MainWindow, pan, pan.SourceAt(p), 2);
    });
    ScreenEffectMode = 0;
}
BENCHMARK(BM_PlainPanStep_vs_Memcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);

// With `present`, the window drawn and presented as every fade step does.
void BM_DitherFadeSubStep_vs_Memcpy(benchmark::State& state) {
    PanScene scene;
    const PanWindow pan{0, 0, 0, kW, kH, kW, kPictureH};
    const Image& picture = *SurfaceImage(kSurfaceCgBuf);
    const bool present = state.range(0) != 0;
    s32 k = 0;
    TimeBesideMemcpy(state, [&] {
        k = (k + 1) % kFadeSubSteps;
        LowerFadeBytes(picture.bits, ImageByteSize(picture), k, 31);
        if (present) DrawPlainWindow(MainWindow, kSurfaceCgBuf, pan, 300);
    });
    state.SetLabel(present ? "bytes and present" : "bytes alone");
}
BENCHMARK(BM_DitherFadeSubStep_vs_Memcpy)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
