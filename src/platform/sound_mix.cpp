/*
 * Scales runs of 16-bit samples into a 32-bit accumulator and clamps that accumulator back to 16
 * bits, once in plain C++ and once on SSE2. The SSE2 routines work in steps of eight and pass the
 * 0 to 7 samples left over to the scalar ones, so both must round alike. Callers reach them
 * through tables of function pointers, and no state is kept between calls.
 */
#include "platform/sound_mix.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora::platform {

namespace {

void PutScalar(s32* dst, const s16* src, u32 n, s32 gain, bool store) {
    for (u32 k = 0; k < n; ++k) {
        // The shift rounds down, not toward zero: -3 at gain 32768 is -98304 >> 16 = -2. The
        // vector multiply rounds the same way.
        s32 v = gain == kUnityGain ? src[k] : (static_cast<s32>(src[k]) * gain) >> 16;
        dst[k] = store ? v : dst[k] + v;
    }
}

void SaturateScalar(s16* out, const s32* acc, u32 n) {
    for (u32 k = 0; k < n; ++k) out[k] = static_cast<s16>(std::clamp(acc[k], -32768, 32767));
}

const MixKernels kScalar{&PutScalar, &SaturateScalar};

#ifdef __SSE2__
template <bool kStore>
inline void PutWidened(s32* dst, __m128i y) {
    // SSE2 has no sign-extending widen, so a word of 0 or -1 is interleaved as the upper half of
    // each sum.
    __m128i sign = _mm_srai_epi16(y, 15);
    __m128i lo = _mm_unpacklo_epi16(y, sign);
    __m128i hi = _mm_unpackhi_epi16(y, sign);
    __m128i* d = reinterpret_cast<__m128i*>(dst);
    if (!kStore) {
        lo = _mm_add_epi32(_mm_loadu_si128(d), lo);
        hi = _mm_add_epi32(_mm_loadu_si128(d + 1), hi);
    }
    _mm_storeu_si128(d, lo);
    _mm_storeu_si128(d + 1, hi);
}

template <bool kStore, bool kUnity, bool kHigh>
u32 PutRuns(s32* dst, const s16* src, u32 n, __m128i g) {
    u32 k = 0;
    for (; k + 8 <= n; k += 8) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        __m128i y = x;
        if (!kUnity) {
            y = _mm_mulhi_epi16(x, g);
            // At gain 49152 the factor is -16384: 1000 gives -250, and adding 1000 back gives 750.
            if (kHigh) y = _mm_add_epi16(y, x);
        }
        PutWidened<kStore>(dst + k, y);
    }
    return k;
}

// Gains from 32768 up do not fit a signed 16-bit factor: the product with
// gain - 65536 is the wanted one less the sample, which is added back.
template <bool kStore>
u32 PutSse2Runs(s32* dst, const s16* src, u32 n, s32 gain) {
    // Unity skips the multiply, so the zero factor is not read.
    if (gain == kUnityGain) return PutRuns<kStore, true, false>(dst, src, n, _mm_setzero_si128());
    const bool high = gain >= 32768;
    const __m128i g = _mm_set1_epi16(static_cast<s16>(high ? gain - 65536 : gain));
    return high ? PutRuns<kStore, false, true>(dst, src, n, g) : PutRuns<kStore, false, false>(dst, src, n, g);
}

void PutSse2(s32* dst, const s16* src, u32 n, s32 gain, bool store) {
    u32 k = store ? PutSse2Runs<true>(dst, src, n, gain) : PutSse2Runs<false>(dst, src, n, gain);
    PutScalar(dst + k, src + k, n - k, gain, store);
}

void SaturateSse2(s16* out, const s32* acc, u32 n) {
    u32 k = 0;
    for (; k + 8 <= n; k += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k + 4));
        // The pack saturates as it narrows: 40000 becomes 32767.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packs_epi32(a, b));
    }
    SaturateScalar(out + k, acc + k, n - k);
}

const MixKernels kSse2{&PutSse2, &SaturateSse2};
#endif

}  // namespace

const MixKernels& ScalarMixKernels() { return kScalar; }

const MixKernels* Sse2MixKernels() {
#ifdef __SSE2__
    return &kSse2;
#else
    return nullptr;
#endif
}

// Widest set first; the scalar table ends the chain, so there is a result on every processor.
const MixKernels& BestMixKernels() {
    if (const MixKernels* k = Avx2MixKernels()) return *k;
    if (const MixKernels* k = Sse2MixKernels()) return *k;
    return kScalar;
}

}  // namespace velmora::platform
