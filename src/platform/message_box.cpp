#include "platform/message_box.h"

#include "base/sjis.h"
#include "platform/backend.h"

namespace velmora::platform {

s32 MessageBox(Hwnd owner, const char* text_sjis, const char* caption_sjis, u32 flags) {
    MessageBoxRequest request;
    request.owner = owner;
    request.text_utf8 = SjisToUtf8(text_sjis != nullptr ? text_sjis : "");
    request.caption_utf8 = SjisToUtf8(caption_sjis != nullptr ? caption_sjis : "");
    request.flags = flags;
    return CurrentBackend().ShowMessageBox(request);
}

}  // namespace velmora::platform
