/*
 * Runs a scenario's byte code one statement at a time. RunScript pumps the window, notes the label
 * just passed and executes a statement, which reads its operands through FetchByte and so moves
 * the shared program counter. Jumps and calls overwrite that counter, and calls also push a frame
 * that tells the return how to get back. Operands must be read completely before the counter is
 * replaced or a scenario loaded. Errors go through FatalError, and the loop ends when a statement
 * asks for it or EngineState becomes 3.
 */
#include "frame/window_state.h"
#include "script/interpreter.h"

#include "base/le.h"
#include "frame/engine_state.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/compose.h"
#include "graphics/scene_layers.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/command_table.h"
#include "script/scenario.h"
#include "script/system_scenarios.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/hover_hints.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

// The depth is also the index of the next free frame, so a return lowers it first and then reads.
CallStack ScriptCallStack;
// Set when a return resumes a scenario from the snapshot. While it is set, assignments are dropped
// except to words 247 and 15. A jump, or a return that restarts a screen, clears it.
s32 ResumeRerunFlag = 0;
s32 WaitCancelFlag = 0;
s32 LeaveScriptFlag = 0;
s32 ReplayJumpPending = 0;
// Stays set after the first bad read so that the error is reported once; RunScript clears it at
// the start of a run.
s32 FetchOverrun = 0;

namespace {

// Holds the bit that blocks assignments. The word itself is exempt from the block, otherwise a
// script that set the bit could not clear it again.
constexpr s32 kSettingsWord = 247;
constexpr u32 kNoAssignmentsBit = 1u << 13;
constexpr s32 kScratchWord = 15;
constexpr s32 kReturnKindWord = 249;
constexpr u32 kReturnKindMask = 0x01C0;

// Word byte 255 names no variable word: it only means "immediate" inside a
// value operand.
bool CheckWord(platform::Hwnd hwnd, u8 word) {
    if (word < kVariableWordCount) return true;
    FatalError(hwnd, kFatalScenarioCode, "");
    return false;
}

bool AssignmentsBlocked(u8 word) {
    if (word == kSettingsWord || word == kScratchWord) return false;
    return GetVarBits(kSettingsWord, kNoAssignmentsBit) != 0 || ResumeRerunFlag != 0;
}

// The list is taken as empty when its first entry is -1.
bool AnyTextWindowShown() { return VisibleWindowList[0] != -1; }

// Inside a run a scenario that cannot be loaded stops the game: going on
// would run the old block under the new number.
bool LoadOrStop(platform::Hwnd hwnd, s32 scenario) {
    if (LoadScenario(hwnd, scenario, 0) != 0) return true;
    FatalError(hwnd, kFatalFileRead, "");
    return false;
}

// The whole statement is read before any check, so a blocked assignment still leaves the counter
// on the next statement. A negative result becomes 0 for a partial mask: -1 into mask 0x00FF
// stores 0, while the full mask keeps 0xFFFF.
void ExecuteSet(platform::Hwnd hwnd) {
    u8 word = FetchByte();
    u16 mask = FetchWord();
    u16 value = static_cast<u16>(EvaluateExpression(hwnd));
    if (!CheckWord(hwnd, word) || AssignmentsBlocked(word)) return;
    // A negative value would fill a partial field through the clamp.
    if (mask != 0xFFFF && static_cast<s16>(value) < 0) value = 0;
    SetVarBits(word, mask, value);
}

// Returns false when the run must end.
bool ExecuteSetCmd(platform::Hwnd hwnd) {
    u8 word = FetchByte();
    u16 mask = FetchWord();
    // The command runs even when the assignment is blocked; only its result is dropped. The leave
    // flag is looked at after the store, so a command that ends the run still delivers its result.
    s32 result = DispatchCommand(hwnd);
    if (CheckWord(hwnd, word) && !AssignmentsBlocked(word)) SetVarBits(word, mask, static_cast<u16>(result));
    if (LeaveScriptFlag != 0) {
        LeaveScriptFlag = 0;
        return false;
    }
    return true;
}

void ExecuteSwitch(platform::Hwnd hwnd) {
    u8 word = FetchByte();
    u16 mask = FetchWord();
    u16 fallback = FetchWord();
    u8 cases = FetchByte();
    if (!CheckWord(hwnd, word)) return;
    u32 value = GetVarBits(word, mask);
    for (u32 i = 0; i < cases && FetchOverrun == 0; ++i) {
        u8 match = FetchByte();
        u16 target = FetchWord();
        // The first match wins, so cases behind a wildcard are not reached. Matches are single
        // bytes: a value of 300 can meet only a wildcard or the fallback. Targets are code
        // offsets, not label numbers.
        if (match == kSwitchWildcard || match == value) {
            ScriptPosition.pc = target;
            return;
        }
    }
    ScriptPosition.pc = fallback;
}

void ExecuteJump(platform::Hwnd hwnd) {
    s32 scenario = FetchExpression(hwnd);
    GameStarted = 1;
    ScriptPosition.label_cursor = 1;
    CommitPageToBacklog(hwnd);
    PageLineCount = 0;
    ReplayJumpPending = 0;
    ResumeRerunFlag = 0;
    // Must come before the load, while ScriptPosition still names the scenario being left.
    // Clearing the call stack makes the jump final: a return in the new scenario has no frame
    // until something is called there.
    MarkScenarioVisited(ScriptPosition.scenario);
    ScriptCallStack.depth = 0;
    if (!LoadOrStop(hwnd, scenario)) return;
    ScriptPosition.pc = LookupLabel(0);
    UpdateSystemButtons(hwnd, -1, -1, -1, -1, 1);
}

void ExecuteGosub(platform::Hwnd hwnd) {
    s32 target = FetchExpression(hwnd);
    s32 return_label = FetchExpression(hwnd);
    // A return scenario of -1 marks a call within the same scenario. The return goes to the given
    // label, not to the statement after this one.
    if (PushCallFrame(-1, static_cast<s16>(return_label), ScriptPosition.label) == 0) return;
    ScriptPosition.pc = LookupLabel(target);
}

void ExecuteCall(platform::Hwnd hwnd) {
    s32 scenario = FetchExpression(hwnd);
    s32 label = FetchExpression(hwnd);
    s32 return_label = FetchExpression(hwnd);
    // The frame is pushed before the load because it records the caller's scenario and label. A
    // return label of -1 selects the snapshot or restart paths in ExecuteReturn.
    if (PushCallFrame(ScriptPosition.scenario, static_cast<s16>(return_label), ScriptPosition.label) == 0) return;
    if (!LoadOrStop(hwnd, scenario)) return;
    ScriptPosition.pc = LookupLabel(label);
}

// Scenarios that resume without the silent re-run.
bool ResumesWithoutRerun(s32 scenario) {
    return scenario == 6 || scenario == 7 || (scenario >= 11 && scenario <= 15);
}

// Returns false when the run must end.
bool ExecuteReturn(platform::Hwnd hwnd) {
    if (ScriptCallStack.depth <= 0) {
        FatalError(hwnd, kFatalScenarioReturn, "");
        return false;
    }
    ScriptCallStack.depth -= 1;
    const CallFrame frame = ScriptCallStack.frames[ScriptCallStack.depth];
    if (frame.return_scenario == -1) {
        ScriptPosition.pc = LookupLabel(frame.return_label);
        return true;
    }
    MarkScenarioVisited(ScriptPosition.scenario);
    if (frame.return_label != -1) {
        if (!LoadOrStop(hwnd, frame.return_scenario)) return false;
        ScriptPosition.pc = LookupLabel(frame.return_label);
        return true;
    }
    // Leaving a system scenario.
    UnduckBgm(hwnd);
    if (AnyTextWindowShown()) HideTextWindow(-1, 1);
    const s32 to = frame.return_scenario;
    const s32 from = ScriptPosition.scenario;
    // Between the settings and the load or save screen the screen left
    // starts afresh; only the story is resumed from its snapshot.
    const bool screen_pair = (from == 4 && (to == 2 || to == 3)) || (to == 4 && (from == 2 || from == 3));
    // Leaving 4 for 2, for example, loads 2 and starts at its label 0, with no snapshot applied.
    // Returning from 4 to 5 fails all three tests and goes on to the snapshot.
    if (to == 0 || to == 1 || screen_pair) {
        if (!LoadOrStop(hwnd, to)) return false;
        ScriptPosition.pc = LookupLabel(0);
        ResumeRerunFlag = 0;
        RestoreValuesKeptAtEntry(0);
        return true;
    }
    ApplySnapshot(hwnd, ResumeSnapshot);
    // The frame's return label is -1 on this path, so the label current at the call is used. The
    // lookup and the scenario test below rely on the position that the snapshot has put back.
    ScriptPosition.pc = LookupLabel(frame.label_at_call);
    RestoreValuesKeptAtEntry(1);
    UpdateSystemButtons(hwnd, -1, -1, -1, -1, 1);
    // The pump step before the next statement drops a pending quit request.
    WaitCancelFlag = 1;
    ResumeRerunFlag = ResumesWithoutRerun(ScriptPosition.scenario) ? 0 : 1;
    return true;
}

void ExecuteIf(platform::Hwnd hwnd) {
    u16 condition = static_cast<u16>(EvaluateExpression(hwnd));
    u16 target = FetchWord();
    // The jump is taken on zero, so a true condition falls through to the next statement. Only 16
    // bits count: 256 times 256 is 65536, which arrives as 0 and is false.
    if (condition == 0) ScriptPosition.pc = target;
}

// Runs one statement; false when the run ends.
bool ExecuteStatement(platform::Hwnd hwnd) {
    u8 kind = FetchByte();
    // An overrun here ends the run before the 0xFF it returned is taken for a statement kind.
    if (FetchOverrun != 0) return false;
    switch (kind) {
        case kStatementCmd:
            DispatchCommand(hwnd);
            if (LeaveScriptFlag != 0 || EngineState == 3) {
                LeaveScriptFlag = 0;
                return false;
            }
            return true;
        case kStatementSet: ExecuteSet(hwnd); return true;
        case kStatementSetCmd: return ExecuteSetCmd(hwnd);
        case kStatementGoto: ScriptPosition.pc = FetchWord(); return true;
        case kStatementSwitch: ExecuteSwitch(hwnd); return true;
        case kStatementJump: ExecuteJump(hwnd); return true;
        case kStatementGosub: ExecuteGosub(hwnd); return true;
        case kStatementGotoLabel: ScriptPosition.pc = LookupLabel(FetchExpression(hwnd)); return true;
        case kStatementReturn: return ExecuteReturn(hwnd);
        case kStatementCall: ExecuteCall(hwnd); return true;
        case kStatementEnd:
            MarkScenarioVisited(ScriptPosition.scenario);
            SetVarBits(kReturnKindWord, kReturnKindMask, 1);
            return false;
        case kStatementIf: ExecuteIf(hwnd); return true;
        default:
            FatalError(hwnd, kFatalScenarioCode, "");
            return false;
    }
}

}  // namespace

// The 0xFF given back past the end equals the expression end token, so a reader caught inside an
// expression stops as well.
u8 FetchByte() {
    // Operands may run on into the string pool, which is part of the block;
    // only a read past the whole block is refused. The last offset a u16
    // program counter can hold is not read, so the counter never wraps.
    const u32 block_end = ScenarioBlock.code_size + ScenarioBlock.pool_size;
    if (ScriptPosition.pc >= block_end || ScriptPosition.pc == 0xFFFF) {
        if (FetchOverrun == 0) FatalError(MainWindow, kFatalScenarioCode, "");
        FetchOverrun = 1;
        return 0xFF;
    }
    return ScenarioBlock.code[ScriptPosition.pc++];
}

u16 FetchWord() {
    // Two separate statements fix the order of the reads, which a single expression would leave
    // open. The low byte comes first: 0x34, 0x12 gives 0x1234.
    u8 low = FetchByte();
    u8 high = FetchByte();
    return static_cast<u16>(low | (high << 8));
}

u16 FetchStringOffset() { return FetchWord(); }

// Checked where the text is read, so a command that never reads its text
// accepts any offset.
const char* PoolText(u16 offset) {
    if (offset < ScenarioBlock.pool_size) return ScenarioBlock.pool + offset;
    FatalError(MainWindow, kFatalScenarioOperand, "");
    return "";
}

const char* FetchString() { return PoolText(FetchStringOffset()); }

// Callers test the result and return before moving the counter or loading a scenario, so a refused
// call has no other effect.
s32 PushCallFrame(s16 return_scenario, s16 return_label, s32 label_at_call) {
    // Nine nested calls work; the tenth is refused before its frame is written.
    if (ScriptCallStack.depth < 0 || ScriptCallStack.depth >= kCallStackFrames - 1) {
        FatalError(MainWindow, kFatalScenarioCode, "");
        return 0;
    }
    CallFrame& frame = ScriptCallStack.frames[ScriptCallStack.depth];
    frame.return_scenario = return_scenario;
    frame.return_label = return_label;
    frame.label_at_call = label_at_call;
    ScriptCallStack.depth += 1;
    return 1;
}

s32 DispatchCommand(platform::Hwnd hwnd) {
    u8 opcode = FetchByte();
    if (FetchOverrun != 0) return 0;
    // Minimised or locked: one wait pass that pumps and animates first.
    if (WindowMinimised != 0 || SessionLockCount != 0) TimedWait(hwnd, 0, 0);
    return RunCommand(hwnd, opcode);
}

s32 RunScript(platform::Hwnd hwnd, s32 resume) {
    // With resume set, the run continues at the counter as it stands, which the caller must have
    // placed.
    if (resume == 0) ScriptPosition.pc = LookupLabel(0);
    if (EngineState == 3) return 0;
    ScriptPosition.label_cursor = 1;
    FetchOverrun = 0;
    for (;;) {
        // Statements have to begin inside the code proper; the wider limit in FetchByte applies to
        // the bytes that follow.
        if (ScriptPosition.pc >= ScenarioBlock.code_size) {
            FatalError(hwnd, kFatalScenarioCode, "");
            return 0;
        }
        PumpOnceAndCheckQuit(hwnd);
        // Cleared after the pump, so the flag ExecuteReturn sets lasts through exactly one pump
        // step.
        WaitCancelFlag = 0;
        if (EngineState == 3) return 0;
        if (PassLabel(&ScriptPosition.label_cursor) != 0) {
            // The word belonging to the passed label lies one place before the cursor: a cursor of
            // 4 reads word 3.
            ScriptPosition.label = static_cast<s16>(LabelWord(static_cast<u32>(ScriptPosition.label_cursor - 1)));
        }
        if (!ExecuteStatement(hwnd)) return 0;
        if (EngineState == 3) return 0;
    }
}

void LockUiForEffect(platform::Hwnd hwnd) {
    if (DemoMode != 0) return;
    UpdateMenuItems(hwnd, 0, 0, 0, 0, -1, -1, -1, -1);
}

void UnlockUiAfterEffect(platform::Hwnd hwnd) {
    if (DemoMode != 0) return;
    // Nothing was saved by LockUiForEffect. The first three items are worked out afresh and the
    // fourth is switched on outright.
    UpdateMenuItems(hwnd, CanSave(0), CanLoad(), CanOpenSettings(), 1, -1, -1, -1, -1);
}

void PrepareRedraw(platform::Hwnd hwnd, s32 hide_windows) {
    HideHint(hwnd, 0);
    if (hide_windows != 0) {
        if (AnyTextWindowShown()) HideTextWindow(-1, 1);
        if (FaceLayer.hidden == 0) {
            FaceLayer.hidden = 1;
            // As in CmdHideFace, the number is dropped so that the same face can be loaded again
            // later.
            FaceLayer.id = -1;
            Rect r = FaceLayerRect();
            PresentRect(r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
        }
    }
    platform::UpdateWindow(hwnd);
}

void ResetScreenFilters() {
    SceneFilterFlags = SceneFilterState{};
    FreeFilterOverlayImage();
}

s32 EffectsDisabled() { return Settings.bcgeffect == 0 ? 1 : 0; }

// ScriptPosition is not touched; only the call stack and the flags defined above go back to their
// initial values.
void ResetInterpreterState() {
    ScriptCallStack = CallStack{};
    ResumeRerunFlag = 0;
    WaitCancelFlag = 0;
    LeaveScriptFlag = 0;
    ReplayJumpPending = 0;
    FetchOverrun = 0;
}

}  // namespace velmora
