// The entry and exit styles of a blocking pan: the cross-fade, the dithered
// and quick fades in and out, the picture rolling into the window and the
// slide-out to black, and how each direction's pan combines them. Every step
// draws the window of the picture at a position that advances by the step,
// presents it and pumps; a cancelled wait ends the styles with -1.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// The window on the canvas, the picture's size and the direction (0 up,
// 1 down, 2 right, 3 left) every style works with.
struct PanWindow {
    s32 direction = 0;
    s32 left = 0;
    s32 top = 0;
    s32 width = 0;
    s32 height = 0;
    s32 picture_width = 0;
    s32 picture_height = 0;

    bool Vertical() const { return direction < 2; }
    // A window of no area shows nothing, and its pan would never end.
    bool Empty() const { return width <= 0 || height <= 0; }
    // How far the plain window travels.
    s32 Distance() const { return Vertical() ? picture_height - height : picture_width - width; }
    // The picture's length along the pan, where the rolled up and left windows end.
    s32 Length() const { return Vertical() ? picture_height : picture_width; }
    // The window's length along the pan, the reach of the down and right roll-ins.
    s32 Span() const { return Vertical() ? height : width; }
    // The picture's point at the window's top left: the plain window moved
    // p pixels from the start (not held inside the picture), the start and
    // the end.
    Point SourceAt(s64 position) const;
    Point StartSource() const { return SourceAt(0); }
    Point EndSource() const { return SourceAt(Distance()); }
};

// The windows at a position. Plain: the window moved p pixels from its
// start; rolled up and left: the picture entering from the window's edge up
// to p = Length(); rolled down and right: the roll-in up to p = Span().
// Positions past the end hold the end. 1 when something was drawn.
s32 DrawPlainWindow(platform::Hwnd hwnd, s32 surface, const PanWindow& pan, s64 position);
s32 DrawRolledWindow(platform::Hwnd hwnd, s32 surface, const PanWindow& pan, s64 position);

// Fade byte order: sub-step k of a pass treats the bytes at kFadeByteOrder[k]
// + 7 j of the whole pixel buffer.
constexpr s32 kFadeSubSteps = 7;
constexpr s32 kFadeByteOrder[kFadeSubSteps] = {0, 5, 2, 6, 3, 4, 1};
// One sub-step on a buffer: raise each treated byte of `to` by `amount` but
// not above the same byte of `limit`; or lower each by `amount`, a byte not
// above it becoming 0. Amounts are 0-255.
void RaiseFadeBytes(u8* to, const u8* limit, s64 size, s32 sub_step, s32 amount);
void LowerFadeBytes(u8* bytes, s64 size, s32 sub_step, s32 amount);

void CrossfadeInScrollStart(platform::Hwnd hwnd, s32 left, s32 top, s32 width, s32 height, s32 source_x,
                            s32 source_y);
// The results are the position reached, or -1 when a wait was cancelled.
s64 DitherFadeInScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 step);
s64 QuickFadeInScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 step);
s64 ScrollToFadePoint(platform::Hwnd hwnd, const PanWindow& pan, s32 rolled, s64 position, s32 step, s32 wait);
// Window kinds: 0 up plain, 1 up rolled, 2 down, 3 right, 4 left plain, 5 left rolled.
s64 DitherFadeOutScroll(platform::Hwnd hwnd, s32 kind, const PanWindow& pan, s64 position, s32 step, s32 wait);
s64 QuickFadeOutScroll(platform::Hwnd hwnd, const PanWindow& pan, s64 position, s32 step);
s64 SlideInScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 rolled, s64 position, s32 step, s32 wait);
s64 SlideOutScroll(platform::Hwnd hwnd, const PanWindow& pan, s32 step, s32 wait);

// A whole blocking pan: the entry style, the pan, the exit style and the end
// frame. 0 when "cgbuf3" could not be made.
s32 RunBlockingPan(platform::Hwnd hwnd, const PanWindow& pan, s32 entry, s32 exit, s32 step, s32 wait,
                   s32 seconds);

}  // namespace velmora
