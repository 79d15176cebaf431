/*
 * Computes when each point of the canvas changes during a patterned transition, as images of
 * levels 0 to 255. Each generator gets a zeroed image of backbuf's size from NewMap, so backbuf
 * must exist first, and then fills in its geometry: ramps, distances from a point, interlaced
 * lines, slats or random pieces. Straight and slatted patterns that vary only across the width are
 * written into the first memory row and copied to the rest. Low levels turn first in the 8-bit
 * maps and high ones in the soft ramp, and Flip reverses a level. Random draws go through the
 * TimeMapRandom pointer.
 */
#include "graphics/time_maps.h"

#include <algorithm>
#include <cstring>

#include "frame/pump.h"
#include "graphics/blit.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"

namespace velmora {

RandomSource TimeMapRandom = RandomBelow;

namespace {

// A fresh image of backbuf's size, every byte 0 (so that a type outside its
// range is a defined map that shows the new picture at the first frame).
Image NewMap(s32 bytesPerPixel) {
    Image map;
    const Image& back = *SurfaceImage(kSurfaceBackBuf);
    // Without a usable backbuf size the result has no pixels, which the generators test through
    // bits before writing.
    if (back.width <= 0 || back.height <= 0) return map;
    if (!CreateImage(&map, back.width, back.height, bytesPerPixel)) return Image{};
    std::memset(map.bits, 0, static_cast<size_t>(ImageByteSize(map)));
    return map;
}

s64 Stride(const Image& map) { return ImageStride(map.width, map.bytesPerPixel); }

// Row r counted from the bottom: the order of the rows in memory.
u8* MemRow(const Image& map, s32 r) { return map.bits + Stride(map) * r; }

// Copies memory row `from` into every other row.
void CopyRowToAll(const Image& map, s32 from) {
    for (s32 r = 0; r < map.height; ++r)
        if (r != from) std::memcpy(MemRow(map, r), MemRow(map, from), static_cast<size_t>(Stride(map)));
}

void FillMemRow(const Image& map, s32 r, u8 level) {
    std::memset(MemRow(map, r), level, static_cast<size_t>(s64{map.width} * map.bytesPerPixel));
}

// For v in 0 to 255, v ^ 255 equals 255 - v: 0 becomes 255 and 64 becomes 191.
u8 Flip(s32 v, bool invert) { return static_cast<u8>(invert ? v ^ 255 : v); }

// The straight geometry shared by the hard and the soft wipes; `invert`
// says which of each pair of types is XOR 255.
bool FillStraight(const Image& map, s32 type, bool invert) {
    const s32 w = map.width, h = map.height, bpp = map.bytesPerPixel;
    // Writes one pixel of the first memory row only, so each case using it must end with
    // CopyRowToAll. With 3 bytes per pixel, all three channels get the same level.
    auto column = [&](s32 x, s32 level) { std::memset(MemRow(map, 0) + s64{x} * bpp, Flip(level, invert), size_t(bpp)); };
    switch (type) {
        case 0:
        case 1:
            // At width 800, column 0 gets 0, column 400 gets 128 and column 799 gets 255. As x
            // stays below w, the quotient never reaches 256, which would wrap to 0 in a byte.
            for (s32 x = 0; x < w; ++x) column(x, 256 * x / w);
            CopyRowToAll(map, 0);
            return true;
        case 4:
        case 5:
            for (s32 i = 0; i < w / 2; ++i) {
                column(i, 256 * i / (w / 2));
                column(w - 1 - i, 256 * i / (w / 2));
            }
            CopyRowToAll(map, 0);
            return true;
        case 2:
        case 3:
            for (s32 r = 0; r < h; ++r) FillMemRow(map, r, Flip(256 * r / h, invert));
            return true;
        case 6:
        case 7:
            for (s32 i = 0; i < h / 2; ++i) {
                FillMemRow(map, i, Flip(256 * i / (h / 2), invert));
                FillMemRow(map, h - 1 - i, Flip(256 * i / (h / 2), invert));
            }
            return true;
    }
    return false;
}

// One line of a jagged wipe: n random segments rising from 0 to about 255
// over L + 200 positions starting at -100. write(position, level).
template <class Write>
void JaggedLine(s32 length, Write&& write) {
    const s32 n = static_cast<s32>(TimeMapRandom(10)) + 1;
    s32 pos = -100, base = 0;
    for (s32 s = n; s >= 1; --s) {
        // Each segment gets an equal share of what is left up to length + 100, so the last one
        // ends exactly there. With length 800 and n = 2, the first share is 1000 / 2 = 500.
        s32 len = (length + 100 - pos) / s;
        if (s > 1) {
            // The draw varies a segment from about two thirds to four thirds of its share, 333 to
            // 665 for a share of 500. Even with two segments to go, this leaves length for the
            // last.
            const s32 b = 2 * len / 3;
            len = b + static_cast<s32>(TimeMapRandom(static_cast<u32>(b)));
        }
        for (s32 i = 0; i < len; ++i) {
            const s32 p = pos + i;
            if (p < 0) continue;
            if (p >= length) break;
            // Each segment climbs by about 256 / n above base: n = 3 peaks at 170 + 85 = 255, n =
            // 10 at 225 + 25 = 250.
            write(p, (256 * i / len) / n + base);
        }
        base += 256 / n;
        pos += len;
    }
}

}  // namespace

namespace {

template <class Wide>
s64 Hypot(Wide big, Wide small) {
    const Wide q = small * small / big;
    // 53 / 128 is close to the square root of 2 minus 1, so the first estimate stays near the root
    // from small = 0 up to small = big.
    const Wide g = big + ((big + 53 * q) >> 7);
    // One Newton step refines the estimate. For 32 and 24, q is 18, g is 39, 1600 / 39 is 41, and
    // the result is 40.
    return static_cast<s64>((g + (big * big + small * small) / g) >> 1);
}

}  // namespace

s64 IntHypot(s64 a, s64 b) {
    // Hypot divides by the larger value, so two zeros must not reach it.
    if (a == 0 && b == 0) return 0;
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    const s64 big = std::max(a, b), small = std::min(a, b);
    // Eight times a distance across the whole s32 range squares past 64
    // bits; on the canvas 64 bits are plenty and much quicker.
    if (big < (s64{1} << 30)) return Hypot<s64>(big, small);
    return Hypot<__int128>(big, small);
}

TransitionTimeMap StraightWipeMap(s32 type) {
    Image map = NewMap(1);
    // Level 0 turns first, so type 0 runs from the left, 1 from the right, 2 from the top, 3 from
    // the bottom, 4 and 6 from the edges inward, and 5 and 7 from the middle outward.
    if (map.bits) FillStraight(map, type, type == 1 || type == 5 || type == 2 || type == 7);
    return map;
}

Image SoftRampImage(s32 type) {
    // Bright changes first, so the inversion is the straight wipe's opposite.
    Image ramp = NewMap(3);
    if (ramp.bits) FillStraight(ramp, type, type == 0 || type == 4 || type == 3 || type == 6);
    return ramp;
}

TransitionTimeMap IrisMap(Point point, s32 invert) {
    Image map = NewMap(1);
    if (!map.bits) return map;
    const s32 w = map.width, h = map.height;
    const s64 px = std::clamp(point.x, 0, w - 1), py = std::clamp(point.y, 0, h - 1);
    // The farthest corner gets level 255. The factor 8 carries three more bits through the integer
    // root, and the floor of 1 avoids a zero divisor on a one-pixel canvas. At 800 x 600 with the
    // point at (400, 300) the radius is 4000; pixel (200, 150) measures 2000 and gets level 127.
    const s64 radius = std::max<s64>(IntHypot(8 * std::max(px, w - 1 - px), 8 * std::max(py, h - 1 - py)), 1);
    for (s32 y = 0; y < h; ++y) {
        u8* row = ImageRow(map, y);
        for (s32 x = 0; x < w; ++x) {
            // A point off the screen leaves some pixels beyond the radius.
            const s64 level = std::min<s64>(255 * IntHypot(8 * (s64{x} - point.x), 8 * (s64{y} - point.y)) / radius, 255);
            row[x] = Flip(static_cast<s32>(level), invert != 0);
        }
    }
    return map;
}

TransitionTimeMap RectangleMap(Point point, s32 invert) {
    Image map = NewMap(1);
    if (!map.bits) return map;
    const s32 w = map.width, h = map.height;
    const s32 px = std::clamp(point.x, 0, w - 1), py = std::clamp(point.y, 0, h - 1);
    // Rises from 0 at the point toward 255 at the borders. With p = 0 the first branch is never
    // taken, and the clamp keeps p below size, so neither divisor is zero. For p = 400 and size
    // 800, v = 100 gives 192 and v = 600 gives 127.
    auto edge = [](s32 v, s32 p, s32 size) { return v < p ? 255 - 255 * v / p : 255 * (v - p) / (size - p); };
    for (s32 y = 0; y < h; ++y) {
        const s32 cy = edge(y, py, h);
        u8* row = ImageRow(map, y);
        // Taking the larger of the two axis levels makes the contours rectangles: 192 across and
        // 127 down give 192.
        for (s32 x = 0; x < w; ++x) row[x] = Flip(std::max(edge(x, px, w), cy), invert != 0);
    }
    return map;
}

TransitionTimeMap TileMap() {
    if (!WipeTile.bits || WipeTile.bytesPerPixel != 1) return Image{};
    Image map = NewMap(1);
    if (!map.bits) return map;
    const Rect tile{0, 0, WipeTile.width, WipeTile.height};
    for (s32 x = 0; x < map.width; x += 32) Blit(map, {x, 0}, WipeTile, tile, BlendMode::Copy);
    // Starting at 32 keeps the top strip, the source of each copy, from being overwritten.
    for (s32 y = 32; y < map.height; y += 32) Blit(map, {0, y}, map, {0, 0, map.width, 32}, BlendMode::Copy);
    return map;
}

TransitionTimeMap InterlacedMap(s32 type) {
    Image map = NewMap(1);
    if (!map.bits || type < 1 || type > 15) return map;
    const s32 w = map.width, h = map.height, half = w / 2;
    // The low two bits choose the column pattern and the next two the row pattern, 0 meaning none:
    // type 6 is column pattern 2 with row pattern 1.
    const s32 cpat = type & 3, rpat = type >> 2;
    auto colLevel = [&](s32 x) {
        // An even column and its odd neighbour share one base position, so their two levels add up
        // to 255 in each pattern.
        const s32 xe = x & ~1, colHalf = 64 * xe / half, colFull = 128 * xe / half;
        const bool odd = x & 1;
        switch (cpat) {
            case 1: return odd ? colHalf : 255 - colHalf;
            case 2: return odd ? 128 + colHalf : 127 - colHalf;
            default: return odd ? colFull : 255 - colFull;
        }
    };
    auto rowLevel = [&](s32 r) {
        const s32 rowHalf = 128 * r / h, rowFull = 256 * r / h;
        const bool odd = r & 1;
        switch (rpat) {
            case 1: return odd ? 127 - rowHalf : 128 + rowHalf;
            case 2: return odd ? rowHalf : 255 - rowHalf;
            default: return odd ? 255 - rowFull : rowFull;
        }
    };
    for (s32 r = 0; r < h; ++r) {
        u8* row = MemRow(map, r);
        const s32 rl = rpat ? rowLevel(r) : 255;
        // An axis without a pattern counts as 255, so the minimum leaves the other alone. For type
        // 6 at 800 x 600, column 400 gives 63 and memory row 300 gives 192, so the pixel gets 63.
        for (s32 x = 0; x < 4 * (w / 4); ++x) row[x] = static_cast<u8>(std::min(cpat ? colLevel(x) : 255, rl));
    }
    return map;
}

TransitionTimeMap JaggedWipeMap(s32 type) {
    Image map = NewMap(1);
    if (!map.bits || type < 0 || type > 7) return map;
    const s32 w = map.width, h = map.height;
    auto at = [&](s32 x, s32 r) -> u8& { return MemRow(map, r)[x]; };
    switch (type) {
        case 0:
        case 1:
        case 4:
            for (s32 r = 0; r < h; ++r) {
                const bool invert = type == 1 || (type == 4 && (r & 1));
                JaggedLine(w, [&](s32 p, s32 v) { at(p, r) = Flip(v, invert); });
            }
            break;
        case 2:
        case 3:
        case 6:
            for (s32 x = 0; x < w; ++x) {
                const bool invert = type == 2 || (type == 6 && (x & 1));
                JaggedLine(h, [&](s32 p, s32 v) { at(x, p) = Flip(v, invert); });
            }
            break;
        case 5:
            for (s32 r = 0; r < h; ++r) {
                // Inverting the left half alone puts the low levels of both halves near the
                // middle, so the change runs outward.
                JaggedLine(w / 2, [&](s32 p, s32 v) { at(p, r) = Flip(v, true); });
                JaggedLine(w / 2, [&](s32 p, s32 v) { at(w / 2 + p, r) = Flip(v, false); });
            }
            break;
        case 7:
            for (s32 x = 0; x < w; ++x) {
                JaggedLine(h / 2, [&](s32 p, s32 v) { at(x, p) = Flip(v, true); });
                JaggedLine(h / 2, [&](s32 p, s32 v) { at(x, h / 2 + p) = Flip(v, false); });
            }
            break;
    }
    return map;
}

TransitionTimeMap BlindsMap(s32 type) {
    Image map = NewMap(1);
    if (!map.bits || type < 0 || type > 7) return map;
    const s32 w = map.width, h = map.height;
    const bool vertical = type == 0 || type == 1 || type == 4 || type == 5;
    const bool full = type < 4;
    const s32 slat = vertical ? 32 : 24;
    const s32 c = vertical ? (full ? w : w / 2) : (full ? h : h / 2);
    // Slat k starts two steps after slat k - 1, and the last line of the last slat sets the count.
    // At full width 800 there are 25 slats, that line falls on step 2 * 24 + 31 = 79, and steps is
    // 80.
    const s32 steps = 2 * (c / slat) + (vertical ? 30 : 22);
    const s32 slats = (c + slat - 1) / slat;
    u8* first = MemRow(map, 0);
    for (s32 i = 0; i < steps; ++i) {
        const u8 level = static_cast<u8>(256 * i / steps);
        for (s32 k = 0; k < slats; ++k) {
            // j is the line of slat k reached at step i, and o its distance from the starting
            // edge. Slats not yet begun or already finished are passed over, as are lines beyond c
            // in a slat cut short.
            const s32 j = i - 2 * k, o = slat * k + j;
            if (j < 0 || j >= slat || o >= c) continue;
            switch (type) {
                case 0: first[o] = level; break;
                case 1: first[w - 1 - o] = level; break;
                case 4: first[o] = first[w - 1 - o] = level; break;
                case 5: first[w / 2 + o] = first[w / 2 - 1 - o] = level; break;
                case 2: FillMemRow(map, h - 1 - o, level); break;
                case 3: FillMemRow(map, o, level); break;
                case 6:
                    FillMemRow(map, o, level);
                    FillMemRow(map, h - 1 - o, level);
                    break;
                case 7:
                    FillMemRow(map, h / 2 + o, level);
                    FillMemRow(map, h / 2 - 1 - o, level);
                    break;
            }
        }
    }
    if (vertical) CopyRowToAll(map, 0);
    return map;
}

TransitionTimeMap RandomBlocksMap() {
    Image map = NewMap(1);
    if (!map.bits) return map;
    // Rounding the counts up covers a remainder: a height of 610 takes 31 rows of blocks, one of
    // 600 takes 30.
    for (s32 j = 0; j < (map.height + 19) / 20; ++j)
        for (s32 i = 0; i < (map.width + 19) / 20; ++i) {
            const u32 level = TimeMapRandom(256);
            FillImageRect(map, {20 * i, 20 * j, 20 * i + 20, 20 * j + 20}, level << 24, BlendMode::Copy);
        }
    return map;
}

}  // namespace velmora
