// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// command state of the catalogue
extern s32 DemoMode;
extern s32 DemoAbortable;
extern s32 DemoAborted;
extern s32 SceneReplayMode;
extern s32 ScriptSaveAllowed;

// read marks and local words
void MarkTextRead(platform::Hwnd hwnd, s32 set);
void ClearLocalVars();
void MarkScenarioVisited(s32 n);

// the system save file
s32 LoadSystemSave(platform::Hwnd hwnd);
s32 WriteSystemSave(platform::Hwnd hwnd);

// save pages
void FindNewestSave(platform::Hwnd hwnd);
s32 ApplySnapshot(platform::Hwnd hwnd, const u8* snapshot);

// system scenarios
// The story snapshot taken when a system scenario was entered.
extern u8* ResumeSnapshot;
// Puts back the values kept at the entry: the window state, and with story
// set also the scene-replay mode, the replay jump and the resume-record flag.
void RestoreValuesKeptAtEntry(s32 story);

// command waits
extern u32 TimeMark;
// 1 when the time ran out, 0 when the wait ended early.
s32 TimedWait(platform::Hwnd hwnd, s32 tenths, s32 click_ends);

// message-line queue
void ClearMessageQueueKinds();

// save captions
struct SaveCaptionState {
    char title[60] = {};
    s32 day_flag = 0;
};
extern SaveCaptionState SaveCaption;

}  // namespace velmora
