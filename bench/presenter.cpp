// The upload of the whole 800 x 600 canvas into the presenter's tiles beside
// ExpandRowBgrToBgra over the same rows into a plain buffer, in the same
// run. Counters: ours_us, rows_us and ratio = ours / rows (the goal: within
// 1.2, below a millisecond).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <random>
#include <vector>

#include "frame/engine_state.h"
#include "frame/presenter.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/image.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/windows.h"

namespace velmora {
namespace {

constexpr s32 kW = 800;
constexpr s32 kH = 600;

// Wall time of one call on the monotonic clock; the indirect call through std::function is inside
// the reading on both sides.
double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The benchmark calls the upload directly, so the window needs nothing beyond default message
// handling.
platform::sptr Proc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    return platform::DefWindowProc(hwnd, message, wparam, lparam);
}

void BM_UploadFrameToTextures_vs_ExpandRows(benchmark::State& state) {
    platform::HeadlessBackend backend;
    platform::ResetPlatform();
    platform::SetBackend(&backend);
    platform::WindowClassDesc c;
    c.name = "bench";
    c.proc = &Proc;
    platform::RegisterWindowClass(c);
    MainWindow = platform::CreateWindowRecord(0, "bench", "bench", 0xCB0000, 0, 0, 806, 646, platform::kNoWindow, 0);
    Settings.nodx = 0;
    if (InitVirtualFullScreen() != 0) {
        state.SkipWithError("no presenter");
        return;
    }
    std::vector<u8> canvas(static_cast<size_t>(kW) * kH * 3);
    std::mt19937 rng(3);
    for (u8& b : canvas) b = static_cast<u8>(rng());
    // Borrows the vector's memory, so canvas must stay alive and keep its size, and the image is
    // not released. Rows of 2400 bytes need no padding to reach a multiple of four.
    Image image{canvas.data(), kW, kH, 3};
    std::vector<u8> plain(static_cast<size_t>(kW) * kH * 4);

    double ours = 0, rows = 0;
    for (auto _ : state) {
        const double t = Seconds([&] { UploadFrameToTextures(MainWindow, &image, nullptr); });
        state.SetIterationTime(t);
        ours += t;
        rows += Seconds([&] {
            // The canvas is read from its last row back, so bottom-up storage comes out top-down:
            // output row 0 is canvas row 599, at byte 599 * 2400 = 1437600, and output row 599
            // starts at byte 0.
            for (s32 y = 0; y < kH; ++y)
                ExpandRowBgrToBgra(plain.data() + static_cast<size_t>(y) * kW * 4,
                                   canvas.data() + static_cast<size_t>(kH - 1 - y) * kW * 3, kW);
        });
        benchmark::DoNotOptimize(plain.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["rows_us"] = rows / n * 1e6;
    state.counters["ratio"] = rows > 0 ? ours / rows : 0;
    // The presenter is released while the window and the backend are still in place; the backend
    // is a local, so its pointer is cleared before it goes out of scope.
    ReleaseDirect3D();
    platform::ResetPlatform();
    platform::SetBackend(nullptr);
}

BENCHMARK(BM_UploadFrameToTextures_vs_ExpandRows)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
