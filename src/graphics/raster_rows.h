// The row loops behind the blits, fills and kernels, as a table of functions
// so that the scalar reference and the vector rows can be swapped (and
// compared) without touching the callers.
#pragma once
#include <cstddef>

#include "base/types.h"

namespace velmora::raster {

struct RowOps {
    // A 32-bit source row onto a 24-bit row. `scale` is the opacity: the
    // blend alpha is sa * scale / 256, and 256 means the source alpha itself.
    void (*copy32To24)(u8* dst, const u8* src, s32 count);
    void (*blend32To24)(u8* dst, const u8* src, s32 count, u32 scale);
    void (*multiply32To24)(u8* dst, const u8* src, s32 count, u32 scale);
    // A 32-bit source row onto a 32-bit row in modes 1 and 2.
    void (*blend32To32)(u8* dst, const u8* src, s32 count, bool keepAlpha);
    // A solid colour (0x..RRGGBB) at a fixed alpha 1-255 onto a 24-bit row.
    void (*blendColour24)(u8* dst, s32 count, u32 colour, u32 alpha);
    void (*multiplyColour24)(u8* dst, s32 count, u32 colour, u32 alpha);
    // A solid colour through coverage bytes.
    void (*maskBlend24)(u8* dst, const u8* mask, s32 count, u32 colour);
    void (*maskMultiply24)(u8* dst, const u8* mask, s32 count, u32 colour);
    void (*maskOver32)(u8* dst, const u8* mask, s32 count, u32 colour, bool keepAlpha);
    void (*expandBgrToBgra)(u8* dst, const u8* src, s32 count);
    // Flat byte runs of the transition kernels.
    void (*subtractLevel)(u8* dst, const u8* src, size_t count, u32 level);
    void (*addLevel)(u8* dst, const u8* src, size_t count, u32 level);
    void (*crossfade)(u8* dst, const u8* a, const u8* b, size_t count, u32 alpha);
    void (*alphaMapBlend)(u8* dst, const u8* map, const u8* a, const u8* b, size_t count);
    void (*average)(u8* dst, const u8* a, const u8* b, size_t count);
    // 24-bit pixels, each switched from keep to target once its map byte is
    // no longer above `progress`.
    void (*thresholdSelect)(u8* dst, const u8* map, const u8* keep, const u8* target, s32 count, u32 progress);
    // a blended toward b through the soft wipe's weights of the ramp bytes
    // at progress 0-256 (SoftWipeWeight).
    void (*softWipe)(u8* dst, const u8* ramp, const u8* a, const u8* b, size_t count, u32 progress);
};

const RowOps& ScalarRows();
// The vector rows, or null where the build or the processor lacks them.
const RowOps* Sse2Rows();
const RowOps* Ssse3Rows();
const RowOps* Avx2Rows();
// The rows every operation uses, as chosen by SetRasterPath.
const RowOps& Rows();

}  // namespace velmora::raster
