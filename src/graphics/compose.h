// Frame composition and presentation. The scene lives in "mainbuf"; what the
// player sees is "virtualbuf", the scene with the interface overlays. Every
// change reaches the window through PresentRect: the changed rectangle is
// composed, uploaded to the presenter, invalidated and, when asked, painted
// at once. There is no frame loop; callers present what they changed. Also
// the small surface operations that end in a presentation.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kCanvasWidth = 800;
constexpr s32 kCanvasHeight = 600;

// ComposeFrame's source selectors; 0 and above are script colours.
constexpr s32 kComposeMainBuf = -1;
constexpr s32 kComposeBackBuf = -2;  // with the mix flag: the 50% mix of mainbuf and backbuf

// FillSurfaceRect's index for the main window itself.
constexpr s32 kWindowSurface = 56;

// Composes the rectangle into "virtualbuf", uploads and invalidates it (one
// row taller, cut to the canvas) and, with `repaint`, paints it before
// returning. 0 for an empty rectangle; else, with `repaint`, whether the
// window was updated, otherwise 0.
s32 PresentRect(s32 x, s32 y, s32 width, s32 height, s32 repaint);

// Builds the picture of the rectangle at `point` into `destination`: the
// source (see the selectors) and then the overlays clipped to the rectangle.
void ComposeFrame(const Image& destination, s32 selector, s32 mix, Point point, Size size);

// Copies the surface's rectangle into "mainbuf" (skipped when it is
// "mainbuf" at the same place) and, with `present`, presents it at once.
s32 CopyToMainAndPresent(platform::Hwnd hwnd, s32 present, s32 index, s32 x, s32 y, s32 width, s32 height,
                         s32 source_x, s32 source_y);
// Invalidates the rectangle and copies and presents it as above.
s32 InvalidateAndCopyToMain(platform::Hwnd hwnd, s32 index, s32 x, s32 y, s32 width, s32 height, s32 source_x,
                            s32 source_y);
// Blackens the canvas area of the surface (for "mainbuf" also presents it)
// and marks the screen blanked.
s32 ClearSurface(platform::Hwnd hwnd, s32 index);
// An opaque fill of a surface, or of the main window itself with index 56,
// in a COLORREF.
s32 FillSurfaceRect(platform::Hwnd hwnd, s32 index, s32 left, s32 top, s32 right, s32 bottom, u32 colour);
// Stamps the empty thumbnail into the ten slots of the save-list strip.
s32 FillSaveListSlots(platform::Hwnd hwnd, s32 index);
// The source half-way toward a script colour: colour 0 subtracts 127 from
// every byte, 15 adds 127, any other colour is laid over at alpha 127. 0 for
// an index that is no script colour, and for black and white when the
// source is smaller than the destination.
s32 HalfFadeImageToColour(const Image& destination, const Image& source, s32 colour);

}  // namespace velmora
