/*
 * Moves a window over a picture larger than itself, either blocking or on a timer. ScrollCg loads
 * the picture into two surfaces, stores the window in ScrollState, times a blit and derives the
 * wait per step, then runs the direction's pan or starts the timer. The blocking functions for the
 * four directions all lead to RunBlockingPan, while RunPlainPan, DrawVerticalPanStep and
 * FinishScroll are the parts that move and end a pan. ContinueCgScroll pans again over the picture
 * and window that ScrollCg left, so it must come after it. ScrollPartsWithOverlay pans a part
 * under a second, fixed image.
 */
#include "frame/presenter.h"
#include "graphics/panning.h"

#include <algorithm>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/pan_styles.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "text/button_screen.h"
#include "text/system_buttons.h"

namespace velmora {

// Outlives the pan: ContinueCgScroll and the timer rebuild their window from it, so the picture
// size and the edges must keep matching what the scroll buffer holds.
ScrollStateRecord ScrollState;
// Set when a pan starts and not moved along with it: height - bottom for an up pan, 0 for a down
// pan. Horizontal pans leave it alone.
s32 PanViewOffsetY = 0;
// The window and source point of the latest step. Each step writes it before drawing, so a paint
// that comes during the drawing finds the new position.
ScrollPaintRectState ScrollPaintRect;
// Start-window blits counted in one second by ScrollCg. The value stays for later calls, so
// ContinueCgScroll plans with the last measurement taken.
s32 ScrollFramesPerSecond = 1;
// Milliseconds per step, left here by CalcScrollWait because its return value only tells whether
// the requested time is achievable.
s32 ScrollStepWait = 1;
TimerScrollRecord TimerScrollState;

namespace {

// A step of 0 or less would never move the pan, so it could not end.
constexpr s32 kDefaultStep = 2;
// Also guards the divisions by the step, which a step of 0 would break.
s32 UsableStep(s32 step) { return step > 0 ? step : kDefaultStep; }

// Clamps instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536 and put an
// edge on the wrong side.
s16 Narrow16(s64 v) { return static_cast<s16>(std::clamp<s64>(v, INT16_MIN, INT16_MAX)); }
s32 Narrow32(s64 v) { return static_cast<s32>(std::clamp<s64>(v, INT32_MIN, INT32_MAX)); }

// Takes edges and stores sizes. The subtraction is done in 64 bits, so extreme edges clamp rather
// than overflow; crossed edges give a negative size, which PanWindow::Empty reports.
PanWindow WindowOf(s32 direction, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom) {
    return PanWindow{direction, left, top, Narrow32(s64{right} - left), Narrow32(s64{bottom} - top), width, height};
}

// Reads the live fields, not the saved copy, so changing them during a timer pan changes the
// window of its next tick. The edges have been through Narrow16 and lie in the 16-bit range.
PanWindow StoredWindow(s32 direction) {
    const ScrollFields& f = ScrollState.fields;
    return WindowOf(direction, ScrollState.picture_width, ScrollState.picture_height, f.left, f.top, f.right,
                    f.bottom);
}

// In demo mode the cancel request, Esc and the Ctrl skip are ignored, and just DemoAborted ends
// the pan. EngineState 3 comes first because it ends the pan in either mode.
bool PanStopRequested() {
    if (EngineState == 3) return true;
    if (DemoMode != 0) return DemoAborted != 0;
    return CancelRequest != 0 || KeyLatches.esc != 0 || CtrlSkipFlag != 0;
}

// Pumps until `offset` ms after `start`; false when the pan is to end.
bool WaitForDeadline(platform::Hwnd hwnd, u32 start, s64 offset) {
    // Pumps before looking at the clock, so a step that is already late still handles messages and
    // can still be cancelled.
    for (;;) {
        PumpOnceAndCheckQuit(hwnd);
        if (PanStopRequested()) return false;
        if (platform::ClockDiff(platform::Milliseconds(), start) >= offset) return true;
        platform::SleepFor(1);
    }
}

// The wait before step k of a vertical pan: on the clock when seconds are
// given (k x seconds x 1000 / n after the start, in 64 bits), else the
// wait per step.
bool WaitBeforeStep(platform::Hwnd hwnd, u32 start, s64 k, s64 steps, s32 seconds, s32 wait) {
    // With 300 steps in 3 seconds, step 0 is due at once and step 150 at 1500 ms. Deadlines count
    // from the start of the pan, so one slow frame is caught up by shorter waits instead of
    // delaying all later steps.
    if (seconds > 0) return WaitForDeadline(hwnd, start, k * seconds * 1000 / std::max<s64>(steps, 1));
    return WaitScrollStep(hwnd, wait) != 0;
}

platform::BitmapView ViewOf(const Image& image) {
    return platform::BitmapView{image.bits, image.width, image.height, image.bytesPerPixel};
}

Rect WindowRect(const PanWindow& pan) {
    return Rect{pan.left, pan.top, Narrow32(s64{pan.left} + pan.width), Narrow32(s64{pan.top} + pan.height)};
}

// One step of a horizontal plain pan: straight into the window.
void DrawHorizontalStep(platform::Hwnd hwnd, const PanWindow& pan, Point source) {
    // The source here is the scroll buffer, unlike the vertical step, which composes from cgbuf
    // through the virtual buffer.
    ScrollPaintRect = ScrollPaintRectState{pan.left, pan.top, pan.width, pan.height, source.x, source.y};
    const Rect from{source.x, source.y, Narrow32(s64{source.x} + pan.width), Narrow32(s64{source.y} + pan.height)};
    platform::DrawBitmapToWindow(hwnd, Point{pan.left, pan.top}, ViewOf(*SurfaceImage(kSurfaceScrollBuf)), from);
}

// The blit of the start window that the calibration repeats.
void DrawStartWindow(s32 surface, const PanWindow& pan) {
    const Point s = pan.StartSource();
    CopySurface(surface, kSurfaceCgBuf, pan.left, pan.top, pan.width, pan.height, s.x, s.y);
}

// Sets ScrollStepWait and returns 0 when drawing alone would use up the time. Take length 1200,
// reach 600, entry 0, step 2 and 100 frames per second: 300 steps at 10 ms a frame are estimated
// at 300 x 9 = 2700 ms. Three seconds exceed that, so the wait is 3000 / 300 = 10 ms and the
// result 1. Two seconds do not, so the wait is 1 and the result 0.
s32 CalcScrollWait(s32 length, s32 reach, s32 entry, s32 step, s32 seconds) {
    if (step == 0 || seconds == 0) {
        ScrollStepWait = 1;
        return 1;
    }
    // A negative step pans as the default one does, and is timed as it.
    step = UsableStep(step);
    // For entries 0 and 1 the picture already fills the window and travels the difference; other
    // entries are timed over the picture's whole length.
    const s64 distance = entry == 0 || entry == 1 ? s64{length} - reach : length;
    // Above 500 frames per second this is 1 or 0, and drawing then counts as free.
    const s64 frame_ms = 1000 / std::max(ScrollFramesPerSecond, 1);
    const s64 estimate = frame_ms > 1 ? distance / step * (frame_ms - 1) : 0;
    if (s64{seconds} * 1000 <= estimate) {
        ScrollStepWait = 1;
        return 0;
    }
    // A distance shorter than one step would give 0 steps and a division by zero.
    const s64 steps = std::max<s64>(distance / step, 1);
    ScrollStepWait = Narrow32(std::max<s64>(s64{seconds} * 1000 / steps, 1));
    return 1;
}

// The blocking pan of one direction, from the start window to the end frame.
s32 RunDirection(platform::Hwnd hwnd, const PanWindow& pan, s32 entry, s32 exit, s32 step, s32 wait, s32 seconds) {
    // Adds the size back to the corner because the four functions take edges. Right and left take
    // neither wait nor seconds, so those two arguments have no effect on them.
    switch (pan.direction) {
        case 0:
            return ScrollCgUp(hwnd, pan.picture_width, pan.picture_height, pan.left, pan.top, pan.left + pan.width,
                              pan.top + pan.height, entry, exit, step, wait, seconds);
        case 1:
            return ScrollCgDown(hwnd, pan.picture_width, pan.picture_height, pan.left, pan.top, pan.left + pan.width,
                                pan.top + pan.height, entry, exit, step, wait, seconds);
        case 2:
            return ScrollCgRight(hwnd, pan.picture_width, pan.picture_height, pan.left, pan.top,
                                 pan.left + pan.width, pan.top + pan.height, entry, exit, step);
        case 3:
            return ScrollCgLeft(hwnd, pan.picture_width, pan.picture_height, pan.left, pan.top, pan.left + pan.width,
                                pan.top + pan.height, entry, exit, step);
        default: return 0;
    }
}

// Where the view rests after a blocking pan.
void SetEndViewOffsets(const PanWindow& pan, s32 bottom, s32 right) {
    // The counterpart of the start offsets in ScrollCg. With a picture 1200 high and bottom at
    // 600, a down pan goes from 0 to 600 and an up pan from 600 to 0; right and left mirror this
    // in view_x.
    ScrollFields& f = ScrollState.fields;
    f.view_x = pan.direction == 2 ? Narrow16(s64{pan.picture_width} - right) : 0;
    f.view_y = pan.direction == 1 ? Narrow16(s64{pan.picture_height} - bottom) : 0;
}

// cgbuf has the picture's size while a pan is prepared and run, and the canvas size otherwise, so
// each successful pan calls this twice. Its old content must not be relied on afterwards.
s32 RecreateCgBuf(platform::Hwnd hwnd, s32 width, s32 height) {
    if (CreateSurface24(hwnd, width, height, kSurfaceCgBuf) != 0) return 1;
    FatalError(hwnd, kFatalDib, "cgbuf");
    return 0;
}

}  // namespace

// Only height, bottom, entry, step and seconds matter; the unnamed parameters keep the call the
// same shape as the horizontal one.
s32 CalcScrollWaitV(s32, s32 height, s32, s32 bottom, s32 entry, s32, s32 step, s32 seconds) {
    return CalcScrollWait(height, bottom, entry, step, seconds);
}

s32 CalcScrollWaitH(s32 width, s32, s32 right, s32, s32 entry, s32, s32 step, s32 seconds) {
    return CalcScrollWait(width, right, entry, step, seconds);
}

// Returns 0 when stopped and 1 when the time is up. The stop test comes first, so a cancel wins
// even if the time has also passed. Unlike PanStopRequested it does not look at Esc, the Ctrl skip
// or demo mode.
s32 WaitUntilMs(platform::Hwnd hwnd, u32 start, s64 ms) {
    for (;;) {
        PumpOnceAndCheckQuit(hwnd);
        if (EngineState == 3 || CancelRequest != 0) return 0;
        if (platform::ClockDiff(platform::Milliseconds(), start) >= ms) return 1;
        platform::SleepFor(1);
    }
}

// Counts from the moment of the call, so drawing time is added on top of the wait. That is why
// CalcScrollWait allows for frame time and why pans given in seconds use deadlines instead.
s32 WaitScrollStep(platform::Hwnd hwnd, s32 ms) { return WaitUntilMs(hwnd, platform::Milliseconds(), ms); }

s32 EnsureCgBuf3(platform::Hwnd hwnd, s32 width, s32 height) {
    if (CreateSurface24(hwnd, width, height, kSurfaceCgBuf3) != 0) return 1;
    FatalError(hwnd, kFatalDib, "cgbuf3");
    return 0;
}

// Exits other than 0 and 1 return without drawing. The window is copied to the back buffer as well
// as presented, so both agree on the end frame; for exit 1 this has to happen before the fade to
// colour starts.
void FinishScroll(platform::Hwnd hwnd, s32 exit, s32 x, s32 y, s32 width, s32 height, s32 source_x, s32 source_y) {
    if (exit != 0 && exit != 1) return;
    if (exit == 0) ScreenEffectMode = 0;
    CopyToMainAndPresent(hwnd, 1, kSurfaceScrollBuf, x, y, width, height, source_x, source_y);
    CopySurface(kSurfaceBackBuf, kSurfaceScrollBuf, x, y, width, height, source_x, source_y);
    if (exit == 1) {
        ScreenBlanked = 0;
        FadeOutToColour(hwnd, 1, 0, 0);
    }
}

// Surface, ScrollPaintRect and texture must all hold the new position before UpdateWindow, which
// asks for the paint at once.
void DrawVerticalPanStep(platform::Hwnd hwnd, const PanWindow& pan, Point source, s32 moved) {
    ScrollPaintRect = ScrollPaintRectState{pan.left, pan.top, pan.width, pan.height, source.x, source.y};
    CopySurface(kSurfaceVirtualBuf, kSurfaceCgBuf, pan.left, pan.top, pan.width, pan.height, source.x, source.y);
    const Rect window = WindowRect(pan);
    Rect uncovered{};
    // An up pan shifts what is already on screen by `moved` pixels and invalidates just the strip
    // this uncovers. A down pan passes null, which in Win32 terms means the whole client area.
    if (pan.direction == 0) uncovered = platform::ScrollWindowPicture(hwnd, window, 0, moved);
    UploadFrameToTextures(hwnd, SurfaceImage(kSurfaceVirtualBuf), &window);
    platform::InvalidateRect(hwnd, pan.direction == 0 ? &uncovered : nullptr);
    platform::UpdateWindow(hwnd);
}

// The step must be above 0, since it divides the distance and drives the loop. A distance of 601
// with step 2 gives 300 counted steps but 301 passes, the last moving 1 pixel. A distance of 0 or
// less draws nothing.
void RunPlainPan(platform::Hwnd hwnd, const PanWindow& pan, s32 step, s32 wait, s32 seconds, u32 start) {
    const s64 distance = pan.Distance();
    const s64 steps = distance / step;
    // 2 while the window moves and 1 afterwards, also after a cancel, which leaves the loop
    // through break. Returning to 0 is left to the callers.
    ScreenEffectMode = 2;
    s64 k = 0;
    for (s64 p = 0; p < distance; ++k) {
        // The last step stops at the end rather than past the picture.
        const s64 next = std::min(p + step, distance);
        const Point source = pan.SourceAt(next);
        if (pan.Vertical()) {
            // Vertical pans wait and then draw, so a cancel leaves the previous position on
            // screen. Horizontal pans draw first and then wait 1 ms.
            if (!WaitBeforeStep(hwnd, start, k, steps, seconds, wait)) break;
            DrawVerticalPanStep(hwnd, pan, source, Narrow32(next - p));
        } else {
            DrawHorizontalStep(hwnd, pan, source);
            if (WaitScrollStep(hwnd, 1) == 0) break;
        }
        p = next;
    }
    ScreenEffectMode = 1;
}

s32 ScrollCgUp(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
               s32 exit, s32 step, s32 wait, s32 seconds) {
    return RunBlockingPan(hwnd, WindowOf(0, width, height, left, top, right, bottom), entry, exit, step, wait,
                          seconds);
}

s32 ScrollCgDown(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
                 s32 exit, s32 step, s32 wait, s32 seconds) {
    return RunBlockingPan(hwnd, WindowOf(1, width, height, left, top, right, bottom), entry, exit, step, wait,
                          seconds);
}

s32 ScrollCgRight(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
                  s32 exit, s32 step) {
    // Fixed at a wait of 1 ms and no duration; the step size alone sets the speed of a horizontal
    // pan.
    return RunBlockingPan(hwnd, WindowOf(2, width, height, left, top, right, bottom), entry, exit, step, 1, 0);
}

s32 ScrollCgLeft(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
                 s32 exit, s32 step) {
    return RunBlockingPan(hwnd, WindowOf(3, width, height, left, top, right, bottom), entry, exit, step, 1, 0);
}

// Returns 1 once the picture is loaded and the surfaces exist, even if the pan was cancelled or
// the direction is outside 0 to 3. Mode 1 blocks until the pan ends, mode 2 returns while the
// timer carries on, and other modes just show the start and store the state.
s32 ScrollCg(platform::Hwnd hwnd, s32 number, s32 left, s32 top, s32 right, s32 bottom, s32 direction, s32 mode,
             s32 entry, s32 exit, s32 step, s32 seconds, s32 reset_input) {
    ResetSceneObjects(hwnd);
    FreeButtonScreen();
    BackgroundLeft = left;
    BackgroundId = Narrow32(s64{number} + kFirstPictureBackground);
    if (LoadCg(hwnd, number, 0, &PictureWorkImage) == 0) return 0;
    const Image& picture = PictureWorkImage;
    const s32 width = picture.width, height = picture.height;
    if (RecreateCgBuf(hwnd, width, height) == 0) return 0;
    if (CreateSurface24(hwnd, width, height, kSurfaceScrollBuf) == 0) {
        FatalError(hwnd, kFatalDib, "scrollbuf");
        return 0;
    }
    Blit(*SurfaceImage(kSurfaceCgBuf), Point{0, 0}, picture, Rect{0, 0, width, height}, BlendMode::Copy);
    // Both copies are needed: vertical steps read cgbuf, while horizontal steps, FinishScroll and
    // the timer read the scroll buffer. The second also survives the resizing of cgbuf at the end.
    CopySurface(kSurfaceScrollBuf, kSurfaceCgBuf, 0, 0, width, height, 0, 0);
    if (PumpOnceAndCheckQuit(hwnd) == 0 || EngineState == 3) return 0;

    ScrollFields& f = ScrollState.fields;
    // Stores the step and seconds as given, before the down pan's defaults below replace zeros.
    f.seconds = Narrow16(seconds);
    ScrollState.picture_width = width;
    f.step = Narrow16(step);
    f.active = 1;
    f.left = Narrow16(left);
    f.top = Narrow16(top);
    f.right = Narrow16(right);
    f.bottom = Narrow16(bottom);
    ScrollState.picture_height = height;

    if (reset_input != 0) {
        if (SkipMode != 0) UpdateSystemButtons(hwnd, -1, 1, -1, -1, -1);
        ClearInputLatches();
    }

    if (direction >= 0 && direction <= 3) {
        const PanWindow pan = WindowOf(direction, width, height, left, top, right, bottom);
        // Other entries bring the picture in themselves, so showing the start window here would
        // give it away too early.
        if (entry == 0) {
            const Point s = pan.StartSource();
            if (SceneVisible()) {
                InvalidateAndCopyToMain(hwnd, kSurfaceCgBuf, left, top, pan.width, pan.height, s.x, s.y);
                ScreenBlanked = 0;
            } else {
                CopySurface(kSurfaceBackBuf, kSurfaceCgBuf, left, top, pan.width, pan.height, s.x, s.y);
            }
        }
        if (direction == 1) {
            if (step == 0) step = 2;
            if (seconds == 0) seconds = 2;
        }
        // Blocks for a full second, repeating the blit to count how many fit. Horizontal pans are
        // measured only when neither step nor seconds is given.
        if (pan.Vertical() || (step == 0 && seconds == 0)) {
            const s32 target = SceneTargetSurface();
            const u32 start = platform::Milliseconds();
            s32 count = 0;
            while (platform::ClockDiff(platform::Milliseconds(), start) < 1000) {
                DrawStartWindow(target, pan);
                ++count;
            }
            // The count is used as a divisor, so it must not be 0.
            ScrollFramesPerSecond = std::max(count, 1);
        }
        // Called here for its effect on ScrollStepWait; a result of 0 does not change the step,
        // unlike in ContinueCgScroll.
        CalcScrollWaitV(width, height, right, bottom, entry, exit, step, seconds);

        // Start offsets: left and up pans begin at the far end of the picture, right and down pans
        // at 0.
        f.view_x = direction == 3 ? Narrow16(s64{width} - right) : 0;
        f.view_y = direction == 0 ? Narrow16(s64{height} - bottom) : 0;
        if (direction == 0) PanViewOffsetY = Narrow32(s64{height} - bottom);
        if (direction == 1) PanViewOffsetY = 0;

        if (mode == 1) {
            ScreenEffectMode = 1;
            RunDirection(hwnd, pan, entry, exit, step, ScrollStepWait, seconds);
            ScreenEffectMode = 0;
            SetEndViewOffsets(pan, bottom, right);
        } else if (mode == 2 && !pan.Empty()) {
            // ScreenEffectMode stays 2 after this function returns, until ScrollTimerProc finds
            // the end and clears it. An empty window starts no timer.
            TimerScrollState = TimerScrollRecord{direction, 0, step, 0};
            ScreenEffectMode = 2;
            platform::SetTimer(MainWindow, kScrollTimerId, kScrollTimerMs, &ScrollTimerProc);
        }
    }

    if (reset_input != 0) ClearInputLatches();
    ScrollState.saved = f;
    // Gives cgbuf its canvas size back. A timer pan may still be running at this point, which
    // works because its ticks read the scroll buffer.
    RecreateCgBuf(hwnd, kCanvasWidth, kCanvasHeight);
    return 1;
}

// The window comes from the last ScrollCg, while direction, styles and speed are new. Returns 0
// when there is no matching picture, and 1 otherwise, whether or not the pan reached its end.
s32 ContinueCgScroll(platform::Hwnd hwnd, s32 direction, s32 entry, s32 exit, s32 step, s32 seconds) {
    const Image& stored = *SurfaceImage(kSurfaceScrollBuf);
    const s32 width = ScrollState.picture_width, height = ScrollState.picture_height;
    // Only a picture a pan left behind can be panned again.
    if (!SurfaceTable[kSurfaceScrollBuf].live || stored.width != width || stored.height != height) return 0;
    if (RecreateCgBuf(hwnd, width, height) == 0) return 0;
    // cgbuf was put back to canvas size after the previous pan, so the picture has to be copied in
    // again.
    CopySurface(kSurfaceCgBuf, kSurfaceScrollBuf, 0, 0, width, height, 0, 0);
    const ScrollFields& f = ScrollState.fields;
    // When the time is too short for the step, the step doubles: 600 pixels at step 2 need 300
    // frames, at step 4 only 150. ScrollStepWait keeps the value of 1 worked out before the
    // doubling.
    if (CalcScrollWaitV(width, height, f.right, f.bottom, entry, exit, step, seconds) == 0) step = Narrow32(s64{step} * 2);
    if (direction == 0) PanViewOffsetY = height - f.bottom;
    if (direction == 1) PanViewOffsetY = 0;
    if (direction >= 0 && direction <= 3) {
        const PanWindow pan = StoredWindow(direction);
        ScreenEffectMode = 1;
        RunDirection(hwnd, pan, entry, exit, step, ScrollStepWait, seconds);
        ScreenEffectMode = 0;
        SetEndViewOffsets(pan, f.bottom, f.right);
    }
    ScrollState.saved = ScrollState.fields;
    RecreateCgBuf(hwnd, kCanvasWidth, kCanvasHeight);
    return 1;
}

namespace {

// The overlay pan's frame at position p: the scene back in the window, the
// picture's rows (vertical) or columns (horizontal) at p, the overlay over
// the canvas.
void DrawOverlayFrame(const PanWindow& pan, s32 x, s32 y, s64 p, bool restore) {
    // Both images are blended, so the scene must be restored under them first, or each frame would
    // mix with the one before.
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    if (restore) CopySurface(kSurfaceMainBuf, kSurfaceBackBuf, x, y, pan.width, pan.height, x, y);
    Rect from;
    if (pan.Vertical()) {
        const s32 row = Narrow32(s64{y} + p);
        from = Rect{0, row, pan.width, Narrow32(s64{row} + pan.height)};
    } else {
        // Runs from the right end of the picture to the left. With a picture 1600 wide, a window
        // 800 wide and x 0, the column is 800 at p = 0 and 0 at p = 800.
        const s32 column = Narrow32(s64{pan.picture_width} - pan.width + x - p);
        from = Rect{column, 0, Narrow32(s64{column} + pan.width), pan.height};
    }
    Blit(main, Point{x, y}, PictureWorkImage, from, BlendMode::Blend);
    Blit(main, Point{0, 0}, FilterOverlayImage, Rect{0, 0, FilterOverlayImage.width, FilterOverlayImage.height},
         BlendMode::Blend);
}

}  // namespace

// Meant to be called with run 0 first, which saves the scene in cgbuf before anything is blended
// onto it, and then with run set, which pans over that saved scene. cgbuf must not change between
// the two calls.
s32 ScrollPartsWithOverlay(platform::Hwnd hwnd, s32 number, s32 x, s32 y, s32 width, s32 height, s32 direction,
                           s32 run, s32 entry, s32 exit, s32 step, s32 seconds) {
    // The overlay is the part numbered one above the picture. Its load result is not checked; a
    // failed picture load ends the call.
    LoadParts(hwnd, number + 1, &FilterOverlayImage);
    if (LoadParts(hwnd, number, &PictureWorkImage) == 0) return 0;
    const s32 pw = PictureWorkImage.width, ph = PictureWorkImage.height;
    const PanWindow pan{direction, x, y, width, height, pw, ph};
    if (pan.Empty()) return 0;
    if (run == 0) {
        if (RecreateCgBuf(hwnd, kCanvasWidth, kCanvasHeight) == 0) return 0;
        CopySurface(kSurfaceCgBuf, SceneTargetSurface(), 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    }
    if (direction == 1 || direction == 3) {
        const s32 target = SceneTargetSurface();
        if (entry == 0) {
            const Image& scene = *SurfaceImage(target);
            // The same source as DrawOverlayFrame at p = 0, so the pan takes over from this frame
            // without a jump.
            const Rect from = direction == 1 ? Rect{0, y, width, Narrow32(s64{y} + height)}
                                             : Rect{Narrow32(s64{pw} - width + x), 0, Narrow32(s64{pw} + x), height};
            Blit(scene, Point{x, y}, PictureWorkImage, from, BlendMode::Blend);
            Blit(scene, Point{0, 0}, FilterOverlayImage,
                 Rect{0, 0, FilterOverlayImage.width, FilterOverlayImage.height}, BlendMode::Blend);
            if (target == kSurfaceMainBuf) PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1);
        }
        if (run != 0) {
            const s32 s = UsableStep(step);
            if (direction == 1) CalcScrollWaitV(pw, ph, width, height, entry, exit, s, seconds);
            else CalcScrollWaitH(pw, ph, width, height, entry, exit, s, seconds);
            const u32 start = platform::Milliseconds();
            const s64 distance = pan.Distance();
            const s64 steps = distance / s;
            // From here the back buffer holds the clean scene that DrawOverlayFrame restores from.
            CopySurface(kSurfaceBackBuf, kSurfaceCgBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
            s64 k = 0;
            // Shows the positions short of the end; the end frame is drawn after the loop. A
            // cancelled wait therefore jumps straight to the end frame.
            for (s64 p = 0; p < distance; p += s, ++k) {
                DrawOverlayFrame(pan, x, y, p, true);
                PresentRect(x, y, width, height, 1);
                if (!WaitBeforeStep(hwnd, start, k, steps, seconds, ScrollStepWait)) break;
            }
            // The loop blends the overlay over the whole canvas but restores just the window.
            // Restoring everything here removes what built up outside the window before the full
            // canvas is presented.
            CopySurface(kSurfaceMainBuf, kSurfaceBackBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
            DrawOverlayFrame(pan, x, y, std::max<s64>(distance, 0), false);
            PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1);
        }
    } else if (direction == 0 || direction == 2) {
        if (entry == 0) PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1);
        if (run != 0) {
            // These directions use the blocking pans, with 0 seconds passed on, so the up pan is
            // paced by the ScrollStepWait left from an earlier calculation.
            ScreenEffectMode = 1;
            if (direction == 0)
                ScrollCgUp(hwnd, pw, ph, x, y, x + width, y + height, entry, exit, step, ScrollStepWait, 0);
            else
                ScrollCgRight(hwnd, pw, ph, x, y, x + width, y + height, entry, exit, step);
            ScreenEffectMode = 0;
        }
    }
    return 1;
}

// One tick moves the pan by one step. The end is noticed at the start of a tick, which then draws
// nothing, marks the record idle with direction -1 and kills the timer.
void ScrollTimerProc(platform::Hwnd hwnd, u32, platform::uptr, u32) {
    TimerScrollRecord& t = TimerScrollState;
    // A tick that arrives while another is still drawing is dropped, so the position cannot
    // advance twice for one frame. Each way out below clears the flag again; leaving it set would
    // stop the pan for good.
    if (t.busy != 0) return;
    t.busy = 1;
    const PanWindow pan = StoredWindow(t.direction);
    if (t.direction < 0 || t.direction > 3 || t.position > pan.Distance()) {
        t.direction = -1;
        t.position = 0;
        ScreenEffectMode = 0;
        platform::KillTimer(hwnd, kScrollTimerId);
        t.busy = 0;
        return;
    }
    const s32 step = UsableStep(t.step);
    const Point source = pan.SourceAt(s64{t.position} + step);
    ScrollPaintRect = ScrollPaintRectState{pan.left, pan.top, pan.width, pan.height, source.x, source.y};
    CopyToMainAndPresent(hwnd, 1, kSurfaceScrollBuf, pan.left, pan.top, pan.width, pan.height, source.x, source.y);
    t.position = Narrow32(s64{t.position} + step);
    t.busy = 0;
}

// Puts just these records back to their initial values. A running timer, the surfaces and
// ScreenEffectMode are not touched.
void ResetPanningState() {
    ScrollState = ScrollStateRecord{};
    PanViewOffsetY = 0;
    ScrollPaintRect = ScrollPaintRectState{};
    ScrollFramesPerSecond = 1;
    ScrollStepWait = 1;
    TimerScrollState = TimerScrollRecord{};
}

}  // namespace velmora
