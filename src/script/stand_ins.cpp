#include "script/stand_ins.h"

namespace velmora {

s32 DemoMode = 0;
s32 DemoAbortable = 0;
s32 DemoAborted = 0;
s32 SceneReplayMode = 0;
s32 ScriptSaveAllowed = 1;

s32 SaveExists = 1;
void FindNewestSave(platform::Hwnd) {}
s32 ApplySnapshot(platform::Hwnd, const u8*) { return 1; }

s32 RequestedSystemScenario = -1;
s32 CallSystemScenario(platform::Hwnd, s32 target) {
    RequestedSystemScenario = target;
    return 1;
}

u8* ResumeSnapshot = nullptr;
void RestoreValuesKeptAtEntry(s32) {}


SaveCaptionState SaveCaption;

}  // namespace velmora
