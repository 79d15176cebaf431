/*
 * Moves sprites from where they stand to a target over a fixed time, in a loop that does not
 * return until the last one has arrived. All state lives in the shared sprite table: arming writes
 * a target, a curve class, a fade and a speed into the record, and a speed of 0 or more is the
 * mark of a motion still running. The loop finds the lowest armed index, prepares what lies
 * beneath it, then steps and draws frame after frame until no record keeps such a speed. Sprites
 * must be armed before the loop starts, as it returns at once when it finds none.
 */
#include "graphics/sprite_motions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

// Speed 0 ends in its first frame: a frame is drawn only after more than 10 ms, which already
// covers its whole duration.
const s32 SpriteMotionDurations[kMotionSpeeds] = {10, 20, 30, 50, 100, 250, 500, 1000, 1500, 2000};
s32 SpriteMotionRunning = 0;

namespace {

constexpr s32 kPresetTargetY = 9999;
constexpr Rect kCanvas{0, 0, kCanvasWidth, kCanvasHeight};

Rect Whole(const Image& image) { return Rect{0, 0, image.width, image.height}; }

bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// A sprite that only touches an edge counts as off the canvas, since nothing of it is left after
// clipping: x equal to kCanvasWidth is off.
bool OnCanvas(s32 packed, s32 width, s32 height) {
    const s32 x = PositionX(packed), y = PositionY(packed);
    Rect r{x, y, x + width, y + height};
    return ClipRectToImage(kCanvasWidth, kCanvasHeight, &r) != 0 && !IsEmpty(r);
}

// A speed that came back from a saved scene is held to the table.
s32 DurationOf(s32 speed) { return SpriteMotionDurations[std::clamp(speed, 0, kMotionSpeeds - 1)]; }

// An aborted demo or a cancelled wait ends a motion everywhere, while the skip settings and keys
// count only outside a demo.
bool MotionSkipped() {
    if (DemoAborted != 0 || WaitCancelFlag != 0) return true;
    return DemoMode == 0 &&
           (SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2));
}

void AddMovedBounds(Rect* dirty, s32 index, s32 packed) {
    // The bounds are relative to the picture, so the packed position has to be added to get canvas
    // coordinates.
    const Rect& b = SpriteTable.bounds[index];
    const s32 x = PositionX(packed), y = PositionY(packed);
    UnionIntoRect(dirty, b.left + x, b.top + y, b.right + x, b.bottom + y);
}

s32 Truncated(double v) { return static_cast<s32>(v); }

double CosDegrees(s32 degrees) { return std::cos(degrees * std::numbers::pi / 180.0); }

}  // namespace

// The curves work in whole degrees, so progress moves in small jumps. At t 250 of d 500,
// kMotionLeaves takes cos 45 and gives 1000 - 707 = 293, kMotionEnters gives 707 and kMotionStays
// 500. An unknown class gives 0, which holds the sprite at its start until the duration is over.
// The products are taken in 64 bits so that a large t cannot overflow.
s32 EaseProgress(s32 t, s32 d, s32 motion_class) {
    if (motion_class < kMotionLinear || motion_class > kMotionEnters) return 0;
    if (d <= 0) return 1000;
    switch (motion_class) {
        case kMotionLinear: return static_cast<s32>(s64{t} * 1000 / d);
        case kMotionLeaves: return 1000 - Truncated(1000 * CosDegrees(static_cast<s32>(s64{t} * 90 / d)));
        case kMotionStays: return 500 - Truncated(500 * CosDegrees(static_cast<s32>(s64{t} * 180 / d)));
        default: return Truncated(1000 * CosDegrees(90 - static_cast<s32>(s64{t} * 90 / d)));
    }
}

s32 GetSpriteTargetPos(s32 index) {
    if (index < 0 || index >= kSpriteSlots) return PackPosition(0, 0);
    const SpriteRecord& r = SpriteTable.records[index];
    // A target y of -1 marks a preset, with its code in target_x, just as y and x do for the
    // resting position.
    if (r.target_y == -1) return ResolvePositionPreset(r.target_x, r.width, r.height);
    return PackPosition(r.target_x, r.target_y);
}

s32 SetSpriteMotion(s32 key, s32 mode, s32 x, s32 y, s32 speed, s32 fade) {
    // Key 0 is no key: such sprites are never found.
    s32 index = -1;
    for (s32 i = 0; key != 0 && i < SpriteTable.count && index < 0; ++i)
        if (SpriteTable.records[i].key == key) index = i;
    if (index < 0) return -1;
    SpriteRecord& r = SpriteTable.records[index];
    r.motion_speed = static_cast<s16>(std::clamp(speed, 0, kMotionSpeeds - 1));
    // A mode other than 0 and 1 leaves the stored target alone but still arms the motion toward
    // it.
    if (mode == 0) {
        if (y == kPresetTargetY) {
            r.target_x = static_cast<s16>(x);
            r.target_y = -1;
        } else {
            r.target_x = static_cast<s16>(std::min(x, kCanvasWidth));
            r.target_y = static_cast<s16>(std::min(y, kCanvasHeight));
        }
    } else if (mode == 1) {
        // An offset cannot be added to a preset code, so a preset start is first turned into the
        // coordinates it stands for.
        if (r.y == -1) {
            const s32 at = GetSpritePos(index);
            r.x = static_cast<s16>(PositionX(at));
            r.y = static_cast<s16>(PositionY(at));
        }
        r.target_x = static_cast<s16>(r.x + x);
        r.target_y = static_cast<s16>(r.y + y);
    }
    const bool now_on = OnCanvas(GetSpritePos(index), r.width, r.height);
    const bool then_on = OnCanvas(GetSpriteTargetPos(index), r.width, r.height);
    // The class follows from both ends: visible at the start only eases out of rest, visible at
    // the target only eases into rest, and the same at both ends does both. It needs the final
    // target, so it comes after the mode branches.
    r.motion_class = static_cast<s16>(now_on == then_on ? kMotionStays : now_on ? kMotionLeaves : kMotionEnters);
    r.fade = static_cast<s16>(fade);
    // A positive fade starts invisible and rises, a negative one starts opaque and falls, and 0
    // stays opaque.
    r.alpha = static_cast<s16>(fade > 0 ? 0 : 255);
    return index;
}

s32 StepSpriteMotion(s32 index, u32 elapsed, s32 skip) {
    if (index < 0 || index >= kSpriteSlots) return PackPosition(0, 0);
    SpriteRecord& r = SpriteTable.records[index];
    if (r.motion_speed < 0) return GetSpritePos(index);
    const s32 duration = DurationOf(r.motion_speed);
    if (skip != 0 || elapsed >= static_cast<u32>(duration)) {
        // The target is copied raw, so a preset target leaves the sprite resting on that preset.
        // Until this point x and y keep the start position, from which each step is computed
        // afresh.
        r.x = r.target_x;
        r.y = r.target_y;
        // This disarms the motion; later calls return the resting position and leave the alpha
        // alone.
        r.motion_speed = -1;
        r.alpha = static_cast<s16>(r.fade >= 0 ? 255 : 0);
        return GetSpritePos(index);
    }
    const s32 p = EaseProgress(static_cast<s32>(elapsed), duration, r.motion_class);
    const s32 from = GetSpritePos(index), to = GetSpriteTargetPos(index);
    // From 100 to 400 with p 293 this gives 100 + 87 = 187. Computing from the start each time
    // keeps rounding errors from adding up.
    const s32 x = PositionX(from) + (PositionX(to) - PositionX(from)) * p / 1000;
    const s32 y = PositionY(from) + (PositionY(to) - PositionY(from)) * p / 1000;
    // The fade moves on every call, so its pace follows the frame rate; the
    // end of the motion puts it at its end.
    const s32 step = p / 64;
    r.alpha = static_cast<s16>(r.fade >= 0 ? std::min(255, r.alpha + step) : std::max(0, r.alpha - step));
    return PackPosition(static_cast<s16>(x), static_cast<s16>(y));
}

s32 PrepareMotionBackdrop(Image* backdrop, s32 below) {
    if (backdrop == nullptr) return 0;
    // A live background changes under the sprites, so no still copy is kept; RenderMotionFrame
    // sees the empty image and draws the lower layers itself.
    if (IsBackgroundId500Plus() != 0) return 1;
    if (CreateSurface24(MainWindow, kCanvasWidth, kCanvasHeight, kSurfaceCgBuf) == 0) {
        FatalError(MainWindow, kFatalDib, "cgbuf");
        return 0;
    }
    DrawBackground(kSurfaceCgBuf, kCanvas);
    const Image& cg = *SurfaceImage(kSurfaceCgBuf);
    if (CreateImage(backdrop, cg.width, cg.height, cg.bytesPerPixel) == 0) return 0;
    // The sprites go onto a copy, which leaves the cg surface holding the background alone.
    Blit(*backdrop, Point{0, 0}, cg, Whole(cg), BlendMode::Copy);
    for (s32 i = 0; i < below && i < SpriteTable.count; ++i) {
        if (SpriteTable.records[i].alpha == 0) continue;
        const s32 at = GetSpritePos(i);
        Blit(*backdrop, Point{PositionX(at), PositionY(at)}, SpriteTable.pictures[i], Whole(SpriteTable.pictures[i]),
             BlendMode::Blend);
    }
    return 1;
}

s32 RenderMotionFrame(const Image& backdrop, s32 first, u32 start, u32 now, u32 last, s32 skip) {
    Rect dirty;
    MakeEmptyRect(&dirty);
    s32 at[kSpriteSlots] = {};
    const s32 count = std::min(SpriteTable.count, kSpriteSlots);
    for (s32 i = 0; i < count; ++i) {
        // The position of the previous frame is not stored but computed again from its time, to
        // erase the sprite where it was last drawn. Both calls move the alpha, so a fade advances
        // twice in a frame.
        const s32 before = StepSpriteMotion(i, last - start, 0);
        at[i] = StepSpriteMotion(i, now - start, skip);
        // A fading sprite can change without moving, so its area is redrawn even when both
        // positions agree.
        if (before != at[i] || SpriteTable.records[i].fade != 0) {
            AddMovedBounds(&dirty, i, before);
            AddMovedBounds(&dirty, i, at[i]);
        }
    }

    Image& main = *SurfaceImage(kSurfaceMainBuf);
    if (backdrop.bits != nullptr) {
        BlitClipped(main, Point{0, 0}, backdrop, Whole(backdrop), BlendMode::Copy, dirty);
    } else {
        DrawBackground(kSurfaceMainBuf, dirty);
        // With first 0 the last index is -1 and nothing is drawn here.
        DrawSprites(kSurfaceMainBuf, 0, first - 1, dirty);
    }
    bool done = true;
    // All sprites from the first moving one up are redrawn, still ones too, because the backdrop
    // has just covered them inside the dirty area.
    for (s32 i = std::max(first, 0); i < count; ++i) {
        const SpriteRecord& r = SpriteTable.records[i];
        // Only a running motion moves a fade, so that alone keeps the loop on.
        if (r.motion_speed >= 0) done = false;
        const Image& picture = SpriteTable.pictures[i];
        const Point p{PositionX(at[i]), PositionY(at[i])};
        // Only a fade in progress needs the opacity blit; at alpha 0 the sprite is left out
        // altogether.
        if (r.fade != 0 && r.alpha != 255) {
            if (r.alpha != 0) BlitOpacityClipped(main, p, picture, Whole(picture), BlendMode::Blend, r.alpha, dirty);
        } else {
            BlitClipped(main, p, picture, Whole(picture), BlendMode::Blend, dirty);
        }
    }
    NoOpHook();
    if (FilterOverlayImage.bits != nullptr) {
        if (SceneFilterFlags.grey != 0)
            BlitClipped(main, Point{0, 0}, FilterOverlayImage, Whole(FilterOverlayImage), BlendMode::Blend, dirty);
        else if (SceneFilterFlags.multiply != 0)
            BlitClipped(main, Point{0, 0}, FilterOverlayImage, Whole(FilterOverlayImage), BlendMode::Multiply, dirty);
    }
    PresentRectIfNotEmpty(MainWindow, dirty, 0);
    return done ? 1 : 0;
}

s32 RunSpriteMotions(platform::Hwnd hwnd) {
    s32 first = -1;
    for (s32 i = 0; i < SpriteTable.count && first < 0; ++i)
        if (SpriteTable.records[i].motion_speed >= 0) first = i;
    if (first < 0) return 1;
    Image backdrop;
    // The backdrop may hold only sprites below the first armed one, since whatever it contains
    // stays fixed for the whole run.
    if (PrepareMotionBackdrop(&backdrop, first) == 0) return 0;
    UpdateMenuItems(hwnd, 0, 0, 0, -1, 0, 0, -1, -1);
    const u32 start = platform::Milliseconds();
    u32 last = start;
    SpriteMotionRunning = 1;
    for (;;) {
        PumpOnceAndCheckQuit(hwnd);
        const s32 skip = MotionSkipped() ? 1 : 0;
        const u32 now = platform::Milliseconds();
        // Unsigned differences: the clock may wrap during a run.
        if (now - last > kMotionFrameGapMs) {
            // A skip also waits for the frame gap; then this one frame puts every sprite on its
            // target and ends the loop.
            const s32 done = RenderMotionFrame(backdrop, first, start, now, last, skip);
            last = now;
            if (done != 0) break;
        } else {
            platform::SleepFor(1);
        }
    }
    SpriteMotionRunning = 0;
    ReleaseImage(&backdrop);
    UpdateMenuItems(hwnd, -1, -1, -1, -1, 1, 1, -1, -1);
    return 1;
}

}  // namespace velmora
