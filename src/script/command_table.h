// The command catalogue: for every opcode its operand list and marks, and the
// one dispatcher that reads the operands and applies the rules every command
// shares before its handler runs.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kCommandCount = 256;
constexpr s32 kMaxCommandOperands = 12;

// Marks of a command, applied by RunCommand after the operands are read, in
// this order: A, C, V, R, then D or Z.
enum CommandMark : u16 {
    kMarkAbortableDemoZero = 1 << 0,  // A: result 0 when DemoAbortable and DemoAborted are both set
    kMarkEndsRerun = 1 << 1,          // C: clears ResumeRerunFlag
    kMarkViewerExit = 1 << 2,         // V: result 0 while ViewerExitFlag is set
    kMarkRerun = 1 << 3,              // R: result 0 during the re-run
    kMarkDemo = 1 << 4,               // D: result 1 after a demo abort
    kMarkDemoZero = 1 << 5,           // Z: result 0 after a demo abort
    kMarkMotion = 1 << 6,             // M: the pending sprite motions run after the handler
};

// The operands of one command as read: E is the signed 16-bit value, W the
// raw word, S the pool offset of the text.
struct CommandArgs {
    u8 opcode = 0;
    s32 count = 0;
    s32 values[kMaxCommandOperands] = {};

    s32 E(s32 i) const { return values[i]; }
    u16 W(s32 i) const { return static_cast<u16>(values[i]); }
    u16 Offset(s32 i) const { return static_cast<u16>(values[i]); }
    const char* S(s32 i) const;
};

using CommandHandler = s32 (*)(platform::Hwnd hwnd, const CommandArgs& args);
// Work some commands do before their operands are read.
using CommandPrelude = void (*)(platform::Hwnd hwnd, u8 opcode);

struct CommandEntry {
    const char* name;      // the action, for records and the assembler
    const char* operands;  // 'E', 'S' and 'W' in fetch order
    u16 marks;
    s32 result;            // what a command without a handler returns
    CommandHandler handler = nullptr;  // none: record the call, return `result`
    CommandPrelude prelude = nullptr;
};
// Not const, so a test can stand in a handler of its own.
extern CommandEntry CommandTable[kCommandCount];

// Reads the operands of `opcode`, applies the shared rules and runs the
// handler; returns the command's result.
s32 RunCommand(platform::Hwnd hwnd, u8 opcode);

// Effects off, or skipping in any of its forms: pictures hide the text
// windows and sounds drop their fades.
s32 FastPath();

// Opcode of the first entry with this name, or -1.
s32 FindCommand(const char* name);

// Calls of commands whose handlers are not built yet, for tests: the newest
// kCommandLogSize are kept.
constexpr s32 kCommandLogSize = 64;
struct CommandCall {
    u8 opcode = 0;
    const char* action = nullptr;
    s32 count = 0;
    s32 values[kMaxCommandOperands] = {};
};
extern CommandCall CommandLog[kCommandLogSize];
extern s32 CommandLogCount;  // calls recorded since the reset
void RecordCommandCall(const CommandArgs& args, const char* action = nullptr);
// The i-th newest recorded call (0 the newest), or nullptr.
const CommandCall* RecentCommandCall(s32 i);

void ResetCommandState();

}  // namespace velmora
