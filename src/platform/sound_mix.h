// The mixer's kernels on one instruction set: a run of samples widened into
// the accumulator, scaled by a gain below 65536 as (x * gain) >> 16 or taken
// at unity, stored (the first buffer of a pull) or added; and the
// accumulator saturated to 16 bits. Every set gives the scalar set's results
// exactly; the best the processor has is chosen at run time.
#pragma once
#include "base/types.h"

namespace velmora::platform {

constexpr s32 kUnityGain = 65536;

struct MixKernels {
    void (*put)(s32* dst, const s16* src, u32 n, s32 gain, bool store);
    void (*saturate)(s16* out, const s32* acc, u32 n);
};

const MixKernels& ScalarMixKernels();
// nullptr where the build or the processor lacks the instructions.
const MixKernels* Sse2MixKernels();
const MixKernels* Avx2MixKernels();
const MixKernels& BestMixKernels();

}  // namespace velmora::platform
