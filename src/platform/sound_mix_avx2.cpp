// The mixer's kernels on AVX2, chosen at run time: sixteen samples a step,
// the rest through the scalar kernels.
#include "platform/sound_mix.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velmora::platform {
namespace {

// The low eight samples go to dst and the high eight to dst + 8, so sample order is kept.
template <bool kStore>
inline void PutWidened(s32* dst, __m256i y) {
    __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(y));
    __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(y, 1));
    __m256i* d = reinterpret_cast<__m256i*>(dst);
    if (!kStore) {
        lo = _mm256_add_epi32(_mm256_loadu_si256(d), lo);
        hi = _mm256_add_epi32(_mm256_loadu_si256(d + 1), hi);
    }
    _mm256_storeu_si256(d, lo);
    _mm256_storeu_si256(d + 1, hi);
}

// Returns how many samples were done, the largest multiple of 16 not above n; the caller carries
// on from there.
template <bool kStore, bool kUnity, bool kHigh>
u32 PutRuns(s32* dst, const s16* src, u32 n, __m256i g) {
    u32 k = 0;
    for (; k + 16 <= n; k += 16) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        __m256i y = x;
        if (!kUnity) {
            y = _mm256_mulhi_epi16(x, g);
            // At gain 40000 the factor is -25536: -1000 gives 389, and adding -1000 back gives
            // -611, the same as -40000000 >> 16.
            if (kHigh) y = _mm256_add_epi16(y, x);
        }
        PutWidened<kStore>(dst + k, y);
    }
    return k;
}

// As on SSE2: gains from 32768 up multiply by gain - 65536 and add back.
template <bool kStore>
u32 PutAvx2Runs(s32* dst, const s16* src, u32 n, s32 gain) {
    // Unity leaves the samples as they are, so the factor is not read.
    if (gain == kUnityGain) return PutRuns<kStore, true, false>(dst, src, n, _mm256_setzero_si256());
    const bool high = gain >= 32768;
    const __m256i g = _mm256_set1_epi16(static_cast<s16>(high ? gain - 65536 : gain));
    return high ? PutRuns<kStore, false, true>(dst, src, n, g) : PutRuns<kStore, false, false>(dst, src, n, g);
}

// With n = 35, two steps do 32 samples and the scalar kernel does the last 3.
void PutAvx2(s32* dst, const s16* src, u32 n, s32 gain, bool store) {
    u32 k = store ? PutAvx2Runs<true>(dst, src, n, gain) : PutAvx2Runs<false>(dst, src, n, gain);
    ScalarMixKernels().put(dst + k, src + k, n - k, gain, store);
}

// Loads and stores are the unaligned kind, so neither buffer needs more than its element's
// alignment.
void SaturateAvx2(s16* out, const s32* acc, u32 n) {
    u32 k = 0;
    for (; k + 16 <= n; k += 16) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + k));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + k + 8));
        // The pack works per 128-bit lane; the permute puts the halves in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), packed);
    }
    ScalarMixKernels().saturate(out + k, acc + k, n - k);
}

const MixKernels kAvx2{&PutAvx2, &SaturateAvx2};

}  // namespace
}  // namespace velmora::platform

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace velmora::platform {

// Stands after the AVX2 target region is closed, because it has to run on processors without AVX2;
// inside the region the compiler would be free to use those instructions here too.
const MixKernels* Avx2MixKernels() {
    // A function-local static, so the processor is asked once, on the first call, and concurrent
    // first calls wait for that answer.
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available ? &kAvx2 : nullptr;
}

}  // namespace velmora::platform

#else

namespace velmora::platform {
// With another compiler or no SSE2 the answer is null, and BestMixKernels moves on to the next
// set.
const MixKernels* Avx2MixKernels() { return nullptr; }
}  // namespace velmora::platform

#endif
