// Hover hints: a small framed popup explaining the system button or script
// button the pointer rests on, shown after 20 timer ticks and hidden after
// 100 or when the pointer reaches another item; the same popup carries a
// slider's volume label while it is dragged.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// The hover-hint setting (word 252 bit 15).
extern s32 HoverHintsEnabled;
// The hinted item: a script button index or a help-text number, -1 none.
extern s32 HoveredPopupItem;
// TickCounter when the pointer last came to rest, and when the shown hint
// appeared; -1 none.
extern s32 HintHoverStart;
extern s32 HintShownTick;

// The help entry of a system button's hint, -1 for none.
s32 HintHelpEntry(s32 button);

void TickHint(platform::Hwnd hwnd);
void HideHintIfItemChanged(platform::Hwnd hwnd);
void HideHint(platform::Hwnd hwnd, s32 restart);
// anchored: item is a script button and the hint sits centred above it;
// else it goes 32 pixels below the pointer. 1 when shown.
s32 ShowHint(platform::Hwnd hwnd, s32 item, s32 anchored, const char* text, s32 present);
void ShowHintAtButton(platform::Hwnd hwnd, s32 button, const char* text);


// The pointer in canvas coordinates (the virtual full screen undone).
Point PointerInCanvas(platform::Hwnd hwnd);

void ResetHoverHints();

}  // namespace velmora
