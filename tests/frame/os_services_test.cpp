// The processor probe, the system version class and text, and the allocators.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frame/os_services.h"
#include "platform/device_info.h"
#include "frame/pump.h"
#include "platform/system.h"
#include "script/variables.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

using platform::CpuidRegs;
using platform::CpuProbe;

// An injected processor: leaves by number, and which probe instructions fault.
std::map<u32, CpuidRegs> g_leaves;
// Each leaf asked for, in order; the test uses it to prove that a leaf was not touched.
std::vector<u32> g_leaves_read;
std::vector<CpuProbe> g_faulting;
bool g_cpuid_faults = false;

// A refused CPUID returns before anything is recorded. A leaf the test did not set up answers with
// all bits of edx set, so a probe that reads too far reports features that the case does not
// expect.
bool FakeCpuid(u32 leaf, CpuidRegs* out) {
    if (g_cpuid_faults) return false;
    g_leaves_read.push_back(leaf);
    auto it = g_leaves.find(leaf);
    *out = it != g_leaves.end() ? it->second : CpuidRegs{0xDEAD, 0xDEAD, 0xDEAD, 0xFFFFFFFFu};
    return true;
}

// An instruction runs unless the case lists it as faulting, so a feature can be announced by its
// leaf and still be unusable.
bool FakeTry(CpuProbe p) {
    for (CpuProbe f : g_faulting) {
        if (f == p) return false;
    }
    return true;
}

const platform::CpuSource kFake{&FakeCpuid, &FakeTry};

// One processor: what its leaves announce, which instructions fault, and the expected mask, where
// 1 is MMX, 2 SSE, 4 SSE2 and 8 3DNow!.
struct CpuCase {
    const char* name;
    u32 leaf1_edx;
    u32 ext_max;
    u32 ext1_edx;
    std::vector<CpuProbe> faulting;
    u32 features;
};

// A feature counts only if its leaf announces it and its instruction runs. In "os faults on sse"
// the leaf announces all three, the SSE instruction fails, and the result is 1 | 4: SSE2 is judged
// by its own probe and stays.
TEST(ProcessorProbe, FeatureBitsFromInjectedLeaves) {
    const u32 mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26, now3d = 1u << 31;
    const CpuCase cases[] = {
        {"none", 0, 0x80000000u, 0, {}, 0},
        {"mmx", mmx, 0x80000000u, 0, {}, 1},
        {"mmx sse sse2", mmx | sse | sse2, 0x80000008u, 0, {}, 1 | 2 | 4},
        {"3dnow", mmx, 0x80000001u, now3d, {}, 1 | 8},
        {"os faults on sse", mmx | sse | sse2, 0x80000000u, 0, {CpuProbe::Sse}, 1 | 4},
        {"3dnow probe faults", mmx, 0x80000001u, now3d, {CpuProbe::Amd3dNow}, 1},
        // The extended maximum does not reach 0x80000001: its leaf is never read
        // (the fake would answer it with every bit set).
        {"no extended leaf", mmx, 0x80000000u, 0, {}, 1},
    };
    platform::SetCpuSource(&kFake);
    for (const CpuCase& c : cases) {
        g_leaves.clear();
        g_leaves_read.clear();
        // Leaf 0 names 1 as the highest standard leaf, so leaf 1 may be read.
        g_leaves[0] = CpuidRegs{1, 0, 0, 0};
        g_leaves[1] = CpuidRegs{0, 0, 0, c.leaf1_edx};
        g_leaves[0x80000000u] = CpuidRegs{c.ext_max, 0, 0, 0};
        // Filled in only when the announced maximum reaches it; otherwise a stray read gets the
        // all-ones answer.
        if (c.ext_max >= 0x80000001u) g_leaves[0x80000001u] = CpuidRegs{0, 0, 0, c.ext1_edx};
        g_faulting = c.faulting;
        EXPECT_EQ(ProbeCpuFeatures(), c.features) << c.name;
        if (c.ext_max < 0x80000001u) {
            for (u32 leaf : g_leaves_read) EXPECT_NE(leaf, 0x80000001u) << c.name;
        }
    }
    // When CPUID itself cannot run, the mask is 0, although the leaves of the last case are still
    // in place.
    g_cpuid_faults = true;
    EXPECT_EQ(ProbeCpuFeatures(), 0u);
    g_cpuid_faults = false;
    // Takes the fake out again; the next test wants the real processor.
    platform::SetCpuSource(nullptr);
}

// Bit 0 is the MMX bit of the table above.
TEST(ProcessorProbe, ThisMachineHasTheBaseline) { EXPECT_TRUE(ProbeCpuFeatures() & 1u); }

struct OsCase {
    OsVersion version;
    s32 kind;
    const char* text;
};

OsVersion Version(u32 platform_id, u32 major, u32 minor, u32 build, const char* sp) {
    OsVersion v;
    v.platform_id = platform_id;
    v.major = major;
    v.minor = minor;
    v.build = build;
    std::strncpy(v.service_pack, sp, sizeof v.service_pack - 1);
    return v;
}

// On the 9x line the service pack text follows the build, on the NT line it comes before it. The
// build 0x04000000 | 2222 prints as 2222, so its high part is dropped. An unlisted 9x version
// gives class 0, NT 5.3 falls back to class 10, and an unknown platform id gives -1.
TEST(OsVersion, ClassAndTextTable) {
    const OsCase cases[] = {
        {Version(kPlatformWin9x, 4, 0, 950, ""), 1, "Windows 95 build 950"},
        {Version(kPlatformWin9x, 4, 10, 1998, ""), 2, "Windows 98 build 1998"},
        {Version(kPlatformWin9x, 4, 10, 0x04000000u | 2222, " A"), 2, "Windows 98 Second Edition build 2222 A"},
        {Version(kPlatformWin9x, 4, 90, 3000, ""), 3, "Windows Millennium Edition build 3000"},
        {Version(kPlatformWin9x, 5, 0, 1, ""), 0, "Windows 5.0 build 1"},
        {Version(kPlatformNt, 4, 0, 1381, "Service Pack 6"), 10, "Windows NT 4.0 Service Pack 6 build 1381"},
        {Version(kPlatformNt, 5, 0, 2195, ""), 11, "Windows 2000 build 2195"},
        {Version(kPlatformNt, 5, 1, 2600, "Service Pack 3"), 12, "Windows XP Service Pack 3 build 2600"},
        {Version(kPlatformNt, 5, 2, 3790, ""), 13, "Windows 2003 build 3790"},
        {Version(kPlatformNt, 5, 3, 1, ""), 10, "Windows NT 5.3 build 1"},
        {Version(kPlatformNt, 6, 0, 6000, ""), 14, "Windows Vista build 6000"},
        {Version(kPlatformNt, 6, 1, 7601, "Service Pack 1"), 15, "Windows 7 Service Pack 1 build 7601"},
        {Version(kPlatformNt, 6, 2, 9200, ""), 16, "Windows NT 6.2 build 9200"},
        {Version(3, 1, 0, 5, ""), -1, "Unknown Windows build 5"},
    };
    for (const OsCase& c : cases) {
        SetOsVersionForTest(&c.version);
        EXPECT_EQ(GetOsKind(), c.kind) << c.text;
        EXPECT_STREQ(GetOsVersionText(), c.text);
    }
    SetOsVersionForTest(nullptr);
    // This system is none of them: the class is unknown, and the text names
    // this system (nothing here when the platform can tell nothing).
    EXPECT_EQ(GetOsKind(), -1);
    // An absent root and an empty kernel name hide the host from the lookup, so the text has to
    // come out empty on whatever machine runs the test.
    platform::SetSystemRootForTest("/nonexistent-root");
    const platform::KernelName none;
    platform::SetKernelNameForTest(&none);
    EXPECT_STREQ(GetOsVersionText(), "");
    platform::ResetDeviceInfo();
    // An unknown system must not pass for a modern NT.
    EXPECT_FALSE(IsNt5OrLater());
}

TEST(Allocators, GrowBufferKeepsOrReplaces) {
    testing::EngineEnv env;
    u8* block = static_cast<u8*>(AllocOrDie(0, 64));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 64);
    EXPECT_EQ(GrowBuffer(0, block, 32), block);  // large enough: same block, same contents
    EXPECT_EQ(block[31], 0x5A);
    // Too large for the old block, so GrowBuffer hands back another one. The test does not look at
    // the old contents after this step, and uses only the new pointer from here on.
    u8* bigger = static_cast<u8*>(GrowBuffer(0, block, 1 << 20));
    ASSERT_NE(bigger, nullptr);
    // Writing the last byte shows that the block really has the size asked for.
    bigger[(1 << 20) - 1] = 1;
    // A failing growth keeps the old block valid and reports nothing lost.
    SetAllocLimitForTest(1 << 21);
    // 4 MiB is over the 2 MiB limit, so the growth fails. The caller still owns the old block and
    // frees it below.
    EXPECT_EQ(GrowBuffer(0, bigger, 1 << 22), nullptr);
    bigger[(1 << 20) - 1] = 2;  // still ours (the sanitizer would object otherwise)
    SetAllocLimitForTest(0);
    FreeMem(0, bigger);
    // Freeing null counts as success.
    EXPECT_EQ(FreeMem(0, nullptr), 1);
}

// Both requests exceed the limit of 100 bytes, but only the first opens a box, which is why the
// text names 1000 and not 2000.
TEST(Allocators, FailureShowsOneFatalBoxAndStops) {
    testing::EngineEnv env;
    SetAllocLimitForTest(100);
    EXPECT_EQ(AllocOrDie(0, 1000), nullptr);
    EXPECT_EQ(AllocOrDie(0, 2000), nullptr);
    // The limit is process-wide, so it is lifted before the first ASSERT, which could leave the
    // test early.
    SetAllocLimitForTest(0);
    ASSERT_EQ(env->Boxes().size(), 1u);
    EXPECT_NE(env->Boxes()[0].request.text_utf8.find("1000 Byte"), std::string::npos);
    EXPECT_EQ(EngineState, 3);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The label alone is not enough: the volume must also be optical or removable. "VELMORA" and
// "velmora" are both accepted, so letter case does not matter.
TEST(GameDisc, OnlyOpticalAndRemovableVolumesHowManyMountsComeFirst) {
    using Volume = platform::Backend::Volume;
    std::vector<Volume> many_fixed;
    // Forty mounts are more than the 26 drive letters, so a search that gave each mount a letter
    // would run out before reaching the disc.
    for (int i = 0; i < 40; ++i) many_fixed.push_back({"/srv/v" + std::to_string(i), "other", false, false});
    struct Case {
        const char* what;
        std::vector<Volume> volumes;
        bool found;
        const char* root;
    };
    // Appends the candidate to a copy of the list, so it always comes last, behind the forty fixed
    // mounts.
    auto with = [&](Volume v) {
        std::vector<Volume> list = many_fixed;
        list.push_back(std::move(v));
        return list;
    };
    const Case cases[] = {
        {"an optical disc after forty fixed mounts", with({"/media/cd", "VELMORA", true, false}), true, "/media/cd"},
        {"a removable stick", with({"/media/stick", "velmora", false, true}), true, "/media/stick"},
        {"a fixed volume with the label", with({"/data", "velmora", false, false}), false, nullptr},
        {"no volume at all", {}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::EngineEnv env;
        env->set_volumes(c.volumes);
        char letter = FindGameDisc(0);
        EXPECT_EQ(letter != 0, c.found);
        // Bit 5 of variable 247 mirrors the result for the scripts and must read 0 when nothing is
        // found.
        EXPECT_EQ(GetVarBits(247, 1u << 5), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_STREQ(DiscRoot, c.root);
        }
    }
}

}  // namespace
}  // namespace velmora
