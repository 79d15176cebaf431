/*
 * Checks how SDL keys become virtual keys and how left and right modifiers merge into one. A table
 * drives MapSdlKey, which takes a scancode (the position) and a keycode (what the layout gives)
 * and returns the key number with its extended flag. ModifierPairs is tested apart from it, as a
 * running state where each answer depends on the presses and releases before it.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include "platform/win_defs.h"

namespace velmora::platform {
namespace {

// The name appears in the failure message, as the loop over the table has no other sign of which
// row failed.
struct KeyCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    u32 vk;
    bool extended;
};

// Letters follow the layout: the period position giving v is 'V'. When the keycode is no Latin
// letter, as with 0x43C, the position decides. Digits and the keypad go by position, so keypad 8
// stays VK_NUMPAD0 + 8 even when SDL reports the up arrow. Extended separates keys sharing a
// number, such as keypad enter from enter; right shift is not extended, unlike right ctrl and
// right alt.
const KeyCase kKeyCases[] = {
    {"letter", SDL_SCANCODE_V, SDLK_v, 'V', false},
    {"letter where the layout puts it", SDL_SCANCODE_PERIOD, SDLK_v, 'V', false},
    {"non-Latin layout falls back to the position", SDL_SCANCODE_V, 0x43C, 'V', false},
    {"digit", SDL_SCANCODE_1, SDLK_1, '1', false},
    {"digit row zero", SDL_SCANCODE_0, SDLK_0, '0', false},
    {"digit row giving a symbol", SDL_SCANCODE_1, SDLK_AMPERSAND, '1', false},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, VK_F1, false},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, VK_F12, false},
    {"arrow", SDL_SCANCODE_UP, SDLK_UP, VK_UP, true},
    {"left arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT, true},
    {"keypad 8 is not the up arrow", SDL_SCANCODE_KP_8, SDLK_KP_8, VK_NUMPAD0 + 8, false},
    {"keypad 8 without Num Lock", SDL_SCANCODE_KP_8, SDLK_UP, VK_NUMPAD0 + 8, false},
    {"keypad 0 reported as a digit", SDL_SCANCODE_KP_0, SDLK_0, VK_NUMPAD0, false},
    {"keypad 9", SDL_SCANCODE_KP_9, SDLK_KP_9, VK_NUMPAD9, false},
    {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, VK_DIVIDE, true},
    {"keypad multiply", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, VK_MULTIPLY, false},
    {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, VK_ADD, false},
    {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, VK_SUBTRACT, false},
    {"keypad point", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, VK_DECIMAL, false},
    {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN, true},
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN, false},
    {"home", SDL_SCANCODE_HOME, SDLK_HOME, VK_HOME, true},
    {"end", SDL_SCANCODE_END, SDLK_END, VK_END, true},
    {"page up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, VK_PRIOR, true},
    {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, VK_NEXT, true},
    {"insert", SDL_SCANCODE_INSERT, SDLK_INSERT, VK_INSERT, true},
    {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, VK_DELETE, true},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE, false},
    {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE, false},
    {"tab", SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB, false},
    {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, VK_BACK, false},
    {"left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_SHIFT, false},
    {"right shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT, false},
    {"left ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK_CONTROL, false},
    {"right ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL, true},
    {"left alt", SDL_SCANCODE_LALT, SDLK_LALT, VK_MENU, false},
    {"right alt", SDL_SCANCODE_RALT, SDLK_RALT, VK_MENU, true},
    {"a key without a number", SDL_SCANCODE_LGUI, SDLK_LGUI, 0, false},
};

TEST(SdlKeys, MapsToVirtualKeys) {
    for (const KeyCase& c : kKeyCases) {
        VirtualKey k = MapSdlKey(c.scancode, c.keycode);
        EXPECT_EQ(k.vk, c.vk) << c.name;
        EXPECT_EQ(k.extended, c.extended) << c.name;
    }
}

// Press returns true when the generic key was already down, and Release returns true when it
// really goes up.
TEST(SdlKeys, GenericModifierStaysDownWhileEitherHalfIsHeld) {
    ModifierPairs pairs;
    EXPECT_FALSE(pairs.Press(SDL_SCANCODE_LCTRL));
    EXPECT_TRUE(pairs.Press(SDL_SCANCODE_RCTRL)) << "the second half is a repeat of the generic key";
    EXPECT_FALSE(pairs.Release(SDL_SCANCODE_LCTRL)) << "right ctrl still holds it";
    EXPECT_TRUE(pairs.Release(SDL_SCANCODE_RCTRL));
    // Pairs are independent, and other keys pass straight through.
    EXPECT_FALSE(pairs.Press(SDL_SCANCODE_LSHIFT));
    EXPECT_FALSE(pairs.Press(SDL_SCANCODE_RALT));
    // A key outside the pairs always answers as a fresh press and a full release.
    EXPECT_FALSE(pairs.Press(SDL_SCANCODE_A));
    EXPECT_TRUE(pairs.Release(SDL_SCANCODE_LSHIFT));
    EXPECT_TRUE(pairs.Release(SDL_SCANCODE_A));
    // After focus loss nothing counts as held.
    pairs.Clear();
    EXPECT_FALSE(pairs.Press(SDL_SCANCODE_LALT));
}

}  // namespace
}  // namespace velmora::platform
