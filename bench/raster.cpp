// The raster core on full 800 x 600 frames, each operation timed beside
// pixman's nearest operator on the same pixels in the same run. Counters:
// ours_us and pixman_us per frame, ratio = ours / pixman (below 1 is
// faster), scalar_us for our portable reference rows.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "graphics/alpha_runs.h"
#include "graphics/blit.h"
#include "graphics/kernels.h"
#include "graphics/raster_path.h"
#include "support/random_image.h"

namespace velmora {
namespace {

using testing::AlphaStyle;
using testing::TestImage;

constexpr s32 kW = 800;
constexpr s32 kH = 600;

// The same depth, style and seed give the same picture, since the generator is made afresh on each
// call.
TestImage Random(s32 bpp, AlphaStyle style, u32 seed) {
    std::mt19937 rng(seed);
    TestImage image(kW, kH, bpp);
    image.Randomise(rng, style);
    return image;
}

// A sprite sheet as the scene shows it: overlapping discs, opaque inside
// with a soft rim about two pixels wide, transparent around, noisy colours.
TestImage SpriteLike(u32 seed) {
    // Random starts its own generator from the same seed, so the noise and the disc positions are
    // both fixed by this one number.
    std::mt19937 rng(seed);
    TestImage image = Random(4, AlphaStyle::Uniform, seed);
    std::uniform_real_distribution<double> x(0, kW), y(0, kH), r(60, 220);
    struct Disc {
        double x, y, r;
    };
    std::vector<Disc> discs;
    for (int i = 0; i < 7; ++i) discs.push_back({x(rng), y(rng), r(rng)});
    for (s32 py = 0; py < kH; ++py) {
        for (s32 px = 0; px < kW; ++px) {
            double cover = 0;
            for (const Disc& d : discs) {
                // Alpha falls by 128 per pixel of distance and is 128 on the circle itself: one
                // pixel inside gives 256, cut to 255 below, and one pixel outside gives 0.
                const double edge = (d.r - std::hypot(px - d.x, py - d.y)) * 128 + 128;
                // The strongest disc wins where several overlap, so a soft rim does not show
                // inside another disc. Starting from 0 also drops the negative values far outside.
                cover = std::max(cover, std::min(255.0, edge));
            }
            // Keeps the noisy colour in the low 24 bits and replaces the random alpha.
            image.SetPixel(px, py, (image.Pixel(px, py) & 0xFFFFFF) | u32(std::max(0.0, cover)) << 24);
        }
    }
    return image;
}

// Lines of text as coverage: 24-pixel cells of short strokes two or three
// pixels wide with half-covered edges.
TestImage GlyphLike(u32 seed) {
    std::mt19937 rng(seed);
    TestImage mask(kW, kH, 1);
    std::uniform_int_distribution<s32> pos(2, 20), len(6, 18), width(2, 3), strokes(3, 5), across(0, 1);
    // Line starts run from 0 to 576 in steps of 32, and 576 + 24 just fits 600; across, the last
    // cell starts at 768, as 792 + 24 would pass 800.
    for (s32 cy = 0; cy + 24 <= kH; cy += 32) {
        for (s32 cx = 0; cx + 24 <= kW; cx += 24) {
            for (s32 k = strokes(rng); k > 0; --k) {
                const bool horizontal = across(rng) != 0;
                // Halving gives starts 1 to 10 pixels from the cell's corner, so the rim at -1
                // never goes below zero. A stroke can still leave its cell: 576 + 10 + 18 = 604
                // passes the bottom, which is why px and py are checked below.
                const s32 x0 = cx + pos(rng) / 2, y0 = cy + pos(rng) / 2, l = len(rng), w = width(rng);
                for (s32 a = -1; a <= l; ++a) {
                    for (s32 b = -1; b <= w; ++b) {
                        const s32 px = horizontal ? x0 + a : x0 + b, py = horizontal ? y0 + b : y0 + a;
                        const bool rim = a < 0 || a == l || b < 0 || b == w;
                        const u32 v = rim ? 128 : 255;
                        // Writing just the larger value keeps the half-covered rim of a later
                        // stroke from cutting into a solid earlier one.
                        if (px < kW && py < kH && mask.Pixel(px, py) < v) mask.SetPixel(px, py, v);
                    }
                }
            }
        }
    }
    return mask;
}

// A text layer after the shadow pass: empty but for the mask drawn in black
// two pixels down and right.
TestImage ShadowLayer(const TestImage& mask) {
    TestImage layer(kW, kH, 4);
    layer.Fill(0);
    DrawColourThroughMask(layer, {2, 2}, mask, 0, {0, 0, kW, kH}, BlendMode::Blend);
    return layer;
}

// A translucent window panel: a colour gradient at alpha 160.
TestImage Panel() {
    TestImage panel(kW, kH, 4);
    // Red grows with x and blue with y, each from 0 to 254: x = 400 gives 400 * 255 / 800 = 127.
    // Green stays 0.
    for (s32 y = 0; y < kH; ++y)
        for (s32 x = 0; x < kW; ++x) panel.SetPixel(x, y, 0xA0000000u | u32(x * 255 / kW) << 16 | u32(y * 255 / kH));
    return panel;
}

// pixman uses the image's own memory and does not free it, so the image must outlive the wrapper.
// The stride comes from the image, not from width, which lets a 24-bit image be seen as 2400
// one-byte pixels a row.
pixman_image_t* Wrap(TestImage& image, pixman_format_code_t format, s32 width = kW) {
    return pixman_image_create_bits(format, width, kH, reinterpret_cast<uint32_t*>(image.image().bits),
                                    static_cast<int>(ImageStride(image.width(), image.image().bytesPerPixel)));
}

double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `ours` (vector rows), `ours` again on the scalar rows, and `theirs`,
// each on a fresh copy of `pristine` per frame.
void Compare(benchmark::State& state, const TestImage& pristine, const std::function<void(TestImage&)>& ours,
             const std::function<void(TestImage&)>& theirs) {
    TestImage work = pristine;
    double oursTotal = 0, scalarTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        // Copies stay outside the timers. Without them each blend would run on the result of the
        // one before, and the three sides would see different pixels.
        work = pristine;
        SetRasterPath(BestRasterPath());
        const double t = Seconds([&] { ours(work); });
        state.SetIterationTime(t);
        oursTotal += t;
        work = pristine;
        SetRasterPath(RasterPath::Scalar);
        scalarTotal += Seconds([&] { ours(work); });
        // Puts the vector rows back, so that code after this loop does not run on the scalar ones.
        SetRasterPath(BestRasterPath());
        work = pristine;
        theirsTotal += Seconds([&] { theirs(work); });
        benchmark::DoNotOptimize(work.image().bits);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursTotal / n * 1e6;
    state.counters["scalar_us"] = scalarTotal / n * 1e6;
    state.counters["pixman_us"] = theirsTotal / n * 1e6;
    state.counters["ratio"] = theirsTotal > 0 ? oursTotal / theirsTotal : 0;
}

void Composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, pixman_image_t* dst, s32 width = kW) {
    // The zeros are the source, mask and target offsets: all three pictures are aligned at the
    // corner.
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, width, kH);
}

const Rect kWhole{0, 0, kW, kH};

void BM_Copy24_vs_Src(benchmark::State& state) {
    TestImage src = Random(3, AlphaStyle::Uniform, 1);
    pixman_image_t* ps = Wrap(src, PIXMAN_r8g8b8);
    Compare(
        state, Random(3, AlphaStyle::Uniform, 2), [&](TestImage& d) { Blit(d, {0, 0}, src, kWhole, BlendMode::Copy); },
        [&](TestImage& d) {
            // Wrapped anew on each call because the frame is handed over as an argument; in
            // Compare this small cost counts as pixman's time.
            pixman_image_t* pd = Wrap(d, PIXMAN_r8g8b8);
            Composite(PIXMAN_OP_SRC, ps, nullptr, pd);
            pixman_image_unref(pd);
        });
    pixman_image_unref(ps);
}

// Ours onto the 24-bit scene, pixman onto the same scene held as x8r8g8b8
// (its fast path), same source pixels.
void CompareWithX888(benchmark::State& state, const TestImage& sprite, const std::function<void(TestImage&)>& ours,
                     pixman_op_t op) {
    // CompareWithR888 uses seed 4 as well, so both comparisons draw onto the same scene.
    const TestImage scene = Random(3, AlphaStyle::Uniform, 4);
    TestImage scene32(kW, kH, 4);
    // The same colours at four bytes per pixel, so the two targets differ in layout but not in
    // content.
    for (s32 y = 0; y < kH; ++y) ExpandRowBgrToBgra(ImageRow(scene32, y), ImageRow(scene, y), kW);
    TestImage source = sprite;
    pixman_image_t* ps = Wrap(source, PIXMAN_a8r8g8b8);
    TestImage mine = scene, theirs = scene32;
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        mine = scene;
        const double t = Seconds([&] { ours(mine); });
        state.SetIterationTime(t);
        oursTotal += t;
        theirs = scene32;
        // Made after the copy, which may move the pixels, and outside the timer, unlike in the
        // comparisons through Compare.
        pixman_image_t* pd = Wrap(theirs, PIXMAN_x8r8g8b8);
        theirsTotal += Seconds([&] { Composite(op, ps, nullptr, pd); });
        pixman_image_unref(pd);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursTotal / n * 1e6;
    state.counters["pixman_us"] = theirsTotal / n * 1e6;
    state.counters["ratio"] = oursTotal / theirsTotal;
    pixman_image_unref(ps);
}

void CompareWithR888(benchmark::State& state, const TestImage& sprite, const std::function<void(TestImage&)>& ours,
                     pixman_op_t op) {
    // Wrap needs a non-const image, hence the copy; our side still draws from the sprite its
    // caller named.
    TestImage source = sprite;
    pixman_image_t* ps = Wrap(source, PIXMAN_a8r8g8b8);
    Compare(state, Random(3, AlphaStyle::Uniform, 4), ours, [&](TestImage& d) {
        pixman_image_t* pd = Wrap(d, PIXMAN_r8g8b8);
        Composite(op, ps, nullptr, pd);
        pixman_image_unref(pd);
    });
    pixman_image_unref(ps);
}

// Built on the first call and shared from then on. The benchmarks that use it fetch it once before
// timing, so the costly build is over by then and the calls inside the timed lambdas merely return
// the reference.
const TestImage& Sprite() {
    static const TestImage sprite = SpriteLike(3);
    return sprite;
}

void BM_Blend32To24_vs_OverR8G8B8(benchmark::State& state) {
    CompareWithR888(
        state, Sprite(), [](TestImage& d) { Blit(d, {0, 0}, Sprite(), kWhole, BlendMode::Blend); }, PIXMAN_OP_OVER);
}

void BM_Blend32To24_vs_OverX8R8G8B8(benchmark::State& state) {
    CompareWithX888(
        state, Sprite(), [](TestImage& d) { Blit(d, {0, 0}, Sprite(), kWhole, BlendMode::Blend); }, PIXMAN_OP_OVER);
}

void BM_Blend32To24Runs_vs_OverX8R8G8B8(benchmark::State& state) {
    TestImage sprite = Sprite();
    // The run list is built for this local copy, the very object our side blits, rather than for
    // the shared Sprite(). pixman reads a further copy made in CompareWithX888.
    BuildImageRuns(sprite);
    CompareWithX888(
        state, sprite, [&](TestImage& d) { Blit(d, {0, 0}, sprite, kWhole, BlendMode::Blend); }, PIXMAN_OP_OVER);
    // Done while the sprite still exists, so the list does not outlast its picture.
    ForgetImageRuns(sprite);
}

// Stress: alpha changing every few pixels, no run list.
void BM_Blend32To24Busy_vs_OverX8R8G8B8(benchmark::State& state) {
    const TestImage busy = Random(4, AlphaStyle::Sprite, 3);
    CompareWithX888(
        state, busy, [&](TestImage& d) { Blit(d, {0, 0}, busy, kWhole, BlendMode::Blend); }, PIXMAN_OP_OVER);
}

void BM_Multiply32To24_vs_Multiply(benchmark::State& state) {
    CompareWithR888(
        state, Sprite(), [](TestImage& d) { Blit(d, {0, 0}, Sprite(), kWhole, BlendMode::Multiply); },
        PIXMAN_OP_MULTIPLY);
}

// Differs from the benchmark above in pixman's target, x8r8g8b8 instead of packed 24-bit, and has
// no scalar timing.
void BM_Multiply32To24_vs_MultiplyX8R8G8B8(benchmark::State& state) {
    CompareWithX888(
        state, Sprite(), [](TestImage& d) { Blit(d, {0, 0}, Sprite(), kWhole, BlendMode::Multiply); },
        PIXMAN_OP_MULTIPLY);
}

void Over32(benchmark::State& state, const TestImage& source, const TestImage& target) {
    TestImage src = source;
    pixman_image_t* ps = Wrap(src, PIXMAN_a8r8g8b8);
    Compare(
        state, target, [&](TestImage& d) { Blit(d, {0, 0}, src, kWhole, BlendMode::Blend); },
        [&](TestImage& d) {
            pixman_image_t* pd = Wrap(d, PIXMAN_a8r8g8b8);
            Composite(PIXMAN_OP_OVER, ps, nullptr, pd);
            pixman_image_unref(pd);
        });
    pixman_image_unref(ps);
}

// A sprite over a translucent panel: over composition on its rim only.
void BM_Over32To32_vs_OverA8R8G8B8(benchmark::State& state) { Over32(state, Sprite(), Panel()); }

// Stress: every pixel translucent over translucent, each one composed.
void BM_Over32To32Translucent_vs_OverA8R8G8B8(benchmark::State& state) {
    // Different seeds keep the source and target alphas independent of each other.
    Over32(state, Random(4, AlphaStyle::Uniform, 7), Random(4, AlphaStyle::Uniform, 8));
}

void Glyphs(benchmark::State& state, const TestImage& coverage, const TestImage& layer) {
    TestImage mask = coverage;
    pixman_image_t* pm = Wrap(mask, PIXMAN_a8);
    // The channels are 16 bits wide in pixman, so this is opaque white, the counterpart of
    // 0xFFFFFF on our side.
    const pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&white);
    Compare(
        state, layer, [&](TestImage& d) { DrawColourThroughMask(d, {0, 0}, mask, 0xFFFFFF, kWhole, BlendMode::Blend); },
        [&](TestImage& d) {
            pixman_image_t* pd = Wrap(d, PIXMAN_a8r8g8b8);
            Composite(PIXMAN_OP_OVER, solid, pm, pd);
            pixman_image_unref(pd);
        });
    pixman_image_unref(solid);
    pixman_image_unref(pm);
}

// A page of glyphs in white over their own shadow on an empty text layer.
void BM_GlyphMask_vs_OverSolidA8(benchmark::State& state) {
    const TestImage mask = GlyphLike(9);
    // One mask makes both the shadow and the glyphs, so the white strokes partly cover the black
    // ones drawn two pixels off.
    Glyphs(state, mask, ShadowLayer(mask));
}

// Stress: dense random coverage over a layer of random alphas.
void BM_GlyphMaskDense_vs_OverSolidA8(benchmark::State& state) {
    Glyphs(state, Random(1, AlphaStyle::Sprite, 9), Random(4, AlphaStyle::Sprite, 10));
}

// The transition crossfade over the canvas bytes, beside ADD over the same
// 1440000 bytes seen as an a8 picture.
void BM_Crossfade_vs_Add(benchmark::State& state) {
    TestImage a = Random(3, AlphaStyle::Uniform, 11), b = Random(3, AlphaStyle::Uniform, 12);
    // The width counts bytes, 800 * 3 = 2400, so that the a8 view covers each colour byte.
    pixman_image_t* pb = Wrap(b, PIXMAN_a8, kW * 3);
    // The target is also the first input, so the fade works in place; the fresh copy from Compare
    // keeps the frames alike.
    Compare(
        state, a, [&](TestImage& d) { Crossfade(d, 100, d, b); },
        [&](TestImage& d) {
            pixman_image_t* pd = Wrap(d, PIXMAN_a8, kW * 3);
            Composite(PIXMAN_OP_ADD, pb, nullptr, pd, kW * 3);
            pixman_image_unref(pd);
        });
    pixman_image_unref(pb);
}

// Manual time makes our vector run the reported figure; the other timings appear just as counters.
BENCHMARK(BM_Copy24_vs_Src)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend32To24_vs_OverR8G8B8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend32To24_vs_OverX8R8G8B8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend32To24Runs_vs_OverX8R8G8B8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend32To24Busy_vs_OverX8R8G8B8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Multiply32To24_vs_Multiply)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Multiply32To24_vs_MultiplyX8R8G8B8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Over32To32_vs_OverA8R8G8B8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Over32To32Translucent_vs_OverA8R8G8B8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphMask_vs_OverSolidA8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphMaskDense_vs_OverSolidA8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crossfade_vs_Add)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
