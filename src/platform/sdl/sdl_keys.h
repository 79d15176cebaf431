// SDL keys to the engine's virtual-key numbers.
#pragma once
#include <SDL.h>

#include "base/types.h"

namespace velmora::platform {

struct VirtualKey {
    u32 vk = 0;             // 0: a key the engine has no number for
    bool extended = false;  // the keys the window system flags as extended
};

// Letters and digits follow the keyboard layout (the keycode) where it gives a
// Latin letter or digit, else the key's position; every other key goes by
// position, so the keypad stays distinct from the arrows whatever Num Lock says.
VirtualKey MapSdlKey(SDL_Scancode scancode, SDL_Keycode keycode);

// The engine sees one generic Shift, Ctrl and Alt. This keeps the generic key
// down while either half is held: the second half's press comes through as a
// repeat, and only the release of the last half held comes through at all.
class ModifierPairs {
public:
    // Returns true when the generic key was already down (a non-modifier:
    // false).
    bool Press(SDL_Scancode scancode);
    // Returns false when the other half is still held.
    bool Release(SDL_Scancode scancode);
    void Clear() { held_ = 0; }

private:
    u32 held_ = 0;
};

}  // namespace velmora::platform
