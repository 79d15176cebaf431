// The SSE2 rows: the x86-64 baseline.
#include "graphics/raster_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "graphics/raster_rules.h"

namespace velmora::raster {
namespace sse2 {
namespace {

// clang-format off
#include "graphics/raster_x86_ops.h"
// clang-format on

// Four packed BGR pixels into four 32-bit lanes with a zero top byte.
inline __m128i Load24x4(const u8* p) {
    const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = LoadU32v(p + 8);
    const __m128i second = _mm_or_si128(_mm_srli_epi64(lo, 48), _mm_slli_epi64(hi, 16));
    const __m128i pairs = _mm_unpacklo_epi64(lo, second);
    const __m128i keepLow = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i keepHigh = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    return _mm_or_si128(_mm_and_si128(pairs, keepLow), _mm_and_si128(_mm_slli_epi64(pairs, 8), keepHigh));
}

// Four 32-bit lanes back as four packed BGR pixels; the top bytes are dropped.
inline void Store24x4(u8* p, __m128i v) {
    const __m128i keepLow = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i keepMid = _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF,
                                          static_cast<int>(0xFF000000u));
    const __m128i pairs = _mm_or_si128(_mm_and_si128(v, keepLow), _mm_and_si128(_mm_srli_epi64(v, 8), keepMid));
    const __m128i upper = _mm_srli_si128(pairs, 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_or_si128(pairs, _mm_slli_epi64(upper, 48)));
    Store32(p + 8, static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_epi64(upper, 16))));
}

// Each pixel's word 3 copied into all four of its words.
inline __m128i AlphaWords(__m128i v16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, 0xFF), 0xFF);
}

// clang-format off
#include "graphics/raster_x86_rows.h"
// clang-format on

}  // namespace
}  // namespace sse2

const RowOps* Sse2Rows() { return &sse2::kRows; }

}  // namespace velmora::raster

#else

namespace velmora::raster {
const RowOps* Sse2Rows() { return nullptr; }
}  // namespace velmora::raster

#endif
