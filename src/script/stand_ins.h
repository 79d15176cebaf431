// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/save_pages.h"
#include "script/system_scenarios.h"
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


// name entry and the in-game message box, until they land
void RunNameEntry(platform::Hwnd hwnd, s32 mode);
// kind 0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No; the answer (IDOK,
// IDCANCEL, IDYES, IDNO), -1 for a kind that shows nothing
s32 ShowInGameMessageBox(platform::Hwnd hwnd, const char* text, s32 kind, s32 interruptible);

}  // namespace velmora
