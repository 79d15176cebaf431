// The system buttons of the text windows: skip, auto, backlog, voice replay,
// save, load, settings and hide-window drawn into the panels, with their
// enable states, hover and clicks; the backlog view's voiced rows and scroll
// bar zones; skip and auto mode, which the buttons switch and every wait
// ends; the tests that say whether saving, loading or the settings screen
// are allowed now; and the mapping of points between the canvas and the
// window in the virtual full screen.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kSystemButtonCount = 28;
// 1 enabled, 0 disabled, by button id.
extern u8 SystemButtonEnable[kSystemButtonCount];
// The item under the pointer: -1 none, a button id, 1000 + the first row of
// a backlog row group, 2000 the track above the thumb, 2001 below, 2002 the
// thumb.
extern s32 SystemButtonHover;

constexpr s32 kFirstBacklogRowItem = 1000;
constexpr s32 kBacklogTrackAbove = 2000;
constexpr s32 kBacklogTrackBelow = 2001;
constexpr s32 kBacklogThumbItem = 2002;
// The backlog view's buttons: closing it and replaying the selected row.
constexpr s32 kCloseBacklogButton = 20;
constexpr s32 kRowVoiceButton = 21;

// Where a button lies on its window's panel, and its sprite's column in the
// parts sheet (state s lies 25 lines below state 0).
struct SystemButtonPlace {
    s32 x, y, w, h;
    s32 spriteX, spriteW;
};
constexpr s32 kButtonSpriteHeight = 25;
// A button id without a place has w 0.
extern const SystemButtonPlace SystemButtonPlaces[kSystemButtonCount];

extern s32 SkipMode;
extern s32 AutoMode;

// Each argument 1 enables (by the button's rule), 0 disables, -1 leaves the
// button as it is. Redraws what changed. Returns 1.
s32 UpdateSystemButtons(platform::Hwnd hwnd, s32 hide, s32 skip, s32 automatic, s32 backlog, s32 voice);

// Each leaves its mode, when it is on, with the buttons it greyed enabled
// again and the cancel request dropped. Auto mode stays while a recorded
// click wait is answered.
void CancelSkip();
void CancelAuto();

// 1 when saving is allowed now; 0 for argument 1.
s32 CanSave(s32 argument);
s32 CanLoad();
s32 CanOpenSettings();

// 0 normal, 1 hover, 2 on or pressed, 3 disabled.
s32 SystemButtonState(s32 id, s32 hovered);
// The item under the pointer, redrawn when it changed.
s32 UpdateHover(platform::Hwnd hwnd);
// 1 when the click was a button's and its action was taken.
s32 OnSystemButtonClick(platform::Hwnd hwnd);
// The button under the pointer, -1 none (a clear pixel of a button is none).
s32 HitTestSystemButtons(platform::Hwnd hwnd);
// Draws every button of every shown window in its state.
void DrawPanelHover(platform::Hwnd hwnd, s32 hovered);
void SetHoverMode(platform::Hwnd hwnd, s32 value);
// The next hover update redraws, whatever it finds.
void ForgetHoveredPanel();

// The backlog view's items under the pointer (see SystemButtonHover).
s32 HitTestBacklogItems(platform::Hwnd hwnd);
void DrawBacklogHover(platform::Hwnd hwnd, s32 item);
// id: a row, or 1000 + a row. present: repaint at once.
void HighlightBacklogRows(platform::Hwnd hwnd, s32 id, s32 rows, s32 present);
void RestoreBacklogRows(platform::Hwnd hwnd, s32 id, s32 rows, s32 present);
// -1 erases the thumb and draws none.
void DrawBacklogThumb(platform::Hwnd hwnd, s32 position);
void EraseBacklogThumb(platform::Hwnd hwnd, s32 position);
// row_voice non-zero: the row-voice button may be used.
void UpdateBacklogButtons(platform::Hwnd hwnd, s32 row_voice);

// Canvas to window and back: scaled and moved in the virtual full screen,
// unchanged otherwise.
Point ScalePointToScreen(Point canvas);
Point ScalePointToCanvas(Point window);
Rect ScaleRectToScreen(Rect canvas);

void ResetSystemButtons();

}  // namespace velmora
