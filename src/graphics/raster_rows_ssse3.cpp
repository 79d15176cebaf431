// The SSSE3 rows: the SSE2 rows with byte shuffles for packing and
// unpacking 24-bit pixels and spreading alphas, chosen at run time on
// processors that have them. Everything the shared headers define inline is
// included before the target switch, so no code outside this file can end
// up built for SSSE3.
#include "graphics/raster_rows.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#include <tmmintrin.h>

#include "graphics/raster_rules.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

namespace velmora::raster {
namespace ssse3 {
namespace {

// clang-format off
#include "graphics/raster_x86_ops.h"
#include "graphics/raster_x86_shuffles.h"
#include "graphics/raster_x86_rows.h"
// clang-format on

}  // namespace
}  // namespace ssse3
}  // namespace velmora::raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace velmora::raster {
namespace {
bool ProcessorHasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
}  // namespace

const RowOps* Ssse3Rows() {
    static const bool available = ProcessorHasSsse3();
    return available ? &ssse3::kRows : nullptr;
}

}  // namespace velmora::raster

#else

namespace velmora::raster {
const RowOps* Ssse3Rows() { return nullptr; }
}  // namespace velmora::raster

#endif
