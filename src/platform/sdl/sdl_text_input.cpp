// The text-input service's place on the screen, and the dialog panel: both
// follow the native window the core's window falls in.
#include "platform/sdl/sdl_backend.h"

namespace velmora::platform {

Hwnd SdlBackend::NativeOwnerOf(Hwnd hwnd) const {
    for (Hwnd h = hwnd; h != kNoWindow;) {
        if (natives_.count(h) != 0) return h;
        auto v = views_.find(h);
        if (v == views_.end()) break;
        h = v->second.owner;
    }
    return natives_.empty() ? kNoWindow : natives_.begin()->first;
}

void SdlBackend::SetTextInputRect(const Rect& screen) {
    const Hwnd native = NativeOwnerOf(dialog_owner_);
    auto v = views_.find(native);
    auto n = natives_.find(native);
    if (v == views_.end() || n == natives_.end()) return;
    SDL_Rect r{screen.left - v->second.client.left, screen.top - v->second.client.top + n->second.strip,
               screen.right - screen.left, screen.bottom - screen.top};
    SDL_SetTextInputRect(&r);
}

void SdlBackend::DialogChanged(Hwnd owner, const Rect& place, const u32* pixels) {
    KeepMenuPicture(dialog_, place, pixels);
    dialog_shown_ = pixels != nullptr;
    dialog_owner_ = owner;
    if (Native* n = Find(NativeOwnerOf(owner))) Present(*n);
}

}  // namespace velmora::platform
