/*
 * Checks sizes and clamps levels, then hands the pixel work to the row routines returned by
 * raster::Rows(). Apart from ThresholdSelect and FillColourOver, the kernels see raw bytes at
 * equal offsets in each buffer, so images of different shapes pass as long as enough bytes are
 * there. SoftWipeFrame either blends in one pass or writes its weights into the map and finishes
 * through AlphaMapBlend.
 */
#include "graphics/kernels.h"

#include "graphics/blit.h"
#include "graphics/raster_rows.h"
#include "graphics/raster_rules.h"

namespace velmora {
namespace {

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The clamp comes before the halving: a level of 300 with half set gives 255 >> 1 = 127.
u32 Level(s32 level, s32 half) {
    const u32 l = static_cast<u32>(Clamp(level, 0, 255));
    return half ? l >> 1 : l;
}

bool Covers(const Image& image, s64 bytes) { return image.bits && ImageByteSize(image) >= bytes; }

// The part of the destination the eight-byte steps cover: [offset, size).
struct ByteRun {
    size_t offset = 0;
    size_t count = 0;
};

// Padded rows make sizes multiples of 4, so the offset is 0 or 4: 1004 bytes give offset 4 and
// count 1000. With rows stored bottom-up, the skipped bytes lie at the left end of the picture's
// lowest row.
ByteRun StepRun(const Image& dst) {
    const s64 size = ImageByteSize(dst);
    return {static_cast<size_t>(size % 8), static_cast<size_t>(size - size % 8)};
}

bool SamePicture(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.bytesPerPixel == b.bytesPerPixel;
}

}  // namespace

s32 SubtractLevel(const Image& dst, s32 level, s32 half, const Image& src) {
    if (!dst.bits || !Covers(src, ImageByteSize(dst))) return 0;
    const ByteRun run = StepRun(dst);
    raster::Rows().subtractLevel(dst.bits + run.offset, src.bits + run.offset, run.count, Level(level, half));
    return 1;
}

s32 AddLevel(const Image& dst, s32 level, s32 half, const Image& src) {
    if (!dst.bits || !Covers(src, ImageByteSize(dst))) return 0;
    const ByteRun run = StepRun(dst);
    raster::Rows().addLevel(dst.bits + run.offset, src.bits + run.offset, run.count, Level(level, half));
    return 1;
}

s32 FillColourOver(const Image& dst, u32 colorref, s32 level, s32 half, const Image& src) {
    if (!dst.bits || !src.bits) return 0;
    if (dst.bits != src.bits) Blit(dst, {0, 0}, src, {0, 0, src.width, src.height}, BlendMode::Copy);
    const u32 red = colorref & 0xFF, green = (colorref >> 8) & 0xFF, blue = (colorref >> 16) & 0xFF;
    // Swaps red and blue on the way to 0xAARRGGBB: colorref 0x000000FF at level 128 becomes
    // 0x80FF0000.
    const u32 colour = (Level(level, half) << 24) | (red << 16) | (green << 8) | blue;
    FillImageRect(dst, {0, 0, dst.width, dst.height}, colour, BlendMode::Blend);
    return 1;
}

s32 Crossfade(const Image& dst, s32 alpha, const Image& a, const Image& b) {
    const s64 size = ImageByteSize(dst);
    if (!dst.bits || !Covers(a, size) || !Covers(b, size)) return 0;
    const ByteRun run = StepRun(dst);
    raster::Rows().crossfade(dst.bits + run.offset, a.bits + run.offset, b.bits + run.offset, run.count,
                             static_cast<u32>(Clamp(alpha, 0, 255)));
    return 1;
}

s32 AlphaMapBlend(const Image& dst, const Image& map, const Image& a, const Image& b) {
    const s64 size = ImageByteSize(dst);
    if (!dst.bits || !Covers(map, size) || !Covers(a, size) || !Covers(b, size)) return 0;
    const ByteRun run = StepRun(dst);
    raster::Rows().alphaMapBlend(dst.bits + run.offset, map.bits + run.offset, a.bits + run.offset,
                                 b.bits + run.offset, run.count);
    return 1;
}

s32 SoftWipeFrame(const Image& dst, const Image& map, const Image& ramp, s32 p, const Image& old,
                  const Image& target) {
    const raster::RowOps& rows = raster::Rows();
    const s64 size = ImageByteSize(dst);
    // A ramp of exactly the destination's size lines up with it byte for byte, and map may even be
    // null on this path.
    if (ramp.bits && ImageByteSize(ramp) == size) {
        if (!dst.bits || !Covers(old, size) || !Covers(target, size)) return 0;
        const ByteRun run = StepRun(dst);
        rows.softWipe(dst.bits + run.offset, ramp.bits + run.offset, old.bits + run.offset, target.bits + run.offset,
                      run.count, static_cast<u32>(Clamp(p, 0, 256)));
        return 1;
    }
    // The weights over the map's own steps, a stretch at a time, black
    // being bytes of 0.
    if (!map.bits || !Covers(ramp, ImageByteSize(map))) return 0;
    // A multiple of 8, so that each stretch, the last included, stays a whole number of eight-byte
    // steps; it is also the size of the zero block that crossfade reads.
    constexpr size_t kStretch = 4096;
    alignas(64) static const u8 kBlack[kStretch] = {};
    const ByteRun run = StepRun(map);
    const u32 progress = static_cast<u32>(Clamp(p, 0, 256));
    for (size_t at = run.offset; at < run.offset + run.count; at += kStretch) {
        const size_t n = run.offset + run.count - at < kStretch ? run.offset + run.count - at : kStretch;
        if (progress <= 128) {
            rows.crossfade(map.bits + at, kBlack, ramp.bits + at, n, raster::SoftWipeAlpha(progress));
        } else {
            rows.addLevel(map.bits + at, ramp.bits + at, n, raster::SoftWipeLevel(progress));
        }
    }
    // The sizes of dst, old and target are first checked in this call, so a return of 0 can follow
    // a map already rewritten.
    return AlphaMapBlend(dst, map, old, target);
}

s32 ThresholdSelect(const Image& dst, s32 progress, const Image& map, const Image& keep, const Image& target) {
    if (!dst.bits || !map.bits || !keep.bits || !target.bits) return 0;
    // Rows are paired by coordinate here, so width and height must match exactly; byte coverage
    // alone would let a row run into its neighbour.
    if (dst.bytesPerPixel != 3 || !SamePicture(dst, keep) || !SamePicture(dst, target)) return 0;
    if (map.bytesPerPixel != 1 || map.width != dst.width || map.height != dst.height) return 0;
    const raster::RowOps& rows = raster::Rows();
    const u32 p = static_cast<u32>(Clamp(progress, 0, 256));
    for (s32 y = dst.height - 1; y >= 0; --y)
        rows.thresholdSelect(ImageRow(dst, y), ImageRow(map, y), ImageRow(keep, y), ImageRow(target, y), dst.width,
                             p);
    return 1;
}

s32 AverageImages(const Image& dst, const Image& a, const Image& b) {
    const s64 size = ImageByteSize(dst);
    if (!dst.bits || !Covers(a, size) || !Covers(b, size)) return 0;
    // No eight-byte run here: size is a multiple of 4, so the whole buffer is averaged.
    raster::Rows().average(dst.bits, a.bits, b.bits, static_cast<size_t>(size - size % 4));
    return 1;
}

}  // namespace velmora
