// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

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
extern s32 ChoiceBoxClosed;
extern s32 ChoiceSkinPicture;
extern s32 MenuWaitState;
extern s32 ShownSlotThumbnail;
void ClearButtonTable();
void ClearThumbnailButtonTable();

// button screen
void FreeButtonScreen();

// fonts, glyphs and the glyph cache
void DeleteTextFonts();
void SetGlyphAntialias(s32 on);
void FreeGlyphBuffers();
void ClearGlyphCache();

// text macros
const char* ExpandTextMacros(const char* text);

}  // namespace velmora
