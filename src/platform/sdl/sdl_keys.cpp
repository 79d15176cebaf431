/*
 * Translates SDL keys into Windows virtual keys with their extended flag, and makes the left and
 * right halves of Shift, Ctrl and Alt act as one key. MapSdlKey keeps no state: it tries the
 * layout's character first, then the physical position, then a table. ModifierPairs remembers the
 * held halves in held_, so its answers depend on seeing both the presses and the releases.
 */
#include "platform/sdl/sdl_keys.h"

#include "platform/win_defs.h"

namespace velmora::platform {

namespace {

// Virtual-key numbers that win_defs.h does not name: they are the character
// codes of the letters and digits.
constexpr u32 kVkA = 'A';
constexpr u32 kVk0 = '0';

// The extended flag separates keys that share a virtual key, such as Return and keypad Enter, or
// left and right Ctrl. Both Shift halves have it false, so the result does not tell them apart.
struct PositionKey {
    SDL_Scancode scancode;
    u32 vk;
    bool extended;
};

constexpr PositionKey kPositionKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_RETURN2, VK_RETURN, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_RALT, VK_MENU, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, false},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
};

// Bit of each modifier half in ModifierPairs::held_, and its twin.
struct Half {
    SDL_Scancode scancode;
    u32 bit;
    u32 twin;
};
constexpr Half kHalves[] = {
    {SDL_SCANCODE_LSHIFT, 1u << 0, 1u << 1}, {SDL_SCANCODE_RSHIFT, 1u << 1, 1u << 0},
    {SDL_SCANCODE_LCTRL, 1u << 2, 1u << 3},  {SDL_SCANCODE_RCTRL, 1u << 3, 1u << 2},
    {SDL_SCANCODE_LALT, 1u << 4, 1u << 5},   {SDL_SCANCODE_RALT, 1u << 5, 1u << 4},
};

const Half* FindHalf(SDL_Scancode scancode) {
    for (const Half& h : kHalves) {
        if (h.scancode == scancode) return &h;
    }
    return nullptr;
}

}  // namespace

VirtualKey MapSdlKey(SDL_Scancode scancode, SDL_Keycode keycode) {
    // The layout's letter wins over the position: on a French keyboard the key in the US Q
    // position reports SDLK_a and gives 'A'.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return {kVkA + static_cast<u32>(keycode - SDLK_a), false};
    // Keypad scancodes are kept out so that they reach the table and become VK_NUMPAD0 and up, not
    // the digit row's codes.
    if (keycode >= SDLK_0 && keycode <= SDLK_9 && !(scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0))
        return {kVk0 + static_cast<u32>(keycode - SDLK_0), false};
    // Reached when the layout gives no Latin letter or digit, as on a Cyrillic one, so the key's
    // US position decides.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return {kVkA + static_cast<u32>(scancode - SDL_SCANCODE_A), false};
    // The digit row runs 1..9 then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return {kVk0 + 1 + static_cast<u32>(scancode - SDL_SCANCODE_1), false};
    // SDL numbers 0 after 9, so the formula above would give '0' + 10, which is not a digit.
    if (scancode == SDL_SCANCODE_0) return {kVk0, false};
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return {VK_F1 + static_cast<u32>(scancode - SDL_SCANCODE_F1), false};
    for (const PositionKey& k : kPositionKeys) {
        if (k.scancode == scancode) return {k.vk, k.extended};
    }
    return {};
}

bool ModifierPairs::Press(SDL_Scancode scancode) {
    const Half* h = FindHalf(scancode);
    if (h == nullptr) return false;
    // Read before the bit is set, or every press would look like a repeat. With left Shift held
    // (held_ 1), pressing right Shift returns true and leaves held_ at 3.
    bool was_down = (held_ & (h->bit | h->twin)) != 0;
    held_ |= h->bit;
    return was_down;
}

bool ModifierPairs::Release(SDL_Scancode scancode) {
    const Half* h = FindHalf(scancode);
    // A key without a twin is fully up as soon as it is released.
    if (h == nullptr) return true;
    held_ &= ~h->bit;
    // True only when the other half is up too: from held_ 3, releasing left Shift leaves 2 and
    // returns false, then releasing right Shift leaves 0 and returns true.
    return (held_ & h->twin) == 0;
}

}  // namespace velmora::platform
