// The choice menu: the queued text lines shown as rows of a skinned box over
// the scene, chosen with the mouse or the keyboard. The box is an overlay of
// the frame composition; the scene surfaces never hold it.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kChoiceRows = 16;

// Row flags.
constexpr u8 kChoiceRowDisabled = 0;
constexpr u8 kChoiceRowExtra = 6;
constexpr u8 kChoiceRowNormal = 7;

// Row states, which are also the bands of the skin.
constexpr s32 kChoiceRowIdle = 0;
constexpr s32 kChoiceRowHover = 1;
constexpr s32 kChoiceRowPressed = 2;

// Skin geometry: three bands of 46 lines, each a left cap, a middle tile and
// a right cap.
constexpr s32 kChoiceCapWidth = 75;
constexpr s32 kChoiceTileWidth = 38;
constexpr s32 kChoiceBandHeight = 46;
constexpr s32 kChoiceRowGap = 3;

struct ChoiceSetRecord {
    s32 pointerX = 75;  // where the keyboard puts the pointer, from the box's left edge
    s32 textY = 12;     // text top below the row top
    s32 rowGap = kChoiceRowGap;
    s32 rowHeight = kChoiceBandHeight;
    s32 count = 0;
    // Greatest byte length of a row text after macro expansion. Held in an
    // int: a byte would turn a long row negative and the box with it.
    s32 widest = 0;
    s32 current = -1;  // the row under the pointer at the previous poll
    const char* texts[kChoiceRows] = {};
    u8 flags[kChoiceRows] = {};

    s32 Pitch() const { return rowHeight + rowGap; }
};
extern ChoiceSetRecord ChoiceSet;

// 0 while the box is open, 2 while it is closed.
extern s32 ChoiceBoxClosed;
// The picture the choice box's skin is cut from.
extern s32 ChoiceSkinPicture;
// The box's place on the canvas, recomputed whenever a box opens.
extern Point ChoiceBoxPosition;
extern Size ChoiceBoxSize;
// Middle tiles per row.
extern s32 ChoiceBoxTiles;
// While the box is open: the box as shown, the box with every row idle, and
// the first row's band, which the hit test reads.
extern Image ChoiceBoxImage;
extern Image ChoiceCleanBoxImage;
extern Image ChoiceRowTemplate;

// The box size for the set's count and widest: tiles, width and height.
struct ChoiceBoxGeometry {
    s32 tiles = 0;
    s32 width = 0;
    s32 height = 0;
};
ChoiceBoxGeometry ChoiceBoxSizeFor(s32 count, s32 widest);
// Centred across the 800 x 600 canvas, at 200 - h / 2 but kept 20 pixels
// above the bottom.
Point ChoiceBoxPositionFor(s32 width, s32 height);

// Shows the first `count` queued lines (and, with `extra_item`, the hint
// row) and waits for the player. The chosen row; the row count when
// `right_cancel` lets the right button cancel (one more when the hint row
// was asked for but the "hint" setting hid it); -1 when a system screen
// interrupted the wait. A stopping engine gives the row count.
s32 RunChoiceMenu(platform::Hwnd hwnd, s32 count, s32 right_cancel, s32 extra_item);

// The internal steps, for the menu and its tests.
void OpenChoiceBox(platform::Hwnd hwnd, ChoiceSetRecord* set);
s32 WaitForChoice(platform::Hwnd hwnd, ChoiceSetRecord* set, s32 right_cancel);
void DrawChoiceRow(platform::Hwnd hwnd, const Image& image, const ChoiceSetRecord& set, s32 row, s32 state,
                   s32 present);

// WaitForChoice's ends besides a row.
constexpr s32 kChoiceRightCancel = -1;
constexpr s32 kChoiceWaitCancelled = -2;  // a system screen was entered
constexpr s32 kChoiceStopped = -3;        // the engine is stopping

// The frame composer's overlay step for the rectangle being composed.
void DrawChoiceBoxOverlay(platform::Hwnd hwnd, const Image& target, Point origin, const Size& size);
// Releases the box and presents where it was.
void CloseChoiceBox(platform::Hwnd hwnd);
// The script command: closes the box and pumps once.
void CloseChoiceBoxAndPump(platform::Hwnd hwnd);
// 1 when a screen point lies on an enabled row of the open box.
s32 HitTestChoiceBox(platform::Hwnd hwnd, Point screen);
// Drops the hover highlight of a waiting menu (a message box opens over it).
void ClearChoiceHover(platform::Hwnd hwnd);

void ResetChoiceBoxState();

}  // namespace velmora
