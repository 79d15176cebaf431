#include "frame/os_services.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "platform/backend.h"
#include "platform/device_info.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "platform/windows.h"
#include "script/variables.h"

namespace velmora {

char DiscRoot[260] = "A:\\";

namespace {

const OsVersion* g_test_version = nullptr;
char g_os_text[256];
s32 g_menu_animation = 0;
s32 g_ime_wanted = 0;
bool g_ime_detached = false;
size_t g_alloc_limit = 0;  // 0: no limit (tests set one to make allocations fail)

}  // namespace

// This program does not run on the window system whose versions the report
// names, so the machine's version query fails and the text names this system
// instead; tests supply records.
bool QueryOsVersion(OsVersion* out) {
    if (g_test_version == nullptr) return false;
    *out = *g_test_version;
    return true;
}

void SetOsVersionForTest(const OsVersion* version) { g_test_version = version; }

s32 GetOsKind(OsVersion* out) {
    OsVersion v;
    if (!QueryOsVersion(&v)) return -1;
    if (out != nullptr) *out = v;
    if (v.platform_id == kPlatformWin9x) {
        if (v.major != 4) return 0;
        if (v.minor < 10) return 1;
        if (v.minor == 10) return 2;
        if (v.minor == 90) return 3;
        return 0;
    }
    if (v.platform_id == kPlatformNt) {
        if (v.major < 5) return 10;
        if (v.major == 5) {
            if (v.minor == 0) return 11;
            if (v.minor == 1) return 12;
            if (v.minor == 2) return 13;
            return 10;
        }
        if (v.major == 6) {
            if (v.minor == 0) return 14;
            if (v.minor == 1) return 15;
        }
        return 16;
    }
    return -1;
}

bool IsOldWindows() {
    s32 kind = GetOsKind();
    return kind <= 1 || kind == 10;
}

bool IsNt5OrLater() { return GetOsKind() > 10; }

const char* GetOsVersionText() {
    g_os_text[0] = '\0';
    OsVersion v;
    s32 kind = GetOsKind(&v);
    if (kind == -1 && !QueryOsVersion(&v)) {
        // Not the window system of the table: the platform names this one.
        CopyText(g_os_text, sizeof g_os_text, Utf8ToSjis(platform::OsDescription()).c_str());
        return g_os_text;
    }
    u32 build16 = v.build & 0xFFFF;
    char name[64];
    switch (kind) {
        case 0:
            FormatText(name, "Windows %u.%u", v.major, v.minor);
            break;
        case 1:
            CopyText(name, sizeof name, "Windows 95");
            break;
        case 2:
            CopyText(name, sizeof name, build16 > 2221 ? "Windows 98 Second Edition" : "Windows 98");
            break;
        case 3:
            CopyText(name, sizeof name, "Windows Millennium Edition");
            break;
        case 10:
        case 16:
            FormatText(name, "Windows NT %u.%u", v.major, v.minor);
            break;
        case 11: CopyText(name, sizeof name, "Windows 2000"); break;
        case 12: CopyText(name, sizeof name, "Windows XP"); break;
        case 13: CopyText(name, sizeof name, "Windows 2003"); break;
        case 14: CopyText(name, sizeof name, "Windows Vista"); break;
        case 15: CopyText(name, sizeof name, "Windows 7"); break;
        default:
            FormatText(g_os_text, "%s build %u%s", "Unknown Windows", build16, v.service_pack);
            return g_os_text;
    }
    if (kind <= 3) {
        FormatText(g_os_text, "%s build %u%s", name, build16, v.service_pack);
    } else if (v.service_pack[0] != '\0') {
        FormatText(g_os_text, "%s %s build %u", name, v.service_pack, v.build);
    } else {
        FormatText(g_os_text, "%s build %u", name, v.build);
    }
    return g_os_text;
}

// There is no theme library to ask on this system.
s32 IsVisualThemeActive() { return 0; }

s32 OpenWithShell(const char* file, const char* parameters, const char* folder) {
    return platform::StartProgramOrDocument(file, parameters, folder) ? 1 : 0;
}

u32 ProbeCpuFeatures() {
    using platform::CpuidRegs;
    using platform::CpuProbe;
    CpuidRegs leaf0;
    if (!platform::Cpuid(0, &leaf0)) return 0;
    CpuidRegs leaf1;
    if (leaf0.eax >= 1) platform::Cpuid(1, &leaf1);
    CpuidRegs ext_max;
    CpuidRegs ext1;
    platform::Cpuid(0x80000000u, &ext_max);
    // The extended feature leaf exists only when the extended maximum reaches it.
    if (ext_max.eax >= 0x80000001u && ext_max.eax < 0x90000000u) platform::Cpuid(0x80000001u, &ext1);
    u32 features = 0;
    if ((leaf1.edx & (1u << 23)) && platform::TryInstruction(CpuProbe::Mmx)) features |= 1u << 0;
    if ((ext1.edx & (1u << 31)) && platform::TryInstruction(CpuProbe::Amd3dNow)) features |= 1u << 3;
    if ((leaf1.edx & (1u << 25)) && platform::TryInstruction(CpuProbe::Sse)) features |= 1u << 1;
    if ((leaf1.edx & (1u << 26)) && platform::TryInstruction(CpuProbe::Sse2)) features |= 1u << 2;
    return features;
}

void SetImeWanted(platform::Hwnd, s32 on) {
    g_ime_wanted = on;
    ApplyImeState(platform::GetActiveWindow() != platform::kNoWindow ? 1 : 0);
}

// The input method is the platform's text-input service: closed while the
// game has the focus, available otherwise or while a name is being entered.
s32 ApplyImeState(s32 active) {
    if (!platform::IsWindow(MainWindow)) return 0;
    if (active == 0 || g_ime_wanted != 0) {
        g_ime_detached = false;
        platform::CurrentBackend().SetTextInputEnabled(true);
    } else {
        g_ime_detached = true;
        platform::CurrentBackend().SetTextInputEnabled(false);
    }
    return 1;
}

// The desktop here has no menu animation to switch off; the Help menu is
// still greyed while a movie plays.
void SuspendMenuAnimation() {
    if (g_menu_animation == 0) {
        platform::EnableMenuItem(MainMenu, 3, platform::MF_BYPOSITION | platform::MF_GRAYED);
        platform::DrawMenuBar(MainWindow);
    }
}

void RestoreMenuAnimation() {
    g_menu_animation = 0;
    platform::EnableMenuItem(MainMenu, 3, platform::MF_BYPOSITION | platform::MF_ENABLED);
    platform::DrawMenuBar(MainWindow);
}

char FindGameDisc(s32 use_second_label) {
    (void)use_second_label;  // both labels are the same text
    // Only volumes a disc (or a copy of it on a stick) can be in, however
    // many other mounts the machine has.
    std::vector<platform::Backend::Volume> volumes = platform::MountedVolumes();
    size_t candidates = 0;
    for (const platform::Backend::Volume& v : volumes) {
        if (!v.optical && !v.removable) continue;
        std::string root = Utf8ToSjis(v.root);
        CopyText(DiscRoot, sizeof DiscRoot, root.c_str());
        std::string label = Utf8ToSjis(v.label);
        if (SjisCompareNoCase(label.c_str(), kProductShortName) == 0) {
            SetVarBits(247, 1u << 5, 1);
            // No drive letters here: the letter of the volume's place in the
            // list, and Z past the 26th, so a find is never 0.
            return static_cast<char>('A' + (candidates < 26 ? candidates : 25));
        }
        ++candidates;
    }
    SetVarBits(247, 1u << 5, 0);
    return 0;
}

void UpdateDiscFlag() { SetVarBits(247, 1u << 5, Settings.bgm != 0 ? 1 : 0); }

void SetAllocLimitForTest(size_t limit) { g_alloc_limit = limit; }

void* AllocOrDie(platform::Hwnd hwnd, size_t size) {
    void* block = (g_alloc_limit != 0 && size > g_alloc_limit) ? nullptr : std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        char detail[64];
        FormatText(detail, "%zu Byte", size);
        FatalError(hwnd, 1, detail);
    }
    return block;
}

s32 FreeMem(platform::Hwnd, void* block) {
    std::free(block);
    return 1;
}

void* GrowBuffer(platform::Hwnd hwnd, void* block, size_t size) {
    if (block == nullptr) return AllocOrDie(hwnd, size);
    if (malloc_usable_size(block) >= size) return block;
    void* fresh = AllocOrDie(hwnd, size);
    if (fresh == nullptr) return nullptr;  // the old block stays valid
    std::free(block);
    return fresh;
}

void ResetOsServicesState() {
    CopyText(DiscRoot, sizeof DiscRoot, "A:\\");
    g_test_version = nullptr;
    g_os_text[0] = '\0';
    g_menu_animation = 0;
    g_ime_wanted = 0;
    g_ime_detached = false;
    g_alloc_limit = 0;
}

}  // namespace velmora
