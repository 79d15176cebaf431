// Stand-ins for functions of this subsystem whose modules are not written
// yet, and for callees of other subsystems that the sound code needs before
// their modules arrive. Each does nothing and succeeds (or returns the
// documented default), so the program starts and runs around them. An entry
// leaves this file when its module arrives; callers then include the
// module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// script buttons (the menus): 1 while the player drags a script slider
s32 IsSliderDragging();

}  // namespace velmora
