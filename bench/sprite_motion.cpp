// One frame of the sprite motion loop (four 400 x 600 32-bit sprites
// crossing the canvas over the prepared backdrop) beside pixman compositing
// the same sprites at the same places over the backdrop, clipped to the same
// rectangle, in the same run. Counters: ours_us and pixman_us per frame,
// ratio = ours / pixman (below 1 is faster); the loop allows 10 ms a frame.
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
#include "graphics/sprite_motions.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "platform/win_defs.h"
#include "sprite_layers.h"

namespace velmora {
namespace {

using namespace bench;

// The canvas is as tall as the sprites, so all the motion is horizontal and the sprites' y stays
// 0.
constexpr s32 kW = 800;
constexpr s32 kH = 600;
constexpr s32 kSprites = 4;
constexpr s32 kSpriteW = 400;
constexpr s32 kSpeed = 9;  // 2000 ms
// Milliseconds of simulated time between two frames; no real waiting takes place.
constexpr u32 kGap = 11;

// Starts are -400, -250, -100 and 50, targets 800, 650, 500 and 350. All sprites move right, over
// 1200, 900, 600 and 300 pixels, and overlap on the way.
s32 StartX(s32 i) { return -kSpriteW + 150 * i; }
s32 TargetX(s32 i) { return kW - 150 * i; }

struct Motion {
    Motion() {
        ResetGraphicsState();
        CreateSurface(platform::kNoWindow, kW, kH, 24, kSurfaceMainBuf);
        // The fixed seed gives the same backdrop and figures in every run, so timings compare
        // between runs.
        std::mt19937 rng(11);
        std::uniform_int_distribution<u32> colour(0, 0xFFFFFF);
        CreateImage(&backdrop, kW, kH, 3);
        for (s32 y = 0; y < kH; ++y)
            for (s32 x = 0; x < kW; ++x) Put(backdrop, x, y, colour(rng));
        for (s32 i = 0; i < kSprites; ++i) {
            SpriteFields f;
            f.x = StartX(i);
            f.y = 0;
            f.width = kSpriteW;
            f.height = kH;
            f.key = i + 1;
            f.blend = 1;
            // Arm and the benchmark address sprite i at table index i, so they depend on the
            // freshly reset table handing out 0 to 3 in this order.
            const s32 index = AddSpriteRecord(f);
            Image& picture = SpriteTable.pictures[index];
            CreateImage(&picture, kSpriteW, kH, 4);
            PaintFigure(picture, rng);
            // The runs and the bounds are both derived from the pixels, so they have to follow
            // PaintFigure.
            BuildImageRuns(picture);
            SpriteTable.bounds[index] = OpaqueBounds(picture);
        }
    }
    ~Motion() {
        ReleaseImage(&backdrop);
        ResetGraphicsState();
    }
    // Every sprite armed again from its start, so that each frame moves it.
    void Arm() {
        for (s32 i = 0; i < kSprites; ++i) {
            SpriteRecord& r = SpriteTable.records[i];
            r.x = static_cast<s16>(StartX(i));
            r.target_x = static_cast<s16>(TargetX(i));
            r.target_y = 0;
            r.motion_speed = kSpeed;
            r.motion_class = kMotionStays;
            r.fade = 0;
            r.alpha = 255;
        }
    }
    // Where sprite i stands at time t, in whole pixels, so that pixman draws at the loop's places.
    // Progress is in thousandths and the division truncates: sprite 1 at 333 is -250 + 900 * 333 /
    // 1000 = 49. Speed and class must match those set in Arm.
    s32 XAt(s32 i, u32 t) const {
        const s32 p = EaseProgress(static_cast<s32>(t), SpriteMotionDurations[kSpeed], kMotionStays);
        return StartX(i) + (TargetX(i) - StartX(i)) * p / 1000;
    }
    Image backdrop;
};

void BM_RenderMotionFrame_vs_Pixman(benchmark::State& state, pixman_format_code_t format) {
    Motion motion;
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    Image theirs;
    // The canvas's bytes per pixel must agree with the format: 3 for r8g8b8, 4 for x8r8g8b8.
    CreateImage(&theirs, kW, kH, format == PIXMAN_r8g8b8 ? 3 : 4);
    pixman_image_t* dst = Wrap(theirs, format);
    pixman_image_t* back = Wrap(motion.backdrop, PIXMAN_r8g8b8);
    pixman_image_t* sprites[kSprites];
    for (s32 i = 0; i < kSprites; ++i) sprites[i] = Wrap(SpriteTable.pictures[i], PIXMAN_a8r8g8b8);

    const u32 duration = static_cast<u32>(SpriteMotionDurations[kSpeed]);
    u32 now = kGap;
    double ours = 0, pixman = 0;
    for (auto _ : state) {
        // Steps through the motion and starts over before it ends: 22, 33 and so on up to 1991,
        // then 11 again. As now is never below kGap, last cannot go below 0.
        now = now + kGap >= duration ? kGap : now + kGap;
        const u32 last = now - kGap;
        motion.Arm();
        const double t = Seconds([&] { RenderMotionFrame(motion.backdrop, 0, 0, now, last, 0); });
        // Only our time is reported as the iteration's; arming and pixman's part stay outside it,
        // and pixman's time shows up in the counters alone.
        state.SetIterationTime(t);
        ours += t;
        // The same rectangle: every sprite's opaque part at both places.
        s32 left = kW, right = 0, top = kH, bottom = 0;
        // The union of the old and new places is what a frame must repaint: the old to restore the
        // backdrop, the new to draw the sprite.
        for (s32 i = 0; i < kSprites; ++i) {
            const Rect& b = SpriteTable.bounds[i];
            for (u32 at : {last, now}) {
                left = std::min(left, b.left + motion.XAt(i, at));
                right = std::max(right, b.right + motion.XAt(i, at));
            }
            top = std::min(top, b.top);
            bottom = std::max(bottom, b.bottom);
        }
        // The unsigned casts below need right > left. Sprite 3 guarantees it, since it travels
        // from 50 to 350 and so stays wholly on the canvas.
        left = std::max(left, 0);
        right = std::min(right, kW);
        pixman += Seconds([&] {
            pixman_region32_t clip;
            pixman_region32_init_rect(&clip, left, top, static_cast<unsigned>(right - left),
                                      static_cast<unsigned>(bottom - top));
            // pixman keeps its own copy of the region, so the local one can be finished below.
            pixman_image_set_clip_region32(dst, &clip);
            // The backdrop goes down first and erases the previous frame inside the clip; the
            // sprites then follow in index order.
            pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
            for (s32 i = 0; i < kSprites; ++i)
                pixman_image_composite32(PIXMAN_OP_OVER, sprites[i], nullptr, dst, 0, 0, 0, 0, motion.XAt(i, now), 0,
                                         kSpriteW, kH);
            pixman_region32_fini(&clip);
        });
        benchmark::DoNotOptimize(main.bits);
        benchmark::DoNotOptimize(theirs.bits);
    }
    ReportVsPixman(state, ours, pixman);
    // The wrappers point into our images' pixels without owning them, so they are dropped before
    // theirs is released and before motion is destroyed.
    for (pixman_image_t* p : sprites) pixman_image_unref(p);
    pixman_image_unref(back);
    pixman_image_unref(dst);
    ReleaseImage(&theirs);
}

// The same 24-bit canvas as ours, and pixman's own fast x8r8g8b8 one.
BENCHMARK_CAPTURE(BM_RenderMotionFrame_vs_Pixman, r8g8b8, PIXMAN_r8g8b8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderMotionFrame_vs_Pixman, x8r8g8b8, PIXMAN_x8r8g8b8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
