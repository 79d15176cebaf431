// Pieces shared by the benchmarks that draw sprites over a backdrop beside
// pixman: a stopwatch, a sprite figure, and our images seen by pixman.
#pragma once
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>

#include "graphics/image.h"

namespace velmora::bench {

inline double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void Put(const Image& image, s32 x, s32 y, u32 v) {
    u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    for (s32 i = 0; i < image.bytesPerPixel; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// A standing figure filling a 32-bit picture: an opaque ellipse with a soft
// rim two pixels wide, transparent around it, noisy colours.
inline void PaintFigure(const Image& image, std::mt19937& rng) {
    std::uniform_int_distribution<u32> colour(0, 0xFFFFFF);
    const double cx = image.width / 2.0, cy = image.height * 0.6, rx = image.width * 0.4, ry = image.height * 0.45;
    for (s32 y = 0; y < image.height; ++y) {
        for (s32 x = 0; x < image.width; ++x) {
            const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
            const u32 a = static_cast<u32>(std::clamp((1.0 - d) * rx * 128 + 128, 0.0, 255.0));
            Put(image, x, y, a << 24 | (a != 0 ? colour(rng) : 0));
        }
    }
}

// Our image's pixels as pixman sees them, row by row as they lie in memory.
inline pixman_image_t* Wrap(const Image& image, pixman_format_code_t format) {
    return pixman_image_create_bits(format, image.width, image.height, reinterpret_cast<uint32_t*>(image.bits),
                                    static_cast<int>(ImageStride(image.width, image.bytesPerPixel)));
}

// The counters of a run timed both ways: microseconds a frame each, and
// ours / pixman (below 1 is faster).
inline void ReportVsPixman(benchmark::State& state, double ours, double pixman) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["pixman_us"] = pixman / n * 1e6;
    state.counters["ratio"] = pixman > 0 ? ours / pixman : 0;
}

}  // namespace velmora::bench
