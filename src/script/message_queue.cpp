/*
 * Holds the queue of text lines and the button caption table, and turns a slot number into text on
 * demand. QueueMessageLine appends at count, SetMessageLine writes a slot directly, and
 * MessageLineText resolves either kind by its source at the moment of reading.
 */
#include "script/message_queue.h"

#include <cstring>

#include "frame/engine_state.h"
#include "frame/messages.h"
#include "script/interpreter.h"

namespace velmora {

MessageQueueState MessageQueue;
char ButtonTextTable[kButtonTextCount][kButtonTextSize];

s32 QueueMessageLine(s32 kind, MessageLineRef line) {
    s32 i = MessageQueue.count;
    // The slot after the last line always holds the terminator.
    if (i < 0 || i >= kMessageQueueSlots - 1) {
        FatalError(MainWindow, kFatalScenarioCode, "");
        return 0;
    }
    MessageQueue.lines[i] = line;
    MessageQueue.kinds[i] = static_cast<u8>(kind);
    // Slot i + 1 exists because i is at most 1022 here; a shorter queue reused after a clear thus
    // ends at its own last line.
    MessageQueue.lines[i + 1] = MessageLineRef{};
    MessageQueue.count = i + 1;
    return 1;
}

// The lines and kinds stay in place; only the append position goes back to 0.
void ClearMessageQueue() { MessageQueue.count = 0; }

// Leaves count and kinds alone, so a later QueueMessageLine can overwrite the slot.
void SetMessageLine(s32 slot, MessageLineRef line) {
    if (slot >= 0 && slot < kMessageQueueSlots) MessageQueue.lines[slot] = line;
}

const char* MessageLineText(s32 slot) {
    if (slot < 0 || slot >= kMessageQueueSlots) return nullptr;
    const MessageLineRef& line = MessageQueue.lines[slot];
    switch (line.source) {
        case LineSource::kNone: return nullptr;
        case LineSource::kPool: return PoolText(line.index);
        case LineSource::kButtonText: return line.index < kButtonTextCount ? ButtonTextTable[line.index] : nullptr;
        case LineSource::kEngineText: return line.text;
    }
    return nullptr;
}

void ResetMessageQueue() {
    MessageQueue = MessageQueueState{};
    std::memset(ButtonTextTable, 0, sizeof ButtonTextTable);
}

}  // namespace velmora
