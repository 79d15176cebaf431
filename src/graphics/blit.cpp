/*
 * Copies or combines a rectangle of pixels between images of 8, 24 and 32 bits, and paints a flat
 * colour through an 8-bit mask. The blit entry points funnel into one routine that checks images,
 * mode and depths, cuts the rectangles down, and then picks a path by source depth. The row code
 * below it does no bounds checks of its own, so clipping has to come first. A 32-bit sprite drawn
 * unfaded onto 24 bits goes through its run list if it has one; other work goes row by row, or as
 * one block move where the layouts match. Colour painting has its own checks but shares the
 * clipping and the row walk.
 */
#include "graphics/blit.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/alpha_runs.h"
#include "graphics/raster_rows.h"
#include "graphics/raster_rules.h"

namespace velmora {
namespace {

using raster::Load24;
using raster::Load32;
using raster::Rows;
using raster::Store24;
using raster::Store32;

// Real opacities are clamped to 0-255, so 256 cannot be mistaken for one.
constexpr u32 kNoOpacity = 256;  // the blend alpha is the source alpha itself

// Saturates instead of wrapping, so a far-off coordinate stays far off on the same side after the
// 64-bit clipping arithmetic.
s32 ToS32(s64 v) {
    if (v < std::numeric_limits<s32>::min()) return std::numeric_limits<s32>::min();
    if (v > std::numeric_limits<s32>::max()) return std::numeric_limits<s32>::max();
    return static_cast<s32>(v);
}

// Depths are counted in bytes per pixel; 2 is refused.
bool IsDepth(s32 bpp) { return bpp == 1 || bpp == 3 || bpp == 4; }

// Narrows point and source rectangle to the clip rectangle; the result still
// goes through ClipBlitRects.
void ApplyClip(Point* at, Rect* r, const Rect& clip) {
    // Moving the point right or down moves the source edge by the same amount, which keeps each
    // source pixel over its destination pixel. With x 10, source 0-100 and clip 30-60, left
    // becomes 20 and x 30, then right becomes 60 + 20 - 30 = 50, so 30 columns remain. A clip that
    // misses the blit leaves right at or below left, which ClipBlitRects later reports as empty.
    s64 x = at->x, y = at->y, left = r->left, top = r->top, right = r->right, bottom = r->bottom;
    if (x < clip.left) {
        left += clip.left - x;
        x = clip.left;
    }
    if (x + (right - left) > clip.right) right = clip.right + left - x;
    if (y < clip.top) {
        top += clip.top - y;
        y = clip.top;
    }
    if (y + (bottom - top) > clip.bottom) bottom = clip.bottom + top - y;
    *at = {ToS32(x), ToS32(y)};
    *r = {ToS32(left), ToS32(top), ToS32(right), ToS32(bottom)};
}

// Calls fn(dstRow, srcRow, width) for every row of the clipped blit, from
// the bottom row up, as the rows lie in memory.
template <typename Fn>
void ForEachRow(const Image& dst, Point at, const Image& src, const Rect& r, Fn fn) {
    // Relies on a rectangle that has already been clipped: both row pointers are formed without
    // any check. The width passed to fn is in pixels, not bytes.
    const s32 width = r.right - r.left;
    s32 dy = at.y + (r.bottom - r.top) - 1;
    for (s32 sy = r.bottom - 1; sy >= r.top; --sy, --dy) {
        fn(ImageRow(dst, dy) + s64{at.x} * dst.bytesPerPixel, ImageRow(src, sy) + s64{r.left} * src.bytesPerPixel,
           width);
    }
}

// A copy of whole rows between images of one depth and width whose rows
// have no padding is one move of the block, when the two blocks do not
// overlap (row by row, an overlap would read rows already written). 1 when
// done.
bool MoveWholeRows(const Image& dst, Point at, const Image& src, const Rect& r) {
    // A stride equal to the bare row size proves there is no padding, so the rows of both images
    // are contiguous. Any narrower rectangle would drag neighbouring pixels along and is left to
    // the row loop.
    const s64 rowBytes = s64{src.width} * src.bytesPerPixel;
    if (dst.bytesPerPixel != src.bytesPerPixel || dst.width != src.width || at.x != 0 || r.left != 0 ||
        r.right != src.width || ImageStride(src.width, src.bytesPerPixel) != rowBytes)
        return false;
    const s32 rows = r.bottom - r.top;
    const size_t size = static_cast<size_t>(rows * rowBytes);
    // The bottom row has the lowest address, so the block starts at the last row of the rectangle,
    // not at its top.
    u8* const to = ImageRow(dst, at.y + rows - 1);
    const u8* const from = ImageRow(src, r.bottom - 1);
    const uintptr_t toAt = reinterpret_cast<uintptr_t>(to), fromAt = reinterpret_cast<uintptr_t>(from);
    // Two half-open byte ranges overlap when each starts before the other ends. Returning false
    // here is not a failure; the caller falls back to its row loop.
    if (toAt < fromAt + size && fromAt < toAt + size) return false;
    std::memcpy(to, from, size);
    return true;
}

// Each side steps by its own pixel size: with depths 4 and 3, the third pixel is at byte 8 of the
// target and byte 6 of the source.
template <typename PixelFn>
void PerPixel(u8* d, const u8* s, s32 n, s32 dstBpp, s32 srcBpp, PixelFn fn) {
    for (s32 i = 0; i < n; ++i, d += dstBpp, s += srcBpp) fn(d, s);
}

// One row of a run list from `cursor` (just after the row's code 1, or the
// list's start) drawn from column `column` on, up to the next row change.
void DrawRunRow(const Image& dst, Point at, const Image& src, const Rect& r, bool multiply, const u8* cursor, s32 row,
                s32 column) {
    // Run columns and `row` are in source coordinates; only the offsets from r.left and r.top
    // carry over to the destination.
    const raster::RowOps& rows = Rows();
    u8* const dstRow = ImageRow(dst, at.y + (row - r.top));
    const u8* const srcRow = ImageRow(src, row);
    while (column < r.right) {
        const u8 code = cursor[0];
        if (code == kRunClear) {
            column += cursor[1];
            cursor += 2;
            continue;
        }
        // The codes that draw are tested as one numeric range, so their values must stay between
        // kRunOpaqueLong and kRunPartial.
        if (code < kRunOpaqueLong || code > kRunPartial) return;  // the next row, or the end
        const bool wide = code == kRunOpaqueLong || code == kRunPartialLong;
        // Long runs store the length high byte first: bytes 1 and 44 give 1 * 256 + 44 = 300
        // pixels.
        const s32 length = wide ? cursor[1] * 256 + cursor[2] : cursor[1];
        cursor += wide ? 3 : 2;
        // Only the part of the run inside the rectangle is drawn. A run over columns 10-30 in a
        // rectangle of 15-25 gives from 15 and to 25, and its first pixel lands exactly at at.x.
        const s32 from = column > r.left ? column : r.left;
        const s32 to = column + length < r.right ? column + length : r.right;
        if (from < to) {
            u8* d = dstRow + s64{at.x + (from - r.left)} * 3;
            const u8* s = srcRow + s64{from} * 4;
            if (multiply) {
                rows.multiply32To24(d, s, to - from, kNoOpacity);
            } else if (code == kRunOpaqueLong || code == kRunOpaque) {
                rows.copy32To24(d, s, to - from);
            } else {
                rows.blend32To24(d, s, to - from, kNoOpacity);
            }
        }
        // Advances by the full length, not the clipped one, because the next run begins where this
        // one ends in the source.
        column += length;
    }
}

// A 32-bit sprite onto a 24-bit target through its run list: transparent
// runs are skipped, opaque runs copied exactly, partial runs blended; in the
// multiply modes every run takes the 24-bit multiply rule. The list goes top
// row first while the rows lie bottom row first in memory, so the rows are
// found in the list first and then drawn in memory order.
void BlitThroughRuns(const Image& dst, Point at, const Image& src, const Rect& r, bool multiply, const u8* runs) {
    // Where one listed row's runs begin, with the source row and the column of its first run.
    struct RowStart {
        const u8* cursor;
        s32 row, column;
    };
    // Kept per thread and only cleared, so that repeated sprite draws can reuse the storage.
    thread_local std::vector<RowStart> starts;
    starts.clear();
    const u8* cursor = runs;
    s32 column = 0;
    s32 row = 0;
    // With no listed row to start from there is nothing to draw, and the blit still reports
    // success.
    if (!SeekRunRow(r.top, &cursor, &column, &row)) return;
    while (row < r.bottom) {
        starts.push_back({cursor, row, column});
        // A row change is three bytes: the code, the number of rows to go down, and the starting
        // column. From row 5, the values 3 and 12 lead to row 8, column 12, and rows 6 and 7 are
        // never visited. Any other code here ends the list.
        cursor = SkipToNextRunRow(cursor);
        if (cursor[0] != kRunNextRow) break;
        row += cursor[1];
        column = cursor[2];
        cursor += 3;
    }
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        DrawRunRow(dst, at, src, r, multiply, it->cursor, it->row, it->column);
}

// The target is also 8-bit, since BlitImpl refuses other pairs, so the bytes are copied whatever
// the mode. memmove allows source and target rows to overlap within one image.
void BlitFrom8(const Image& dst, Point at, const Image& src, const Rect& r) {
    if (MoveWholeRows(dst, at, src, r)) return;
    ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) { std::memmove(d, s, static_cast<size_t>(n)); });
}

// A source without alpha counts as fully opaque, so on a 24-bit target the blend modes come down
// to the same copy as Copy.
void BlitFrom24(const Image& dst, Point at, const Image& src, const Rect& r, BlendMode mode) {
    const bool multiply = mode == BlendMode::Multiply || mode == BlendMode::MultiplyKeepAlpha;
    if (dst.bytesPerPixel == 3) {
        if (!multiply) {
            if (MoveWholeRows(dst, at, src, r)) return;
            ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) { std::memmove(d, s, size_t(n) * 3); });
            return;
        }
        ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) {
            PerPixel(d, s, n, 3, 3, [](u8* dp, const u8* sp) { Store24(dp, MultiplyPixel(Load24(dp), Load24(sp))); });
        });
        return;
    }
    if (dst.bytesPerPixel != 4) return;  // nothing reaches an 8-bit target
    switch (mode) {
        case BlendMode::Copy:
        case BlendMode::Blend:
            ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) {
                // The target pixel becomes opaque, as the source has no alpha to hand over.
                PerPixel(d, s, n, 4, 3, [](u8* dp, const u8* sp) { Store32(dp, Load24(sp) | 0xFF000000u); });
            });
            break;
        case BlendMode::BlendKeepAlpha:
            ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) {
                PerPixel(d, s, n, 4, 3, [](u8* dp, const u8* sp) {
                    // Store24 writes just the three colour bytes, which leaves the target's alpha
                    // as it was; pixels with alpha 0 are not touched at all.
                    if (dp[3] != 0) Store24(dp, Load24(sp));
                });
            });
            break;
        case BlendMode::Multiply:
            ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) {
                PerPixel(d, s, n, 4, 3, [](u8* dp, const u8* sp) {
                    Store32(dp, MultiplyPixel(Load32(dp), Load24(sp)) | 0xFF000000u);
                });
            });
            break;
        case BlendMode::MultiplyKeepAlpha:
            ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) {
                PerPixel(d, s, n, 4, 3, [](u8* dp, const u8* sp) {
                    if (dp[3] != 0) Store24(dp, MultiplyPixel(Load24(dp), Load24(sp)));
                });
            });
            break;
    }
}

// `scale` matters only for 24-bit targets: BlitImpl refuses a fade onto any other depth, so the
// remaining cases see kNoOpacity.
void BlitFrom32(const Image& dst, Point at, const Image& src, const Rect& r, BlendMode mode, u32 scale) {
    const raster::RowOps& rows = Rows();
    const bool multiply = mode == BlendMode::Multiply || mode == BlendMode::MultiplyKeepAlpha;
    const bool keepAlpha = mode == BlendMode::BlendKeepAlpha || mode == BlendMode::MultiplyKeepAlpha;
    switch (dst.bytesPerPixel) {
        case 1:
            if (mode != BlendMode::Copy) return;
            ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) {
                // Takes the fourth byte of each pixel, the alpha, which turns a sprite into a
                // coverage mask. Other modes draw nothing here.
                for (s32 i = 0; i < n; ++i) d[i] = s[4 * i + 3];
            });
            return;
        case 3:
            if (mode == BlendMode::Copy) {
                ForEachRow(dst, at, src, r, [&](u8* d, const u8* s, s32 n) { rows.copy32To24(d, s, n); });
                return;
            }
            // The run list is used only without a fade, because its opaque runs are copied
            // outright and would ignore the opacity.
            if (scale == kNoOpacity) {
                if (const u8* runs = GetImageRuns(src)) {
                    BlitThroughRuns(dst, at, src, r, multiply, runs);
                    return;
                }
            }
            if (multiply) {
                ForEachRow(dst, at, src, r, [&](u8* d, const u8* s, s32 n) { rows.multiply32To24(d, s, n, scale); });
            } else {
                ForEachRow(dst, at, src, r, [&](u8* d, const u8* s, s32 n) { rows.blend32To24(d, s, n, scale); });
            }
            return;
        case 4:
            if (mode == BlendMode::Copy) {
                if (MoveWholeRows(dst, at, src, r)) return;
                ForEachRow(dst, at, src, r, [](u8* d, const u8* s, s32 n) { std::memmove(d, s, size_t(n) * 4); });
            } else if (multiply) {
                ForEachRow(dst, at, src, r, [&](u8* d, const u8* s, s32 n) {
                    PerPixel(d, s, n, 4, 4, [&](u8* dp, const u8* sp) {
                        Store32(dp, raster::MultiplyRule32(Load32(dp), Load32(sp), keepAlpha));
                    });
                });
            } else {
                ForEachRow(dst, at, src, r, [&](u8* d, const u8* s, s32 n) { rows.blend32To32(d, s, n, keepAlpha); });
            }
            return;
    }
}

// Everything but the clip rectangle; opacity is 0-255.
s32 BlitImpl(const Image& dst, Point at, const Image& src, Rect r, BlendMode mode, s32 opacity, const Rect* clip) {
    if (!dst.bits || !src.bits) return 0;
    // Tested before the mode and depths, so a fully transparent blit succeeds even with a pair
    // that would otherwise be refused.
    if (opacity <= 0) return 1;
    if (!IsValidBlendMode(mode) || !IsDepth(src.bytesPerPixel) || !IsDepth(dst.bytesPerPixel)) return 0;
    // A mask's bytes copied into a deeper image would be meaningless.
    if (src.bytesPerPixel == 1 && dst.bytesPerPixel != 1) return 0;
    // Fading is defined for 24-bit targets only.
    const bool faded = src.bytesPerPixel == 4 && opacity < 255;
    if (faded && dst.bytesPerPixel != 3) return 0;
    // The clip rectangle may itself reach outside the images, so ClipBlitRects has to run after it
    // and have the last word on the bounds.
    if (clip) ApplyClip(&at, &r, *clip);
    if (!ClipBlitRects(dst.width, dst.height, &at, src.width, src.height, &r)) return 0;
    switch (src.bytesPerPixel) {
        case 1:
            BlitFrom8(dst, at, src, r);
            break;
        case 3:
            BlitFrom24(dst, at, src, r, mode);
            break;
        case 4:
            BlitFrom32(dst, at, src, r, mode, faded ? static_cast<u32>(opacity) : kNoOpacity);
            break;
    }
    return 1;
}

s32 ClampOpacity(s32 opacity) { return opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity); }

}  // namespace

s32 ClipBlitRects(s32 dstWidth, s32 dstHeight, Point* at, s32 srcWidth, s32 srcHeight, Rect* srcRect) {
    // Each step raises the point and the source edge together, so neither can turn negative again.
    // With x -2 and left -5, the first step gives x 0 and left -3, the next x 3 and left 0.
    s64 x = at->x, y = at->y;
    s64 left = srcRect->left, top = srcRect->top, right = srcRect->right, bottom = srcRect->bottom;
    if (x < 0) {
        left -= x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        y = 0;
    }
    if (left < 0) {
        x -= left;
        left = 0;
    }
    if (top < 0) {
        y -= top;
        top = 0;
    }
    if (right > srcWidth) right = srcWidth;
    if (bottom > srcHeight) bottom = srcHeight;
    // Needs the final x and left from above. With x 600, source 0-100 and a target 640 wide, right
    // becomes 640 + 0 - 600 = 40. A point beyond the target's edge puts right below left, and the
    // result is 0.
    if (x + (right - left) > dstWidth) right = dstWidth + left - x;
    if (y + (bottom - top) > dstHeight) bottom = dstHeight + top - y;
    *at = {ToS32(x), ToS32(y)};
    *srcRect = {ToS32(left), ToS32(top), ToS32(right), ToS32(bottom)};
    return left < right && top < bottom;
}

s32 Blit(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode) {
    return BlitImpl(dst, at, src, srcRect, mode, 255, nullptr);
}

s32 BlitClipped(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode, Rect clip) {
    return BlitImpl(dst, at, src, srcRect, mode, 255, &clip);
}

// Clamping makes a negative opacity draw nothing and one above 255 act as the plain blit.
s32 BlitOpacity(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode, s32 opacity) {
    return BlitImpl(dst, at, src, srcRect, mode, ClampOpacity(opacity), nullptr);
}

s32 BlitOpacityClipped(const Image& dst, Point at, const Image& src, Rect srcRect, BlendMode mode, s32 opacity,
                       Rect clip) {
    return BlitImpl(dst, at, src, srcRect, mode, ClampOpacity(opacity), &clip);
}

s32 DrawColourThroughMask(const Image& dst, Point at, const Image& mask, u32 colour, Rect maskRect, BlendMode mode) {
    if (!dst.bits || !mask.bits) return 0;
    if (mask.bytesPerPixel != 1 || !IsValidBlendMode(mode)) return 0;
    if (dst.bytesPerPixel != 3 && dst.bytesPerPixel != 4) return 0;
    if (!ClipBlitRects(dst.width, dst.height, &at, mask.width, mask.height, &maskRect)) return 0;
    const raster::RowOps& rows = Rows();
    // The top byte is dropped so that a caller's alpha cannot leak into the stored pixel; coverage
    // comes from the mask alone.
    const u32 col = colour & 0x00FFFFFFu;
    const bool multiply = mode == BlendMode::Multiply || mode == BlendMode::MultiplyKeepAlpha;
    const bool keepAlpha = mode == BlendMode::BlendKeepAlpha || mode == BlendMode::MultiplyKeepAlpha;
    if (dst.bytesPerPixel == 3) {
        ForEachRow(dst, at, mask, maskRect, [&](u8* d, const u8* m, s32 n) {
            if (mode == BlendMode::Copy) {
                // Copy onto 24 bits fills the whole rectangle with the colour and does not look at
                // the mask bytes.
                for (s32 i = 0; i < n; ++i) Store24(d + 3 * i, col);
            } else if (multiply) {
                rows.maskMultiply24(d, m, n, col);
            } else {
                rows.maskBlend24(d, m, n, col);
            }
        });
        return 1;
    }
    ForEachRow(dst, at, mask, maskRect, [&](u8* d, const u8* m, s32 n) {
        if (mode == BlendMode::Copy) {
            // On 32 bits the mask byte is stored as the pixel's alpha, so a 0 in the mask still
            // overwrites the target, with a transparent pixel.
            for (s32 i = 0; i < n; ++i) Store32(d + 4 * i, WithAlpha(col, m[i]));
        } else if (multiply) {
            for (s32 i = 0; i < n; ++i)
                Store32(d + 4 * i, raster::MultiplyOverRule(Load32(d + 4 * i), col, m[i], keepAlpha));
        } else {
            rows.maskOver32(d, m, n, col, keepAlpha);
        }
    });
    return 1;
}

void ExpandRowBgrToBgra(u8* dst, const u8* src, s32 count) {
    if (count > 0) Rows().expandBgrToBgra(dst, src, count);
}

}  // namespace velmora
