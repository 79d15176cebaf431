// The redraw of the whole scene (a background picture, eight 400 x 600
// 32-bit sprites and the grey filter's overlay) beside pixman compositing
// the same layers (SRC, then OVER each) in the same run. Counters: ours_us
// and pixman_us per frame, ratio = ours / pixman (below 1 is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>

#include "graphics/alpha_runs.h"
#include "graphics/graphics_state.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "sprite_layers.h"

namespace velmora {
namespace {

using namespace bench;

constexpr s32 kW = 800;
constexpr s32 kH = 600;
constexpr s32 kSprites = 8;
constexpr s32 kSpriteW = 400;

// The scene as the engine holds it after a grey filter over eight sprites.
struct Scene {
    Scene() {
        ResetGraphicsState();
        CreateSurface(platform::kNoWindow, kW, kH, 24, kSurfaceMainBuf);
        std::mt19937 rng(7);
        std::uniform_int_distribution<u32> colour(0, 0xFFFFFF);
        CreateImage(&BackgroundImage, kW, kH, 3);
        for (s32 y = 0; y < kH; ++y)
            for (s32 x = 0; x < kW; ++x) Put(BackgroundImage, x, y, colour(rng));
        BackgroundId = kFirstPictureBackground;
        for (s32 i = 0; i < kSprites; ++i) {
            SpriteFields f;
            f.x = i * 50;
            f.y = 0;
            f.width = kSpriteW;
            f.height = kH;
            f.key = i + 1;
            f.blend = 1;
            const s32 index = AddSpriteRecord(f);
            Image& picture = SpriteTable.pictures[index];
            CreateImage(&picture, kSpriteW, kH, 4);
            PaintFigure(picture, rng);
            BuildImageRuns(picture);
            SpriteTable.bounds[index] = OpaqueBounds(picture);
        }
        CreateImage(&FilterOverlayImage, kW, kH, 4);
        for (s32 y = 0; y < kH; ++y)
            for (s32 x = 0; x < kW; ++x) Put(FilterOverlayImage, x, y, 0x40000000u | (x * 3 & 0xFF) << 16 | 0x2040);
        SceneFilterFlags.grey = 1;
    }
    ~Scene() { ResetGraphicsState(); }
};

// pixman draws into its own copy of the canvas in `format`.
void BM_RedrawSceneRect_vs_PixmanLayers(benchmark::State& state, pixman_format_code_t format) {
    Scene scene;
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    const s32 bpp = format == PIXMAN_r8g8b8 ? 3 : 4;
    Image theirs;
    CreateImage(&theirs, kW, kH, bpp);
    pixman_image_t* dst = Wrap(theirs, format);
    pixman_image_t* bg = Wrap(BackgroundImage, PIXMAN_r8g8b8);
    pixman_image_t* overlay = Wrap(FilterOverlayImage, PIXMAN_a8r8g8b8);
    pixman_image_t* sprites[kSprites];
    for (s32 i = 0; i < kSprites; ++i) sprites[i] = Wrap(SpriteTable.pictures[i], PIXMAN_a8r8g8b8);

    double ours = 0, pixman = 0;
    for (auto _ : state) {
        const double t = Seconds([&] { RedrawSceneRect(platform::kNoWindow, kSurfaceMainBuf, Rect{0, 0, kW, kH}, 0); });
        state.SetIterationTime(t);
        ours += t;
        pixman += Seconds([&] {
            pixman_image_composite32(PIXMAN_OP_SRC, bg, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
            for (s32 i = 0; i < kSprites; ++i)
                pixman_image_composite32(PIXMAN_OP_OVER, sprites[i], nullptr, dst, 0, 0, 0, 0, i * 50, 0, kSpriteW, kH);
            pixman_image_composite32(PIXMAN_OP_OVER, overlay, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        });
        benchmark::DoNotOptimize(main.bits);
        benchmark::DoNotOptimize(theirs.bits);
    }
    ReportVsPixman(state, ours, pixman);
    for (pixman_image_t* p : sprites) pixman_image_unref(p);
    pixman_image_unref(overlay);
    pixman_image_unref(bg);
    pixman_image_unref(dst);
    ReleaseImage(&theirs);
}

// The same 24-bit canvas as ours, and pixman's own fast x8r8g8b8 one.
BENCHMARK_CAPTURE(BM_RedrawSceneRect_vs_PixmanLayers, r8g8b8, PIXMAN_r8g8b8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RedrawSceneRect_vs_PixmanLayers, x8r8g8b8, PIXMAN_x8r8g8b8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
