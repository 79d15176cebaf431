/*
 * Turns the text of the mount table into volumes with a mount point, a label and the optical and
 * removable flags. ReadMountedVolumes gathers the table and the label map and hands them to
 * ParseMountTable with the lookups as functions, so the parser itself touches no device or folder.
 * Devices and label links are both resolved to real paths, since labels are matched by that path.
 */
#include "platform/sdl/mounted_volumes.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace velmora::platform {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Canonical(const std::string& path) {
    char buf[PATH_MAX];
    // A source that is no file, or a link that leads nowhere, keeps the path it came with.
    if (::realpath(path.c_str(), buf) == nullptr) return path;
    return buf;
}

std::map<std::string, std::string> ReadLabels() {
    std::map<std::string, std::string> labels;
    const std::string folder = "/dev/disk/by-label";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return labels;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        labels[Canonical(folder + "/" + name)] = DecodeLabelName(name);
    }
    ::closedir(dir);
    return labels;
}

// A partition has no flag of its own: the disk it belongs to holds it.
bool IsRemovable(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0) return false;
    std::string name = device.substr(device.rfind('/') + 1);
    std::string node = Canonical("/sys/class/block/" + name);
    // For /dev/sdb1 the link leads to a folder sdb/sdb1 without a removable file, so the second
    // try reads the one in sdb. A whole disk answers at the first try.
    for (const std::string& folder : {node, node.substr(0, node.rfind('/'))}) {
        std::ifstream in(folder + "/removable");
        char flag = 0;
        if (in >> flag) return flag == '1';
    }
    return false;
}

}  // namespace

std::string DecodeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
            IsOctal(field[i + 3])) {
            // The escape \040 gives (0 << 6) | (4 << 3) | 0 = 32, a space; an incomplete escape is
            // kept as it is.
            out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::string DecodeLabelName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexValue(name[i + 2]) >= 0 &&
            HexValue(name[i + 3]) >= 0) {
            // In GAME\x20DISC the digits give (2 << 4) | 0 = 32, so the label reads GAME DISC.
            out.push_back(static_cast<char>((HexValue(name[i + 2]) << 4) | HexValue(name[i + 3])));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::vector<Backend::Volume> ParseMountTable(std::string_view table, const std::map<std::string, std::string>& labels,
                                             const std::function<std::string(const std::string&)>& canonical,
                                             const std::function<bool(const std::string&)>& removable) {
    std::vector<Backend::Volume> volumes;
    std::istringstream lines{std::string(table)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, root, type;
        if (!(fields >> device >> root >> type)) continue;
        // Decoding comes after the split at white space, or a path with a space in it would fall
        // apart into two fields.
        device = DecodeMountField(device);
        bool optical_fs = type == "iso9660" || type == "udf";
        if (device.rfind("/dev/", 0) != 0 && !optical_fs) continue;  // proc, tmpfs, overlay, ...
        std::string dev = canonical(device);
        Backend::Volume v;
        v.root = DecodeMountField(root);
        if (auto it = labels.find(dev); it != labels.end()) v.label = it->second;
        // A disc image mounted as iso9660 counts as optical whatever its device, and removable is
        // not asked about optical volumes.
        v.optical = optical_fs || dev.rfind("/dev/sr", 0) == 0;
        v.removable = !v.optical && removable(dev);
        volumes.push_back(std::move(v));
    }
    return volumes;
}

std::vector<Backend::Volume> ReadMountedVolumes() {
    std::ifstream in("/proc/self/mounts");
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountTable(text.str(), ReadLabels(), Canonical, IsRemovable);
}

}  // namespace velmora::platform
