// Which row loops the raster operations run: the portable scalar reference
// or one of the vector variants. All give the same bytes; the best one the
// processor has is used unless a test or benchmark picks another to hold it
// against the reference.
#pragma once
#include "base/types.h"

namespace velmora {

enum class RasterPath : u8 { Scalar, Sse2, Ssse3, Avx2 };

bool HasRasterPath(RasterPath path);
RasterPath BestRasterPath();
// A path the processor lacks falls back to the best one below it.
void SetRasterPath(RasterPath path);
RasterPath CurrentRasterPath();

}  // namespace velmora
