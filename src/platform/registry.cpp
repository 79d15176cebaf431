#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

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

std::vector<Entry> LoadFile(RegistryRoot root) {
    std::vector<Entry> entries;
    std::string path = RegistryFile(root);
    if (path.empty()) return entries;
    std::ifstream in(path, std::ios::binary);
    if (!in) return entries;
    std::string line, key;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            key = close != std::string::npos ? Utf8ToSjis(line.substr(1, close - 1)) : std::string();
            continue;
        }
        if (key.empty()) continue;
        Entry e;
        e.key = key;
        if (ParseValueLine(line, &e.name, &e.value)) entries.push_back(std::move(e));
    }
    return entries;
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

bool SaveFile(RegistryRoot root, const std::vector<Entry>& entries) {
    std::string path = RegistryFile(root);
    if (path.empty()) return false;
    std::ostringstream out;
    std::string key;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (i == 0 || !EqualNoCase(e.key, key)) {
            if (i != 0) out << "\n";
            out << "[" << SjisToUtf8(e.key) << "]\n";
            key = e.key;
        }
        out << Quote(SjisToUtf8(e.name)) << "=" << FormatValue(e.value) << "\n";
    }
    MakeFolders(path);
    // Written beside and renamed over, so a failed write never loses the old file.
    std::string temp = path + ".new";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        std::string text = out.str();
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!file.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

bool QueryRegistryValue(RegistryRoot root, const char* key, const char* value_name, RegistryValue* out) {
    if (key == nullptr || value_name == nullptr) return false;
    std::vector<Entry> entries = LoadFile(root);
    // The last line of a name counts, as a later write would.
    for (size_t i = entries.size(); i-- > 0;) {
        if (EqualNoCase(entries[i].key, key) && EqualNoCase(entries[i].name, value_name)) {
            if (out != nullptr) *out = entries[i].value;
            return true;
        }
    }
    return false;
}

bool SetRegistryValue(RegistryRoot root, const char* key, const char* value_name, const RegistryValue& value) {
    if (root != RegistryRoot::CurrentUser || key == nullptr || value_name == nullptr) return false;
    std::vector<Entry> entries = LoadFile(root);
    bool replaced = false;
    size_t last_of_key = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!EqualNoCase(entries[i].key, key)) continue;
        last_of_key = i;
        if (EqualNoCase(entries[i].name, value_name)) {
            entries[i].value = value;
            replaced = true;
        }
    }
    if (!replaced) {
        Entry e;
        e.key = key;
        e.name = value_name;
        e.value = value;
        size_t at = last_of_key == entries.size() ? entries.size() : last_of_key + 1;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    }
    return SaveFile(root, entries);
}

void SetRegistryFile(RegistryRoot root, const std::string& native_path) {
    g_files[RootIndex(root)] = native_path;
    g_file_set[RootIndex(root)] = true;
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
    }
}

}  // namespace velmora::platform
