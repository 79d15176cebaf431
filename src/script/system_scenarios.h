// The load, save and settings screens (scenarios 2, 3 and 4) run in place of
// the story. Entering one keeps what the way back needs: a resume frame on
// the call stack, the story's snapshot and the thumbnail a save shows.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/save_pages.h"

namespace velmora {

constexpr s32 kLoadScreenScenario = 2;
constexpr s32 kSaveScreenScenario = 3;
constexpr s32 kSettingsScreenScenario = 4;

// Enters scenario `target`: 1 when entered, 0 when it is current already or
// the call stack has no room for the resume frame (fatal error 9).
s32 CallSystemScenario(platform::Hwnd hwnd, s32 target);
// The latest screen asked for (-1 none), whether entered or not; the menu
// and button tests read it.
extern s32 RequestedSystemScenario;
// The story snapshot the final return of a system screen applies.
extern u8 ResumeSnapshot[kGameSnapshotSize];
// Puts back the values kept at the entry: the menu wait state, and with
// story set also the scene-replay mode and the replay jump.
void RestoreValuesKeptAtEntry(s32 story);

// The parts picture (3024 + v) that stands for background picture `id` in a
// save thumbnail: v 0-6; -1 for a screenshot (below 2000), -2 for black
// (2056 and up).
s32 GetThumbnailSubstitute(s32 id);
// Makes the thumbnail in svbuf from the current background.
void MakeSaveThumbnail(platform::Hwnd hwnd);

// Command 174: the save screen.
s32 CmdEnterSaveScreen(platform::Hwnd hwnd, const CommandArgs& args);

void ResetSystemScenariosState();

}  // namespace velmora
