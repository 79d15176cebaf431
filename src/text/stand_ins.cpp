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
#include "text/message_box.h"
#include "text/text_windows.h"

namespace velmora {



s32 MessageWindowId = 0;

s32 SaveButtonEnabled = 1;
void UpdateSystemButtons(platform::Hwnd, s32, s32, s32, s32, s32) {}
void SetHoverMode(platform::Hwnd, s32) {}

s32 ChoiceSkinPicture = 0;
s32 MenuWaitState = 0;
s32 ShownSlotThumbnail = -100;
void ClearButtonTable() {}
void ClearThumbnailButtonTable() {}




s32 SystemButtonHover = -1;
s32 UpdateHover(platform::Hwnd) { return -1; }
s32 OnSystemButtonClick(platform::Hwnd) { return 0; }
void ForgetHoveredPanel() {}
Point ScalePointToScreen(Point canvas) { return canvas; }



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

void EndButtonWaitForScreenMode(platform::Hwnd) {}

}  // namespace velmora
