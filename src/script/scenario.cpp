#include "script/scenario.h"

#include <cstring>

#include "base/format.h"
#include "base/le.h"
#include "frame/archive.h"
#include "frame/engine_state.h"
#include "frame/files.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/settings.h"
#include "text/system_buttons.h"

namespace velmora {

ScriptPositionState ScriptPosition;
ScenarioBlockView ScenarioBlock;
s32 ViewerExitFlag = 0;

namespace {

// Makes sure a zero byte follows the block, so the last text of the pool ends
// inside our memory even when the block does not end it. Only a block whose
// pool does not already end in a zero needs the copy.
bool EnsureGuardByte(platform::Hwnd hwnd, u32 length) {
    u8* copy = static_cast<u8*>(AllocOrDie(hwnd, size_t{length} + 1));
    if (copy == nullptr) return false;
    std::memcpy(copy, sbuffer, length);
    copy[length] = 0;
    FreeMem(hwnd, sbuffer);
    sbuffer = copy;
    SbufferSize = size_t{length} + 1;
    return true;
}

}  // namespace

u16 LabelWord(u32 i) { return i < ScenarioBlock.label_words ? ReadU16(ScenarioBlock.labels + 2 * i) : 0; }

s32 AttachScenarioBlock(const u8* block, size_t length) {
    ScenarioBlock = ScenarioBlockView{};
    if (block == nullptr || length < kScenarioHeadSize) return 0;
    u32 table_bytes = ReadU16(block + 4);
    u32 code_size = ReadU16(block + 6);
    if (kScenarioHeadSize + size_t{table_bytes} + code_size > length) return 0;
    u32 words = table_bytes / 2;
    const u8* labels = block + kScenarioHeadSize;
    // The table is read in pairs; an odd trailing word has no partner.
    for (u32 i = 1; i < words; i += 2) {
        if (ReadU16(labels + 2 * i) > code_size) return 0;
    }
    ScenarioBlock.labels = labels;
    ScenarioBlock.label_words = words;
    ScenarioBlock.code = labels + 2 * words;
    ScenarioBlock.code_size = code_size;
    ScenarioBlock.pool = reinterpret_cast<const char*>(ScenarioBlock.code + code_size);
    ScenarioBlock.pool_size = static_cast<u32>(length - (kScenarioHeadSize + 2 * size_t{words} + code_size));
    return 1;
}

s32 LoadScenario(platform::Hwnd hwnd, s32 n, u16 pc) {
    // After a failed load the number stands without a block: read it again.
    if (n != ScriptPosition.scenario || ScenarioBlock.code == nullptr) {
        ViewerExitFlag = 0;
        // The old block may be gone whatever happens below: the load grows
        // sbuffer in place or replaces it. A failure leaves no block current,
        // and the number is the one being loaded, so a fatal message names it.
        ScriptPosition.scenario = static_cast<s16>(n);
        ScenarioBlock = ScenarioBlockView{};
        FormatText(PathBuffer, sizeof PathBuffer, "%s\\sall.snl", DataFolder);
        u32 length = 0;
        bool loaded = LoadArchiveEntry(hwnd, &sbuffer, &length, PathBuffer, n) != 0;
        if (loaded && AttachScenarioBlock(sbuffer, length) == 0) {
            FatalError(hwnd, kFatalFileRead, "");  // a bad entry, as the archive's own
            loaded = false;
        }
        if (loaded && ScenarioBlock.pool_size > 0 && ScenarioBlock.pool[ScenarioBlock.pool_size - 1] != '\0') {
            loaded = EnsureGuardByte(hwnd, length) && AttachScenarioBlock(sbuffer, length) != 0;
        }
        if (!loaded) {
            ScenarioBlock = ScenarioBlockView{};
            return 0;
        }
    }
    ScriptPosition.pc = pc;
    SetHoverMode(hwnd, 1);
    return 1;
}

u16 LookupLabel(s32 label) {
    ScriptPosition.label = static_cast<s16>(label);
    u16 id = static_cast<u16>(label);
    for (u32 i = 0; i + 1 < ScenarioBlock.label_words; i += 2) {
        if (LabelWord(i) == id) return LabelWord(i + 1);
    }
    return 0;
}

s32 PassLabel(s32* cursor) {
    const s32 words = static_cast<s32>(ScenarioBlock.label_words);
    const u16 pc = ScriptPosition.pc;
    if (*cursor > words) *cursor = 1;
    if (*cursor >= words) return 0;
    const s32 start = *cursor;
    for (s32 i = start; i < words; i += 2) {
        u16 offset = LabelWord(static_cast<u32>(i));
        if (offset == pc) {
            *cursor = i;
            return 1;
        }
        if (offset < pc) continue;
        if (i != start || start <= 1) return 0;
        // The program counter went back before the cursor: look again from
        // the start of the table.
        for (s32 j = 1; j < start; j += 2) {
            u16 earlier = LabelWord(static_cast<u32>(j));
            if (earlier == pc) {
                *cursor = j;
                return 1;
            }
            if (earlier > pc) return 0;
        }
        return 0;
    }
    return 0;
}

void ResetScenarioState() {
    ScriptPosition = ScriptPositionState{};
    ScenarioBlock = ScenarioBlockView{};
    ViewerExitFlag = 0;
}

}  // namespace velmora
