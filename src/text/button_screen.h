// The button screen: the full picture behind the script buttons of the
// title, save, load and settings screens, with the button sheet their state
// pictures are cut from.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

// Drawn centred; also where a button's area is restored from.
extern Image ButtonScreenImage;
extern Image ButtonHighlightImage;
// The sheet's picture number + 20, -1 when none is held.
extern s32 ButtonHighlightNumber;

// 1 when the picture is shown and the sheet loaded. The picture goes to
// "backbuf" unpresented while the scene is prepared or hidden.
s32 ShowButtonScreen(platform::Hwnd hwnd, s32 picture, s32 sheet, s32 kind);
void FreeButtonScreen();

}  // namespace velmora
