/*
 * Describes the operating system and the display and sound devices as text. The system's name
 * comes from files under a movable root and from uname; graphics cards come from sysfs under the
 * same root, and sound devices and the video driver's name from the backend. What cannot be read
 * is left empty instead of failing the whole description. Tests can move the root or replace the
 * kernel name and the device list, and ResetDeviceInfo undoes all three.
 */
#include "platform/device_info.h"

#include <dirent.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"

namespace velmora::platform {

namespace {

std::string g_root;
// Both test pointers are borrowed, so the objects must live until they are replaced or reset. Null
// means the real machine is asked.
const KernelName* g_test_kernel = nullptr;
const DeviceDescription* g_test_devices = nullptr;

// A path under the root; `path` starts with "/".
std::string UnderRoot(const char* path) { return g_root + path; }

// The first `limit` bytes of a small file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string* out, size_t limit = 4096) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    out->assign(limit, '\0');
    // A file longer than the limit is cut off without notice, and the string then shrinks to the
    // bytes really read.
    size_t n = std::fread(out->data(), 1, limit, f);
    std::fclose(f);
    out->resize(n);
    return true;
}

std::string Trimmed(std::string s) {
    const char* blanks = " \t\r\n";
    size_t start = s.find_first_not_of(blanks);
    if (start == std::string::npos) return std::string();
    size_t end = s.find_last_not_of(blanks);
    return s.substr(start, end - start + 1);
}

// A value of an os-release line, its quotes and backslash escapes removed.
std::string OsReleaseValue(const std::string& raw) {
    std::string v = Trimmed(raw);
    if (v.empty() || (v[0] != '"' && v[0] != '\'')) return v;
    const char quote = v[0];
    std::string out;
    // Stops at the matching quote and ignores what follows it. A backslash escapes only inside
    // double quotes, so "a\"b" gives a"b, while single quotes keep the backslash.
    for (size_t i = 1; i < v.size() && v[i] != quote; ++i) {
        if (v[i] == '\\' && quote == '"' && i + 1 < v.size()) ++i;
        out.push_back(v[i]);
    }
    return out;
}

// Prefers PRETTY_NAME, then NAME with VERSION. An os-release file that has neither name falls
// through to the kernel's banner, just as a missing one does.
std::string DistributionName() {
    std::string text;
    if (ReadSmallFile(UnderRoot("/etc/os-release"), &text) || ReadSmallFile(UnderRoot("/usr/lib/os-release"), &text)) {
        std::string pretty, name, version;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = Trimmed(line.substr(0, eq));
            if (key == "PRETTY_NAME") pretty = OsReleaseValue(line.substr(eq + 1));
            else if (key == "NAME") name = OsReleaseValue(line.substr(eq + 1));
            else if (key == "VERSION") version = OsReleaseValue(line.substr(eq + 1));
        }
        if (!pretty.empty()) return pretty;
        if (!name.empty()) return version.empty() ? name : name + " " + version;
    }
    // The kernel's banner, without the compiler and build details that follow.
    if (ReadSmallFile(UnderRoot("/proc/version"), &text, 512)) {
        text = text.substr(0, text.find('\n'));
        // "Linux version 6.1.0 (gcc ...)" gives "Linux version 6.1.0"; without " (" the whole line
        // is kept.
        return Trimmed(text.substr(0, text.find(" (")));
    }
    return std::string();
}

// Accepts "card" followed by digits only. The same folder also lists connectors such as
// "card0-DP-1", which must not count as devices of their own.
bool IsCardEntry(const char* name) {
    if (std::strncmp(name, "card", 4) != 0 || name[4] == '\0') return false;
    for (const char* p = name + 4; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// "0x8086" as "8086".
std::string PciId(const std::string& path) {
    std::string v;
    if (!ReadSmallFile(path, &v, 32)) return std::string();
    v = Trimmed(v);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (v.rfind("0x", 0) == 0) v = v.substr(2);
    return v;
}

std::string DriverName(const std::string& device) {
    char target[1024];
    // The call writes no terminator, so one byte of the buffer is held back for it. The driver's
    // name is the last part of the link's target.
    ssize_t n = ::readlink((device + "/driver").c_str(), target, sizeof target - 1);
    if (n <= 0) return std::string();
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    return slash != nullptr ? slash + 1 : target;
}

std::string VideoMemory(const std::string& device) {
    std::string v;
    if (!ReadSmallFile(device + "/mem_info_vram_total", &v, 32)) return std::string();
    v = Trimmed(v);
    char* end = nullptr;
    unsigned long long bytes = std::strtoull(v.c_str(), &end, 10);
    // Anything but a plain non-zero number gives an empty string, so an unknown size is never
    // reported as 0.
    if (v.empty() || end == nullptr || *end != '\0' || bytes == 0) return std::string();
    // Shifting by 20 divides by 1048576, rounding down: 8589934592 bytes give "8192 MB".
    return std::to_string(bytes >> 20) + " MB";
}

std::vector<DisplayDevice> DisplayDevices() {
    std::vector<DisplayDevice> out;
    const std::string drm = UnderRoot("/sys/class/drm");
    DIR* dir = ::opendir(drm.c_str());
    if (dir == nullptr) return out;
    std::vector<unsigned long> cards;
    while (const dirent* e = ::readdir(dir)) {
        if (IsCardEntry(e->d_name)) cards.push_back(std::strtoul(e->d_name + 4, nullptr, 10));
    }
    ::closedir(dir);
    // The folder is read in no particular order. Sorting the numbers instead of the names puts
    // card2 before card10.
    std::sort(cards.begin(), cards.end());
    const std::string video = HasBackend() ? CurrentBackend().VideoDriverName() : std::string();
    for (unsigned long card : cards) {
        const std::string device = drm + "/card" + std::to_string(card) + "/device";
        DisplayDevice d;
        d.name = DriverName(device);
        const std::string vendor = PciId(device + "/vendor");
        const std::string product = PciId(device + "/device");
        if (!vendor.empty() || !product.empty()) d.chip = "PCI " + vendor + ":" + product;
        d.memory = VideoMemory(device);
        // The backend names one video driver for the whole program, so every card gets the same
        // one.
        d.ddi = video;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

std::string SystemRoot() { return g_root.empty() ? std::string("/") : g_root; }

void SetSystemRootForTest(const std::string& native) {
    // Trailing slashes go because UnderRoot appends paths that start with one. "/" therefore
    // becomes empty, which SystemRoot shows as "/" again.
    g_root = native;
    while (!g_root.empty() && g_root.back() == '/') g_root.pop_back();
}

bool QueryKernelName(KernelName* out) {
    if (g_test_kernel != nullptr) {
        *out = *g_test_kernel;
        // A test name with an empty system field plays the part of a failing uname.
        return !out->system.empty();
    }
    struct utsname u;
    if (::uname(&u) != 0) return false;
    *out = KernelName{u.sysname, u.release, u.machine};
    return true;
}

void SetKernelNameForTest(const KernelName* name) { g_test_kernel = name; }

// Joins the distribution and the kernel, for example "Debian GNU/Linux 12 Linux 6.1.0 x86_64".
// Either half may be missing, and empty kernel parts add no stray blanks.
std::string OsDescription() {
    std::string text = DistributionName();
    KernelName k;
    if (QueryKernelName(&k)) {
        std::string kernel = k.system;
        for (const std::string* part : {&k.release, &k.machine}) {
            if (!part->empty()) kernel += " " + *part;
        }
        text = text.empty() ? kernel : text + " " + kernel;
    }
    return text;
}

DeviceDescription DescribeDevices() {
    if (g_test_devices != nullptr) return *g_test_devices;
    DeviceDescription d;
    // Set even when no card or sound device is found, so empty lists do not mean the description
    // is unavailable.
    d.available = true;
    d.displays = DisplayDevices();
    if (HasBackend()) d.sounds = CurrentBackend().SoundOutputDevices();
    return d;
}

void SetDeviceDescriptionForTest(const DeviceDescription* description) { g_test_devices = description; }

void ResetDeviceInfo() {
    g_root.clear();
    g_test_kernel = nullptr;
    g_test_devices = nullptr;
}

}  // namespace velmora::platform
