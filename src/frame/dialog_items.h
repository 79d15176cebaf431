// One control of a dialog focused or enabled, as the screen-mode warning and
// the name entry's keyboard dialog do it.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

void FocusDialogItem(platform::Hwnd dialog, u32 id);
void EnableDialogItem(platform::Hwnd dialog, u32 id, s32 enable);

}  // namespace velmora
