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

// The button menu's state besides the tables. `focus` is also the result.
struct ButtonMenuState {
    s32 focus = -1;          // the button under the pointer or chosen, -1 none
    s32 keyboardFocus = -1;  // the last button the pointer or the keys reached
    s32 pressed = 0;         // the left button was down at the last drawing
    s32 dragging = 0;
    s32 dragStartValue = 0;
    s32 firstIndex = 0;  // of the running menu: its right-cancel result
    s32 rightCancel = 0;
};
extern ButtonMenuState ButtonMenu;
// 1 while a choice menu waits, 2 while the button menu waits.
extern s32 MenuWaitState;
// The save slot + 1 whose thumbnail is shown, -1 none, -100 at menu start.
extern s32 ShownSlotThumbnail;

// Button states, which are also the columns of an image button's pictures.
constexpr s32 kButtonNormal = 0;
constexpr s32 kButtonHover = 1;
constexpr s32 kButtonPressed = 2;
constexpr s32 kButtonGreyed = 3;

void ClearButtonTable();  // the entries and the sliders
void ClearThumbnailButtonTable();
// Entries n to 99 (thumbnails n to 98) zeroed; no focus, no press, both
// button phases 0. n is held to 0-100.
void ClearButtonsFrom(s32 n);
// Not hidden, disabled or a bare region.
bool IsButtonUsable(s32 i);
// Draws button i in a state; with `present` its rectangle reaches the
// screen unless the scene is being prepared or is hidden.
void DrawScriptButton(platform::Hwnd hwnd, s32 i, s32 state, s32 present);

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
// A slider and a category 0-7: dragging it sets and shows that volume.
void LinkSliderToVolume(s32 i, s32 category);
// 1 while the player drags a slider (the music then keeps its full level).
s32 IsSliderDragging();
// Every defined button drawn as it stands, nothing presented (after a scene
// state record is restored).
void RedrawAllButtons(platform::Hwnd hwnd);
// After a screen-mode switch in the settings screen: the menu ends with 10
// in window mode, 9 in full screen, and word 10 bits 12-15 become 1.
void EndButtonWaitForScreenMode();
// The button under the pointer while the button menu waits (the dragged
// slider during a drag), else -1.
s32 HitTestScriptButtons(platform::Hwnd hwnd);
// The volume label of a slider linked to a category, shown as its hint:
// "<category>音量：<level>"; false for a category without a name (4-7).
constexpr s32 kVolumeLabelSize = 256;
bool FormatSliderVolumeLabel(s32 category, char (&text)[kVolumeLabelSize]);
void ShowSliderVolumeLabel(platform::Hwnd hwnd, s32 i);

// Waits on buttons 0 to first_index - 1 (the higher ones are cleared) and
// returns the chosen index: first_index on a right-button cancel, 0 when a
// system screen interrupted the wait, -1 when the engine stops. Unless
// no_resume_label is set, a non-zero resume label becomes the current label.
s32 RunButtonMenu(platform::Hwnd hwnd, s32 first_index, s32 no_resume_label, s32 right_cancel, s32 resume_label);

void ResetScriptButtons();

}  // namespace velmora
