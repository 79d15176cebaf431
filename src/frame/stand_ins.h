// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// system report
void ReadFileVersionText();
// the menu's Information command: shows nothing yet
void ShowSystemInfo(platform::Hwnd hwnd);

// update check: 1 when a newer release is offered; none is yet
s32 CheckForUpdate(platform::Hwnd hwnd);

// system report: the program's file version, "%d.%d%d"
extern char ExeVersionText[12];

}  // namespace velmora
