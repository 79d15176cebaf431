/*
 * Assembles an archive in memory and writes it to disk. Entries are collected as raw bytes with
 * their heads already on, usually from StoredEntry or LzssEntry, and Build lays out the count, the
 * sizes and the data.
 */
#include "support/archive_writer.h"

#include <algorithm>
#include <fstream>

#include "base/le.h"
#include "support/lzss_encoder.h"

namespace velmora::testing {

s32 ArchiveWriter::Add(std::vector<u8> raw) {
    entries_.push_back(std::move(raw));
    return static_cast<s32>(entries_.size() - 1);
}

// Build writes a size of 0 for it and adds no data.
s32 ArchiveWriter::AddAlias() { return Add({}); }

std::vector<u8> ArchiveWriter::Build() const {
    // Three entries need 4 + 4 * 3 = 16 bytes before the data.
    std::vector<u8> out(4 + 4 * entries_.size());
    // An override changes this number only; the sizes and data of all entries are still written.
    WriteS32(out.data(), has_override_ ? count_override_ : static_cast<s32>(entries_.size()));
    for (size_t i = 0; i < entries_.size(); ++i) WriteU32(out.data() + 4 + 4 * i, static_cast<u32>(entries_[i].size()));
    for (const std::vector<u8>& e : entries_) out.insert(out.end(), e.begin(), e.end());
    return out;
}

bool ArchiveWriter::WriteTo(const std::string& native_path) const { return WriteNativeFile(native_path, Build()); }

std::vector<u8> Bytes(std::string_view text) { return std::vector<u8>(text.begin(), text.end()); }

std::vector<u8> EntryWithHead(u16 flags, u32 length, const std::vector<u8>& payload) {
    // The head takes 2 + 4 bytes. The length is written as given, even if it does not match the
    // payload.
    std::vector<u8> out(6 + payload.size());
    WriteU16(out.data(), flags);
    WriteU32(out.data() + 2, length);
    std::copy(payload.begin(), payload.end(), out.begin() + 6);
    return out;
}

std::vector<u8> StoredEntry(const std::vector<u8>& data) {
    return EntryWithHead(0, static_cast<u32>(data.size()), data);
}

std::vector<u8> LzssEntry(const std::vector<u8>& data) {
    return EntryWithHead(1, static_cast<u32>(data.size()), EncodeLzss(data));
}

bool WriteNativeFile(const std::string& native_path, const std::vector<u8>& bytes) {
    std::ofstream out(native_path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out write errors still hidden by the buffer.
    return static_cast<bool>(out.flush());
}

}  // namespace velmora::testing
