// What the machine says about itself for the system report: the operating
// system's name, and the display and sound devices. Description files are read
// under a root folder ("/"), so tests can give a fake one; the kernel's names
// and the backend's answers can be replaced as well. Texts are UTF-8.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::platform {

// The root the description files are read under (native): "/", or the
// folder a test gave.
std::string SystemRoot();
void SetSystemRootForTest(const std::string& native);  // empty: "/"

// uname's system, release and machine.
struct KernelName {
    std::string system;
    std::string release;
    std::string machine;
};
// False when the kernel cannot say.
bool QueryKernelName(KernelName* out);
void SetKernelNameForTest(const KernelName* name);  // nullptr: the machine's

// The distribution's name (os-release, else /proc/version) and uname's
// system, release and machine; empty when none can be read.
std::string OsDescription();

// One display device; an empty value is one the machine does not give.
struct DisplayDevice {
    std::string name;
    std::string chip;
    std::string memory;
    std::string ddi;
    std::string direct_draw;
    std::string direct3d;
    std::string agp;
};

// The devices of the machine, as a diagnostics service would list them.
struct DeviceDescription {
    bool available = false;  // false: there is no service to ask
    // The graphics library's version, when one is named (never here).
    bool has_major = false, has_minor = false, has_letter = false;
    u32 major = 0, minor = 0;
    std::string letter;
    std::vector<DisplayDevice> displays;
    std::vector<std::string> sounds;
};

// The GPUs under <root>/sys/class/drm, with the backend's video driver for
// DDI, and the backend's sound output devices.
DeviceDescription DescribeDevices();
void SetDeviceDescriptionForTest(const DeviceDescription* description);  // nullptr: the machine's

void ResetDeviceInfo();

}  // namespace velmora::platform
