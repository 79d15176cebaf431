// Builds archive files in memory: the entry count, the entry sizes and the
// entries back to back, with zero-size aliases and entry heads of any flags.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

class ArchiveWriter {
public:
    // Adds an entry of these raw bytes (head included); returns its number.
    s32 Add(std::vector<u8> raw);
    // Adds an entry of size 0, which stands for the nearest earlier entry.
    s32 AddAlias();
    // Writes `count` as the entry count in place of the real one.
    void SetCount(s32 count) { count_override_ = count, has_override_ = true; }

    std::vector<u8> Build() const;
    // Writes the archive to a native path; false on failure.
    bool WriteTo(const std::string& native_path) const;

private:
    std::vector<std::vector<u8>> entries_;
    s32 count_override_ = 0;
    bool has_override_ = false;
};

std::vector<u8> Bytes(std::string_view text);

// An entry head (u16 flags, u32 unpacked length) followed by the payload.
std::vector<u8> EntryWithHead(u16 flags, u32 length, const std::vector<u8>& payload);
// A stored entry: flags 0, the length of its data.
std::vector<u8> StoredEntry(const std::vector<u8>& data);
// A compressed entry: flag 1, the data encoded with the real encoder.
std::vector<u8> LzssEntry(const std::vector<u8>& data);

bool WriteNativeFile(const std::string& native_path, const std::vector<u8>& bytes);

}  // namespace velmora::testing
