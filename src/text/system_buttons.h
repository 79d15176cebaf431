// The system buttons of the text windows: skip and auto mode, which the
// buttons switch and every wait ends, and the tests that say whether saving,
// loading or the settings screen are allowed now.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

extern s32 SkipMode;
extern s32 AutoMode;

// Each leaves its mode, when it is on, with the buttons it greyed enabled
// again and the cancel request dropped. Auto mode stays while a recorded
// click wait is answered.
void CancelSkip();
void CancelAuto();

// 1 when saving is allowed now; 0 for argument 1.
s32 CanSave(s32 argument);
s32 CanLoad();
s32 CanOpenSettings();

}  // namespace velmora
