#include "script/stand_ins.h"

#include "frame/main_window.h"
#include "platform/windows.h"

namespace velmora {

s32 DemoMode = 0;
s32 DemoAbortable = 0;
s32 DemoAborted = 0;
s32 SceneReplayMode = 0;
s32 ScriptSaveAllowed = 1;

void MarkTextRead(platform::Hwnd, s32) {}
void ClearLocalVars() {}
void MarkScenarioVisited(s32) {}

// Only the built-in window position for now: the window opens centred.
s32 LoadSystemSave(platform::Hwnd) {
    Rect desktop = platform::DesktopRect();
    s32 x = (desktop.right - desktop.left) / 2 - 400;
    s32 y = (desktop.bottom - desktop.top) / 2 - 300;
    WindowPosition = WindowPositionState{x, y, x, y};
    WindowedPosition = Point{x, y};
    return 1;
}
s32 WriteSystemSave(platform::Hwnd) { return 1; }

void FindNewestSave(platform::Hwnd) {}
s32 ApplySnapshot(platform::Hwnd, const u8*) { return 1; }

u8* ResumeSnapshot = nullptr;
void RestoreValuesKeptAtEntry(s32) {}

u32 TimeMark = 0;
s32 TimedWait(platform::Hwnd, s32, s32) { return 1; }

void ClearMessageQueueKinds() {}

SaveCaptionState SaveCaption;

}  // namespace velmora
