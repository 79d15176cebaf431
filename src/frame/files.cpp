/*
 * Wraps the system's file calls for the engine: opening with a retry prompt, whole reads and
 * writes, seeking, replacing a file in one step, and disk space. Engine paths pass through
 * platform::ResolvePath before they reach the system, and a GameFile is a plain descriptor. Most
 * failing file calls record their error code through Failed, so that a message shown afterwards
 * can name it. The test failure bits in g_failures are looked at before the real calls.
 */
#include "frame/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace velmora {

// Shared scratch space: the archive path formatters write here and return this pointer, so their
// result lasts only until the next path is formed.
char PathBuffer[kPathSize];

namespace {

u32 g_failures = 0;

// Records the error of the call that just failed, for the error boxes.
void Failed(int code) { platform::SetLastError(code); }

GameFile OpenNative(const char* path, s32 mode) {
    std::string native = platform::ResolvePath(path);
    if (native.empty()) {
        Failed(ENOENT);
        return kInvalidGameFile;
    }
    // The forced failure applies only to a file that exists, so a missing one still reports
    // ENOENT.
    if ((g_failures & kFailOpenRead) != 0 && mode == kOpenRead && ::access(native.c_str(), F_OK) == 0) {
        Failed(EACCES);
        return kInvalidGameFile;
    }
    // kOpenWrite creates a missing file but does not shorten an existing one, so old bytes past
    // the newly written ones remain. kOpenCreateNew adds O_EXCL and fails when the name is taken.
    int flags = (mode == kOpenRead ? O_RDONLY : (O_WRONLY | O_CREAT)) | (mode == kOpenCreateNew ? O_EXCL : 0) | O_CLOEXEC;
    int fd = ::open(native.c_str(), flags, 0644);
    if (fd < 0) {
        Failed(errno);
        return kInvalidGameFile;
    }
    struct stat st;
    // A folder opens on this system but is no file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Failed(EISDIR);
        return kInvalidGameFile;
    }
    return fd;
}

// Repeats write until all is out, since one call may take only a part. On false the reason is in
// errno, which the caller must save before its next system call.
bool WriteAll(int fd, const u8* data, size_t size) {
    if ((g_failures & kFailWrite) != 0 && size != 0) {
        errno = ENOSPC;
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Treated as a full disk, as repeating a write that makes no progress could loop without
        // end.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// "a/b.dat" gives "a", "/b.dat" gives "/", and a bare "b.dat" gives the current folder.
std::string FolderOf(const std::string& native) {
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// The folder's entry of a rename reaches the disk too.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Passed over quietly, because the rename has already been made by then.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// Only a read with no_prompt unset asks the user; the box comes back after each failed retry until
// the file opens or the user declines. Writes return their failure at once.
GameFile OpenGameFile(const char* path, s32 mode, s32 no_prompt) {
    if (path == nullptr || (mode != kOpenRead && mode != kOpenWrite && mode != kOpenCreateNew)) return kInvalidGameFile;
    GameFile file = OpenNative(path, mode);
    if (mode != kOpenRead || no_prompt) return file;
    while (file == kInvalidGameFile) {
        static const std::string text = Utf8ToSjis("ゲームディスクをセットしてください。");
        std::string caption = std::string(ProductTitle()) + Utf8ToSjis("　警告");
        s32 answer = platform::MessageBox(MainWindow, text.c_str(), caption.c_str(), platform::MB_RETRYCANCEL);
        if (answer != platform::IDRETRY) return kInvalidGameFile;
        file = OpenNative(path, mode);
    }
    return file;
}

s32 CloseGameFile(GameFile file) {
    if (file < 0) return 0;
    if (::close(file) == 0) return 1;
    Failed(errno);
    return 0;
}

// Failure is -1, which keeps it apart from an empty file's 0.
s64 GetGameFileSize(GameFile file) {
    struct stat st;
    if (file < 0 || ::fstat(file, &st) != 0 || st.st_size < 0) return -1;
    return st.st_size;
}

s32 GetGameFileWriteTime(GameFile file, s64* seconds) {
    struct stat st;
    if (file < 0 || ::fstat(file, &st) != 0) return 0;
    *seconds = static_cast<s64>(st.st_mtime);
    return 1;
}

// Reaching the end of the file early is no failure: asking for 100 bytes with 40 left returns 1
// and sets *read_out to 40. Callers that need the full length must compare it themselves.
s32 ReadGameFile(GameFile file, void* buffer, u32 length, s32 no_fatal, u32* read_out) {
    u8* out = static_cast<u8*>(buffer);
    u32 done = 0;
    bool failed = file < 0;
    if ((g_failures & kFailRead) != 0 && !failed) {
        failed = true;
        errno = EIO;
    }
    while (!failed && done < length) {
        ssize_t n = ::read(file, out + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
        } else if (n == 0) {
            break;
        } else {
            done += static_cast<u32>(n);
        }
    }
    if (read_out != nullptr) *read_out = done;
    if (failed) Failed(file < 0 ? EBADF : errno);
    // With no_fatal set, 0 means a read error and nothing else; an end of file without any bytes
    // still returns 1.
    if (no_fatal) return failed ? 0 : 1;
    // Nothing read returns 0 without a message, be it the end of the file or an error. Only an
    // error after some bytes goes on to the fatal message below.
    if (done == 0 && length != 0) return 0;
    if (failed) {
        FatalError(MainWindow, kFatalFileRead, "");
        PumpOnceAndCheckQuit(MainWindow);
        return 0;
    }
    return 1;
}

// *length is the wanted byte count on entry and the written count on return, also after a failure.
// A null length asks for no bytes.
s32 WriteGameFile(GameFile file, const void* buffer, u32* length) {
    u32 wanted = length != nullptr ? *length : 0;
    const u8* in = static_cast<const u8*>(buffer);
    u32 done = 0;
    bool failed = file < 0;
    if ((g_failures & kFailWrite) != 0 && !failed && wanted != 0) {
        failed = true;
        errno = ENOSPC;
    }
    while (!failed && done < wanted) {
        ssize_t n = ::write(file, in + done, wanted - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
        } else {
            done += static_cast<u32>(n);
        }
    }
    if (length != nullptr) *length = done;
    if (failed) Failed(file < 0 ? EBADF : errno);
    return failed ? 0 : 1;
}

bool JoinPath(char* out, size_t size, const char* folder, const char* name) {
    if (out == nullptr || size == 0) return false;
    // Emptied first, so a refused join leaves no stale path. For the same reason neither folder
    // nor name may lie in `out`.
    out[0] = '\0';
    if (folder == nullptr || name == nullptr) return false;
    size_t a = std::strlen(folder);
    size_t b = std::strlen(name);
    // The two ones are the separator and the terminator: "save" and "a.dat" need 4 + 1 + 5 + 1 =
    // 11 bytes.
    if (a + 1 + b + 1 > size) {
        Failed(ENAMETOOLONG);
        return false;
    }
    std::memcpy(out, folder, a);
    out[a] = '\\';
    std::memcpy(out + a + 1, name, b + 1);
    return true;
}

// Writes the new data to a temporary file beside the target and then renames it over the target,
// so the name leads to either the old content or the new, not to a half-written file. keep_as,
// when given, is a name in the target's folder under which the old file stays. CannotCreate means
// that the temporary file was not made; CannotWrite covers the later steps.
ReplaceResult ReplaceGameFile(const char* path, const u8* data, size_t size, const char* keep_as) {
    std::string native = platform::ResolvePath(path);
    if (native.empty()) {
        Failed(ENOENT);
        return ReplaceResult::CannotCreate;
    }
    // Through a link the file it names is replaced, and the link stays.
    const std::string target = platform::FollowLinks(native);
    const std::string folder = FolderOf(target);
    // Longer than the target's name by its suffix, so never the target itself.
    const std::string temp = target + ".tmp";

    // A leftover of an interrupted write holds nothing of value; whatever
    // stands there (a link included) is not written through.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Failed(errno);
        return ReplaceResult::CannotCreate;
    }
    // On disk before the rename, so a crash cannot leave an empty file behind.
    bool written = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    // Saved now, because the close below may change errno.
    int error = errno;
    // A close can report a write error that came late, so it counts as a failed write.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && keep_as != nullptr) {
        std::string kept = folder + "/" + platform::NativePathFromEngine(keep_as);
        struct stat st;
        // Without an old file there is nothing to keep, and the step is skipped. lstat looks at
        // the name itself and does not follow a link.
        if (::lstat(target.c_str(), &st) == 0) {
            ::unlink(kept.c_str());
            // A second name for the old file; a rename where links are not had.
            if (::link(target.c_str(), kept.c_str()) != 0 && ::rename(target.c_str(), kept.c_str()) != 0) {
                written = false;
                error = errno;
            }
        }
    }
    // Both names are in one folder, which lets rename swap the file in a single step.
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        Failed(error);
        return ReplaceResult::CannotWrite;
    }
    SyncFolder(folder);
    return ReplaceResult::Done;
}

// Returns the new absolute position, so a distance of 0 from kSeekCurrent just asks for it.
s64 SeekGameFile(GameFile file, u32 low, s32 high, s32 whence) {
    int origin;
    switch (whence) {
        case kSeekBegin: origin = SEEK_SET; break;
        case kSeekCurrent: origin = SEEK_CUR; break;
        case kSeekEnd: origin = SEEK_END; break;
        default: return -1;
    }
    if (file < 0) return -1;
    // The halves form one signed distance: high -1 with low 0xFFFFFFF0 is -16.
    s64 distance = static_cast<s64>((static_cast<u64>(static_cast<u32>(high)) << 32) | low);
    off_t at = ::lseek(file, static_cast<off_t>(distance), origin);
    return at < 0 ? -1 : static_cast<s64>(at);
}

s32 GetDiskFreeBytes(const char* root, u64* out) {
    struct statvfs fs;
    std::string native = platform::ResolvePath(root);
    if (native.empty() || ::statvfs(native.c_str(), &fs) != 0) return 0;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize.
    if (out != nullptr) *out = static_cast<u64>(fs.f_bavail) * static_cast<u64>(fs.f_frsize);
    return 1;
}

// Units change at powers of ten but are divided by powers of 1024, so 1000 gives "0.97KB" and 999
// stays "999B". The decimals shrink as the number grows: 1536 gives "1.50KB" and 15872 gives
// "15.5KB".
void FormatByteSize(u64 value, char* out, size_t size) {
    struct Step {
        u64 threshold;
        u32 shift;
        const char* unit;
    };
    static const Step kSteps[] = {
        {1000000000000ull, 40, "TB"}, {1000000000ull, 30, "GB"}, {1000000ull, 20, "MB"}, {1000ull, 10, "KB"}};
    for (const Step& s : kSteps) {
        if (value < s.threshold) continue;
        u64 whole = value >> s.shift;
        // The ten bits below the unit are scaled to hundredths and cut, not rounded: for 1536 they
        // are 512, and 51200 >> 10 is 50. The largest, 1023, gives 99, so there is no carry into
        // the whole part.
        u32 fraction = static_cast<u32>((((value >> (s.shift - 10)) & 1023) * 100) >> 10);
        if (whole >= 100) FormatText(out, size, "%llu%s", static_cast<unsigned long long>(whole), s.unit);
        else if (whole < 10) FormatText(out, size, "%llu.%02u%s", static_cast<unsigned long long>(whole), fraction, s.unit);
        else FormatText(out, size, "%llu.%01u%s", static_cast<unsigned long long>(whole), fraction / 10, s.unit);
        return;
    }
    FormatText(out, size, "%llu%s", static_cast<unsigned long long>(value), "B");
}

// Replaces the whole set of failure bits; 0 turns them off.
void SetFileFailuresForTest(u32 failures) { g_failures = failures; }

void ResetFilesState() {
    PathBuffer[0] = '\0';
    g_failures = 0;
}

}  // namespace velmora
