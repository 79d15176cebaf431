#include "text/stand_ins.h"

#include <algorithm>

#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/settings.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/waits.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/hover_hints.h"
#include "text/text_windows.h"

namespace velmora {

s32 MessageBoxOpen = 0;
s32 PopupState = 0;
platform::sptr ModalWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    return platform::DefWindowProc(hwnd, message, wparam, lparam);
}


s32 MessageWindowId = 0;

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


PopupSurfaceState PopupSurface;

s32 HitTestPopup(platform::Hwnd, Point) { return MessageBoxOpen != 0 ? 1 : 0; }


s32 SystemButtonHover = -1;
void CancelSkip() {}
void CancelAuto() {}
s32 UpdateHover(platform::Hwnd) { return -1; }
s32 OnSystemButtonClick(platform::Hwnd) { return 0; }
void ForgetHoveredPanel() {}
Point ScalePointToScreen(Point canvas) { return canvas; }


void DrawPopupOverlay(platform::Hwnd, const Image&, Point, const Size&) {}


u8 SystemButtonEnable[kSystemButtonCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                             1, 1, 1, 1, 1, 1, 1, 1};
Point ScalePointToCanvas(Point window) { return window; }
// Nothing is logged yet.
s32 BacklogLineVoice(s32) { return -1; }


// The speaker value below 5, else 4, against the "voicechr" mask.

s32 HitTestSystemButtons(platform::Hwnd) { return -1; }
void DrawPanelHover(platform::Hwnd, s32) {}
Rect ScaleRectToScreen(Rect canvas) { return canvas; }

void RestoreBacklogRows(platform::Hwnd, s32, s32, s32) {}

void DrawBacklogThumb(platform::Hwnd, s32) {}
// The scroll bar's zones only; the rows come with the system buttons.
s32 HitTestBacklogItems(platform::Hwnd hwnd) {
    if (platform::IsIconic(hwnd) || CurrentTextWindow != kBacklogWindow || ScrollDragState.state == 1) return -1;
    const Point p = PointerInCanvas(hwnd);
    const TextWindow& w = TextWindowTable[kBacklogWindow];
    const s32 x = p.x - w.x;
    const s32 y = p.y - w.y;
    if (x < kBacklogTrack.left || x >= kBacklogTrack.right || y < kBacklogTrack.top || y >= kBacklogTrack.bottom)
        return -1;
    if (y < ThumbOffset + 16) return 2000;
    if (y < ThumbOffset + 64) return 2002;
    return 2001;
}
void UpdateBacklogButtons(platform::Hwnd, s32) {}

Size MeasurePopupText(const char* text, Size start) {
    s32 lines = 0;
    s32 longest = 0;
    const char* p = text != nullptr ? text : "";
    for (;;) {
        while (*p == ' ' || *p == '\n') ++p;
        if (*p == '\0') break;
        s32 n = 0;
        while (n < 48 && p[n] != '\0' && p[n] != '\n') ++n;
        // A lead byte whose trail was not taken goes to the next line.
        if (n > 1 && SjisIsLeadAt(p, static_cast<size_t>(n - 1))) --n;
        longest = std::max(longest, n);
        ++lines;
        p += n;
    }
    return Size{std::max(start.width, 12 * longest), start.height + 27 * lines + 3};
}

namespace {
Image g_popup_buffer;
}
s32 PreparePopupSurface(s32 width, s32 height) {
    ReleaseImage(&g_popup_buffer);
    if (CreateImage(&g_popup_buffer, width, height, 4) == 0) return 0;
    PopupSurface.image = &g_popup_buffer;
    PopupSurface.w = width;
    PopupSurface.h = height;
    return 1;
}
void DrawPopupFrame(Rect) {}
s32 DrawPopupTextBlock(const char* text, s32) { return text != nullptr && text[0] != '\0' ? 1 : 0; }
// The first enabled button whose hit rectangle holds the pointer.
s32 HitTestScriptButtons(platform::Hwnd hwnd) {
    const Point p = PointerInCanvas(hwnd);
    for (s32 i = 0; i < kScriptButtonCount; ++i) {
        const ButtonEntry& b = ButtonTable[i];
        if ((b.flags & kButtonDisabled) != 0 || b.hitW <= 0 || b.hitH <= 0) continue;
        if (p.x >= b.hitX && p.x < b.hitX + b.hitW && p.y >= b.hitY && p.y < b.hitY + b.hitH) return i;
    }
    return -1;
}

}  // namespace velmora
