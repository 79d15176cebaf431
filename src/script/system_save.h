// The system save file SAVE00.DAT: what outlives a play-through. The system
// block (variable words 100 to 254, then the read marks) followed by the
// settings record, with no header of its own.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr u32 kSystemBlockSize = 155 * 2 + 262144;
constexpr u32 kConfigRecordSize = 112;
constexpr u32 kSystemSaveSize = kSystemBlockSize + kConfigRecordSize;

// The settings record as last read or written. Bytes that no field covers,
// and the choice-box fields, which are read but never written, go back into
// the file as they came out of it.
extern u8 ConfigRecord[kConfigRecordSize];

// Built-in defaults, then SAVE00.DAT when it exists. A short file counts as
// read: what it holds is applied, the rest keeps its content; bytes past the
// record are not read. 0 after a file that could not be read or gave nothing
// (warned; the defaults stay), else 1.
s32 LoadSystemSave(platform::Hwnd window);
// Writes a temporary file beside SAVE00.DAT (beside the file a link names)
// and then puts it in its place, so a failed or interrupted write leaves the
// previous file whole. A file the load could not read is first kept as
// SAVE00.BAK. 0 after a failure (warned), else 1.
s32 WriteSystemSave(platform::Hwnd window);

void ResetSystemSaveState();

}  // namespace velmora
