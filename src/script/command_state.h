// Engine-wide flags that only the script's system commands set: the demo,
// the scene replay, and what the script allows on the save and load screens.
#pragma once
#include "base/types.h"

namespace velmora {

// Demo mode (the script runs unattended): whether a click or key may end it,
// and whether one did.
extern s32 DemoMode;
extern s32 DemoAbortable;
extern s32 DemoAborted;
// 0 the story; 1 to 3 a scene replayed from the bonus menus.
extern s32 SceneReplayMode;
// What the script allows (both 1 after a new game).
extern s32 ScriptSaveAllowed;
extern s32 ScriptLoadAllowed;
// While set saving is refused (a replayed scene).
extern s32 SaveBlockedFlag;

void ResetCommandFlags();

}  // namespace velmora
