/*
 * Owns the pixel memory of a fixed table of numbered images and moves rectangles of pixels between
 * them, from packed rows in memory, and into the window. CreateSurface allocates a slot and raises
 * its live flag last; DestroySurface frees it and resets the slot. The drawing functions look
 * slots up through LiveSurface, so a missing surface makes them return 0 without touching pixels.
 * CopySurface and BlitRawRows clip here, while blending goes through Blit. The table is shared, so
 * a pointer from SurfaceImage sees later changes to its slot.
 */
#include "graphics/surfaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "platform/canvas.h"
#include "platform/windows.h"

namespace velmora {

Surface SurfaceTable[kSurfaceCount];

namespace {

// The range test comes before the table is read. A slot that has a recorded size but no pixels
// also comes back null.
Surface* LiveSurface(s32 index) {
    if (index < 0 || index >= kSurfaceCount || !SurfaceTable[index].live) return nullptr;
    return &SurfaceTable[index];
}

// An 8-bit surface's colour table: 255 is white, every other entry black.
// A copy to 8 bits takes the nearer of the two.
u8 NearestGrey8(const u8* bgr) { return u32{bgr[0]} + bgr[1] + bgr[2] >= 383 ? 255 : 0; }

void CopyRow(u8* d, s32 dst_bpp, const u8* s, s32 src_bpp, s32 n) {
    if (dst_bpp == src_bpp) {
        // memmove rather than memcpy, because a sideways copy within one row of one surface
        // overlaps itself.
        std::memmove(d, s, static_cast<size_t>(n) * static_cast<size_t>(dst_bpp));
    } else if (dst_bpp == 3) {
        for (s32 i = 0; i < n; ++i, d += 3) std::memset(d, s[i] == 255 ? 255 : 0, 3);
    } else {
        // Half of the largest sum, 765, is 382.5, so a pixel summing to 383 becomes 255 and one
        // summing to 382 becomes 0.
        for (s32 i = 0; i < n; ++i, s += 3) d[i] = NearestGrey8(s);
    }
}

// {x, y, x + width, y + height}, the far edges held inside the s32 range.
Rect RectAt(s32 x, s32 y, s32 width, s32 height) {
    // Adding in 64 bits matters: x = 100 with width INT32_MAX gives the edge INT32_MAX instead of
    // a wrapped negative one.
    return Rect{x, y, static_cast<s32>(std::min<s64>(s64{x} + width, INT32_MAX)),
                static_cast<s32>(std::min<s64>(s64{y} + height, INT32_MAX))};
}

}  // namespace

s32 CreateSurface(platform::Hwnd, s32 width, s32 height, s32 bits_per_pixel, s32 index) {
    if (width <= 0) width = 8;
    if (height <= 0) height = 8;
    if (index < 0 || index >= kSurfaceCount || (bits_per_pixel != 8 && bits_per_pixel != 24)) return 0;
    Surface& s = SurfaceTable[index];
    const s32 bpp = bits_per_pixel / 8;
    // Compared after the defaults are applied, so asking twice for width 0 keeps the 8-wide
    // surface and its pixels.
    if (s.live && s.image.width == width && s.image.height == height && s.image.bytesPerPixel == bpp) return 1;
    DestroySurface(index);
    s.image.width = width;
    s.image.height = height;
    s.image.bytesPerPixel = bpp;
    // A surface as large as no picture can be is refused like a failed
    // allocation, so that no size computation downstream can wrap.
    const s64 bytes = ImageByteSize(width, height, bpp);
    if (bytes > kMaxImageBytes) return 0;
    s.image.bits = static_cast<u8*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (s.image.bits == nullptr) return 0;
    // Set only once pixels exist, since LiveSurface takes the flag as proof that bits can be read.
    s.live = true;
    return 1;
}

s32 CreateSurface24(platform::Hwnd hwnd, s32 width, s32 height, s32 index) {
    return CreateSurface(hwnd, width, height, 24, index);
}

void DestroySurface(s32 index) {
    if (index < 0 || index >= kSurfaceCount || !SurfaceTable[index].live) return;
    std::free(SurfaceTable[index].image.bits);
    SurfaceTable[index] = Surface{};
}

void DestroyAllSurfaces(platform::Hwnd) {
    for (s32 i = 0; i < kSurfaceCount; ++i) DestroySurface(i);
}

void ClearSurfaceHandles() {
    DestroyAllSurfaces(platform::kNoWindow);
    // DestroySurface skips slots that are not live, so this pass is what clears the sizes left by
    // failed creations.
    for (Surface& s : SurfaceTable) s = Surface{};
}

Image* SurfaceImage(s32 index) {
    if (index < 0 || index >= kSurfaceCount) return nullptr;
    return &SurfaceTable[index].image;
}

s32 CopySurface(s32 destination, s32 source, s32 x, s32 y, s32 width, s32 height, s32 source_x, s32 source_y) {
    if (width <= 0 || height <= 0) return 0;
    Surface* d = LiveSurface(destination);
    Surface* s = LiveSurface(source);
    if (d == nullptr || s == nullptr) return 0;
    const Image& di = d->image;
    const Image& si = s->image;
    Point at{x, y};
    Rect r = RectAt(source_x, source_y, width, height);
    if (!ClipBlitRects(di.width, di.height, &at, si.width, si.height, &r)) return 0;
    const s32 n = r.right - r.left;
    const s32 rows = r.bottom - r.top;
    // Within one surface, a copy downward walks from the bottom row so that
    // no row is overwritten before it is read.
    const bool upward = d == s && at.y > r.top;
    for (s32 k = 0; k < rows; ++k) {
        // With 10 rows, r.top 0 and at.y 3, the first pass copies row 9 to row 12 and the last
        // copies row 0 to row 3.
        const s32 i = upward ? rows - 1 - k : k;
        CopyRow(ImageRow(di, at.y + i) + s64{at.x} * di.bytesPerPixel, di.bytesPerPixel,
                ImageRow(si, r.top + i) + s64{r.left} * si.bytesPerPixel, si.bytesPerPixel, n);
    }
    return 1;
}

s32 BlitSurface(s32 destination, s32 source, s32 x, s32 y, s32 width, s32 height, s32 source_x, s32 source_y,
                s32 blend) {
    Surface* d = LiveSurface(destination);
    Surface* s = LiveSurface(source);
    if (d == nullptr || s == nullptr) return 0;
    const Rect r = RectAt(source_x, source_y, width, height);
    return Blit(d->image, Point{x, y}, s->image, r, blend != 0 ? BlendMode::Blend : BlendMode::Copy);
}

s32 PaintFromSurface(platform::Hwnd hwnd, s32 index, s32 x, s32 y, s32 width, s32 height, s32 source_x,
                     s32 source_y) {
    if (width <= 0 || height <= 0) return 0;
    // Only the paint rectangle is drawn, as through the paint device context;
    // the rest of the window keeps what it shows.
    const Rect paint = platform::BeginPaint(hwnd);
    s32 done = 0;
    // A missing surface skips the drawing but still reaches EndPaint, which has to close the paint
    // begun above.
    if (Surface* s = LiveSurface(index)) {
        const platform::BitmapView view{s->image.bits, s->image.width, s->image.height, s->image.bytesPerPixel};
        platform::PaintWindowFromBitmap(hwnd, Point{x, y}, view, RectAt(source_x, source_y, width, height), &paint);
        done = 1;
    }
    platform::EndPaint(hwnd);
    return done;
}

s32 BlitRawRows(s32 index, const u8* pixels, s32 x, s32 y, s32 width, s32 rows) {
    if (width <= 0 || rows <= 0 || pixels == nullptr) return 0;
    Surface* s = LiveSurface(index);
    if (s == nullptr || s->image.bytesPerPixel != 3) return 0;
    const Image& img = s->image;
    const s64 c0 = std::max<s64>(x, 0), c1 = std::min<s64>(s64{x} + width, img.width);
    const s64 r0 = std::max<s64>(y, 0), r1 = std::min<s64>(s64{y} + rows, img.height);
    if (c0 >= c1 || r0 >= r1) return 0;
    const s64 source_stride = s64{width} * 3;
    for (s64 row = r0; row < r1; ++row) {
        // What is clipped on the left or top is skipped in the source too: x = -10 makes c0 0, so
        // each row is read from 30 bytes in, and y = -2 starts at source row 2.
        const u8* from = pixels + (row - y) * source_stride + (c0 - x) * 3;
        std::memcpy(ImageRow(img, static_cast<s32>(row)) + c0 * 3, from, static_cast<size_t>((c1 - c0) * 3));
    }
    return 1;
}

s32 DrawImageToSurfaceAndPresent(platform::Hwnd hwnd, s32 index, const Image& image, s32 x, s32 y, s32 width,
                                 s32 height, s32 source_x, s32 source_y, s32 blend, s32 present) {
    if (width <= 0 || height <= 0) return 0;
    Surface* s = LiveSurface(index);
    if (s == nullptr) return 0;
    const Rect r = RectAt(source_x, source_y, width, height);
    const s32 drawn = Blit(s->image, Point{x, y}, image, r, blend != 0 ? BlendMode::Blend : BlendMode::Copy);
    // The presented picture is mainbuf whichever surface was drawn into, even when the blit drew
    // nothing; the result reports the blit alone.
    if (present != 0 && index != kSurfaceBackBuf)
        InvalidateAndCopyToMain(hwnd, kSurfaceMainBuf, x, y, width, height, x, y);
    return drawn;
}

}  // namespace velmora
