// Operating-system services of the platform: the single-instance lock, the
// processor identification, folders, starting programs and documents, the
// screen saver switch and the mounted volumes.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/backend.h"

namespace velmora::platform {

// The single-instance lock: an exclusive flock on `file_name` in `folder`
// (native), waiting up to timeout_ms for another copy to let it go. Held
// until released or exit.
enum class InstanceLock : u8 {
    Acquired,
    HeldElsewhere,  // another copy holds it
    Unavailable,    // the folder cannot hold the file; LastError() says why
};
InstanceLock AcquireInstanceLock(const std::string& folder, const std::string& file_name, u32 timeout_ms);
// This program's own folder: "velmora" under the runtime folder, else
// "velmora-<uid>" under the temporary folder, private to the user (made when
// `create`); empty when neither is had. The lock falls back to it, and only
// there are installer leftovers deleted.
std::string PrivateFolder(bool create);
// The native path of the lock file held, empty when none.
std::string InstanceLockPath();
void ReleaseInstanceLock();
bool HoldsInstanceLock();

// The error code (an errno value) of the last platform or file call that
// failed on this thread, as the error boxes show it. Calls that succeed leave
// it alone.
int LastError();
void SetLastError(int code);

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
// desktop's handler. Never through a shell. A ".exe" that is not executable
// here (a program of the other system) is refused.
bool StartProgramOrDocument(const char* program, const char* parameters, const char* folder);

bool ScreenSaverActive();
void SetScreenSaverActive(bool active);

std::vector<Backend::Volume> MountedVolumes();

// posix_spawn with an argument vector; used by the real backend.
bool SpawnDetached(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace velmora::platform
