// Panning of pictures larger than the canvas: the picture is shown through a
// window and moved from one end to the other, blocking the script, on timer 2
// while the script goes on, or only as its start window. The pan record, the
// calibration of the machine's drawing speed, the waits of the steps and the
// end frame live here; the entry and exit styles in pan_styles.h.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// The pan record the scene state keeps, with the copy taken at the end of
// every pan.
struct ScrollFields {
    s16 active = 0;  // 1 while a panned picture is the background
    s16 left = 0;
    s16 top = 0;
    s16 right = 0;
    s16 bottom = 0;
    s16 view_x = 0;  // where the view rests inside the picture
    s16 view_y = 0;
    s16 step = 0;
    s16 seconds = 0;
};
struct ScrollStateRecord {
    ScrollFields fields;
    s32 picture_width = 0;
    s32 picture_height = 0;
    ScrollFields saved;
};
extern ScrollStateRecord ScrollState;

// The picture row at the top of the view while it is known, else 0.
extern s32 PanViewOffsetY;

// The window last drawn from "scrollbuf"; the window procedure repaints it
// from there while ScreenEffectMode is 2.
struct ScrollPaintRectState {
    s32 x = 0;
    s32 y = 0;
    s32 width = 0;
    s32 height = 0;
    s32 source_x = 0;
    s32 source_y = 0;
};
extern ScrollPaintRectState ScrollPaintRect;

// Start windows drawn in one second at the last calibration (at least 1),
// and the wait per step the wait rule chose.
extern s32 ScrollFramesPerSecond;
extern s32 ScrollStepWait;

struct TimerScrollRecord {
    s32 direction = -1;  // -1: no timer pan
    s32 position = 0;    // pixels panned
    s32 step = 0;
    s32 busy = 0;
};
extern TimerScrollRecord TimerScrollState;

constexpr platform::uptr kScrollTimerId = 2;
constexpr u32 kScrollTimerMs = 20;

// Directions: 0 up (the view rises from the picture's bottom to its top),
// 1 down, 2 right, 3 left. Modes: 1 blocking, 2 timer, others the start
// window only.
s32 ScrollCg(platform::Hwnd hwnd, s32 number, s32 left, s32 top, s32 right, s32 bottom, s32 direction, s32 mode,
             s32 entry, s32 exit, s32 step, s32 seconds, s32 reset_input);
// The stored picture panned again over the stored window; nothing without one.
s32 ContinueCgScroll(platform::Hwnd hwnd, s32 direction, s32 entry, s32 exit, s32 step, s32 seconds);
// A pall picture panned under the overlay pall number + 1.
s32 ScrollPartsWithOverlay(platform::Hwnd hwnd, s32 number, s32 x, s32 y, s32 width, s32 height, s32 direction,
                           s32 run, s32 entry, s32 exit, s32 step, s32 seconds);

// One blocking pan with its styles over "cgbuf" (and "scrollbuf" for the
// end frame); `wait` and `seconds` time the vertical ones.
s32 ScrollCgUp(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
               s32 exit, s32 step, s32 wait, s32 seconds);
s32 ScrollCgDown(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
                 s32 exit, s32 step, s32 wait, s32 seconds);
s32 ScrollCgRight(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
                  s32 exit, s32 step);
s32 ScrollCgLeft(platform::Hwnd hwnd, s32 width, s32 height, s32 left, s32 top, s32 right, s32 bottom, s32 entry,
                 s32 exit, s32 step);

// Timer 2's procedure: one step of the timer pan.
void ScrollTimerProc(platform::Hwnd hwnd, u32 message, platform::uptr id, u32 time);

// Set ScrollStepWait; 0 when the machine is too slow for the seconds asked.
s32 CalcScrollWaitV(s32 width, s32 height, s32 right, s32 bottom, s32 entry, s32 exit, s32 step, s32 seconds);
s32 CalcScrollWaitH(s32 width, s32 height, s32 right, s32 bottom, s32 entry, s32 exit, s32 step, s32 seconds);

// Pump until the time has passed; 0 on EngineState 3 or CancelRequest.
s32 WaitScrollStep(platform::Hwnd hwnd, s32 ms);
s32 WaitUntilMs(platform::Hwnd hwnd, u32 start, s64 ms);

// "cgbuf3" at the picture's size (kept with its pixels when it already is);
// fatal message 0 and 0 on failure.
s32 EnsureCgBuf3(platform::Hwnd hwnd, s32 width, s32 height);
// The end frame of a blocking pan: exit 0 the end window, 1 the end window
// faded to black, others nothing.
void FinishScroll(platform::Hwnd hwnd, s32 exit, s32 x, s32 y, s32 width, s32 height, s32 source_x, s32 source_y);

// The plain pan of entries 0 and 1 with exits 0 and 1, drawn through
// "virtualbuf" and the window itself.
struct PanWindow;
void RunPlainPan(platform::Hwnd hwnd, const PanWindow& pan, s32 step, s32 wait, s32 seconds, u32 start);
// One of its vertical steps: the window from `source` into "virtualbuf", the
// window's picture moved by `moved` rows (up: scrolled, and only the strip
// uncovered repainted; down: repainted whole), and the upload.
void DrawVerticalPanStep(platform::Hwnd hwnd, const PanWindow& pan, Point source, s32 moved);

// Every value above back to its start (tests).
void ResetPanningState();

}  // namespace velmora
