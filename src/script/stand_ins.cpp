/*
 * Records script buttons in three tables that share one index, and draws nothing. The five Define
 * functions check the index and store type, place, size and disabled bit through KeepButton, then
 * add slider or state values. GetSliderValue reads back what a slider definition stored. The
 * button menu returns at once.
 */
#include "script/stand_ins.h"

#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "platform/message_box.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "text/buttons.h"
#include "text/stand_ins.h"

namespace velmora {


void RunNameEntry(platform::Hwnd, s32) {}

// buttons, until they land: the definitions keep what they are given and
// draw nothing; the menu chooses nothing.
ButtonEntry ButtonTable[kScriptButtonCount];
// A state image keeps its state in `value` here too, so the entry's type decides what the number
// means.
SliderState SliderTable[kScriptButtonCount];
ThumbnailButton ThumbnailButtonTable[kScriptButtonCount];

namespace {

bool ButtonIndex(s32 i) { return i >= 0 && i < kScriptButtonCount; }

// The caller has checked `i`. `disabled` must be 0 or kButtonDisabled, because it is ORed in
// whole; the other flag bits survive a redefinition.
void KeepButton(s32 i, s32 type, u32 disabled, Point destination, Point source, Size size) {
    ButtonEntry& b = ButtonTable[i];
    b.type = type;
    b.flags = (b.flags & ~kButtonDisabled) | disabled;
    b.destX = destination.x;
    b.destY = destination.y;
    b.srcX = source.x;
    b.srcY = source.y;
    b.w = size.width;
    b.h = size.height;
}

}  // namespace

void DefineImageButton(platform::Hwnd, s32 i, s32 enabled, Point destination, Point source, Size size) {
    if (!ButtonIndex(i)) return;
    ThumbnailButtonTable[i].slot = -1;
    KeepButton(i, kButtonFourStates, enabled != 0 ? 0 : kButtonDisabled, destination, source, size);
}
void DefineToggleButton(platform::Hwnd, s32 i, s32 enabled, Point destination, Point source, Size size) {
    if (!ButtonIndex(i)) return;
    ThumbnailButtonTable[i].slot = -1;
    KeepButton(i, kButtonThreeStates, enabled != 0 ? 0 : kButtonDisabled, destination, source, size);
}
// Takes no enabled argument, so redefining a disabled button this way enables it.
void DefineStateImage(platform::Hwnd, s32 i, s32 state, Point destination, Point source, Size size) {
    if (!ButtonIndex(i)) return;
    KeepButton(i, kButtonStateImage, 0, destination, source, size);
    SliderTable[i].value = state;
}
void DefineSlider(platform::Hwnd, s32 i, s32 enabled, s32 value, s32 minimum, s32 maximum, Point destination,
                  Point source, Size size) {
    if (!ButtonIndex(i)) return;
    KeepButton(i, kButtonSlider, enabled != 0 ? 0 : kButtonDisabled, destination, source, size);
    // The value is stored as given, without clamping it to minimum and maximum.
    SliderTable[i] = SliderState{value, minimum, maximum, 0, 0};
}
void DefineTextLabel(platform::Hwnd, s32 i, s32 enabled, const char*, Point destination, Size size) {
    if (!ButtonIndex(i)) return;
    KeepButton(i, kButtonTextLabel, enabled != 0 ? 0 : kButtonDisabled, destination, Point{0, 0}, size);
}
// 0 also stands for a bad index or a button that is not a slider.
s32 GetSliderValue(s32 i) {
    if (!ButtonIndex(i) || ButtonTable[i].type != kButtonSlider) return 0;
    return SliderTable[i].value;
}
void ClearButtonHover(platform::Hwnd) {}
s32 RunButtonMenu(platform::Hwnd, s32, s32, s32, s32) {
    // The queue is emptied even though nothing was chosen.
    ClearMessageQueue();
    return 0;
}

void LinkSliderToVolume(s32, s32) {}

u8 SlotFilledFlags[kSlotsPerPage] = {};


}  // namespace velmora
