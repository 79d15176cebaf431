/*
 * Plays a pan of a picture through a window, blocking until it is done: an entry style, the
 * scroll, an exit style, then FinishScroll. RunBlockingPan picks the stages and threads one
 * position through them; a stage returns -1 when a wait was cancelled, which skips the remaining
 * stages but not the finish. Positions are 64-bit and clamped when drawn, so loops may overshoot
 * the end. The fade-ins raise kSurfaceCgBuf3 towards kSurfaceCgBuf, and the fade-outs darken
 * kSurfaceCgBuf in place, so its picture is spent afterwards.
 */
#include "frame/presenter.h"
#include "graphics/pan_styles.h"

#include <algorithm>
#include <cstring>

#include "graphics/compose.h"
#include "graphics/panning.h"
#include "graphics/surfaces.h"
#include "graphics/transition_catalogue.h"
#include "platform/clock.h"
#include "platform/windows.h"

namespace velmora {

namespace {

constexpr s32 kDefaultStep = 2;
// A pass is seven sub-steps, each on one seventh of the bytes. Four passes of 63 raise a byte by
// up to 252, eight of 31 lower it by up to 248, and two of 127 move it by up to 254.
constexpr s32 kDitherInPasses = 4;
constexpr s32 kQuickPasses = 2;
constexpr s32 kDitherOutPasses = 8;
// Steps before the end at which the dithered fade-out starts, and before
// which the quick one does.
constexpr s64 kDitherFadeSteps = 28;
// Two quick passes make 14 frames, so starting at most 13 steps before the end puts the last one
// on it.
constexpr s64 kQuickFadeSteps = 13;
constexpr s32 kSlideHoldMs = 1000;

s32 Narrow32(s64 v) { return static_cast<s32>(std::clamp<s64>(v, INT32_MIN, INT32_MAX)); }

// Sixteen bytes at a time: the dither order repeats every 7 x 16 bytes, so a
// sub-step is seven fixed masks over each block.
using Bytes16 = u8 __attribute__((vector_size(16)));
// 112 bytes, a multiple of 7, so each block starts at the same phase of the order and one set of
// masks serves them all.
constexpr s64 kFadeBlock = 16 * kFadeSubSteps;

// The amount at the bytes of a block that the sub-step treats, 0 elsewhere.
void FadeMasks(s32 sub_step, s32 amount, Bytes16 masks[kFadeSubSteps]) {
    const u8 a = static_cast<u8>(std::clamp(amount, 0, 255));
    for (s32 j = 0; j < kFadeSubSteps; ++j)
        for (s32 b = 0; b < 16; ++b) masks[j][b] = (16 * j + b) % kFadeSubSteps == kFadeByteOrder[sub_step] ? a : 0;
}

// A step's window copied into "mainbuf" and presented.
s32 Present(platform::Hwnd hwnd, s32 surface, s64 x, s64 y, s64 width, s64 height, Point source) {
    return CopyToMainAndPresent(hwnd, 1, surface, Narrow32(x), Narrow32(y), Narrow32(width), Narrow32(height),
                                source.x, source.y);
}

// The byte counts two surfaces share, so that a fade never reads past the
// smaller one.
s64 SharedBytes(const Image& a, const Image& b) {
    if (a.bits == nullptr || b.bits == nullptr) return 0;
    return std::min(ImageByteSize(a), ImageByteSize(b));
}

// The window kinds of the dithered fade-out as a direction and rolled flag.
struct FadeWindow {
    s32 direction;
    bool rolled;
};
constexpr FadeWindow kFadeWindows[6] = {{0, false}, {0, true}, {1, false}, {2, false}, {3, false}, {3, true}};

// The inverse of kFadeWindows, so the two must change together. Directions 1 and 2 have one kind
// each, since by the time they fade their roll-in is over and the plain window is moving.
s32 FadeKind(const PanWindow& pan, bool rolled) {
    switch (pan.direction) {
        case 0: return rolled ? 1 : 0;
        case 1: return 2;
        case 2: return 3;
        default: return rolled ? 5 : 4;
    }
}

// For these directions the rolled window grows while its source stays at {0, 0}, so the pan needs
// a second counter; for 0 and 3 a single counter carries on from the roll into the pan.
bool RollsIn(const PanWindow& pan) { return pan.direction == 1 || pan.direction == 2; }

s32 DrawWindow(platform::Hwnd hwnd, s32 surface, const PanWindow& pan, bool rolled, s64 position) {
    return rolled ? DrawRolledWindow(hwnd, surface, pan, position) : DrawPlainWindow(hwnd, surface, pan, position);
}

// How a pan loop waits between steps: a plain wait per step, or (the timed
// roll of the downward pan) until the loop's start + (p + 1) x wait.
struct LoopWait {
    s32 ms = 0;
    bool timed = false;
};

// Draws the window at p, p + s, ... while p < limit; -1 when a wait was
// cancelled, else the position reached.
s64 PanLoop(platform::Hwnd hwnd, s32 surface, const PanWindow& pan, bool rolled, s64 p, s64 limit, s32 step,
            LoopWait wait) {
    // Taken anew for each loop because timed deadlines count from position 0: with a wait of 10
    // and a step of 2 they fall 10, 30 and 50 ms after it.
    const u32 start = platform::Milliseconds();
    for (; p < limit; p += step) {
        DrawWindow(hwnd, surface, pan, rolled, p);
        const s32 ok = wait.timed ? WaitUntilMs(hwnd, start, (p + 1) * wait.ms) : WaitScrollStep(hwnd, wait.ms);
        if (ok == 0) return -1;
    }
    // This position has not been drawn; the next stage can begin with it. A start at or past the
    // limit comes back unchanged with nothing drawn.
    return p;
}

// The rolled window of the down and right pans: the roll-in from p, then the
// plain window from 0 while below `plain_limit`.
s64 RollThenPan(platform::Hwnd hwnd, s32 surface, const PanWindow& pan, s64 p, s64 plain_limit, s32 step,
                LoopWait wait) {
    // The position reached is dropped: at its full size the rolled window equals the plain one at
    // 0, where the second loop starts.
    if (PanLoop(hwnd, surface, pan, true, p, pan.Span(), step, wait) < 0) return -1;
    return PanLoop(hwnd, surface, pan, false, 0, plain_limit, step, wait);
}

// The fade passes: each sub-step treats one seventh of the bytes, draws the
// window at p and waits; p advances by the step.
template <typename Treat>
s64 FadePasses(platform::Hwnd hwnd, s32 passes, Treat treat, s32 surface, const PanWindow& pan, bool rolled, s64 p,
               s32 step, s32 wait) {
    for (s32 pass = 0; pass < passes; ++pass) {
        for (s32 k = 0; k < kFadeSubSteps; ++k) {
            // Treating before drawing puts each change on screen at once. p moves on by 7 steps a
            // pass, so four passes at step 2 return p + 56.
            treat(k);
            DrawWindow(hwnd, surface, pan, rolled, p);
            if (WaitScrollStep(hwnd, wait) == 0) return -1;
            p += step;
        }
    }
    return p;
}

s64 FadeIn(platform::Hwnd hwnd, const PanWindow& pan, s32 step, s32 passes, s32 amount, bool rolled) {
    const Image& to = *SurfaceImage(kSurfaceCgBuf3);
    const Image& limit = *SurfaceImage(kSurfaceCgBuf);
    const s64 size = SharedBytes(to, limit);
    return FadePasses(
        hwnd, passes, [&](s32 k) { RaiseFadeBytes(to.bits, limit.bits, size, k, amount); }, kSurfaceCgBuf3, pan,
        rolled, 0, step, 1);
}

s64 FadeOut(platform::Hwnd hwnd, const PanWindow& pan, bool rolled, s64 p, s32 step, s32 wait, s32 passes,
            s32 amount) {
    const Image& picture = *SurfaceImage(kSurfaceCgBuf);
    const s64 size = picture.bits != nullptr ? ImageByteSize(picture) : 0;
    return FadePasses(
        hwnd, passes, [&](s32 k) { LowerFadeBytes(picture.bits, size, k, amount); }, kSurfaceCgBuf, pan,
        rolled, p, step, wait);
}

// Exits 0 and 1 after entries 2, 3 and 4: the window on to the end of the
// picture, each direction in its own way.
void ContinueToEnd(platform::Hwnd hwnd, const PanWindow& pan, s32 entry, s64 p, s32 step, s32 wait) {
    const bool rolled = entry == 2 || entry == 3;
    // Direction 2 goes on from the surface its fade-in raised; entry 3 has no fade-in, so it uses
    // kSurfaceCgBuf.
    const s32 surface = pan.direction == 2 && entry != 3 ? kSurfaceCgBuf3 : kSurfaceCgBuf;
    const LoopWait loop{pan.direction == 3 ? 1 : 0, false};
    // One step past the end, so that the end itself gets drawn: from 0, with a distance of 101 and
    // a step of 2, the loop goes on to 102, which is clamped to 101.
    const s64 plain_end = s64{pan.Distance()} + step;
    if (!rolled) {
        PanLoop(hwnd, surface, pan, false, p, plain_end, step, loop);
    } else if (!RollsIn(pan)) {
        PanLoop(hwnd, surface, pan, true, p, s64{pan.Length()} + step, step, loop);
    } else {
        // The wait passed in counts here alone; the other cases use 1 ms for direction 3 and 0 for
        // the rest.
        const LoopWait timed = pan.direction == 1 && entry == 3 ? LoopWait{wait, true} : loop;
        RollThenPan(hwnd, surface, pan, p, plain_end, step, timed);
    }
}

}  // namespace

// Directions 0 and 3 begin at the far edge of the picture and move back to 0, while 1 and 2 begin
// at 0. With a picture 1000 high and a window of 480, direction 0 starts at row 520 and reaches
// row 0 at position 520.
Point PanWindow::SourceAt(s64 position) const {
    const s32 p = Narrow32(position);
    switch (direction) {
        case 0: return {0, Narrow32(s64{picture_height} - height - p)};
        case 1: return {0, p};
        case 2: return {p, 0};
        default: return {Narrow32(s64{picture_width} - width - p), 0};
    }
}

s32 DrawPlainWindow(platform::Hwnd hwnd, s32 surface, const PanWindow& pan, s64 position) {
    const s64 p = std::clamp<s64>(position, 0, std::max(pan.Distance(), 0));
    return Present(hwnd, surface, pan.left, pan.top, pan.width, pan.height, pan.SourceAt(p));
}

s32 DrawRolledWindow(platform::Hwnd hwnd, s32 surface, const PanWindow& pan, s64 position) {
    const s64 w = pan.width, h = pan.height;
    switch (pan.direction) {
        case 0: {
            // Up to p = h a strip of the picture's bottom grows from the window's top; beyond that
            // the full window climbs the picture. With h 480 and a picture 1000 high, p 100 shows
            // rows 900 to 999 and p 600 a full window from row 400.
            const s64 p = std::clamp<s64>(position, 0, pan.picture_height);
            return Present(hwnd, surface, pan.left, pan.top, w, std::min(h, p),
                           Point{0, Narrow32(pan.picture_height - p)});
        }
        case 3: {
            const s64 p = std::clamp<s64>(position, 0, pan.picture_width);
            return Present(hwnd, surface, pan.left, pan.top, std::min(w, p), h,
                           Point{Narrow32(pan.picture_width - p), 0});
        }
        case 1: {
            const s64 p = std::clamp<s64>(position, 0, h);
            return Present(hwnd, surface, pan.left, pan.top + h - p, w, p, Point{0, 0});
        }
        default: {
            const s64 p = std::clamp<s64>(position, 0, w);
            return Present(hwnd, surface, pan.left + w - p, pan.top, p, h, Point{0, 0});
        }
    }
}

void RaiseFadeBytes(u8* to, const u8* limit, s64 size, s32 sub_step, s32 amount) {
    Bytes16 m[kFadeSubSteps];
    FadeMasks(sub_step, amount, m);
    s64 i = 0;
    for (; i + kFadeBlock <= size; i += kFadeBlock) {
        for (s32 j = 0; j < kFadeSubSteps; ++j) {
            Bytes16 v, cap;
            std::memcpy(&v, to + i + 16 * j, 16);
            std::memcpy(&cap, limit + i + 16 * j, 16);
            // Byte sums wrap, and a sum below v shows it: 240 + 63 gives 47, which the next line
            // turns into 255.
            Bytes16 sum = v + m[j];
            sum |= reinterpret_cast<Bytes16>(sum < v);  // saturated
            const Bytes16 below = reinterpret_cast<Bytes16>(sum < cap);
            const Bytes16 raised = (sum & below) | (cap & ~below);
            // Untreated bytes keep v; the minimum alone would also cut those that lie above their
            // limit.
            const Bytes16 treated = reinterpret_cast<Bytes16>(m[j] != 0);
            const Bytes16 r = (raised & treated) | (v & ~treated);
            std::memcpy(to + i + 16 * j, &r, 16);
        }
    }
    // The tail starts at a multiple of 112, so the remainder by 7 continues the blocks' phase.
    for (; i < size; ++i)
        if (i % kFadeSubSteps == kFadeByteOrder[sub_step]) to[i] = static_cast<u8>(std::min<s32>(to[i] + amount, limit[i]));
}

void LowerFadeBytes(u8* bytes, s64 size, s32 sub_step, s32 amount) {
    Bytes16 m[kFadeSubSteps];
    FadeMasks(sub_step, amount, m);
    s64 i = 0;
    for (; i + kFadeBlock <= size; i += kFadeBlock) {
        for (s32 j = 0; j < kFadeSubSteps; ++j) {
            Bytes16 v;
            std::memcpy(&v, bytes + i + 16 * j, 16);
            // Where v is less than the mask the difference wraps and the comparison zeroes it: 20
            // - 31 ends as 0. Untreated bytes subtract 0 and pass.
            const Bytes16 r = (v - m[j]) & reinterpret_cast<Bytes16>(v >= m[j]);
            std::memcpy(bytes + i + 16 * j, &r, 16);
        }
    }
    for (; i < size; ++i)
        if (i % kFadeSubSteps == kFadeByteOrder[sub_step]) bytes[i] = bytes[i] <= amount ? 0 : static_cast<u8>(bytes[i] - amount);
}

void CrossfadeInScrollStart(platform::Hwnd hwnd, s32 left, s32 top, s32 width, s32 height, s32 source_x,
                            s32 source_y) {
    CopySurface(kSurfaceBackBuf, kSurfaceCgBuf, left, top, width, height, source_x, source_y);
    FadeInScene(hwnd, 1, 0);
}

s64 DitherFadeInScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 step) {
    return FadeIn(hwnd, pan, step, kDitherInPasses, 63, true);
}

s64 QuickFadeInScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 step) {
    return FadeIn(hwnd, pan, step, kQuickPasses, 127, false);
}

// Stops short of the end so that the fade-out runs while the picture still moves. From 0, with a
// distance of 400 and a step of 2, the plain pan returns 344; the fade's 56 frames reach 400 at
// the 29th and hold there through the clamp. A distance under 28 steps gives a negative limit, and
// the plain loop then draws nothing.
s64 ScrollToFadePoint(platform::Hwnd hwnd, const PanWindow& pan, s32 rolled, s64 position, s32 step, s32 wait) {
    const s64 before = kDitherFadeSteps * step;
    const LoopWait loop{wait, false};
    if (rolled == 0)
        return PanLoop(hwnd, kSurfaceCgBuf, pan, false, position, pan.Distance() - before, step, loop);
    if (!RollsIn(pan)) return PanLoop(hwnd, kSurfaceCgBuf, pan, true, position, pan.Length() - before, step, loop);
    return RollThenPan(hwnd, kSurfaceCgBuf, pan, position, pan.Distance() - before, step, loop);
}

s64 DitherFadeOutScroll(platform::Hwnd hwnd, s32 kind, const PanWindow& pan, s64 position, s32 step, s32 wait) {
    if (kind < 0 || kind > 5) return position;
    PanWindow window = pan;
    window.direction = kFadeWindows[kind].direction;
    return FadeOut(hwnd, window, kFadeWindows[kind].rolled, position, step, wait, kDitherOutPasses, 31);
}

s64 QuickFadeOutScroll(platform::Hwnd hwnd, const PanWindow& pan, s64 position, s32 step) {
    return FadeOut(hwnd, pan, false, position, step, 1, kQuickPasses, 127);
}

s64 SlideInScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 rolled, s64 position, s32 step, s32 wait) {
    const LoopWait loop{wait, false};
    s64 p;
    if (rolled == 0) p = PanLoop(hwnd, kSurfaceCgBuf, pan, false, position, pan.Distance(), step, loop);
    else if (!RollsIn(pan)) p = PanLoop(hwnd, kSurfaceCgBuf, pan, true, position, pan.Length(), step, loop);
    else p = RollThenPan(hwnd, kSurfaceCgBuf, pan, position, pan.Distance(), step, loop);
    if (p < 0 || WaitScrollStep(hwnd, kSlideHoldMs) == 0) return -1;
    return p;
}

// Carries the picture on in the direction of the pan while a band of colour 0 follows it in. Each
// frame is composed anew from the end window, so c = 0 draws the end position, and a limit one
// step past the span lets the last frame use the full band.
s64 SlideOutScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 step, s32 wait) {
    const s32 l = pan.left, t = pan.top, w = pan.width, h = pan.height;
    const s32 r = Narrow32(s64{l} + w), b = Narrow32(s64{t} + h);
    const s32 pw = pan.picture_width, ph = pan.picture_height;
    const Rect window{l, t, r, b};
    const s64 limit = s64{pan.Span()} + step;
    s64 c = 0;
    for (; c < limit; c += step) {
        // The band never grows past the window.
        const s32 n = Narrow32(std::min<s64>(c, pan.Span()));
        switch (pan.direction) {
            case 0:
                FillSurfaceRect(hwnd, kSurfaceMainBuf, l, t, r, t + n, 0);
                CopySurface(kSurfaceMainBuf, kSurfaceCgBuf, l, t + n, w, h - n, 0, 0);
                break;
            case 1:
                FillSurfaceRect(hwnd, kSurfaceMainBuf, l, b - n, r, b, 0);
                // With a picture 1000 high, a window of 480 and n at 100, the band takes the
                // lowest 100 rows and picture rows 620 to 999 fill the 380 above.
                CopySurface(kSurfaceMainBuf, kSurfaceCgBuf, l, t, w, h - n, 0, Narrow32(s64{ph} - h + n));
                break;
            case 2:
                FillSurfaceRect(hwnd, kSurfaceMainBuf, r - n, t, r, b, 0);
                CopySurface(kSurfaceMainBuf, kSurfaceCgBuf, l, t, w - n, h, Narrow32(s64{pw} - w + n), 0);
                break;
            default:
                FillSurfaceRect(hwnd, kSurfaceMainBuf, l, t, l + n, b, 0);
                CopySurface(kSurfaceMainBuf, kSurfaceCgBuf, l + n, t, w - n, h, 0, 0);
                break;
        }
        // The textures must hold the new frame before UpdateWindow, which has the invalid window
        // painted at once rather than waiting for the message loop.
        CopySurface(kSurfaceVirtualBuf, kSurfaceMainBuf, l, t, w, h, l, t);
        UploadFrameToTextures(hwnd, SurfaceImage(kSurfaceVirtualBuf), &window);
        platform::InvalidateRect(hwnd, &window);
        platform::UpdateWindow(hwnd);
        if (WaitScrollStep(hwnd, wait) == 0) return -1;
    }
    if (WaitScrollStep(hwnd, kSlideHoldMs) == 0) return -1;
    return c;
}

s32 RunBlockingPan(platform::Hwnd hwnd, const PanWindow& pan, s32 entry, s32 exit, s32 step, s32 wait,
                   s32 seconds) {
    const u32 start = platform::Milliseconds();
    if (pan.Empty()) return 1;
    if (EnsureCgBuf3(hwnd, pan.picture_width, pan.picture_height) == 0) return 0;
    // A step of 0 or less would never reach the end.
    const s32 s = step > 0 ? step : kDefaultStep;
    // The horizontal pans' styles wait 1 ms a step.
    const s32 style_wait = pan.Vertical() ? wait : 1;
    // With another exit, entries 2 and 4 still play their fade-in and the closing steps run, but
    // there is no pan.
    const bool panned = exit >= 0 && exit <= 3;
    if (entry == 1) {
        const Point from = pan.StartSource();
        CrossfadeInScrollStart(hwnd, pan.left, pan.top, pan.width, pan.height, from.x, from.y);
    }
    if (entry == 0 || entry == 1) {
        if (exit == 0 || exit == 1) {
            RunPlainPan(hwnd, pan, s, wait, seconds, start);
        } else if (exit == 2) {
            const s64 p = ScrollToFadePoint(hwnd, pan, 0, 0, s, style_wait);
            if (p >= 0) DitherFadeOutScroll(hwnd, FadeKind(pan, false), pan, p, s, style_wait);
        } else if (exit == 3) {
            if (SlideInScroll(hwnd, pan, 0, 0, s, style_wait) >= 0) SlideOutScroll(hwnd, pan, s, style_wait);
        }
    } else if (entry == 2 || entry == 3) {
        const s64 p = entry == 2 ? DitherFadeInScroll(hwnd, pan, s) : 0;
        if (p >= 0 && panned) {
            if (exit == 0 || exit == 1) {
                ContinueToEnd(hwnd, pan, entry, p, s, wait);
            } else if (exit == 2) {
                const s64 q = ScrollToFadePoint(hwnd, pan, 1, p, s, style_wait);
                if (q >= 0) DitherFadeOutScroll(hwnd, FadeKind(pan, true), pan, q, s, style_wait);
            } else if (SlideInScroll(hwnd, pan, 1, p, s, style_wait) >= 0) {
                SlideOutScroll(hwnd, pan, s, style_wait);
            }
        }
    } else if (entry == 4) {
        const s64 p = QuickFadeInScroll(hwnd, pan, s);
        if (p >= 0 && panned) {
            if (exit == 0 || exit == 1) {
                ContinueToEnd(hwnd, pan, entry, p, s, wait);
            } else if (exit == 2) {
                const s32 surface = pan.direction == 2 ? kSurfaceCgBuf3 : kSurfaceCgBuf;
                const s64 q = PanLoop(hwnd, surface, pan, false, p, pan.Distance() - kQuickFadeSteps * s, s,
                                      LoopWait{0, false});
                if (q >= 0) QuickFadeOutScroll(hwnd, pan, q, s);
            } else if (SlideInScroll(hwnd, pan, 0, p, s, style_wait) >= 0) {
                SlideOutScroll(hwnd, pan, s, style_wait);
            }
        }
    }
    // Also reached after a cancelled wait, so an interrupted pan closes with the same call as a
    // completed one.
    const Point end = pan.EndSource();
    FinishScroll(hwnd, exit, pan.left, pan.top, pan.width, pan.height, end.x, end.y);
    // Direction 1 comes to rest Distance rows down the picture, which the offset records;
    // direction 2 leaves the old value alone.
    if (pan.direction == 1) PanViewOffsetY = pan.Distance();
    else if (pan.direction != 2) PanViewOffsetY = 0;
    return 1;
}

}  // namespace velmora
