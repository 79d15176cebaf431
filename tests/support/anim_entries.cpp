/*
 * Builds the bytes of an animation entry and packs entries into an archive. AnmEntryBytes writes a
 * six-byte head, then eight bytes per frame, then each cell's size and pixels; WriteAnimArchive
 * wraps the results for ArchiveWriter.
 */
#include "support/anim_entries.h"

#include "base/le.h"
#include "support/archive_writer.h"

namespace velmora::testing {

namespace {

void Put16(std::vector<u8>* out, u16 v) {
    out->push_back(static_cast<u8>(v));
    out->push_back(static_cast<u8>(v >> 8));
}

}  // namespace

AnimCellSpec SolidCell(u16 width, u16 height, u32 rgb) {
    AnimCellSpec c{width, height, {}};
    c.bgr.reserve(size_t{width} * height * 3);
    // The low byte goes first: 0x123456 is stored as 56 34 12, blue before red.
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        c.bgr.push_back(static_cast<u8>(rgb));
        c.bgr.push_back(static_cast<u8>(rgb >> 8));
        c.bgr.push_back(static_cast<u8>(rgb >> 16));
    }
    return c;
}

std::vector<u8> AnmEntryBytes(const std::vector<AnimFrameSpec>& frames, const std::vector<AnimCellSpec>& cells,
                              s32 frame_count) {
    std::vector<u8> out = {0xAA, 0xBB, 0xCC, 0xDD};  // reserved, never read
    // A given count may differ from the records that follow. Only its low byte is stored, so 256
    // becomes 0.
    out.push_back(static_cast<u8>(frame_count < 0 ? frames.size() : static_cast<size_t>(frame_count)));
    out.push_back(static_cast<u8>(cells.size()));
    for (const AnimFrameSpec& f : frames) {
        out.push_back(f.cell);
        out.push_back(f.duration);
        // The cast keeps the bits of a negative value: -1 is written as FF FF.
        Put16(&out, static_cast<u16>(f.x));
        Put16(&out, static_cast<u16>(f.y));
        Put16(&out, f.flags);
    }
    for (const AnimCellSpec& c : cells) {
        Put16(&out, c.width);
        Put16(&out, c.height);
        out.insert(out.end(), c.bgr.begin(), c.bgr.end());
    }
    return out;
}

bool WriteAnimArchive(const std::string& native_path, const std::vector<std::vector<u8>>& entries, bool lzss) {
    ArchiveWriter w;
    for (const std::vector<u8>& e : entries) w.Add(lzss ? LzssEntry(e) : StoredEntry(e));
    return w.WriteTo(native_path);
}

}  // namespace velmora::testing
