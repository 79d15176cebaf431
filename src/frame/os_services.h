// Small operating-system services of the frame: the system version class and
// text, starting programs and documents, the processor probe, the IME switch,
// the menu animation around movies, the game disc, and the allocators.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// The system version record the version class is derived from.
struct OsVersion {
    u32 platform_id = 0;  // 1 the 9x line, 2 the NT line
    u32 major = 0;
    u32 minor = 0;
    u32 build = 0;
    char service_pack[128] = {};
};
constexpr u32 kPlatformWin9x = 1;
constexpr u32 kPlatformNt = 2;

// The version record of this machine; tests replace it.
bool QueryOsVersion(OsVersion* out);
void SetOsVersionForTest(const OsVersion* version);  // nullptr: the machine's

s32 GetOsKind(OsVersion* out = nullptr);
bool IsOldWindows();
bool IsNt5OrLater();
const char* GetOsVersionText();
s32 IsVisualThemeActive();

s32 OpenWithShell(const char* file, const char* parameters, const char* folder);

// Bit 0 MMX, bit 1 SSE, bit 2 SSE2, bit 3 3DNow!.
u32 ProbeCpuFeatures();

void SetImeWanted(platform::Hwnd hwnd, s32 on);
s32 ApplyImeState(s32 active);

void SuspendMenuAnimation();
void RestoreMenuAnimation();

// The root folder of the volume on which FindGameDisc last found the disc.
extern char DiscRoot[260];
// Returns a drive letter ('A' + the volume's place) or 0.
char FindGameDisc(s32 use_second_label);
void UpdateDiscFlag();

void* AllocOrDie(platform::Hwnd hwnd, size_t size);
s32 FreeMem(platform::Hwnd hwnd, void* block);
// Grows `block` to `size`; the contents are not kept. On failure the old
// block stays valid and nullptr is returned.
void* GrowBuffer(platform::Hwnd hwnd, void* block, size_t size);

// Allocations above `limit` bytes fail (0: none do); for tests.
void SetAllocLimitForTest(size_t limit);

void ResetOsServicesState();

}  // namespace velmora
