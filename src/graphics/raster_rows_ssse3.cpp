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
// clang-format on

// Four packed BGR pixels into four 32-bit lanes with a zero top byte.
inline __m128i Load24x4(const u8* p) {
    const __m128i bytes =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), LoadU32v(p + 8));
    return _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
}

// Four 32-bit lanes back as four packed BGR pixels; the top bytes are dropped.
inline void Store24x4(u8* p, __m128i v) {
    const __m128i packed =
        _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
    Store32(p + 8, static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8))));
}

// Each pixel's word 3 copied into all four of its words.
inline __m128i AlphaWords(__m128i v16) {
    return _mm_shuffle_epi8(v16, _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
}

// clang-format off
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
