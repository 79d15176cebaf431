// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/save_pages.h"
#include "script/system_save.h"
#include "script/variables.h"
#include "script/waits.h"

namespace velmora {

// command state of the catalogue
extern s32 DemoMode;
extern s32 DemoAbortable;
extern s32 DemoAborted;
extern s32 SceneReplayMode;
extern s32 ScriptSaveAllowed;


// system scenarios
// Enters scenario 3 (save), 2 (load) or 4 (settings): 1 when entered, 0 when
// current already. The stand-in enters nothing; it keeps the latest target
// asked for (-1 none) so that its callers can be seen.
s32 CallSystemScenario(platform::Hwnd hwnd, s32 target);
extern s32 RequestedSystemScenario;
// The story snapshot taken when a system scenario was entered.
extern u8* ResumeSnapshot;
// Puts back the values kept at the entry: the window state, and with story
// set also the scene-replay mode, the replay jump and the resume-record flag.
void RestoreValuesKeptAtEntry(s32 story);

// name entry and the in-game message box, until they land
void RunNameEntry(platform::Hwnd hwnd, s32 mode);
// kind 0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No; the answer (IDOK,
// IDCANCEL, IDYES, IDNO), -1 for a kind that shows nothing
s32 ShowInGameMessageBox(platform::Hwnd hwnd, const char* text, s32 kind, s32 interruptible);

}  // namespace velmora
