// Script buttons: the 100 entries that the title, save, load and settings
// screens build their own screens from, the slider values and the save-slot
// thumbnails shown while a slot button is hovered, and the button menu that
// waits on them. The tables travel in the game snapshot and the scene state
// record, so their layouts are fixed.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kScriptButtonCount = 100;

// Entry flags.
constexpr u32 kButtonDisabled = 1u << 31;
constexpr u32 kButtonHintOnly = 1u << 0;  // exists only while the "hint" setting is on

// Entry types.
constexpr s32 kButtonHitRegion = 0;
constexpr s32 kButtonFourStates = 1;
constexpr s32 kButtonThreeStates = 2;  // a toggle: it has no disabled picture
constexpr s32 kButtonStateImage = 3;
constexpr s32 kButtonSlider = 4;
constexpr s32 kButtonTextLabel = 5;

struct ButtonEntry {
    u32 flags = 0;
    s32 type = kButtonHitRegion;
    s32 hitX = 0;
    s32 hitY = 0;
    s32 hitW = 0;
    s32 hitH = 0;
    s32 destX = 0;  // where the picture or label is drawn
    s32 destY = 0;
    s32 srcX = 0;  // in the button sheet
    s32 srcY = 0;
    s32 w = 0;  // a label centres in w x h; 0 for none
    s32 h = 0;
};
static_assert(sizeof(ButtonEntry) == 48);

struct SliderState {
    s32 value = 0;  // a state picture keeps its state here
    s32 minimum = 0;
    s32 maximum = 0;
    s32 linked = 0;  // 1: the slider sets the volume of `category`
    s32 category = 0;
};
static_assert(sizeof(SliderState) == 20);

struct ThumbnailButton {
    s32 slot = 0;  // save slot whose 160 x 120 thumbnail shows while hovered, -1 none
    s32 x = 0;
    s32 y = 0;
};
static_assert(sizeof(ThumbnailButton) == 12);

extern ButtonEntry ButtonTable[kScriptButtonCount];
extern SliderState SliderTable[kScriptButtonCount];
// Entry 99 is the reference: slot -1 switches thumbnail removal off, and its
// place is where the thumbnail area is presented.
extern ThumbnailButton ThumbnailButtonTable[kScriptButtonCount];

// The definitions; an index outside 0-99 is ignored. Each draws the button.
void DefineImageButton(platform::Hwnd hwnd, s32 i, s32 enabled, Point destination, Point source, Size size);
void DefineToggleButton(platform::Hwnd hwnd, s32 i, s32 enabled, Point destination, Point source, Size size);
void DefineStateImage(platform::Hwnd hwnd, s32 i, s32 state, Point destination, Point source, Size size);
void DefineSlider(platform::Hwnd hwnd, s32 i, s32 enabled, s32 value, s32 minimum, s32 maximum, Point destination,
                  Point source, Size size);
void DefineTextLabel(platform::Hwnd hwnd, s32 i, s32 enabled, const char* text, Point destination, Size size);
// The hovered button drawn plain again and forgotten.
void ClearButtonHover(platform::Hwnd hwnd);
// The value of slider i; 0 when i is no slider.
s32 GetSliderValue(s32 i);

// Waits on buttons 0 to first_index - 1 (the higher ones are cleared) and
// returns the chosen index: first_index on a right-button cancel, 0 when a
// system screen interrupted the wait, -1 when the engine stops. Unless
// no_resume_label is set, a non-zero resume label becomes the current label.
s32 RunButtonMenu(platform::Hwnd hwnd, s32 first_index, s32 no_resume_label, s32 right_cancel, s32 resume_label);

}  // namespace velmora
