// The settings store behind the registry calls: typed values under keys of
// two roots. The user root lives in a text file under the settings folder;
// the machine root is read-only, from a file beside the game data.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::platform {

enum class RegistryRoot : u8 { CurrentUser, LocalMachine };

constexpr u32 REG_SZ = 1;
constexpr u32 REG_BINARY = 3;
constexpr u32 REG_DWORD = 4;

// A stored value: its type and its data bytes as stored (size kept).
struct RegistryValue {
    u32 type = 0;
    std::vector<u8> data;
};

// Reads `value_name` under `key` (CP932, "\" separated, names compared
// without letter case). False when the key or the value is missing.
bool QueryRegistryValue(RegistryRoot root, const char* key, const char* value_name, RegistryValue* out);
// Writes under the user root (creating the key) and saves the file. False
// for the machine root or when the file cannot be written.
bool SetRegistryValue(RegistryRoot root, const char* key, const char* value_name, const RegistryValue& value);

// Where each root lives (native paths). The user root defaults to
// <settings folder>/velmora/registry.txt; the machine root has no file until
// one is named (start-up names the one beside the game data).
void SetRegistryFile(RegistryRoot root, const std::string& native_path);
std::string RegistryFile(RegistryRoot root);

void ResetRegistry();

}  // namespace velmora::platform
