/*
 * Reads and changes the pixels of images in place, for three depths: one byte holding alpha alone,
 * three bytes of colour without alpha, and four bytes with alpha last. The rectangle operations
 * share one path: ForEachRectRow cuts the rectangle to the image and hands each remaining row to a
 * small loop chosen by depth. For a depth they support, the result tells whether part of the
 * rectangle lay inside, not whether a pixel changed. FillImageRect also chooses by blend mode and
 * passes 24-bit blends to the raster row functions.
 */
#include "graphics/image.h"

#include <cstring>

#include "graphics/raster_rows.h"
#include "graphics/raster_rules.h"

namespace velmora {
namespace {

using raster::Load24;
using raster::Load32;
using raster::Store24;
using raster::Store32;

// Calls fn(row, count) for each row of the clipped rectangle in memory
// order (bottom row first); row points at the rectangle's left pixel.
template <typename Fn>
s32 ForEachRectRow(const Image& image, Rect rect, Fn fn) {
    // The clip works on this function's own copy of the rectangle, and it is the only bounds check
    // the row loops have.
    if (!image.bits || !ClipRectToImage(image.width, image.height, &rect)) return 0;
    const s32 count = rect.right - rect.left;
    for (s32 y = rect.bottom - 1; y >= rect.top; --y) fn(ImageRow(image, y) + s64{rect.left} * image.bytesPerPixel, count);
    return 1;
}

// Any depth but 4 is read as one alpha byte per pixel, so callers must keep 3-byte images away.
u32 RowAlpha(const u8* row, s32 x, s32 bpp) { return bpp == 4 ? row[s64{x} * 4 + 3] : row[x]; }

// The first column of the row with a non-zero alpha below `limit`, or limit.
s32 FirstVisible(const u8* row, s32 from, s32 limit, s32 bpp) {
    for (s32 x = from; x < limit; ++x)
        if (RowAlpha(row, x, bpp) != 0) return x;
    return limit;
}

u32 GreyOf(u32 p) {
    const u32 b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
    // The weights add up to 2097152, so white stays 255 exactly; pure green gives 313703550 /
    // 2097152, cut to 149. The largest sum, 534773760, fits in 32 bits.
    return (240082 * b + 1230210 * g + 626860 * r) / 2097152;
}

void FillRow24(u8* row, s32 count, u32 colour) {
    for (s32 i = 0; i < count; ++i) Store24(row + 3 * i, colour);
}

}  // namespace

s32 ClipRectToImage(s32 width, s32 height, Rect* rect) {
    // The rectangle is changed even when the result is 0, and may then be inverted. In an 800-wide
    // image 790 to 850 becomes 790 to 800, while 810 to 850 becomes 810 to 800 and fails.
    if (rect->left < 0) rect->left = 0;
    if (rect->top < 0) rect->top = 0;
    if (rect->right > width) rect->right = width;
    if (rect->bottom > height) rect->bottom = height;
    return rect->left < rect->right && rect->top < rect->bottom;
}

s32 ClearImage(const Image& image) {
    if (!image.bits) return 0;
    std::memset(image.bits, 0, static_cast<size_t>(ImageByteSize(image)));
    return 1;
}

s32 ClearImageRect(const Image& image, Rect rect) {
    const s32 bpp = image.bytesPerPixel;
    return ForEachRectRow(image, rect, [bpp](u8* row, s32 n) { std::memset(row, 0, size_t(n) * size_t(bpp)); });
}

u32 AlphaAt(const Image& image, Point point) {
    if (!image.bits || point.x < 0 || point.y < 0 || point.x >= image.width || point.y >= image.height) return 0;
    const u8* row = ImageRow(image, point.y);
    switch (image.bytesPerPixel) {
        case 1:
            return row[point.x];
        case 3:
            return 255;
        case 4:
            return row[s64{point.x} * 4 + 3];
        default:
            return 0;
    }
}

// Finds the smallest box around the pixels with non-zero alpha, however faint, with right and
// bottom exclusive. Pixels at (5, 2) and (3, 4) give top 2, left 5 narrowed to 3, right 6 and
// bottom 5.
Rect OpaqueBounds(const Image& image) {
    const s32 bpp = image.bytesPerPixel;
    if (bpp == 3) return {0, 0, image.width, image.height};
    if ((bpp != 1 && bpp != 4) || !image.bits) return {};
    const s32 w = image.width, h = image.height;
    // Each scan covers only the columns still in question.
    s32 top = 0;
    while (top < h && FirstVisible(ImageRow(image, top), 0, w, bpp) == w) ++top;
    if (top == h) return {};
    s32 left = w;
    for (s32 y = top; y < h && left > 0; ++y) left = FirstVisible(ImageRow(image, y), 0, left, bpp);
    s32 right = left + 1;
    for (s32 y = top; y < h; ++y) {
        const u8* row = ImageRow(image, y);
        for (s32 x = right; x < w; ++x)
            if (RowAlpha(row, x, bpp) != 0) right = x + 1;
    }
    // The scan needs no lower limit: row top has a visible pixel between left and right, so it
    // stops there at the latest.
    s32 bottom = h - 1;
    while (FirstVisible(ImageRow(image, bottom), left, right, bpp) == right) --bottom;
    return {left, top, right, bottom + 1};
}

s32 InvertImageRect(const Image& image, Rect rect) {
    if (image.bytesPerPixel == 3) {
        return ForEachRectRow(image, rect, [](u8* row, s32 n) {
            for (s32 i = 0; i < n * 3; ++i) row[i] = static_cast<u8>(255 - row[i]);
        });
    }
    if (image.bytesPerPixel == 4) {
        return ForEachRectRow(image, rect, [](u8* row, s32 n) {
            // The mask leaves the top byte alone, so alpha is kept while each colour byte v
            // becomes 255 - v.
            for (s32 i = 0; i < n; ++i) Store32(row + 4 * i, Load32(row + 4 * i) ^ 0x00FFFFFFu);
        });
    }
    return 0;
}

s32 GreyImageRect(const Image& image, Rect rect) {
    if (image.bytesPerPixel == 3) {
        return ForEachRectRow(image, rect, [](u8* row, s32 n) {
            for (s32 i = 0; i < n; ++i) Store24(row + 3 * i, GreyOf(Load24(row + 3 * i)) * 0x010101u);
        });
    }
    if (image.bytesPerPixel == 4) {
        return ForEachRectRow(image, rect, [](u8* row, s32 n) {
            for (s32 i = 0; i < n; ++i) {
                u8* p = row + 4 * i;
                // Pixels with alpha 0 keep their colour bytes; for the others only the three
                // colour bytes are rewritten.
                if (p[3] != 0) Store24(p, GreyOf(Load24(p)) * 0x010101u);
            }
        });
    }
    return 0;
}

s32 FillImageRect(const Image& image, Rect rect, u32 colour, BlendMode mode) {
    if (!image.bits || !IsValidBlendMode(mode)) return 0;
    const raster::RowOps& rows = raster::Rows();
    const u32 ca = PixelAlpha(colour);
    const bool copy = mode == BlendMode::Copy;
    const bool multiply = mode == BlendMode::Multiply || mode == BlendMode::MultiplyKeepAlpha;
    const bool keepAlpha = mode == BlendMode::BlendKeepAlpha || mode == BlendMode::MultiplyKeepAlpha;
    // Strength 0 blends nothing; the rectangle still decides the result.
    const auto nothing = [](u8*, s32) {};
    switch (image.bytesPerPixel) {
        case 1:
            // A one-byte image has no colour to blend, so only Copy writes, and what it stores is
            // the alpha.
            if (!copy) return ForEachRectRow(image, rect, nothing);
            return ForEachRectRow(image, rect, [ca](u8* row, s32 n) { std::memset(row, int(ca), size_t(n)); });
        case 3:
            // A full-strength multiply still depends on the pixel already there, so it cannot take
            // the plain fill.
            if (copy || (!multiply && ca == 255))
                return ForEachRectRow(image, rect, [colour](u8* row, s32 n) { FillRow24(row, n, colour); });
            if (ca == 0) return ForEachRectRow(image, rect, nothing);
            if (multiply)
                return ForEachRectRow(image, rect,
                                      [&](u8* row, s32 n) { rows.multiplyColour24(row, n, colour, ca); });
            return ForEachRectRow(image, rect, [&](u8* row, s32 n) { rows.blendColour24(row, n, colour, ca); });
        case 4:
            if (copy || (!multiply && !keepAlpha && ca == 255)) {
                return ForEachRectRow(image, rect, [colour](u8* row, s32 n) {
                    for (s32 i = 0; i < n; ++i) Store32(row + 4 * i, colour);
                });
            }
            // Copy has returned by now, so copying a colour of alpha 0 still writes it, while the
            // blending modes leave the pixels alone.
            if (ca == 0) return ForEachRectRow(image, rect, nothing);
            if (!multiply && ca == 255) {
                // An opaque colour recolours every pixel, empty ones included.
                return ForEachRectRow(image, rect, [colour](u8* row, s32 n) {
                    for (s32 i = 0; i < n; ++i) Store24(row + 4 * i, colour);
                });
            }
            return ForEachRectRow(image, rect, [&](u8* row, s32 n) {
                for (s32 i = 0; i < n; ++i) {
                    const u32 d = Load32(row + 4 * i);
                    Store32(row + 4 * i, multiply ? raster::MultiplyOverRule(d, colour, ca, keepAlpha)
                                                  : raster::OverRule(d, colour, ca, keepAlpha));
                }
            });
        default:
            return 1;
    }
}

}  // namespace velmora
