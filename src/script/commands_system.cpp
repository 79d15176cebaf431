// Handlers of the sound, movie and system commands.
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/stand_ins.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/stand_ins.h"
#include "script/variables.h"

namespace velmora {

s32 CmdNoAction(platform::Hwnd, const CommandArgs&) { return 1; }

s32 CmdRandomBelow(platform::Hwnd, const CommandArgs& args) {
    return static_cast<s32>(RandomBelow(static_cast<u32>(args.E(0))));
}

s32 CmdClearViewerExit(platform::Hwnd, const CommandArgs&) {
    ViewerExitFlag = 0;
    return 1;
}

s32 CmdScriptError(platform::Hwnd hwnd, const CommandArgs&) {
    FatalError(hwnd, kFatalScenarioCode, "");
    return 0;
}

// The flags are stored during the re-run too; only the result tells.
s32 CmdSetSaveLoadAllowed(platform::Hwnd, const CommandArgs& args) {
    RecordCommandCall(args);
    return ResumeRerunFlag != 0 ? 0 : 1;
}

s32 CmdSetSaveCaption(platform::Hwnd, const CommandArgs& args) {
    if (DemoAborted != 0 || GetVarBits(247, 1u << 13) != 0) return 1;
    RecordCommandCall(args);
    return 1;
}

s32 CmdSetSceneFlag(platform::Hwnd hwnd, const CommandArgs& args) {
    SetSceneFlag(hwnd, args.E(0));
    return 1;
}

s32 CmdSettingsToVars(platform::Hwnd, const CommandArgs&) {
    SettingsToVars();
    return 1;
}

// The settings screen's words become the settings, reach the sound channels
// and take effect.
s32 CmdVarsToSettings(platform::Hwnd hwnd, const CommandArgs&) {
    VarsToSettings();
    SaveVolumes();
    ApplyConfigChanges(hwnd);
    return 1;
}

s32 CmdClearReadMarks(platform::Hwnd, const CommandArgs&) {
    ClearReadMarks();
    return 1;
}

void PreludePrepareRedraw(platform::Hwnd hwnd, u8) { PrepareRedraw(hwnd, 1); }

}  // namespace velmora
