// The text lines that commands queue for the next message, choice or button
// menu, and the button captions that share their slots.
#pragma once
#include "base/types.h"

namespace velmora {

constexpr s32 kMessageQueueSlots = 1024;
constexpr s32 kButtonTextCount = 100;
constexpr s32 kButtonTextSize = 196;

// Line kinds; the renderer and the choice menu give them their meaning.
constexpr u8 kLinePlain = 0;
constexpr u8 kLineAlternate = 1;
constexpr u8 kLineMarked = 2;

// Where a line's text lies. Lines never point into the scenario buffer, so a
// reload of the block cannot leave them dangling: a pool offset is resolved
// against the current scenario when the line is read.
enum class LineSource : u8 {
    kNone,        // the empty slot after the last line
    kPool,        // index: offset into the current scenario's string pool
    kButtonText,  // index: slot of ButtonTextTable
    kEngineText,  // text: a text the engine owns for as long as the line is queued
};

struct MessageLineRef {
    LineSource source = LineSource::kNone;
    u16 index = 0;
    const char* text = nullptr;

    static MessageLineRef Pool(u16 offset) { return {LineSource::kPool, offset, nullptr}; }
    static MessageLineRef Button(u16 slot) { return {LineSource::kButtonText, slot, nullptr}; }
    static MessageLineRef Engine(const char* text) { return {LineSource::kEngineText, 0, text}; }
};

struct MessageQueueState {
    MessageLineRef lines[kMessageQueueSlots];
    u8 kinds[kMessageQueueSlots] = {};
    s32 count = 0;
};
extern MessageQueueState MessageQueue;

// Button captions (at most 195 bytes and a zero each).
extern char ButtonTextTable[kButtonTextCount][kButtonTextSize];

// Appends a line; the queue holds 1023 lines and their terminator, so the
// 1024th is a script error (fatal error 9) and is dropped. 1 when queued.
s32 QueueMessageLine(s32 kind, MessageLineRef line);
void ClearMessageQueue();
// Sets slot i directly (the button commands keep their labels there).
void SetMessageLine(s32 slot, MessageLineRef line);
// The text of slot i, or nullptr for an empty slot or one outside the queue.
const char* MessageLineText(s32 slot);

void ResetMessageQueue();

}  // namespace velmora
