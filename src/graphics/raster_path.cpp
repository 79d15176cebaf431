/*
 * Resolves a requested path to a row table the build and processor offer, and caches it for the
 * raster operations on first use or when a path is set.
 */
#include "graphics/raster_path.h"

#include "graphics/raster_rows.h"

namespace velmora {
namespace {

const raster::RowOps* RowsOf(RasterPath path) {
    switch (path) {
        case RasterPath::Scalar:
            return &raster::ScalarRows();
        case RasterPath::Sse2:
            return raster::Sse2Rows();
        case RasterPath::Ssse3:
            return raster::Ssse3Rows();
        case RasterPath::Avx2:
            return raster::Avx2Rows();
    }
    return nullptr;
}

// Steps down by enum value, so the enumerators must stay ordered from least to most demanding;
// Avx2 without its table tries Ssse3 next. Scalar ends the loop.
RasterPath Available(RasterPath path) {
    while (path != RasterPath::Scalar && !RowsOf(path)) path = static_cast<RasterPath>(static_cast<u8>(path) - 1);
    return path;
}

// Only a wish until SetRasterPath stores an available path, hence the fresh lookup in
// CurrentRasterPath.
RasterPath g_path = RasterPath::Avx2;
const raster::RowOps* g_rows = nullptr;  // resolved on first use

}  // namespace

bool HasRasterPath(RasterPath path) { return RowsOf(path) != nullptr; }

RasterPath BestRasterPath() { return Available(RasterPath::Avx2); }

void SetRasterPath(RasterPath path) {
    g_path = Available(path);
    g_rows = RowsOf(g_path);
}

RasterPath CurrentRasterPath() { return Available(g_path); }

namespace raster {
const RowOps& Rows() {
    if (!g_rows) SetRasterPath(g_path);
    return *g_rows;
}
}  // namespace raster

}  // namespace velmora
