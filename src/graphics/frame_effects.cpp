/*
 * Renders altered copies of the scene into the frames of anmbuf, then plays them by copying one
 * after another to a surface and presenting it. A builder has to run first, because the players
 * show whatever frames the buffer holds. Frames are reached in two ways that must agree:
 * EffectFrame gives a view straight into the buffer, while CopyFrameTo addresses the same frame by
 * its row from the top. The Effect globals record the last build and playback.
 */
#include "graphics/frame_effects.h"

#include <algorithm>
#include <cstring>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "text/system_buttons.h"

namespace velmora {

s32 EffectMosaicCell = 0;
s32 EffectScatterRadius = 0;
s32 EffectScatterSeries = 0;
s32 EffectSequenceDone = 0;
s32 EffectFrameShown = 0;

namespace {

constexpr s32 kLastFrame = kEffectFrames - 1;
// Cells this large already cover any picture in one sample.
constexpr s32 kMaxMosaicCell = 1 << 20;

Rect Whole(const Image& image) { return Rect{0, 0, image.width, image.height}; }

// The scatter's generator: 0-32767, reseeded for every frame.
u32 g_scatter_seed = 1;
// A wrapping 32-bit congruential step whose bits 16 to 30 are returned, since the low bits of such
// a generator repeat with short periods. Seed 1 gives 1103527590 and so 16838.
s32 ScatterRandom() {
    g_scatter_seed = g_scatter_seed * 1103515245u + 12345u;
    return static_cast<s32>(g_scatter_seed >> 16 & 0x7FFF);
}

// The surface the builders and the players draw into: "backbuf" while the
// scene is prepared off screen.
s32 EffectTarget(s32 surface) { return SceneVisible() ? surface : kSurfaceBackBuf; }

bool ValidFrame(s32 k) { return k >= 0 && k < kEffectFrames && EffectFrame(k).bits != nullptr; }

// The players' own skip test: the waits' demo rules, without the demo abort
// and the cancel flag.
bool EffectSkipped() {
    // While DemoMode is set and DemoAbortable is not, no flag can skip the effect; otherwise a
    // cancel request counts only when Settings.mouse is 2.
    if (DemoMode != 0 && DemoAbortable == 0) return false;
    return SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2);
}

void CopyFrameTo(s32 surface, s32 k) {
    // A missing frame leaves the surface as it is, so a sequence shows the old picture for that
    // step rather than reading outside the buffer.
    if (!ValidFrame(k)) return;
    CopySurface(surface, kSurfaceAnmBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, k * kEffectFrameHeight);
}

// A frame is drawn first and shown after the delay.
void ShowFrame(platform::Hwnd hwnd, s32 surface, s32 k, s32 delay) {
    CopyFrameTo(surface, k);
    WaitEffectDelay(hwnd, delay);
    PresentFullScreen(hwnd);
}

void ShowSaved(platform::Hwnd hwnd, s32 surface, const Image& saved, s32 delay) {
    Blit(*SurfaceImage(surface), Point{0, 0}, saved, Whole(saved), BlendMode::Copy);
    WaitEffectDelay(hwnd, delay);
    PresentFullScreen(hwnd);
}

// A still keeps the look of the filtered scene: grey with its overlay, or
// the multiplied overlay.
void FilterEffectFrame(s32 surface) {
    const Image& s = *SurfaceImage(surface);
    const Rect overlay = Whole(FilterOverlayImage);
    // Grey wins when both flags are set. The filter is applied to the surface, not to the frame in
    // anmbuf, so a frame played twice is not filtered twice.
    if (SceneFilterFlags.grey != 0) {
        GreyImageRect(s, Whole(s));
        Blit(s, Point{0, 0}, FilterOverlayImage, overlay, BlendMode::Blend);
    } else if (SceneFilterFlags.multiply != 0) {
        Blit(s, Point{0, 0}, FilterOverlayImage, overlay, BlendMode::Multiply);
    }
}

// The shown frame becomes the scene in both scene surfaces.
void KeepShownFrame(s32 surface) {
    if (surface != kSurfaceMainBuf) CopySurface(kSurfaceMainBuf, surface, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    if (surface != kSurfaceBackBuf) CopySurface(kSurfaceBackBuf, surface, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
}

s32 ClampedRadius(s64 r) { return static_cast<s32>(std::clamp<s64>(r, 0, kMaxScatterRadius)); }

// The width and height two images and the caller's size share.
bool SharedSize(const Image& a, const Image& b, s32* width, s32* height) {
    // Width and height are narrowed in place to the smallest of the three sizes. The renderers
    // give up on a false result, which is how a frame missing from anmbuf, whose bits are null,
    // gets passed over.
    if (a.bits == nullptr || b.bits == nullptr || a.bytesPerPixel != 3 || b.bytesPerPixel != 3) return false;
    *width = std::min({*width, a.width, b.width});
    *height = std::min({*height, a.height, b.height});
    return *width > 0 && *height > 0;
}

s64 Stride(const Image& image) { return ImageStride(image.width, image.bytesPerPixel); }

}  // namespace

Image EffectFrame(s32 k) {
    const Image& anm = *SurfaceImage(kSurfaceAnmBuf);
    const s32 n = anm.height / kEffectFrameHeight;
    if (anm.bits == nullptr || anm.bytesPerPixel != 3 || k < 0 || k >= std::min(n, kEffectFrames)) return Image{};
    // Bottom-up rows: frame k starts n - 1 - k frames into the buffer.
    const s64 frame_bytes = Stride(anm) * kEffectFrameHeight;
    // The result borrows the surface's pixels and must not be released. In a buffer of eight
    // frames, frame 0 starts seven frames in and frame 7 at the first byte.
    return Image{anm.bits + (n - 1 - k) * frame_bytes, anm.width, kEffectFrameHeight, 3};
}

void WaitEffectDelay(platform::Hwnd hwnd, s32 n) {
    PumpOnceAndCheckQuit(hwnd);
    const u32 start = platform::Milliseconds();
    // The test below ends only above this value, so n 5 sleeps past 80 ms and n 0 still waits for
    // the clock to move on. Messages are pumped at the start, not during the sleep.
    const s64 ms = s64{n} * kEffectDelayUnitMs;
    while (platform::ClockDiff(platform::Milliseconds(), start) <= ms) platform::SleepFor(1);
}

void RenderMosaicFrame(const Image& source, const Image& destination, s32 width, s32 height, s32 cell) {
    if (!SharedSize(source, destination, &width, &height)) return;
    cell = std::clamp(cell, 1, kMaxMosaicCell);
    const s32 c = (cell - 1) / 2;
    const s64 ss = Stride(source), ds = Stride(destination);
    for (s32 r = 0; r < height; ++r) {
        const s32 sr = std::min(r / cell * cell + c, height - 1);
        const u8* in = source.bits + sr * ss;
        u8* out = destination.bits + r * ds;
        for (s32 x = 0; x < width; ++x) {
            // With cell 4, c is 1, so columns 4 to 7 all take column 5. A cell cut off by the edge
            // may have its middle outside: width 10 and cell 8 would give column 11 for x 9, held
            // at 9.
            const s32 sx = std::min(x / cell * cell + c, width - 1);
            std::memcpy(out + s64{x} * 3, in + s64{sx} * 3, 3);
        }
    }
}

s32 BuildMosaicFrames(platform::Hwnd, s32 surface, s32 cell, s32 group) {
    static constexpr s32 kFirst[3] = {0, 2, 4};
    static constexpr s32 kCount[3] = {2, 2, 4};
    if (group >= 0 && group <= 2) {
        const Image& scene = *SurfaceImage(EffectTarget(surface));
        for (s32 i = 0; i < kCount[group]; ++i) {
            const s32 k = kFirst[group] + i;
            const s64 size = s64{std::clamp(cell, 1, kMaxMosaicCell)} * (k + 1);
            RenderMosaicFrame(scene, EffectFrame(k), kCanvasWidth, kCanvasHeight,
                              static_cast<s32>(std::min<s64>(size, kMaxMosaicCell)));
        }
    }
    // The caller's own value is kept, not the clamped one, and it is recorded even when the group
    // is out of range and nothing was rendered.
    EffectMosaicCell = cell;
    EffectScatterRadius = EffectScatterSeries = EffectSequenceDone = EffectFrameShown = 0;
    return 0;
}

void PlayFrameSequences(platform::Hwnd hwnd, s32 surface, s32 delay_a, s32 delay_b, s32 delay_c) {
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    Image saved;
    if (main.bits == nullptr || CreateImage(&saved, main.width, main.height, main.bytesPerPixel) == 0) return;
    // Mainbuf may itself be the surface the frames are drawn on, so the scene to return to has to
    // be set aside first.
    Blit(saved, Point{0, 0}, main, Whole(main), BlendMode::Copy);
    PrepareRedraw(hwnd, 1);
    bool skipped = false;
    if (delay_a != 0) {
        for (s32 k = 0; k < 2; ++k) {
            if (EffectSkipped()) {
                skipped = true;
                break;
            }
            ShowFrame(hwnd, surface, k, delay_a);
        }
        ShowFrame(hwnd, surface, 0, delay_a);
        ShowSaved(hwnd, surface, saved, delay_a);
    }
    if (!skipped && delay_b != 0) {
        // A skip while rising goes to the falling part, whose test ends it.
        for (s32 k = 0; k < 3 && !skipped; ++k) {
            if (EffectSkipped()) skipped = true;
            else ShowFrame(hwnd, surface, k, delay_b);
        }
        // Frame 2 is already up, so the fall starts at 1: the whole sequence is 0, 1, 2, 1, 0,
        // then the saved scene.
        for (s32 k = 1; k >= 0; --k) {
            if (EffectSkipped()) {
                skipped = true;
                break;
            }
            ShowFrame(hwnd, surface, k, delay_b);
        }
        ShowSaved(hwnd, surface, saved, delay_b);
    }
    if (!skipped && delay_c != 0) {
        // Played to its end, this sequence does not return to the saved scene: frame 7 stays up
        // and goes into backbuf as well.
        for (s32 k = 0; k < kEffectFrames; ++k) {
            if (EffectSkipped()) {
                skipped = true;
                break;
            }
            ShowFrame(hwnd, surface, k, delay_c);
        }
        if (surface != kSurfaceBackBuf)
            CopySurface(kSurfaceBackBuf, surface, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    }
    if (skipped) {
        // A skip anywhere ends in the full effect's last frame.
        CopyFrameTo(kSurfaceMainBuf, kLastFrame);
        PresentFullScreen(hwnd);
    }
    ReleaseImage(&saved);
    EffectSequenceDone = 1;
}

void RenderScatterFrame(const Image& source, const Image& destination, s32 width, s32 height, s32 radius) {
    if (!SharedSize(source, destination, &width, &height)) return;
    // The clock's seconds are the seed, so frames rendered within one second draw the same series
    // of offsets.
    g_scatter_seed = static_cast<u32>(platform::CalendarSeconds());
    const s32 r = ClampedRadius(radius);
    const s32 span = 2 * r + 1;
    const s64 ss = Stride(source), ds = Stride(destination);
    for (s32 i = 0; i < height; ++i) {
        u8* out = destination.bits + i * ds;
        for (s32 j = 0; j < width; ++j) {
            // Radius 2 gives span 5 and offsets -2 to 2; radius 0 gives a plain copy. Clamping
            // repeats edge pixels instead of reading outside. Source and destination must be
            // different buffers, or pixels already scattered would be sampled again.
            const s32 dx = std::clamp(j + ScatterRandom() % span - r, 0, width - 1);
            const s32 dy = std::clamp(i + ScatterRandom() % span - r, 0, height - 1);
            std::memcpy(out + s64{j} * 3, source.bits + dy * ss + s64{dx} * 3, 3);
        }
    }
}

void SmoothFrame(const Image& source, const Image& destination, s32 width, s32 height) {
    // Always in place: the neighbours to the left and below are already smoothed.
    if (source.bits != destination.bits || !SharedSize(source, destination, &width, &height)) return;
    const s64 stride = Stride(destination);
    for (s32 r = 1; r < height - 1; ++r) {
        u8* row = destination.bits + r * stride;
        // Rows are stored bottom-up, so the row below in the picture comes earlier in memory.
        const u8* below = row - stride;
        const u8* above = row + stride;
        for (s32 x = 1; x < width - 1; ++x) {
            for (s32 b = 0; b < 3; ++b) {
                const s32 i = x * 3 + b;
                const s32 around = (row[i - 3] + row[i + 3] + below[i] + above[i]) / 4;
                // The pixel weighs two thirds and its neighbours' mean one third: 90 among 30, 30,
                // 60 and 60 gives (45 + 180) / 3 = 75.
                row[i] = static_cast<u8>((around + 2 * row[i]) / 3);
            }
        }
    }
}

s32 BuildScatterFrames(platform::Hwnd, s32 surface, s32 radius, s32 series) {
    const Image& scene = *SurfaceImage(EffectTarget(surface));
    const bool smooth = EffectsDisabled() != 0;
    const auto scatter = [&](const Image& from, s32 k, s64 r) {
        const Image frame = EffectFrame(k);
        RenderScatterFrame(from, frame, kCanvasWidth, kCanvasHeight, ClampedRadius(r));
        if (smooth) SmoothFrame(frame, frame, kCanvasWidth, kCanvasHeight);
    };
    if (series == 0) {
        scatter(scene, 0, radius);
    } else {
        const Image first = EffectFrame(0);
        if (first.bits != nullptr) Blit(first, Point{0, 0}, scene, Whole(scene), BlendMode::Copy);
        // Ascending order matters, since each frame samples the finished one before it, smoothing
        // included. Radius 4 scatters by 4, 8 and 12, so a pixel in frame 3 can come from up to 24
        // away on each axis. The 64-bit product lets a huge radius be clamped rather than
        // overflow.
        for (s32 k = 1; k <= 3; ++k) scatter(EffectFrame(k - 1), k, s64{radius} * k);
    }
    EffectMosaicCell = 0;
    EffectScatterRadius = radius;
    EffectScatterSeries = series != 0 ? 1 : 0;
    return 1;
}

void PlayEffectFrames(platform::Hwnd hwnd, s32 surface, s32 delay, s32 mode, s32 frame) {
    PrepareRedraw(hwnd, 1);
    const bool hidden = !SceneVisible();
    if (mode == 0) {
        // A frame that does not exist shows nothing and is not remembered.
        if (!ValidFrame(frame)) return;
        if (hidden) {
            CopyFrameTo(kSurfaceBackBuf, frame);
        } else {
            CopyFrameTo(surface, frame);
            FilterEffectFrame(surface);
            PresentFullScreen(hwnd);
            KeepShownFrame(surface);
        }
        EffectFrameShown = frame + 1;
        return;
    }
    const s32 first = mode == 1 ? 3 : 0;
    const s32 last = mode == 1 ? 0 : 3;
    const s32 step = first < last ? 1 : -1;
    // With the scene hidden, only the frame the run would end on is put into backbuf, without
    // presenting or waiting.
    if (hidden) {
        CopyFrameTo(kSurfaceBackBuf, last);
    } else {
        for (s32 k = first;; k += step) {
            if (EffectSkipped()) {
                CopyFrameTo(surface, last);
                PresentFullScreen(hwnd);
                break;
            }
            CopyFrameTo(surface, k);
            FilterEffectFrame(surface);
            PresentFullScreen(hwnd);
            WaitEffectDelay(hwnd, delay);
            if (k == last) break;
        }
        KeepShownFrame(surface);
    }
    EffectFrameShown = last + 1;
}

void ResetFrameEffectsState() {
    EffectMosaicCell = EffectScatterRadius = EffectScatterSeries = EffectSequenceDone = EffectFrameShown = 0;
    g_scatter_seed = 1;
}

}  // namespace velmora
