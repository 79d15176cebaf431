// Every instruction set's mixing kernels give the scalar kernels' results
// exactly, over odd lengths, every kind of gain, stores and adds.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/sound_mix.h"

namespace velmora::platform {
namespace {

// Feeds the same random samples and running sums to the scalar table and to each vector table that
// is not null, then compares the outputs element by element. Each length goes through put with
// each gain, both storing and adding, and then through saturate on the same sums.
TEST(MixKernels, EverySetMatchesTheScalarKernels) {
    std::vector<std::pair<const char*, const MixKernels*>> sets = {{"sse2", Sse2MixKernels()},
                                                                   {"avx2", Avx2MixKernels()}};
    const MixKernels& ref = ScalarMixKernels();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_int_distribution<int> wide(-200000, 200000);
    const s32 gains[] = {0, 1, 100, 32767, 32768, 40000, 65535, kUnityGain};
    int checked = 0;
    for (auto [name, set] : sets) {
        if (set == nullptr) continue;
        // An SSE2 register holds 8 s16 samples and an AVX2 one 16, so 17 leaves a single sample
        // over for either, and 0 must touch nothing.
        for (u32 n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 1024u}) {
            std::vector<s16> src(n);
            std::vector<s32> base(n);
            for (u32 i = 0; i < n; ++i) {
                src[i] = static_cast<s16>(sample(rng));
                // Sums this far outside the s16 range make saturate clip at both ends.
                base[i] = wide(rng);
            }
            // The extremes, where a wrong sign or shift shows.
            if (n > 2) src[0] = -32768, src[1] = 32767;
            for (s32 gain : gains) {
                for (bool store : {true, false}) {
                    // Both start from the old sums, so a kernel that ignored the store flag would
                    // differ.
                    std::vector<s32> want = base, got = base;
                    ref.put(want.data(), src.data(), n, gain, store);
                    set->put(got.data(), src.data(), n, gain, store);
                    ASSERT_EQ(got, want) << name << " n " << n << " gain " << gain << " store " << store;
                }
            }
            std::vector<s16> want(n), got(n);
            ref.saturate(want.data(), base.data(), n);
            set->saturate(got.data(), base.data(), n);
            ASSERT_EQ(got, want) << name << " saturate n " << n;
        }
        ++checked;
    }
    // With both tables null the loop would compare nothing and still pass.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(&BestMixKernels() == Avx2MixKernels() || &BestMixKernels() == Sse2MixKernels() ||
                &BestMixKernels() == &ScalarMixKernels());
}

}  // namespace
}  // namespace velmora::platform
