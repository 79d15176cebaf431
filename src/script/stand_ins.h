// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/save_pages.h"  // kSlotsPerPage
#include "script/system_save.h"
#include "script/variables.h"
#include "script/waits.h"

namespace velmora {



// name entry, until it lands
void RunNameEntry(platform::Hwnd hwnd, s32 mode);

// script buttons: a slider shows and sets a volume category
void LinkSliderToVolume(s32 slider, s32 category);

// save pages: 7 for each slot of the current page that holds a save, else 0
extern u8 SlotFilledFlags[kSlotsPerPage];


}  // namespace velmora
