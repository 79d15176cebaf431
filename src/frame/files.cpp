#include "frame/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace velmora {

char PathBuffer[kPathSize];

namespace {

GameFile OpenNative(const char* path, s32 mode) {
    std::string native = platform::ResolvePath(path);
    if (native.empty()) return kInvalidGameFile;
    int flags = (mode == kOpenRead ? O_RDONLY : (O_WRONLY | O_CREAT)) | O_CLOEXEC;
    int fd = ::open(native.c_str(), flags, 0644);
    if (fd < 0) return kInvalidGameFile;
    struct stat st;
    // A folder opens on this system but is no file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return kInvalidGameFile;
    }
    return fd;
}

}  // namespace

GameFile OpenGameFile(const char* path, s32 mode, s32 no_prompt) {
    if (path == nullptr || (mode != kOpenRead && mode != kOpenWrite)) return kInvalidGameFile;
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
    return ::close(file) == 0 ? 1 : 0;
}

s64 GetGameFileSize(GameFile file) {
    struct stat st;
    if (file < 0 || ::fstat(file, &st) != 0 || st.st_size < 0) return -1;
    return st.st_size;
}

s32 ReadGameFile(GameFile file, void* buffer, u32 length, s32 no_fatal, u32* read_out) {
    u8* out = static_cast<u8*>(buffer);
    u32 done = 0;
    bool failed = file < 0;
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
    if (no_fatal) return failed ? 0 : 1;
    if (done == 0 && length != 0) return 0;
    if (failed) {
        FatalError(MainWindow, kFatalFileRead, "");
        PumpOnceAndCheckQuit(MainWindow);
        return 0;
    }
    return 1;
}

s32 WriteGameFile(GameFile file, const void* buffer, u32* length) {
    u32 wanted = length != nullptr ? *length : 0;
    const u8* in = static_cast<const u8*>(buffer);
    u32 done = 0;
    bool failed = file < 0;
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
    return failed ? 0 : 1;
}

s64 SeekGameFile(GameFile file, u32 low, s32 high, s32 whence) {
    int origin;
    switch (whence) {
        case kSeekBegin: origin = SEEK_SET; break;
        case kSeekCurrent: origin = SEEK_CUR; break;
        case kSeekEnd: origin = SEEK_END; break;
        default: return -1;
    }
    if (file < 0) return -1;
    s64 distance = static_cast<s64>((static_cast<u64>(static_cast<u32>(high)) << 32) | low);
    off_t at = ::lseek(file, static_cast<off_t>(distance), origin);
    return at < 0 ? -1 : static_cast<s64>(at);
}

s32 GetDiskFreeBytes(const char* root, u64* out) {
    struct statvfs fs;
    std::string native = platform::ResolvePath(root);
    if (native.empty() || ::statvfs(native.c_str(), &fs) != 0) return 0;
    if (out != nullptr) *out = static_cast<u64>(fs.f_bavail) * static_cast<u64>(fs.f_frsize);
    return 1;
}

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
        u32 fraction = static_cast<u32>((((value >> (s.shift - 10)) & 1023) * 100) >> 10);
        if (whole >= 100) FormatText(out, size, "%llu%s", static_cast<unsigned long long>(whole), s.unit);
        else if (whole < 10) FormatText(out, size, "%llu.%02u%s", static_cast<unsigned long long>(whole), fraction, s.unit);
        else FormatText(out, size, "%llu.%01u%s", static_cast<unsigned long long>(whole), fraction / 10, s.unit);
        return;
    }
    FormatText(out, size, "%llu%s", static_cast<unsigned long long>(value), "B");
}

void ResetFilesState() { PathBuffer[0] = '\0'; }

}  // namespace velmora
