/*
 * Keeps one picture per window and changes it by copying, filling, scrolling or taking over a
 * whole frame. Drawing calls get the picture through PictureOf, which also fits it to the client
 * area, then cut their rectangle to it, so the pixel loops need no bounds checks. After a change,
 * Tell hands the rectangle to the backend and Note adds it to the bounded event record. The
 * pictures and the record are plain globals without a lock, so calls must not overlap between
 * threads.
 */
#include "platform/canvas.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/backend.h"
#include "platform/windows.h"

namespace velmora::platform {

namespace {

std::map<Hwnd, WindowPicture> g_pictures;
std::deque<CanvasEvent> g_events;

// Empty rectangles are dropped here, which lets callers pass on the empty result of a failed copy
// unchecked. At the limit the oldest event goes first, so the record never exceeds
// kCanvasEventLimit.
void Note(CanvasOp op, Hwnd hwnd, const Rect& rect) {
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    if (g_events.size() >= kCanvasEventLimit) g_events.pop_front();
    g_events.push_back(CanvasEvent{op, hwnd, rect});
}

// The window's picture at the size of its client area; a change of size
// starts it black again, as a new surface would. Null for a dead window.
WindowPicture* PictureOf(Hwnd hwnd) {
    Rect client;
    if (!GetClientRect(hwnd, &client)) return nullptr;
    // Creates the entry on first use with a size of 0 x 0, so the comparison below also allocates
    // a new window's pixels. Map entries stay in place when others are added, but a change of size
    // can move the pixel buffer, so pointers into it must not be kept between calls.
    WindowPicture& p = g_pictures[hwnd];
    if (p.width != client.right || p.height != client.bottom) {
        p.width = client.right;
        p.height = client.bottom;
        p.pixels.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 0xFF000000u);
    }
    return &p;
}

// Rectangles that do not overlap give an inverted result, not a normalised one, so test it with
// IsEmpty before using its width or height.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

void Tell(Hwnd hwnd, const WindowPicture& p, const Rect& r) {
    if (IsEmpty(r) || !HasBackend()) return;
    // The backend gets the address of the rectangle's first pixel, but the pitch is that of the
    // whole picture: 2560 bytes for a picture 640 wide, however narrow the rectangle is.
    const u32* first = p.pixels.data() + static_cast<size_t>(r.top) * static_cast<size_t>(p.width) + r.left;
    CurrentBackend().CanvasChanged(hwnd, r, first, p.width * 4);
}

// Coordinates are narrowed in 64 bits so that no offset the caller passes can
// wrap.
s32 Narrow(s64 v) { return static_cast<s32>(std::clamp<s64>(v, INT32_MIN, INT32_MAX)); }

// Clips in two stages, first against the bitmap and then against the window and the paint
// rectangle, and copies what remains. Whatever is refused or clipped away returns an empty
// rectangle with no pixel touched.
Rect CopyBitmap(Hwnd hwnd, Point at, const BitmapView& src, Rect src_rect, const Rect* clip) {
    WindowPicture* p = PictureOf(hwnd);
    if (p == nullptr || src.bits == nullptr || src.width <= 0 || src.height <= 0) return Rect{};
    if (src.bytes_per_pixel != 1 && src.bytes_per_pixel != 3 && src.bytes_per_pixel != 4) return Rect{};
    // Source rectangle cut to the bitmap, then moved to window coordinates.
    const Rect s = Intersect(src_rect, Rect{0, 0, src.width, src.height});
    if (IsEmpty(s)) return Rect{};
    // The offset comes from the uncut source rectangle, so cutting its left or top edge shifts the
    // target as well. With at.x 100 and src_rect.left -10, dx is 110 and bitmap column 0 lands at
    // window column 110.
    const s64 dx = s64{at.x} - src_rect.left, dy = s64{at.y} - src_rect.top;
    Rect d{Narrow(s.left + dx), Narrow(s.top + dy), Narrow(s.right + dx), Narrow(s.bottom + dy)};
    d = Intersect(d, Rect{0, 0, p->width, p->height});
    if (clip != nullptr) d = Intersect(d, *clip);
    if (IsEmpty(d)) return Rect{};

    // Bitmap rows are padded to 4 bytes: 5 pixels of 3 bytes make 15, rounded up to 16.
    const size_t stride = (static_cast<size_t>(src.width) * static_cast<size_t>(src.bytes_per_pixel) + 3) & ~size_t{3};
    for (s32 y = d.top; y < d.bottom; ++y) {
        const s64 sy = y - dy;
        const s64 sx = d.left - dx;
        // The offset sy counts from the top while the bitmap stores its bottom row first, so in a
        // bitmap 100 high sy 0 reads stored row 99. The clipping above keeps sy and sx inside the
        // bitmap.
        const u8* in = src.bits + stride * static_cast<size_t>(src.height - 1 - sy) +
                       static_cast<size_t>(sx) * static_cast<size_t>(src.bytes_per_pixel);
        u32* out = p->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(p->width) + d.left;
        const s32 n = d.right - d.left;
        // The depths get loops of their own so that each has a fixed step.
        if (src.bytes_per_pixel == 1) {
            for (s32 i = 0; i < n; ++i) out[i] = in[i] == 255 ? 0xFFFFFFFFu : 0xFF000000u;
        } else if (src.bytes_per_pixel == 3) {
            // Four bytes at a time (blue, green, red and the next pixel's
            // blue, replaced by the opaque alpha); the row's last pixel byte
            // by byte, so that nothing past the row is read.
            for (s32 i = 0; i < n - 1; ++i) {
                u32 v;
                // Source pixels of 3 bytes are not aligned for a u32, hence memcpy. Blue landing
                // in the low byte relies on a little-endian machine.
                std::memcpy(&v, in + 3 * i, 4);
                out[i] = v | 0xFF000000u;
            }
            const u8* last = in + 3 * (n - 1);
            out[n - 1] = 0xFF000000u | u32{last[2]} << 16 | u32{last[1]} << 8 | last[0];
        } else {
            for (s32 i = 0; i < n; ++i) {
                u32 v;
                std::memcpy(&v, in + 4 * i, 4);
                // The source's alpha is overwritten, because pictures hold opaque pixels only.
                out[i] = v | 0xFF000000u;
            }
        }
    }
    Tell(hwnd, *p, d);
    return d;
}

}  // namespace

Rect PaintWindowFromBitmap(Hwnd hwnd, Point at, const BitmapView& source, Rect source_rect, const Rect* clip) {
    Rect r = CopyBitmap(hwnd, at, source, source_rect, clip);
    Note(CanvasOp::Paint, hwnd, r);
    return r;
}

Rect DrawBitmapToWindow(Hwnd hwnd, Point at, const BitmapView& source, Rect source_rect) {
    Rect r = CopyBitmap(hwnd, at, source, source_rect, nullptr);
    Note(CanvasOp::Draw, hwnd, r);
    return r;
}

Rect FillWindowRect(Hwnd hwnd, Rect rect, u32 colour) {
    WindowPicture* p = PictureOf(hwnd);
    if (p == nullptr) return Rect{};
    const Rect d = Intersect(rect, Rect{0, 0, p->width, p->height});
    if (IsEmpty(d)) return Rect{};
    // Swaps red and blue, as a COLORREF has red in its low byte: 0x00332211 becomes 0xFF112233.
    const u32 pixel = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    for (s32 y = d.top; y < d.bottom; ++y) {
        u32* row = p->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(p->width);
        std::fill(row + d.left, row + d.right, pixel);
    }
    Tell(hwnd, *p, d);
    Note(CanvasOp::Fill, hwnd, d);
    return d;
}

// Shifts the part of the rectangle that stays inside it, row by row within the same buffer, then
// works out the strip the caller has to repaint.
Rect ScrollWindowPicture(Hwnd hwnd, Rect rect, s32 dx, s32 dy) {
    WindowPicture* p = PictureOf(hwnd);
    if (p == nullptr) return Rect{};
    const Rect r = Intersect(rect, Rect{0, 0, p->width, p->height});
    if (IsEmpty(r) || (dx == 0 && dy == 0)) return Rect{};
    const s64 w = s64{r.right} - r.left, h = s64{r.bottom} - r.top;
    // A move as large as the rectangle uncovers all of it.
    if ((dx < 0 ? -s64{dx} : s64{dx}) >= w || (dy < 0 ? -s64{dy} : s64{dy}) >= h) return r;
    const s32 n = static_cast<s32>(w - (dx < 0 ? -dx : dx));
    const s32 rows = static_cast<s32>(h - (dy < 0 ? -dy : dy));
    // For a rectangle from 0 to 100 and dx -30, n is 70 and columns 30 to 99 move to 0 to 69. With
    // dx 30, columns 0 to 69 move to 30 to 99.
    const s32 from_x = dx < 0 ? r.left - dx : r.left, to_x = dx < 0 ? r.left : r.left + dx;
    const size_t width = static_cast<size_t>(p->width);
    for (s32 k = 0; k < rows; ++k) {
        // Rows that move down are walked from the bottom so none is
        // overwritten before it is read.
        const s32 i = dy > 0 ? rows - 1 - k : k;
        const s32 from_y = (dy < 0 ? r.top - dy : r.top) + i, to_y = (dy < 0 ? r.top : r.top + dy) + i;
        u32* row = p->pixels.data();
        // With dy 0 the source and target lie in the same row and can overlap, which memmove
        // allows and memcpy does not.
        std::memmove(row + static_cast<size_t>(to_y) * width + to_x, row + static_cast<size_t>(from_y) * width + from_x,
                     static_cast<size_t>(n) * 4);
    }
    Tell(hwnd, *p, r);
    Note(CanvasOp::Scroll, hwnd, r);
    // A straight move uncovers one strip: for rows 0 to 200, dy 20 leaves 0 to 20 and dy -20
    // leaves 180 to 200. A diagonal move uncovers an L shape, whose bounding rectangle is the
    // whole of r.
    Rect uncovered = r;
    if (dx == 0) {
        if (dy > 0) uncovered.bottom = r.top + dy;
        else uncovered.top = r.bottom + dy;
    } else if (dy == 0) {
        if (dx > 0) uncovered.right = r.left + dx;
        else uncovered.left = r.right + dx;
    }
    return uncovered;
}

void NoteTextureUpload(Hwnd hwnd, Rect rect) { Note(CanvasOp::Upload, hwnd, rect); }

Rect ShowFrameInWindow(Hwnd hwnd, const u32* pixels, s32 width, s32 height) {
    WindowPicture* p = PictureOf(hwnd);
    if (p == nullptr || pixels == nullptr) return Rect{};
    Rect r{0, 0, std::min(width, p->width), std::min(height, p->height)};
    if (IsEmpty(r)) return Rect{};
    // The two buffers have row lengths of their own, so rows are copied one at a time. A frame
    // smaller than the window leaves the rest of the picture as it was.
    for (s32 y = 0; y < r.bottom; ++y)
        std::memcpy(p->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(p->width),
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(r.right) * 4);
    Note(CanvasOp::Present, hwnd, r);
    Tell(hwnd, *p, r);
    return r;
}

// A plain lookup that neither creates nor resizes, so the picture has the size it had when last
// drawn into, even if the client area has changed since.
const WindowPicture* GetWindowPicture(Hwnd hwnd) {
    auto it = g_pictures.find(hwnd);
    return it != g_pictures.end() ? &it->second : nullptr;
}

bool SaveWindowPicturePng(Hwnd hwnd, const std::string& native_path) {
    const WindowPicture* p = GetWindowPicture(hwnd);
    if (p == nullptr || p->width <= 0 || p->height <= 0) return false;
    // Drops the alpha byte and packs the rows without padding, which is what the row stride of 0
    // passed to libpng below stands for.
    std::vector<u8> rgb(p->pixels.size() * 3);
    for (size_t i = 0; i < p->pixels.size(); ++i) {
        rgb[i * 3] = static_cast<u8>(p->pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<u8>(p->pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<u8>(p->pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p->width);
    image.height = static_cast<png_uint_32>(p->height);
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, native_path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

const std::deque<CanvasEvent>& CanvasEvents() { return g_events; }

void ClearCanvasEvents() { g_events.clear(); }

void ResetCanvas() {
    g_pictures.clear();
    g_events.clear();
}

}  // namespace velmora::platform
