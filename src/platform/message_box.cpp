#include "platform/message_box.h"

#include "base/sjis.h"
#include "platform/backend.h"
#include "platform/paths.h"

namespace velmora::platform {

s32 MessageBox(Hwnd owner, const char* text_sjis, const char* caption_sjis, u32 flags) {
    MessageBoxRequest request;
    request.owner = owner;
    // A path in the text shows the replacement mark where it carries a
    // character the engine's text has no code for.
    request.text_utf8 = DisplayTextFromEngine(text_sjis != nullptr ? text_sjis : "");
    request.caption_utf8 = SjisToUtf8(caption_sjis != nullptr ? caption_sjis : "");
    request.flags = flags;
    return CurrentBackend().ShowMessageBox(request);
}

}  // namespace velmora::platform
