// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/image.h"
#include "media/stand_ins.h"
#include "platform/win_defs.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"

namespace velmora {

// text windows: the window chosen by the script
extern s32 MessageWindowId;

// system buttons
extern s32 SaveButtonEnabled;
void UpdateSystemButtons(platform::Hwnd hwnd, s32 hide, s32 skip, s32 automatic, s32 backlog, s32 voice);
void SetHoverMode(platform::Hwnd hwnd, s32 value);

// choice box and script buttons
extern s32 ChoiceSkinPicture;
extern s32 MenuWaitState;
extern s32 ShownSlotThumbnail;
void ClearButtonTable();
void ClearThumbnailButtonTable();



// system buttons: the hovered item, leaving skip and auto mode, hover and
// clicks, and the canvas-to-window mapping of the virtual full screen
extern s32 SystemButtonHover;
s32 UpdateHover(platform::Hwnd hwnd);
s32 OnSystemButtonClick(platform::Hwnd hwnd);
void ForgetHoveredPanel();
Point ScalePointToScreen(Point canvas);


// The choice box's callees of modules not written yet.
// system buttons: the enable byte of each button id, and the window-to-canvas
// mapping of the virtual full screen
constexpr s32 kSystemButtonCount = 28;
extern u8 SystemButtonEnable[kSystemButtonCount];
Point ScalePointToCanvas(Point window);
// page buffer and backlog ring: the voice logged with a ring line, -1 none
s32 BacklogLineVoice(s32 ring_index);

// Later callees of the text windows, the renderer and the page buffer.

// system buttons: the button under the pointer (-1 none), its hover drawing,
// and the canvas-to-window mapping of a rectangle
s32 HitTestSystemButtons(platform::Hwnd hwnd);
void DrawPanelHover(platform::Hwnd hwnd, s32 item);
Rect ScaleRectToScreen(Rect canvas);

// system buttons: the view's row bands drawn plain again
void RestoreBacklogRows(platform::Hwnd hwnd, s32 id, s32 rows, s32 present);

// The backlog viewer's callees in the system buttons: the thumb drawn at a
// position (-1 none, the old one erased), the backlog item under the pointer
// (-1 none, 1000 + row, 2000 and 2001 the track, 2002 the thumb), and the
// row-voice button by the selection.
void DrawBacklogThumb(platform::Hwnd hwnd, s32 position);
s32 HitTestBacklogItems(platform::Hwnd hwnd);
void UpdateBacklogButtons(platform::Hwnd hwnd, s32 row_voice);

// The hover hints' callee in the script buttons.
// script buttons: the button under the pointer, -1 none
s32 HitTestScriptButtons(platform::Hwnd hwnd);
// The screen modes' callee in the script buttons: a button menu of the
// settings scenario waiting for input ends, so that it learns of a switch.
void EndButtonWaitForScreenMode(platform::Hwnd hwnd);

}  // namespace velmora
