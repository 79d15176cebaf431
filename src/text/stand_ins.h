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

// in-game message box and popup
extern s32 MessageBoxOpen;
extern s32 PopupState;
platform::sptr ModalWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);

// text windows: the window chosen by the script
extern s32 MessageWindowId;

// system buttons
extern s32 SkipMode;
extern s32 AutoMode;
extern s32 SaveButtonEnabled;
void UpdateSystemButtons(platform::Hwnd hwnd, s32 hide, s32 skip, s32 automatic, s32 backlog, s32 voice);
void SetHoverMode(platform::Hwnd hwnd, s32 value);
s32 CanSave(s32 argument);
s32 CanLoad();
s32 CanOpenSettings();

// choice box and script buttons
extern s32 ChoiceSkinPicture;
extern s32 MenuWaitState;
extern s32 ShownSlotThumbnail;
void ClearButtonTable();
void ClearThumbnailButtonTable();


// in-game message box and popup: the popup's place and size on the canvas
struct Image;
struct PopupSurfaceState {
    Image* image = nullptr;
    s32 x = 0;
    s32 y = 0;
    s32 w = 0;
    s32 h = 0;
};
extern PopupSurfaceState PopupSurface;

// hover hints: 1 while a message box is open or the point is on the hint
s32 HitTestPopup(platform::Hwnd hwnd, Point screen);

// system buttons: the hovered item, leaving skip and auto mode, hover and
// clicks, and the canvas-to-window mapping of the virtual full screen
extern s32 SystemButtonHover;
void CancelSkip();
void CancelAuto();
s32 UpdateHover(platform::Hwnd hwnd);
s32 OnSystemButtonClick(platform::Hwnd hwnd);
void ForgetHoveredPanel();
Point ScalePointToScreen(Point canvas);

// popup: its overlay step of the frame composer, given the rectangle being
// composed
struct Size;
void DrawPopupOverlay(platform::Hwnd hwnd, const Image& target, Point origin, const Size& size);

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

// The hover hints' callees in the popup and the script buttons.
// popup: the text measure from a starting size (lines of at most 48 bytes,
// 12 pixels a byte, 27 a line plus 3); PopupSurface given a w x h 32-bit
// buffer (0 when none); the nine-slice frame drawn into it, clipped; the
// text block drawn in white, centred across, its first line's top at
// (h - block height + top_adjust) / 2 (0 for an empty text)
Size MeasurePopupText(const char* text, Size start);
s32 PreparePopupSurface(s32 width, s32 height);
void DrawPopupFrame(Rect clip);
s32 DrawPopupTextBlock(const char* text, s32 top_adjust);
// script buttons: the button under the pointer, -1 none
s32 HitTestScriptButtons(platform::Hwnd hwnd);

}  // namespace velmora
