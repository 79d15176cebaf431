// What each window shows: its picture, kept here once for every backend, and
// the operations that put pixels into it (the paint inside WM_PAINT, drawing
// straight into the window outside it, a solid fill). The backend is told of
// every changed rectangle and only has to show the pixels. Every change is
// also noted in a record that tests read.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

// A picture in the engine's bitmap layout: rows bottom-up, each padded to a
// multiple of 4 bytes; 1 byte per pixel (255 shows white, anything else
// black), 3 (blue, green, red) or 4 (blue, green, red, alpha; alpha is not
// shown).
struct BitmapView {
    const u8* bits = nullptr;
    s32 width = 0;
    s32 height = 0;
    s32 bytes_per_pixel = 0;
};

// A window's picture: the size of its client area, rows top-down, each pixel
// 0xFFRRGGBB (opaque). Black until something is drawn.
struct WindowPicture {
    s32 width = 0;
    s32 height = 0;
    std::vector<u32> pixels;
};

enum class CanvasOp : u8 {
    Upload,  // the presenter copied a rectangle into its textures
    Paint,   // a paint from a bitmap inside WM_PAINT
    Draw,    // a bitmap drawn straight into the window
    Fill,    // a solid fill straight into the window
    Scroll,  // pixels moved inside a rectangle of the window
    Present, // the presenter showed a whole frame
};

struct CanvasEvent {
    CanvasOp op = CanvasOp::Paint;
    Hwnd hwnd = kNoWindow;
    Rect rect;  // what changed, in client coordinates; empty rectangles are not noted
};

// Copies `source_rect` of the bitmap to `at` in the window, clipped to the
// bitmap, the picture and, when given, `clip` (the paint rectangle). Returns
// the rectangle of the window that changed (empty when nothing did).
Rect PaintWindowFromBitmap(Hwnd hwnd, Point at, const BitmapView& source, Rect source_rect, const Rect* clip);
Rect DrawBitmapToWindow(Hwnd hwnd, Point at, const BitmapView& source, Rect source_rect);
// Fills the rectangle of the window with a COLORREF (0x00BBGGRR).
Rect FillWindowRect(Hwnd hwnd, Rect rect, u32 colour);
// Moves the pixels inside `rect` (cut to the picture) by (dx, dy), as a
// scroll of the window's device context does: what would come from outside
// the rectangle is not brought in, and the part the move uncovered keeps its
// old pixels for the caller to repaint. Returns the bounding rectangle of
// that uncovered part (empty when nothing moved).
Rect ScrollWindowPicture(Hwnd hwnd, Rect rect, s32 dx, s32 dy);
// The presenter's note of a texture upload; nothing is drawn.
void NoteTextureUpload(Hwnd hwnd, Rect rect);
// A whole frame the presenter rendered (rows top-down, 0xFFRRGGBB) becomes
// the window's picture, cut to its size.
Rect ShowFrameInWindow(Hwnd hwnd, const u32* pixels, s32 width, s32 height);

// Null until the window was first drawn into.
const WindowPicture* GetWindowPicture(Hwnd hwnd);
// Writes the picture as an 8-bit RGB PNG; false when there is none or the
// file cannot be written.
bool SaveWindowPicturePng(Hwnd hwnd, const std::string& native_path);

// The most recent changes, oldest first; the record keeps the last
// kCanvasEventLimit so that a long session does not grow it without end.
constexpr size_t kCanvasEventLimit = 4096;
const std::deque<CanvasEvent>& CanvasEvents();
void ClearCanvasEvents();
// Forgets every picture and the record (tests).
void ResetCanvas();

}  // namespace velmora::platform
