// The window system's message box: owner, CP932 text and caption, flags,
// answer. The backend shows it (or, headless, answers it from a script).
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

s32 MessageBox(Hwnd owner, const char* text_sjis, const char* caption_sjis, u32 flags);

}  // namespace velmora::platform
