#include "text/stand_ins.h"

#include "frame/main_window.h"
#include "graphics/compose.h"
#include "graphics/surfaces.h"
#include "platform/messages.h"
#include "script/waits.h"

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

s32 ChoiceSkinPicture = 0;
s32 MenuWaitState = 0;
s32 ShownSlotThumbnail = -100;
void ClearButtonTable() {}
void ClearThumbnailButtonTable() {}

void FreeButtonScreen() {}


PopupSurfaceState PopupSurface;

s32 HitTestPopup(platform::Hwnd, Point) { return MessageBoxOpen != 0 ? 1 : 0; }
void HideHintIfItemChanged(platform::Hwnd) {}

void HideWaitIndicator(platform::Hwnd, s32) {}

s32 IsTextWindowShown(s32 id) {
    for (s32 w : VisibleWindowList) {
        if (w == -1) break;
        if (id == -1 || w == id) return 1;
    }
    return 0;
}
s32 HitTestTextWindows(platform::Hwnd, platform::sptr) { return 0; }

s32 MessageDrawing = 0;
s32 NoReadMarkRender = 0;
s32 CharactersShown = 0;
s32 MessageSpeedOffset = 0;

// With nothing logged the backlog never opens, so only closing has work:
// the flags that the waits poll.
void BacklogStepUp(platform::Hwnd) {}
void BacklogStepDown(platform::Hwnd) {}
void BacklogPageUp(platform::Hwnd) {}
void BacklogPageDown(platform::Hwnd) {}
void CloseBacklog(platform::Hwnd) {
    CancelRequest = 0;
    BacklogCloseRequest = 0;
    BacklogOpen = 0;
}
s32 FindBacklogLineVoice(s32, s32) { return -1; }
s32 FindBacklogLineVoiceEntry(s32, s32) { return -1; }
void RunBacklogScrollBar(platform::Hwnd) {}

s32 SystemButtonHover = -1;
void CancelSkip() {}
void CancelAuto() {}
s32 UpdateHover(platform::Hwnd) { return -1; }
s32 OnSystemButtonClick(platform::Hwnd) { return 0; }
void ForgetHoveredPanel() {}
Point ScalePointToScreen(Point canvas) { return canvas; }
s32 HitTestSystemButtons(platform::Hwnd) { return -1; }
void DrawPanelHover(platform::Hwnd, s32) {}

TextWindow TextWindowTable[kTextWindowCount];
// No panels are loaded yet.
const Image& GetWindowImage(s32) {
    static const Image kNoPanel;
    return kNoPanel;
}
// The places of styles 0 and 1; the backlog style has none.
Point GetWaitIndicatorPos(s32 window) {
    if (window < 0 || window >= kTextWindowCount) return Point{-1, -1};
    switch (TextWindowTable[window].style) {
        case 0: return Point{766, 125};
        case 1: return Point{606, 182};
        default: return Point{-1, -1};
    }
}
s32 WaitIndicatorShown = 0;
Image WaitIndicatorImage;

void DrawPopupOverlay(platform::Hwnd, const Image&, Point, const Size&) {}

// The gothic and the mincho face.
const char* const FontFaceTable[2] = {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E",
                                      "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"};
void MakeEmptyRect(Rect* rect) { *rect = Rect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}; }
void UnionIntoRect(Rect* rect, s32 left, s32 top, s32 right, s32 bottom) {
    if (left >= right || top >= bottom) return;
    if (left < rect->left) rect->left = left;
    if (top < rect->top) rect->top = top;
    if (right > rect->right) rect->right = right;
    if (bottom > rect->bottom) rect->bottom = bottom;
}

char PlayerName[20];
char FamilyName[50];

// Until the transitions exist the prepared scene simply appears.
s32 SoftWipeIn(platform::Hwnd, s32, s32) {
    CopySurface(kSurfaceMainBuf, kSurfaceBackBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1);
    return 1;
}
u8 SystemButtonEnable[kSystemButtonCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                             1, 1, 1, 1, 1, 1, 1, 1};
Point ScalePointToCanvas(Point window) { return window; }
// Nothing is logged yet.
s32 BacklogLineVoice(s32) { return -1; }

}  // namespace velmora
