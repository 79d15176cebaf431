// The text windows and their styles: the 16 windows each name a style and a
// place and own a 32-bit text layer; the 3 styles fix the panels, the text
// geometry, the fonts and the wait indicator's place. Also the visible list
// that the frame composer draws bottom to top, the panel loading by the
// "messwa" setting, the hit test, the dirty-rectangle helpers and the two
// help pictures of the message box.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/glyph_source.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kTextWindowCount = 16;
constexpr s32 kTextStyleCount = 3;
// The backlog view's window.
constexpr s32 kBacklogWindow = 15;
// loadedMesswa when no panel is loaded.
constexpr s32 kNoPanelsLoaded = 100;

struct TextStyle {
    s32 panelBase = 0;
    s32 originX = 0, originY = 0;
    s32 originNoSpeakerX = 0, originNoSpeakerY = 0;
    s32 nameMode = 0;
    s32 hideNameBrackets = 0;
    s32 nameX = 0, nameRight = -1, nameY = 0;
    s32 linesPerPage = 0;
    s32 charsPerLine = 0;
    s32 indicatorX = -1, indicatorY = -1;
    s32 reserved = 0;
    s32 mainFace = 1, mainSize = 24, mainWeightSmooth = 400, mainWeightPlain = 400;
    s32 rubyFace = 1, rubyWeightSmooth = 400, rubyWeightPlain = 400;
    s32 nameFace = 1, nameSize = 0, nameWeightSmooth = 400, nameWeightPlain = 400;
    s32 cellSize = 24;
    s32 linePitch = 37;
    Image livePanel;
    Image namePlatePanel;
    Image pristinePanel;
    s32 firstSystemButton = 0, systemButtonCount = 0;
    s32 followsMesswa = 1;
    s32 loadedMesswa = kNoPanelsLoaded;
};
extern TextStyle TextStyleTable[kTextStyleCount];

struct TextWindow {
    s32 style = 0;
    s32 x = 0;
    s32 y = 0;
    Image textLayer;
    s32 panelVariant = 0;  // 1: the name-plate panel
    s32 pageRingIndex = 0;
};
extern TextWindow TextWindowTable[kTextWindowCount];

// Window ids bottom to top, ended by the first -1.
extern s32 VisibleWindowList[kTextWindowCount];
extern s32 SavedVisibleWindowList[kTextWindowCount];
extern s32 CurrentTextWindow;
extern s32 FaceHiddenByBacklog;
// The window the script chose for its messages (saved with the game).
extern s32 MessageWindowId;
// Face names (CP932): 0 the gothic face, 1 the mincho face.
extern const char* const FontFaceTable[2];

// The help pictures the message box and the hints draw (frame skin, button
// sheet), with the entry each slot holds (-1 none).
extern Image HelpPageImages[2];
extern s32 HelpPageIds[2];

// The style record of a window; style 0's for an id outside the table.
const TextStyle& WindowStyle(s32 window);

Point GetTextOrigin(s32 window);
Point GetTextOriginNoSpeaker(s32 window);
// Where a speaker line starts; centred between nameX and nameRight on the
// bracketed name when nameRight is 0 or more.
Point GetNameLinePosition(s32 window, const char* line);
s32 HasWaitIndicatorPos(s32 window);
Point GetWaitIndicatorPos(s32 window);
const Image& GetWindowImage(s32 window);
const Image& GetPristinePanel(s32 window);
Rect GetWindowScreenRect(s32 window);
s32 GetMainFontSize(s32 window);
s32 GetNameFontSize(s32 window);
s32 GetCellSize(s32 window);
s32 GetLinePitch(s32 window);
s32 GetNameMode(s32 window);
s32 GetHideNameBrackets(s32 window);
// Fonts of the window's style at `size` (the style's own size when size <= 0);
// the ruby font is half of it. The caller deletes them.
platform::Hfont CreateMessageFont(s32 window, s32 size);
platform::Hfont CreateRubyFont(s32 window, s32 size);
platform::Hfont CreateNameFont(s32 window, s32 size);

// id -1: whether any window is shown.
s32 IsTextWindowShown(s32 id);
// id -1 hides every window. 0 when there was nothing to hide.
s32 HideTextWindow(s32 id, s32 present);
// 0 when the list is full.
s32 ShowTextWindowOnTop(s32 id);
void SaveAndHideTextWindows(s32 present);
void RestoreSavedTextWindows(platform::Hwnd hwnd);
// 1 + the topmost shown window under the packed screen point, or 0.
s32 HitTestTextWindows(platform::Hwnd hwnd, platform::sptr packed_point);

// The style's panels, then the window's text layer and style; 1 on success.
s32 LoadTextWindowPanels(platform::Hwnd hwnd, s32 style, s32 window);
s32 LoadStylePanels(platform::Hwnd hwnd, s32 style);
// Every style's panels counted as not loaded (process start).
void ForgetTextPanelPictures();
void OpenWindowForPage(platform::Hwnd hwnd, s32 kind, s32 named_speaker_line);
void PresentCurrentWindow();
void ClearCurrentWindowText(s32 present);
void CloseCurrentTextWindow(platform::Hwnd hwnd, s32 clear);

void MakeEmptyRect(Rect* rect);
// A rectangle with left >= right or top >= bottom changes nothing.
void UnionIntoRect(Rect* rect, s32 left, s32 top, s32 right, s32 bottom);
bool IsEmptyRect(const Rect& rect);
// Presents a changed rectangle of the canvas at once; nothing when it is
// empty.
void PresentTextRect(const Rect& rect);

// Loads each help picture (id >= 0) that its slot does not hold yet; 0 as
// soon as one fails.
s32 LoadHelpPages(platform::Hwnd hwnd, s32 first, s32 second);
s32 LoadHelpImageGuarded(platform::Hwnd hwnd, s32 entry, Image* image);
s32 LoadHelpTextGuarded(platform::Hwnd hwnd, s32 entry, char* buffer);

// Every panel and text layer of the styles and windows (engine shutdown).
void ReleaseTextWindowImages();
// The initial windows and styles; releases every panel and text layer.
void ResetTextWindows();

}  // namespace velmora
