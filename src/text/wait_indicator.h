// The wait indicator: the small triangle that blinks on the current text
// window while a click wait at a page end polls. The 50 ms timer steps the
// blinking; the frame composer draws the image while the shown flag is set.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

extern Image WaitIndicatorImage;
// The style the image was last made for; -1 none.
extern s32 WaitIndicatorStyle;
extern s32 WaitIndicatorShown;

// Makes the image for the current window's style unless it is made; 1 also
// for a style without an indicator place, 0 when the image cannot be had.
s32 PrepareWaitIndicator(platform::Hwnd hwnd);
void ClearWaitIndicatorFlag();
void ShowWaitIndicator(platform::Hwnd hwnd, s32 immediate);
void HideWaitIndicator(platform::Hwnd hwnd, s32 immediate);
void ToggleWaitIndicator(platform::Hwnd hwnd, s32 immediate);

void ResetWaitIndicator();

}  // namespace velmora
