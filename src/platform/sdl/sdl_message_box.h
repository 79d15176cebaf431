// Message boxes through SDL: the buttons, default and icon class of the box
// type, and the answer a closed box gives.
#pragma once
#include <SDL.h>

#include <vector>

#include "base/types.h"
#include "platform/backend.h"

namespace velmora::platform {

struct BoxButton {
    s32 answer = 0;              // IDOK, IDCANCEL, ...
    const char* label = nullptr;  // UTF-8
};

struct BoxLayout {
    std::vector<BoxButton> buttons;  // left to right
    s32 default_answer = 0;          // the Enter key
    s32 close_answer = 0;            // Esc or the close button
    u32 sdl_flags = 0;               // icon class
};

BoxLayout LayoutMessageBox(u32 flags);

// Shows the box modally over `parent` (may be null) and returns the answer.
// When the box cannot be shown, its text goes to stderr and the answer is the
// one closing it gives.
s32 ShowSdlMessageBox(SDL_Window* parent, const MessageBoxRequest& request);

}  // namespace velmora::platform
