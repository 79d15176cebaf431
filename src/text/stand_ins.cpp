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
#include "text/hover_hints.h"
#include "text/message_box.h"
#include "text/text_windows.h"

namespace velmora {



s32 MessageWindowId = 0;


s32 ChoiceSkinPicture = 0;







// Nothing is logged yet.
s32 BacklogLineVoice(s32) { return -1; }


// The speaker value below 5, else 4, against the "voicechr" mask.



}  // namespace velmora
