// Operating-system services of the platform: the single-instance lock, the
// processor identification, folders, starting programs and documents, the
// screen saver switch and the mounted volumes.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/backend.h"

namespace velmora::platform {

// An exclusive lock on a file named after `name` in $XDG_RUNTIME_DIR (or the
// temporary folder), waiting up to timeout_ms. Held until released or exit.
bool AcquireInstanceLock(const char* name, u32 timeout_ms);
void ReleaseInstanceLock();
bool HoldsInstanceLock();

// Processor identification. The source can be replaced for tests.
struct CpuidRegs {
    u32 eax = 0, ebx = 0, ecx = 0, edx = 0;
};
enum class CpuProbe : u8 { Mmx, Sse, Sse2, Amd3dNow };
struct CpuSource {
    // Returns false when the instruction is not available.
    bool (*cpuid)(u32 leaf, CpuidRegs* out) = nullptr;
    // Runs one instruction of the set; false when it faulted.
    bool (*try_instruction)(CpuProbe probe) = nullptr;
};
bool Cpuid(u32 leaf, CpuidRegs* out);
bool TryInstruction(CpuProbe probe);
void SetCpuSource(const CpuSource* source);  // nullptr restores the machine's

// Folders, in CP932 engine form without a trailing separator, except the
// temporary folder, which ends with one.
bool GetCurrentFolder(std::string* out);
bool GetSystemFolder(std::string* out);
std::string GetTempFolder();
// The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
std::string GetDocumentsFolder();
// The settings folder ($XDG_CONFIG_HOME, else ~/.config).
std::string GetConfigFolder();

// Starts `program` (engine path) with its parameters split at spaces, in
// `folder`; or, when `program` is not an executable file, opens it with the
// desktop's handler. Never through a shell.
bool StartProgramOrDocument(const char* program, const char* parameters, const char* folder);

bool ScreenSaverActive();
void SetScreenSaverActive(bool active);

std::vector<Backend::Volume> MountedVolumes();

// posix_spawn with an argument vector; used by the real backend.
bool SpawnDetached(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace velmora::platform
