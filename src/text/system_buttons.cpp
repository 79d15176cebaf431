#include "text/system_buttons.h"

#include "frame/main_window.h"
#include "frame/startup.h"
#include "media/music.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/stand_ins.h"
#include "script/variables.h"
#include "text/stand_ins.h"

namespace velmora {

s32 SkipMode = 0;
s32 AutoMode = 0;

namespace {
constexpr u32 kSaveLockedBit = 1u << 13;  // of word 247
constexpr s32 kLeave = -1;
}  // namespace

void CancelSkip() {
    if (SkipMode == 0) return;
    SkipMode = 0;
    UpdateSystemButtons(MainWindow, kLeave, 1, kLeave, 1, 1);
    CancelRequest = 0;
}

void CancelAuto() {
    if (AutoMode == 0 || ClickWaitResult != 0) return;
    AutoMode = 0;
    UpdateSystemButtons(MainWindow, kLeave, kLeave, 1, 1, kLeave);
    CancelRequest = 0;
}

s32 CanSave(s32 argument) {
    if (argument == 1) return 0;
    // The title, load and settings screens have nothing to save.
    const s32 scenario = ScriptPosition.scenario;
    if (scenario == 0 || scenario == 3 || scenario == 4) return 0;
    if (SceneReplayMode != 0 || ScriptSaveAllowed == 0 || GetVarBits(247, kSaveLockedBit) != 0) return 0;
    if (DemoMode != 0 || ResumeRerunFlag != 0 || SaveBlockedFlag != 0) return 0;
    return 1;
}

s32 CanLoad() {
    return SaveExists != 0 && ScriptLoadAllowed != 0 && SceneReplayMode == 0 && DemoMode == 0 &&
                   ResumeRerunFlag == 0
               ? 1
               : 0;
}

s32 CanOpenSettings() { return SystemScreenActive != 0 || DemoMode != 0 || ResumeRerunFlag != 0 ? 0 : 1; }

}  // namespace velmora
