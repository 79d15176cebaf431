// The statement loop: statement kinds, the call stack, the operand fetch
// routines every command handler reads through, and the small routines the
// handlers share.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/expression.h"

namespace velmora {

// Room for ten frames; the tenth nested call is refused, so nine are used.
constexpr s32 kCallStackFrames = 10;

// Fatal kind of a string operand whose text lies outside the pool.
constexpr s32 kFatalScenarioOperand = 10;

struct CallFrame {
    s16 return_scenario = 0;  // -1 for a GOSUB
    s16 return_label = 0;     // -1 for the resume frame of a system scenario
    s32 label_at_call = 0;
};

struct CallStack {
    s16 depth = 0;
    CallFrame frames[kCallStackFrames];
};
extern CallStack ScriptCallStack;

// The silent re-run after a system screen: the story re-executes from its
// label over the restored state, storing and showing nothing.
extern s32 ResumeRerunFlag;
// Set when a system scenario is entered from inside a wait; every wait that
// sees it returns, and the statement loop clears it.
extern s32 WaitCancelFlag;
// Set by a command that ends the run (the end of a scene replay).
extern s32 LeaveScriptFlag;
// Set by the scene-replay set-up; cleared by the next scenario jump.
extern s32 ReplayJumpPending;

// Runs until END, a stop or the leave flag; always returns 0. resume 0 starts
// at label 0 of the current scenario, otherwise at the program counter.
s32 RunScript(platform::Hwnd hwnd, s32 resume);
// Fetches the opcode and runs its handler; returns the handler's result.
s32 DispatchCommand(platform::Hwnd hwnd);

// Statement kinds.
enum StatementKind : u8 {
    kStatementCmd = 0,
    kStatementSet = 4,
    kStatementSetCmd = 5,
    kStatementGoto = 8,
    kStatementSwitch = 9,
    kStatementJump = 10,
    kStatementGosub = 11,
    kStatementGotoLabel = 12,
    kStatementReturn = 13,
    kStatementCall = 16,
    kStatementEnd = 17,
    kStatementIf = 18,
};
// A SWITCH case byte that matches every value.
constexpr u8 kSwitchWildcard = 0xFF;

// Fetch routines; each advances the program counter past what it reads.
u8 FetchByte();
u16 FetchWord();
// A string operand: the text at its pool offset (see PoolText).
const char* FetchString();
// The pool offset of a string operand, unchecked, for references that must
// survive a reload of the block.
u16 FetchStringOffset();
// The text at a pool offset of the current block; outside the pool fatal
// error 10 and the empty text.
const char* PoolText(u16 offset);
// Set when a fetch ran past the end of the block (fatal error 9); the reads
// then give 0xFF, so the statement ends quickly.
extern s32 FetchOverrun;

// Pushes a frame after checking there is room; 0 (after fatal error 9) when
// the stack is full.
s32 PushCallFrame(s16 return_scenario, s16 return_label, s32 label_at_call);

// Shared routines for command handlers.
void LockUiForEffect(platform::Hwnd hwnd);
void UnlockUiAfterEffect(platform::Hwnd hwnd);
void PrepareRedraw(platform::Hwnd hwnd, s32 hide_windows);
void ResetScreenFilters();
s32 EffectsDisabled();

void ResetInterpreterState();

}  // namespace velmora
