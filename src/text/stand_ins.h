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

namespace velmora {

// in-game message box and popup
extern s32 MessageBoxOpen;
extern s32 PopupState;
platform::sptr ModalWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);

// hover hints
extern s32 HoverHintsEnabled;
extern s32 HoveredPopupItem;
void TickHint(platform::Hwnd hwnd);
void HideHint(platform::Hwnd hwnd, s32 restart);

// wait indicator
s32 HasWaitIndicatorPos();
void ToggleWaitIndicator(platform::Hwnd hwnd, s32 step);

// text windows
constexpr s32 kTextWindowCount = 16;
extern s32 CurrentTextWindow;
extern s32 VisibleWindowList[kTextWindowCount];
extern s32 MessageWindowId;
void HideTextWindow(s32 window, s32 present);
void CloseCurrentTextWindow(s32 present, s32 clear);
s32 LoadTextWindowPanels(platform::Hwnd hwnd, s32 style, s32 window);
void ForgetTextPanelPictures();

// message renderer
extern s32 PageLineCount;
extern s32 CurrentVoiceId;

// page buffer and backlog ring
extern s32 BacklogWriteIndex;
void ResetPageBufferAndBacklog();
void CommitPageToBacklog(platform::Hwnd hwnd);

// backlog viewer
extern s32 BacklogOpen;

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

// button screen
void FreeButtonScreen();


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
void HideHintIfItemChanged(platform::Hwnd hwnd);

// wait indicator
void HideWaitIndicator(platform::Hwnd hwnd, s32 immediate);

// text windows: id -1 asks whether any is shown; the hit test answers 1 + the
// topmost window's id under a packed screen point, or 0
s32 IsTextWindowShown(s32 id);
s32 HitTestTextWindows(platform::Hwnd hwnd, platform::sptr packed_point);

// message renderer: drawing a message, reading a page back without read
// marks, characters shown of the message, and its text-speed offset
extern s32 MessageDrawing;
extern s32 NoReadMarkRender;
extern s32 CharactersShown;
extern s32 MessageSpeedOffset;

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
void CancelSkip();
void CancelAuto();
s32 UpdateHover(platform::Hwnd hwnd);
s32 OnSystemButtonClick(platform::Hwnd hwnd);
void ForgetHoveredPanel();
Point ScalePointToScreen(Point canvas);
// the button id under the pointer, -1 none; the hover drawn over every shown
// window's buttons
s32 HitTestSystemButtons(platform::Hwnd hwnd);
void DrawPanelHover(platform::Hwnd hwnd, s32 hovered);

// text windows and the wait indicator, as the frame composer reads them: a
// window's place and text layer, its panel, the indicator's offset on it
struct TextWindow {
    s32 style = 0;
    s32 x = 0;
    s32 y = 0;
    Image textLayer;
    s32 panelVariant = 0;
    s32 pageRingIndex = 0;
};
extern TextWindow TextWindowTable[kTextWindowCount];
const Image& GetWindowImage(s32 window);
Point GetWaitIndicatorPos(s32 window);
extern s32 WaitIndicatorShown;
extern Image WaitIndicatorImage;

// popup: its overlay step of the frame composer, given the rectangle being
// composed
struct Size;
void DrawPopupOverlay(platform::Hwnd hwnd, const Image& target, Point origin, const Size& size);

// text windows: the face names the styles use (CP932), and the
// dirty-rectangle helpers of all text drawing
extern const char* const FontFaceTable[2];
void MakeEmptyRect(Rect* rect);
void UnionIntoRect(Rect* rect, s32 left, s32 top, s32 right, s32 bottom);

// name entry: the names that the text macros insert
extern char PlayerName[20];
extern char FamilyName[50];

// The choice box's callees of modules not written yet.
// transition catalogue: the soft wipe in from "backbuf"; shows it at once
s32 SoftWipeIn(platform::Hwnd hwnd, s32 speed, s32 ramp);
// system buttons: the enable byte of each button id, and the window-to-canvas
// mapping of the virtual full screen
constexpr s32 kSystemButtonCount = 28;
extern u8 SystemButtonEnable[kSystemButtonCount];
Point ScalePointToCanvas(Point window);
// page buffer and backlog ring: the voice logged with a ring line, -1 none
s32 BacklogLineVoice(s32 ring_index);

}  // namespace velmora
