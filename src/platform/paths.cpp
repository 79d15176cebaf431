/*
 * Converts paths between the engine's CP932 form and native bytes, and runs file operations on the
 * result. EnginePathFromNative puts characters without a usable CP932 form into a shared table and
 * writes a code in their place; FromEngine looks the code up again. ResolvePath builds on that and
 * then fits letter case to what is on disk, and the file and folder functions that take an engine
 * path go through it. One mutex guards the table and both converters; the helpers that take the
 * table by reference expect it to be held already.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "base/sjis.h"
#include "base/types.h"

namespace velmora::platform {

namespace {

// The user-defined area: lead bytes 0xF0 to 0xF9, each with 188 trail bytes
// (0x40-0x7E, 0x80-0xFC).
constexpr u32 kCarriedLeadFirst = 0xF0;
constexpr u32 kCarriedLeadLast = 0xF9;
constexpr u32 kTrailsPerLead = 188;
// 10 lead bytes times 188 trails makes room for 1880 different characters.
constexpr u32 kCarriedCodes = (kCarriedLeadLast - kCarriedLeadFirst + 1) * kTrailsPerLead;

// The native bytes of each carried character, by code number. Only grows: an
// engine path made earlier must still open.
struct PathTable {
    std::mutex lock;
    // A character's position here is its code number, and `codes` maps the bytes back to that
    // position. The two must change together.
    std::vector<std::string> natives;
    std::map<std::string, u32> codes;
    iconv_t to_sjis = reinterpret_cast<iconv_t>(-1);
    iconv_t to_utf8 = reinterpret_cast<iconv_t>(-1);
};

PathTable& Table() {
    static PathTable* table = new PathTable;  // outlives every exit handler
    return *table;
}

bool IsCarriedLead(u8 c) { return c >= kCarriedLeadFirst && c <= kCarriedLeadLast; }

// Example: number 200 is lead 0xF0 + 1 = 0xF1 with t = 12, so trail 0x4C. Trails step from 0x7E (t
// = 62) to 0x80 (t = 63), leaving out 0x7F. CodeNumber is the exact inverse, and a change to one
// needs the same change in the other.
void AppendCode(std::string* out, u32 number) {
    u32 lead = kCarriedLeadFirst + number / kTrailsPerLead;
    u32 t = number % kTrailsPerLead;
    u32 trail = t < 63 ? 0x40 + t : 0x80 + (t - 63);
    out->push_back(static_cast<char>(lead));
    out->push_back(static_cast<char>(trail));
}

// The code number of a two-byte character of the area, or -1.
long CodeNumber(u8 lead, u8 trail) {
    if (!IsCarriedLead(lead)) return -1;
    long t;
    if (trail >= 0x40 && trail <= 0x7E) t = trail - 0x40;
    else if (trail >= 0x80 && trail <= 0xFC) t = 63 + (trail - 0x80);
    else return -1;
    return static_cast<long>(lead - kCarriedLeadFirst) * kTrailsPerLead + t;
}

// One conversion through `cd`; false when any byte does not convert.
bool ConvertExactly(iconv_t cd, std::string_view in, std::string* out) {
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Puts the converter back in its initial state, so that a conversion that failed earlier
    // cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) return false;
    out->assign(buffer, static_cast<size_t>(dst - buffer));
    return true;
}

// Length of the well-formed UTF-8 character at s[i], or 0.
size_t Utf8Length(std::string_view s, size_t i) {
    u8 c = static_cast<u8>(s[i]);
    size_t n;
    u32 cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        u8 t = static_cast<u8>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past 0x10FFFF. The bytes E0 80 AF, for
    // example, decode to 0x2F, which is below 0x800; the caller then carries them one byte at a
    // time and they come back unchanged.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// The CP932 form of one native character, when it has one that turns back
// into the same bytes and lies outside the carried area.
bool DirectForm(PathTable& t, std::string_view ch, std::string* sjis) {
    if (ch.size() == 1) {
        u8 c = static_cast<u8>(ch[0]);
        // A backslash in a native name is an ordinary character, but the engine would split the
        // path there, so it is left to Carry.
        if (c < 0x80 && c != '\\') {
            sjis->assign(ch);
            return true;
        }
        return false;
    }
    std::string back;
    if (!ConvertExactly(t.to_sjis, ch, sjis) || sjis->empty()) return false;
    // A character that CP932 itself places in the carried area would be taken for a table code on
    // the way back, so it is carried too.
    if (IsCarriedLead(static_cast<u8>((*sjis)[0]))) return false;
    return ConvertExactly(t.to_utf8, *sjis, &back) && back == ch;
}

void Carry(PathTable& t, std::string_view ch, std::string* out) {
    std::string key(ch);
    auto it = t.codes.find(key);
    if (it == t.codes.end()) {
        // A full table gives "?" for new characters, and that does not turn back into the
        // original. Characters already in the table keep working.
        if (t.natives.size() >= kCarriedCodes) {
            out->push_back('?');  // the table is full; thousands of odd characters in folder names
            return;
        }
        // The number is the table size before the push below, which makes it the index of the new
        // entry. The first character carried gets 0 and is written as F0 40.
        it = t.codes.emplace(key, static_cast<u32>(t.natives.size())).first;
        t.natives.push_back(key);
    }
    AppendCode(out, it->second);
}

// Tries again on each call while a converter is not open. Without one, ConvertExactly fails and
// every non-ASCII character is carried, so the path still turns back into the same bytes.
void OpenConverters(PathTable& t) {
    if (t.to_sjis == reinterpret_cast<iconv_t>(-1)) t.to_sjis = iconv_open("CP932", "UTF-8");
    if (t.to_utf8 == reinterpret_cast<iconv_t>(-1)) t.to_utf8 = iconv_open("UTF-8", "CP932");
}

// Engine text to UTF-8: carried codes become their native bytes, or
// `replacement` when given; runs between them go through the CP932 table.
std::string FromEngine(std::string_view engine, bool separators, const char* replacement) {
    PathTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::string out;
    std::string run;
    auto flush = [&] {
        if (!run.empty()) out += SjisToUtf8(run);
        run.clear();
    };
    // A copy, because SjisCharLength reads from a bare pointer and a string_view need not end in a
    // zero byte.
    std::string text(engine);
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\0') break;
        size_t n = SjisCharLength(text.c_str() + i);
        if (n == 2) {
            long code = CodeNumber(static_cast<u8>(text[i]), static_cast<u8>(text[i + 1]));
            // A code of the area that was never handed out is treated as ordinary text and joins
            // the run.
            if (code >= 0 && static_cast<size_t>(code) < t.natives.size()) {
                flush();
                out += replacement != nullptr ? std::string(replacement) : t.natives[static_cast<size_t>(code)];
                i += 2;
                continue;
            }
        }
        // Only a one-byte backslash is a separator. 0x5C can also be the trail byte of a two-byte
        // character, as in 95 5C, and must stay part of it.
        if (separators && n == 1 && text[i] == '\\') {
            flush();
            out.push_back('/');
        } else {
            run.append(text, i, n);
        }
        i += n;
    }
    flush();
    return out;
}

// stat follows symbolic links, so a link whose target is missing counts as not existing, while a
// folder counts as existing.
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

std::string EnginePathFromNative(std::string_view native) {
    PathTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    OpenConverters(t);
    std::string out;
    std::string sjis;
    for (size_t i = 0; i < native.size();) {
        size_t n = Utf8Length(native, i);
        std::string_view ch = native.substr(i, n == 0 ? 1 : n);
        if (n != 0 && DirectForm(t, ch, &sjis)) out += sjis;
        else Carry(t, ch, &out);
        i += ch.size();
    }
    return out;
}

std::string NativePathFromEngine(std::string_view engine_path) { return FromEngine(engine_path, true, nullptr); }

std::string DisplayTextFromEngine(std::string_view engine_text) {
    return FromEngine(engine_text, false, "\xEF\xBF\xBD");
}

std::string ResolvePath(const char* engine_path) {
    if (engine_path == nullptr) return std::string();
    std::string native = NativePathFromEngine(engine_path);
    // A path that exists as written wins, and the folders are not searched.
    if (native.empty() || Exists(native)) return native;

    std::string result;
    size_t pos = 0;
    if (native[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool resolving = true;
    // Goes through the path one component at a time, with `result` holding what is settled so far.
    // If the disk has data/BGM/a.ogg, "Data/Bgm/a.ogg" becomes "data", then "data/BGM", then
    // "data/BGM/a.ogg".
    while (pos <= native.size()) {
        size_t next = native.find('/', pos);
        if (next == std::string::npos) next = native.size();
        std::string part = native.substr(pos, next - pos);
        pos = next + 1;
        // `pos` has already moved on, so doubled and trailing slashes are simply dropped.
        if (part.empty()) continue;
        std::string folder = result.empty() ? "." : result;
        std::string candidate = (result.empty() || result.back() == '/') ? result + part : result + "/" + part;
        if (resolving && !Exists(candidate) && part != "." && part != "..") {
            std::string found;
            if (MatchInFolder(folder, part, &found)) {
                candidate = (result.empty() || result.back() == '/') ? result + found : result + "/" + found;
            } else {
                // Nothing below a missing component can exist, so the remaining parts are appended
                // as written without searching.
                resolving = false;
            }
        }
        result = candidate;
        if (next == native.size()) break;
    }
    return result;
}

std::string FollowLinks(const std::string& native) {
    std::string path = native;
    // As many hops as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // One byte more than the link's reported length: if readlink fills the whole buffer, the
        // target may be cut off, and the path reached so far is returned instead. A reported size
        // of 0 gets room for 255 bytes.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
        std::string next(target.data(), static_cast<size_t>(n));
        // A relative target counts from the folder of the link: "a/b/link" pointing to "c" gives
        // "a/b/c".
        if (next[0] != '/') {
            size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = next;
    }
    return path;
}

bool FileExists(const char* engine_path) { return Exists(ResolvePath(engine_path)); }

// unlink removes a symbolic link itself and leaves its target alone.
bool DeleteFileAt(const char* engine_path) { return ::unlink(ResolvePath(engine_path).c_str()) == 0; }

// Makes the last component only. It fails when the parent is missing or the name is already taken.
bool CreateFolder(const char* engine_path) {
    std::string p = ResolvePath(engine_path);
    return ::mkdir(p.c_str(), 0755) == 0;
}

bool CreatePrivateFolderAt(const char* engine_path) {
    std::string p = ResolvePath(engine_path);
    return ::mkdir(p.c_str(), 0700) == 0;
}

bool RemoveFolderAt(const char* engine_path) { return ::rmdir(ResolvePath(engine_path).c_str()) == 0; }

// Engine paths made before this no longer turn back correctly, since their codes are handed out
// again from 0. The converters stay open.
void ResetPathTable() {
    PathTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.natives.clear();
    t.codes.clear();
}

}  // namespace velmora::platform
