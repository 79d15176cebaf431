#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/sjis.h"

namespace velmora::platform {

namespace {

bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Finds `name` in `folder` ignoring ASCII case; returns the name on disk.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string* found) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return false;
    bool ok = false;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            *found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

}  // namespace

std::string ResolvePath(const char* engine_path) {
    if (engine_path == nullptr) return std::string();
    // Separators first, on the CP932 text: a trail byte 0x5C is not a separator.
    std::string sjis;
    for (const char* p = engine_path; *p != '\0';) {
        size_t n = SjisCharLength(p);
        if (n == 1 && *p == '\\') sjis.push_back('/');
        else sjis.append(p, n);
        p += n;
    }
    std::string native = SjisToUtf8(sjis);
    if (native.empty() || Exists(native)) return native;

    std::string result;
    size_t pos = 0;
    if (native[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool resolving = true;
    while (pos <= native.size()) {
        size_t next = native.find('/', pos);
        if (next == std::string::npos) next = native.size();
        std::string part = native.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty()) continue;
        std::string folder = result.empty() ? "." : result;
        std::string candidate = (result.empty() || result.back() == '/') ? result + part : result + "/" + part;
        if (resolving && !Exists(candidate) && part != "." && part != "..") {
            std::string found;
            if (MatchInFolder(folder, part, &found)) {
                candidate = (result.empty() || result.back() == '/') ? result + found : result + "/" + found;
            } else {
                resolving = false;
            }
        }
        result = candidate;
        if (next == native.size()) break;
    }
    return result;
}

std::string EnginePathFromNative(const std::string& native) { return Utf8ToSjis(native); }

bool FileExists(const char* engine_path) { return Exists(ResolvePath(engine_path)); }

bool DeleteFileAt(const char* engine_path) { return ::unlink(ResolvePath(engine_path).c_str()) == 0; }

bool CreateFolder(const char* engine_path) {
    std::string p = ResolvePath(engine_path);
    return ::mkdir(p.c_str(), 0755) == 0;
}

}  // namespace velmora::platform
