// Handlers of the picture, sprite, transition and effect commands.
#include "frame/pump.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/stand_ins.h"

namespace velmora {

void PreludeResetAnimChannels(platform::Hwnd, u8 opcode) {
    CommandArgs args;
    args.opcode = opcode;
    RecordCommandCall(args, "ResetAnimChannelTables");
}

// The viewer scenarios step back through the backgrounds they showed.
s32 CmdViewerBackground(platform::Hwnd, const CommandArgs& args) {
    RecordCommandCall(args);
    AppendRewindLabel();
    return 1;
}

// With effects off the shake is skipped before the re-run is even looked at.
s32 CmdShakeDecaying(platform::Hwnd, const CommandArgs& args) {
    if (EffectsDisabled() != 0) return 1;
    if (ResumeRerunFlag != 0) return 0;
    if (DemoAborted != 0) return 1;
    RecordCommandCall(args);
    return 1;
}

// The button table is cleared even after a demo abort.
s32 CmdShowButtonScreen(platform::Hwnd, const CommandArgs& args) {
    RecordCommandCall(args, "ClearButtonTable");
    if (DemoAborted != 0) return 1;
    RecordCommandCall(args);
    return 1;
}

// No slot holds a save until the save pages exist.
s32 CmdDrawSlotThumbnail(platform::Hwnd, const CommandArgs& args) {
    if (args.E(0) < 0 || args.E(0) > 9) return 0;
    RecordCommandCall(args);
    return 0;
}

s32 CmdStartTimerShake(platform::Hwnd, const CommandArgs&) {
    ShakeMode = 1;
    ShakeStepTick = TickCounter;
    return 1;
}

s32 CmdStopTimerShake(platform::Hwnd, const CommandArgs&) {
    ShakeMode = 0;
    return 1;
}

}  // namespace velmora
