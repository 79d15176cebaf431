/*
 * Holds the script's command flags and a reset that must repeat their starting values, which are 1
 * for the two permissions.
 */
#include "script/command_state.h"

namespace velmora {

s32 DemoMode = 0;
s32 DemoAbortable = 0;
s32 DemoAborted = 0;
s32 SceneReplayMode = 0;
s32 ScriptSaveAllowed = 1;
s32 ScriptLoadAllowed = 1;
s32 SaveBlockedFlag = 0;

void ResetCommandFlags() {
    DemoMode = 0;
    DemoAbortable = 0;
    DemoAborted = 0;
    SceneReplayMode = 0;
    ScriptSaveAllowed = 1;
    ScriptLoadAllowed = 1;
    SaveBlockedFlag = 0;
}

}  // namespace velmora
