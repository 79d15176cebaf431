// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"
#include "media/stand_ins.h"
// The popup and the message box have landed; their callers find them here.
#include "text/message_box.h"
#include "text/system_buttons.h"

namespace velmora {

// hover hints
extern s32 HoverHintsEnabled;
extern s32 HoveredPopupItem;
void TickHint(platform::Hwnd hwnd);
void HideHint(platform::Hwnd hwnd, s32 restart);

// text windows: the window chosen by the script
extern s32 MessageWindowId;

// backlog viewer
extern s32 BacklogOpen;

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

// button screen
void FreeButtonScreen();


// hover hints
void HideHintIfItemChanged(platform::Hwnd hwnd);

// backlog viewer
void BacklogStepUp(platform::Hwnd hwnd);
void BacklogStepDown(platform::Hwnd hwnd);
void BacklogPageUp(platform::Hwnd hwnd);
void BacklogPageDown(platform::Hwnd hwnd);
void CloseBacklog(platform::Hwnd hwnd);
s32 FindBacklogLineVoice(s32 row, s32 rows);
s32 FindBacklogLineVoiceEntry(s32 row, s32 rows);
void RunBacklogScrollBar(platform::Hwnd hwnd);

// system buttons: the hovered item, leaving skip and auto mode, hover and
// clicks, and the canvas-to-window mapping of the virtual full screen
extern s32 SystemButtonHover;
s32 UpdateHover(platform::Hwnd hwnd);
s32 OnSystemButtonClick(platform::Hwnd hwnd);
void ForgetHoveredPanel();
Point ScalePointToScreen(Point canvas);

// name entry: the names that the text macros insert
extern char PlayerName[20];
extern char FamilyName[50];

// The choice box's callees of modules not written yet.
// system buttons: the enable byte of each button id, and the window-to-canvas
// mapping of the virtual full screen
constexpr s32 kSystemButtonCount = 28;
extern u8 SystemButtonEnable[kSystemButtonCount];
Point ScalePointToCanvas(Point window);
// page buffer and backlog ring: the voice logged with a ring line, -1 none
s32 BacklogLineVoice(s32 ring_index);

// Later callees of the text windows, the renderer and the page buffer.

// sound ids and channel roles: what each channel plays, and whether a
// speaker's voice is on ("voicechr")
bool IsSpeakerVoiceEnabled(s32 bits);

// system buttons: the button under the pointer (-1 none), its hover drawing,
// and the canvas-to-window mapping of a rectangle
s32 HitTestSystemButtons(platform::Hwnd hwnd);
void DrawPanelHover(platform::Hwnd hwnd, s32 item);
Rect ScaleRectToScreen(Rect canvas);

// backlog viewer: the hovered and selected rows, and the row map the kind-2
// page fills (the first row of each row's page, the ring index drawn there;
// -1 for separators)
constexpr s32 kBacklogRowMapSize = 32;
extern s32 BacklogHoveredRow;
extern s32 BacklogSelectedRow;
extern s32 BacklogRowGroup[kBacklogRowMapSize];
extern s32 BacklogRowRing[kBacklogRowMapSize];
// Every entry of both row arrays -1.
void ClearBacklogRowMap();
// system buttons: the view's row bands drawn plain again
void RestoreBacklogRows(platform::Hwnd hwnd, s32 id, s32 rows, s32 present);

}  // namespace velmora
