#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/sjis.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace velmora::platform {

// The file holds sections of values, one a line:
//   [Software\Maker\game]
//   "name"=dword:0000001e          a DWORD of 4 bytes
//   "name"="text"                  a string stored with its terminating zero
//   "name"=hex(4):01,02            any type, the data bytes as stored
// Key and value names and string texts are UTF-8 in the file, CP932 inside.

namespace {

std::string g_files[2];
bool g_file_set[2] = {false, false};

size_t RootIndex(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? 0 : 1; }

struct Entry {
    std::string key;    // CP932
    std::string name;   // CP932
    RegistryValue value;
};

bool EqualNoCase(const std::string& a, const std::string& b) { return SjisCompareNoCase(a.c_str(), b.c_str()) == 0; }

// A quoted text starting at s[pos] (the opening quote); \\ and \" escape.
bool ParseQuoted(const std::string& s, size_t* pos, std::string* out) {
    if (*pos >= s.size() || s[*pos] != '"') return false;
    out->clear();
    for (size_t i = *pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            out->push_back(s[++i]);
        } else if (c == '"') {
            *pos = i + 1;
            return true;
        } else {
            out->push_back(c);
        }
    }
    return false;
}

bool ParseHexBytes(const std::string& s, std::vector<u8>* out) {
    out->clear();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ',' || s[i] == ' ')) ++i;
        if (i >= s.size()) break;
        unsigned v = 0;
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + std::min(s.size(), i + 2), v, 16);
        if (ec != std::errc() || end == s.data() + i) return false;
        out->push_back(static_cast<u8>(v));
        i = static_cast<size_t>(end - s.data());
    }
    return true;
}

// One value line; false for a line that is not one.
bool ParseValueLine(const std::string& line, std::string* name, RegistryValue* value) {
    size_t pos = 0;
    std::string raw_name;
    if (!ParseQuoted(line, &pos, &raw_name)) return false;
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    std::string rest = line.substr(pos);
    *name = Utf8ToSjis(raw_name);
    if (rest.rfind("dword:", 0) == 0) {
        std::string digits = rest.substr(6);
        u32 v = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
        value->type = REG_DWORD;
        value->data = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
        return true;
    }
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        std::string text;
        if (!ParseQuoted(rest, &p, &text) || p != rest.size()) return false;
        std::string sjis = Utf8ToSjis(text);
        value->type = REG_SZ;
        value->data.assign(sjis.begin(), sjis.end());
        value->data.push_back(0);
        return true;
    }
    if (rest.rfind("hex(", 0) == 0) {
        size_t close = rest.find("):");
        if (close == std::string::npos) return false;
        u32 type = 0;
        auto [end, ec] = std::from_chars(rest.data() + 4, rest.data() + close, type, 16);
        if (ec != std::errc() || end != rest.data() + close) return false;
        value->type = type;
        return ParseHexBytes(rest.substr(close + 2), &value->data);
    }
    return false;
}

// One line of the file as it stands. Lines that are not values (comments,
// section heads, lines written by hand in another form) are kept as they are,
// so a rewrite loses nothing the store does not understand.
struct Line {
    std::string text;   // as in the file, without the line end
    std::string key;    // CP932: the section the line stands in
    bool is_value = false;
    Entry entry;        // when is_value
};

// A file parsed once and kept while it stays as it was on disk.
struct Store {
    std::string path;
    bool loaded = false;
    bool present = false;
    // The file is there but could not be read: it is never replaced, as a
    // write would drop what it holds.
    bool unreadable = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    std::vector<Line> lines;
};

Store g_stores[2];

Line ParseLine(const std::string& text, const std::string& key) {
    Line l;
    l.text = text;
    l.key = key;
    if (key.empty() || text.empty() || text[0] == ';' || text[0] == '[') return l;
    Entry e;
    e.key = key;
    if (ParseValueLine(text, &e.name, &e.value)) {
        l.is_value = true;
        l.entry = std::move(e);
    }
    return l;
}

bool SameFile(const Store& s, const struct stat& st) {
    return s.device == st.st_dev && s.inode == st.st_ino && s.size == st.st_size &&
           s.modified.tv_sec == st.st_mtim.tv_sec && s.modified.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(Store* s, const struct stat& st) {
    s->device = st.st_dev;
    s->inode = st.st_ino;
    s->size = st.st_size;
    s->modified = st.st_mtim;
}

// The store of `root`, read again only when the file on disk has changed.
Store& LoadStore(RegistryRoot root) {
    Store& s = g_stores[RootIndex(root)];
    std::string path = RegistryFile(root);
    struct stat st;
    bool present = !path.empty() && ::stat(path.c_str(), &st) == 0;
    if (s.loaded && s.path == path && s.present == present && (!present || SameFile(s, st))) return s;
    s = Store{};
    s.path = path;
    s.loaded = true;
    s.present = present;
    if (!present) return s;
    Remember(&s, st);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    bool ok = fd >= 0;
    while (ok) {
        char buffer[65536];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    if (fd >= 0) ::close(fd);
    if (!ok) {
        s.unreadable = true;
        return s;
    }
    std::string key;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string text = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty() && text[0] == '[') {
            size_t close = text.rfind(']');
            key = close != std::string::npos ? Utf8ToSjis(text.substr(1, close - 1)) : std::string();
        }
        s.lines.push_back(ParseLine(text, key));
    }
    return s;
}

std::string Quote(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A string goes out as text when it reads back to the same bytes.
bool WritableAsText(const RegistryValue& v) {
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    std::string sjis(v.data.begin(), v.data.end() - 1);
    for (char c : sjis) {
        if (c == '\0' || static_cast<u8>(c) < 0x20) return false;
    }
    return Utf8ToSjis(SjisToUtf8(sjis)) == sjis;
}

std::string FormatValue(const RegistryValue& v) {
    if (v.type == REG_DWORD && v.data.size() == 4) {
        u32 d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<u32>(v.data[3]) << 24);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x", d);
        return std::string("dword:") + buf;
    }
    if (WritableAsText(v)) return Quote(SjisToUtf8(std::string(v.data.begin(), v.data.end() - 1)));
    std::string out;
    char buf[16];
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    out = buf;
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : ",%02x", v.data[i]);
        out += buf;
    }
    return out;
}

void MakeFolders(const std::string& file) {
    for (size_t i = 1; i < file.size(); ++i) {
        if (file[i] != '/') continue;
        std::string folder = file.substr(0, i);
        ::mkdir(folder.c_str(), 0700);
    }
}

std::string ValueText(const Entry& e) { return Quote(SjisToUtf8(e.name)) + "=" + FormatValue(e.value); }

bool SaveStore(Store* s) {
    if (s->path.empty() || s->unreadable) return false;
    std::string text;
    for (const Line& l : s->lines) text += l.text + "\n";
    MakeFolders(s->path);
    // Written beside and renamed over, so a failed write never loses the old
    // file; through a link, beside the file it names.
    const std::string target = FollowLinks(s->path);
    std::string temp = target + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        // The file on disk is as it was; the values stay in memory.
        ::unlink(temp.c_str());
        return false;
    }
    struct stat st;
    if (::stat(s->path.c_str(), &st) == 0) {
        s->present = true;
        Remember(s, st);
    }
    return true;
}

}  // namespace

bool QueryRegistryValue(RegistryRoot root, const char* key, const char* value_name, RegistryValue* out) {
    if (key == nullptr || value_name == nullptr) return false;
    const Store& s = LoadStore(root);
    // The last line of a name counts, as a later write would.
    for (size_t i = s.lines.size(); i-- > 0;) {
        const Line& l = s.lines[i];
        if (l.is_value && EqualNoCase(l.entry.key, key) && EqualNoCase(l.entry.name, value_name)) {
            if (out != nullptr) *out = l.entry.value;
            return true;
        }
    }
    return false;
}

bool SetRegistryValue(RegistryRoot root, const char* key, const char* value_name, const RegistryValue& value) {
    if (root != RegistryRoot::CurrentUser || key == nullptr || value_name == nullptr) return false;
    Store& s = LoadStore(root);
    Entry e;
    e.key = key;
    e.name = value_name;
    e.value = value;
    // The value in memory first: it counts for this run even when the file
    // cannot take it.
    size_t last_value = s.lines.size();
    size_t last_of_key = s.lines.size();
    for (size_t i = 0; i < s.lines.size(); ++i) {
        const Line& l = s.lines[i];
        if (!EqualNoCase(l.key, key)) continue;
        last_of_key = i;
        if (l.is_value && EqualNoCase(l.entry.name, value_name)) last_value = i;
    }
    Line line;
    line.text = ValueText(e);
    line.key = key;
    line.is_value = true;
    line.entry = std::move(e);
    if (last_value != s.lines.size()) {
        s.lines[last_value] = std::move(line);
    } else if (last_of_key != s.lines.size()) {
        // After the section's last value line, before the blank lines that
        // part it from the next.
        size_t at = last_of_key + 1;
        while (at > 1 && s.lines[at - 1].text.empty() && !s.lines[at - 2].text.empty() &&
               EqualNoCase(s.lines[at - 2].key, key))
            --at;
        s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    } else {
        if (!s.lines.empty() && !s.lines.back().text.empty()) s.lines.push_back(ParseLine("", s.lines.back().key));
        s.lines.push_back(ParseLine("[" + SjisToUtf8(key) + "]", key));
        s.lines.push_back(std::move(line));
    }
    return SaveStore(&s);
}

void SetRegistryFile(RegistryRoot root, const std::string& native_path) {
    g_files[RootIndex(root)] = native_path;
    g_file_set[RootIndex(root)] = true;
    g_stores[RootIndex(root)] = Store{};
}

std::string RegistryFile(RegistryRoot root) {
    size_t i = RootIndex(root);
    if (g_file_set[i]) return g_files[i];
    if (root == RegistryRoot::CurrentUser) return NativePathFromEngine(GetConfigFolder()) + "/velmora/registry.txt";
    return std::string();
}

void ResetRegistry() {
    for (size_t i = 0; i < 2; ++i) {
        g_files[i].clear();
        g_file_set[i] = false;
        g_stores[i] = Store{};
    }
}

}  // namespace velmora::platform
