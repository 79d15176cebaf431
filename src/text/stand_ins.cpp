#include "text/stand_ins.h"

#include "platform/messages.h"

namespace velmora {

s32 MessageBoxOpen = 0;
s32 PopupState = 0;
platform::sptr ModalWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    return platform::DefWindowProc(hwnd, message, wparam, lparam);
}

s32 HoverHintsEnabled = 0;
s32 HoveredPopupItem = -1;
void TickHint(platform::Hwnd) {}
void HideHint(platform::Hwnd, s32) {}

s32 HasWaitIndicatorPos() { return 0; }
void ToggleWaitIndicator(platform::Hwnd, s32) {}

s32 CurrentTextWindow = 0;
s32 VisibleWindowList[kTextWindowCount];
s32 MessageWindowId = 0;
void HideTextWindow(s32, s32) {}
void CloseCurrentTextWindow(s32, s32) {}
s32 LoadTextWindowPanels(platform::Hwnd, s32, s32) { return 1; }
void ForgetTextPanelPictures() {}

s32 PageLineCount = 0;
s32 CurrentVoiceId = -1;

s32 BacklogWriteIndex = 0;
void ResetPageBufferAndBacklog() {}
void CommitPageToBacklog(platform::Hwnd) {}

s32 BacklogOpen = 0;

s32 SkipMode = 0;
s32 AutoMode = 0;
s32 SaveButtonEnabled = 1;
void UpdateSystemButtons(platform::Hwnd, s32, s32, s32, s32, s32) {}
void SetHoverMode(platform::Hwnd, s32) {}
s32 CanSave(s32) { return 1; }
s32 CanLoad() { return 1; }
s32 CanOpenSettings() { return 1; }

s32 ChoiceBoxClosed = 2;
s32 ChoiceSkinPicture = 0;
s32 MenuWaitState = 0;
s32 ShownSlotThumbnail = -100;
void ClearButtonTable() {}
void ClearThumbnailButtonTable() {}

void FreeButtonScreen() {}

void DeleteTextFonts() {}
void SetGlyphAntialias(s32) {}
void FreeGlyphBuffers() {}
void ClearGlyphCache() {}

const char* ExpandTextMacros(const char* text) { return text; }

}  // namespace velmora
