// The machine's mounted volumes, for finding the game disc: the mount table
// of /proc/self/mounts with labels from /dev/disk/by-label and the removable
// flag of the disk in /sys/class/block.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace velmora::platform {

// Mount table fields escape space, tab, newline and backslash as \ooo.
std::string DecodeMountField(std::string_view field);
// Link names under /dev/disk/by-label escape bytes as \xHH.
std::string DecodeLabelName(std::string_view name);

// Volumes of a mount table: every block device (and any optical file system,
// whatever its source). `canonical` turns a device path into the one the label
// map is keyed by; `labels` maps that path to the label; `removable` says
// whether the device (by its canonical path) can be taken out.
std::vector<Backend::Volume> ParseMountTable(std::string_view table, const std::map<std::string, std::string>& labels,
                                             const std::function<std::string(const std::string&)>& canonical,
                                             const std::function<bool(const std::string&)>& removable);

// Reads the machine's table and labels.
std::vector<Backend::Volume> ReadMountedVolumes();

}  // namespace velmora::platform
