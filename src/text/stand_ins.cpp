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


s32 ChoiceSkinPicture = 0;
s32 MenuWaitState = 0;
s32 ShownSlotThumbnail = -100;
void ClearButtonTable() {}
void ClearThumbnailButtonTable() {}







// Nothing is logged yet.
s32 BacklogLineVoice(s32) { return -1; }


// The speaker value below 5, else 4, against the "voicechr" mask.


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
