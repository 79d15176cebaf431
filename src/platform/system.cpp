/*
 * Wraps the operating-system services the engine needs: a process-wide lock file, processor
 * probes, the standard folders and the launch of other programs. Folder functions read the
 * environment on each call and answer in engine form, which is turned back to native form where a
 * system call needs it. Processor queries go through a replaceable source, while launches, the
 * screen saver and the volumes go to the current backend. The lock, the probe's jump buffer and
 * the processor source are shared by the whole process; only the last error is kept per thread.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <signal.h>
#include <setjmp.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "base/sjis.h"
#include "platform/clock.h"
#include "platform/paths.h"

// Passed to posix_spawnp so that a started program inherits this one's environment.
extern char** environ;

namespace velmora::platform {

namespace {

// One lock per process: -1 means none is held, and the path below is set and cleared together with
// it.
int g_lock_fd = -1;
std::string g_lock_path;
thread_local int g_last_error = 0;

// A folder made for this user alone: refused when something else (a link, a
// folder of another user, one others may write) stands at the path.
bool UsablePrivateFolder(const std::string& path, bool create) {
    // A folder that already exists is no failure yet; the checks below decide whether it will do.
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // lstat does not follow a link at the path, so a link fails the folder test even when it
    // points to a good folder.
    if (::lstat(path.c_str(), &st) != 0) return false;
    // Any right for group or others refuses the folder: mode 0700 passes, 0750 does not.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

bool MachineCpuid(u32 leaf, CpuidRegs* out) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    __cpuid_count(leaf, 0, a, b, c, d);
    *out = CpuidRegs{a, b, c, d};
    return true;
#else
    // Without CPUID the engine's scalar paths serve; report the baseline the
    // engine asks for so start-up goes on.
    *out = CpuidRegs{};
    if (leaf == 0) out->eax = 1;
    // Bit 23 of EDX in leaf 1 is the MMX flag, which agrees with the probe's answer on such
    // machines.
    if (leaf == 1) out->edx = 1u << 23;
    return true;
#endif
}

// One jump buffer and process-wide signal handlers serve the probes, so two threads must not probe
// at the same time.
sigjmp_buf g_probe_jump;

void ProbeFault(int) { siglongjmp(g_probe_jump, 1); }

bool MachineTryInstruction(CpuProbe probe) {
#if defined(__x86_64__) || defined(__i386__)
    struct sigaction fault {}, old_ill{}, old_segv{};
    fault.sa_handler = ProbeFault;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGILL, &fault, &old_ill);
    sigaction(SIGSEGV, &fault, &old_segv);
    bool ok = true;
    // The 1 saves the signal mask, and the jump out of the handler restores it. Otherwise the
    // faulting signal would stay blocked and the next fault of that kind would end the process.
    if (sigsetjmp(g_probe_jump, 1) == 0) {
        switch (probe) {
            // MMX shares its registers with the x87 unit; emms frees them for later floating-point
            // code.
            case CpuProbe::Mmx: asm volatile("pxor %%mm0, %%mm0\n\temms" ::: "memory"); break;
            case CpuProbe::Sse: asm volatile("xorps %%xmm0, %%xmm0" ::: "xmm0"); break;
            case CpuProbe::Sse2: asm volatile("xorpd %%xmm0, %%xmm0" ::: "xmm0"); break;
            case CpuProbe::Amd3dNow: asm volatile(".byte 0x0f, 0x0f, 0xc0, 0x96\n\temms" ::: "memory"); break;  // pfrcp mm0, mm0
        }
    } else {
        ok = false;
    }
    // Reached with or without a fault, so the former handlers come back either way.
    sigaction(SIGILL, &old_ill, nullptr);
    sigaction(SIGSEGV, &old_segv, nullptr);
    return ok;
#else
    return probe == CpuProbe::Mmx;
#endif
}

const CpuSource kMachineCpu{&MachineCpuid, &MachineTryInstruction};
const CpuSource* g_cpu = &kMachineCpu;

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "/";
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs when the variable is not set.
std::string UserDirsDocuments() {
    std::string file = NativePathFromEngine(GetConfigFolder()) + "/user-dirs.dirs";
    FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) return std::string();
    // Whole lines, however long: a folder is never cut.
    char* line = nullptr;
    size_t capacity = 0;
    std::string result;
    while (::getline(&line, &capacity, f) >= 0) {
        const char* key = "XDG_DOCUMENTS_DIR=\"";
        // The key must start the line, so a commented-out entry is passed over; the first match
        // ends the search.
        if (std::strncmp(line, key, std::strlen(key)) != 0) continue;
        std::string v = line + std::strlen(key);
        size_t end = v.find('"');
        if (end == std::string::npos) break;
        v = v.substr(0, end);
        // Only a leading $HOME is expanded: with HOME=/home/u, "$HOME/Docs" becomes
        // "/home/u/Docs".
        if (v.rfind("$HOME", 0) == 0) v = HomeFolder() + v.substr(5);
        result = v;
        break;
    }
    // getline allocates and grows the buffer, which is the caller's to free even when no line was
    // read.
    std::free(line);
    std::fclose(f);
    return result;
}

// A run of blanks counts as one separator and quotes have no meaning: "-a  b" gives "-a" and "b".
// Splitting by bytes is sound in Shift-JIS, since second bytes start at 0x40, above space and tab.
std::vector<std::string> SplitParameters(const char* parameters) {
    std::vector<std::string> out;
    if (parameters == nullptr) return out;
    std::string cur;
    for (const char* p = parameters; *p != '\0'; ++p) {
        if (*p == ' ' || *p == '\t') {
            if (!cur.empty()) out.push_back(SjisToUtf8(cur)), cur.clear();
        } else {
            cur.push_back(*p);
        }
    }
    if (!cur.empty()) out.push_back(SjisToUtf8(cur));
    return out;
}

}  // namespace

InstanceLock AcquireInstanceLock(const std::string& folder, const std::string& file_name, u32 timeout_ms) {
    // A second call while the lock is held answers at once, whatever path it names.
    if (g_lock_fd >= 0) return InstanceLock::Acquired;
    std::string path = folder + "/" + file_name;
    // O_CLOEXEC keeps the descriptor out of started programs; an inherited copy would hold the
    // flock after this program ends. O_NOFOLLOW refuses a link in place of the file.
    int fd = folder.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(folder.empty() ? ENOENT : errno);
        return InstanceLock::Unavailable;
    }
    u32 start = Milliseconds();
    for (;;) {
        // Polled without blocking so that the timeout can be kept.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            g_lock_fd = fd;
            g_lock_path = path;
            return InstanceLock::Acquired;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // A file system without locks: as good as none.
            SetLastError(errno);
            ::close(fd);
            return InstanceLock::Unavailable;
        }
        // Checked after an attempt, so a timeout of 0 still tries the lock once.
        if (ClockDiff(Milliseconds(), start) >= static_cast<s32>(timeout_ms)) {
            ::close(fd);
            return InstanceLock::HeldElsewhere;
        }
        SleepFor(10);
    }
}

std::string PrivateFolder(bool create) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative runtime folder is ignored, and one that fails the checks falls through
    // to the temporary folder.
    if (runtime != nullptr && *runtime == '/') {
        std::string folder = std::string(runtime) + "/velmora";
        if (UsablePrivateFolder(folder, create)) return folder;
    }
    std::string tmp = NativePathFromEngine(GetTempFolder());
    while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
    // The temporary folder may be shared between users, so the user id keeps their folders apart.
    std::string folder = tmp + "/velmora-" + std::to_string(::getuid());
    if (UsablePrivateFolder(folder, create)) return folder;
    return std::string();
}

std::string InstanceLockPath() { return g_lock_path; }

void ReleaseInstanceLock() {
    if (g_lock_fd < 0) return;
    ::flock(g_lock_fd, LOCK_UN);
    ::close(g_lock_fd);
    g_lock_fd = -1;
    g_lock_path.clear();
}

bool HoldsInstanceLock() { return g_lock_fd >= 0; }

int LastError() { return g_last_error; }
void SetLastError(int code) { g_last_error = code; }

bool Cpuid(u32 leaf, CpuidRegs* out) { return g_cpu->cpuid(leaf, out); }
bool TryInstruction(CpuProbe probe) { return g_cpu->try_instruction(probe); }
// The pointer is kept, not a copy, so a source must outlive its use.
void SetCpuSource(const CpuSource* source) { g_cpu = source != nullptr ? source : &kMachineCpu; }

bool GetCurrentFolder(std::string* out) {
    std::string s;
    // The buffer doubles while the path does not fit, from 4096 up to 1 MiB; any other error gives
    // up at once.
    for (size_t size = 4096;; size *= 2) {
        std::vector<char> buf(size);
        if (::getcwd(buf.data(), buf.size()) != nullptr) {
            s = buf.data();
            break;
        }
        if (errno != ERANGE || size >= (1u << 20)) return false;
    }
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    *out = EnginePathFromNative(s);
    return true;
}

bool GetSystemFolder(std::string* out) {
    struct stat st;
    if (::stat("/usr/lib", &st) != 0) return false;
    *out = "/usr/lib";
    return true;
}

std::string GetTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string s = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    // The fallback above keeps s from being empty, so back() is valid.
    if (s.back() != '/') s.push_back('/');
    return EnginePathFromNative(s);
}

std::string GetConfigFolder() {
    const char* c = std::getenv("XDG_CONFIG_HOME");
    std::string s = (c != nullptr && *c == '/') ? c : HomeFolder() + "/.config";
    return EnginePathFromNative(s);
}

std::string GetDocumentsFolder() {
    const char* d = std::getenv("XDG_DOCUMENTS_DIR");
    // An absolute path in the environment wins, then the entry in user-dirs.dirs, then Documents
    // under the home folder.
    std::string s = (d != nullptr && *d == '/') ? d : UserDirsDocuments();
    if (s.empty()) s = HomeFolder() + "/Documents";
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return EnginePathFromNative(s);
}

bool StartProgramOrDocument(const char* program, const char* parameters, const char* folder) {
    if (program == nullptr || *program == '\0') return false;
    std::string native = ResolvePath(program);
    std::string dir = folder != nullptr && *folder != '\0' ? ResolvePath(folder) : std::string();
    struct stat st;
    // Folders carry the execute bit too, so the regular-file test is what keeps them from being
    // run.
    bool executable = ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0;
    if (!executable) {
        // A program written for the other system cannot run here, and the
        // desktop's handler is not asked to run it in some other way.
        const size_t len = std::strlen(program);
        // An address with "://" is exempt, so a link ending in .exe still reaches the handler; the
        // length test keeps the pointer inside the string.
        if (std::strstr(program, "://") == nullptr && len >= 4 && SjisCompareNoCase(program + len - 4, ".exe") == 0) {
            SetLastError(ENOEXEC);
            return false;
        }
        // Web pages and documents go to the desktop's handler.
        std::string target = std::strstr(program, "://") != nullptr ? SjisToUtf8(program) : native;
        return CurrentBackend().OpenDocument(target, dir);
    }
    // The resolved path is argument 0, and each parameter stays an argument of its own.
    std::vector<std::string> argv{native};
    for (std::string& a : SplitParameters(parameters)) argv.push_back(std::move(a));
    return CurrentBackend().StartProgram(argv, dir);
}

bool ScreenSaverActive() { return CurrentBackend().ScreenSaverActive(); }
void SetScreenSaverActive(bool active) { CurrentBackend().SetScreenSaverActive(active); }

std::vector<Backend::Volume> MountedVolumes() { return CurrentBackend().MountedVolumes(); }

// True means the program was started, not that it succeeded. Its process id is not kept; a later
// call collects it once it has ended. That sweep takes every ended child, so code elsewhere that
// waits for its own child could miss it.
bool SpawnDetached(const std::vector<std::string>& argv, const std::string& folder) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // These pointers borrow the strings in argv, which must stay unchanged until the spawn
    // returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
#endif
    // Children started earlier that have ended are collected here, so none
    // lingers as a zombie while the game runs.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

}  // namespace velmora::platform
