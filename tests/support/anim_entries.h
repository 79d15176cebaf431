// Anim entries built in code: the head, the frame records and the cells as
// the anim archives hold them, packed into "anim<nn>.anm".
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

struct AnimFrameSpec {
    u8 cell = 0;
    u8 duration = 1;  // a control frame's jump target
    s16 x = 0;        // a control frame's loop count
    s16 y = 0;        // a control frame's random range
    u16 flags = 0;
};

inline AnimFrameSpec CellFrame(u8 cell, u8 duration, s16 x = 0, s16 y = 0, u16 flags = 0) {
    return AnimFrameSpec{cell, duration, x, y, flags};
}
inline AnimFrameSpec ControlFrame(u8 target, s16 loops, s16 range = 0, u16 flags = 0) {
    return AnimFrameSpec{0, target, loops, range, static_cast<u16>(flags | 0x1000)};
}

struct AnimCellSpec {
    u16 width = 0;
    u16 height = 0;
    std::vector<u8> bgr;  // rows from the top, no padding
};
// A cell of one colour, 0x00RRGGBB.
AnimCellSpec SolidCell(u16 width, u16 height, u32 rgb);

// The unpacked entry. `frame_count` < 0 writes the number of frames given.
std::vector<u8> AnmEntryBytes(const std::vector<AnimFrameSpec>& frames, const std::vector<AnimCellSpec>& cells,
                              s32 frame_count = -1);

// Writes the archive of these unpacked entries (entry n is entry n), each
// compressed with the real encoder when `lzss`; false on failure.
bool WriteAnimArchive(const std::string& native_path, const std::vector<std::vector<u8>>& entries, bool lzss);

}  // namespace velmora::testing
