// The scenario archive, the loader that makes one scenario current, and the
// two label operations of the statement loop.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// Scenario numbers that have read marks; the archive may hold no more.
constexpr s32 kScenarioCount = 1024;
// Fixed head of a block: 4 unused, u16 label-table size, u16 code size, 4 unused.
constexpr u32 kScenarioHeadSize = 12;

// Where the interpreter stands.
struct ScriptPositionState {
    u16 pc = 0;              // offset into the code of the current scenario
    s16 scenario = -1;       // -1 before a load; after a failed one the number asked for, without a block
    s16 label = 0;           // the label current for read marks, frames and snapshots
    s32 label_cursor = 1;    // odd index into the label table's u16 words
};
extern ScriptPositionState ScriptPosition;

// The parts of the unpacked block in sbuffer. Valid until the next load.
struct ScenarioBlockView {
    const u8* labels = nullptr;  // label table: (u16 label, u16 code offset) pairs
    u32 label_words = 0;         // W: number of u16 words in the label table
    const u8* code = nullptr;
    u32 code_size = 0;
    const char* pool = nullptr;  // string pool; a zero byte always follows it
    u32 pool_size = 0;
};
extern ScenarioBlockView ScenarioBlock;

// Set when the player cancels an advance wait inside the viewer scenarios 6
// and 7; loading a scenario clears it.
extern s32 ViewerExitFlag;

// Makes scenario n current and sets the program counter. Loading the current
// scenario again only moves the program counter.
s32 LoadScenario(platform::Hwnd hwnd, s32 n, u16 pc);
// Code offset of the first pair with this label number (0 when absent); the
// label becomes current either way.
u16 LookupLabel(s32 label);
// 1 when the program counter stands on a label's code offset; the cursor then
// points at that pair's offset word.
s32 PassLabel(s32* cursor);
// u16 word i of the label table (i < label_words).
u16 LabelWord(u32 i);

// Checks an unpacked block against its own length and, when it is sound,
// points ScenarioBlock at it. 0 for a malformed block.
s32 AttachScenarioBlock(const u8* block, size_t length);

void ResetScenarioState();

}  // namespace velmora
