// Script buttons: the tables, the definitions and the drawing of every kind
// of button, slider fills and label texts, and the save-slot thumbnails that
// follow the hover. The menu that waits on them is in button_menu.cpp.
#include "text/buttons.h"

#include <algorithm>
#include <cstring>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "script/message_queue.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "text/button_screen.h"
#include "text/fonts.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

ButtonEntry ButtonTable[kScriptButtonCount];
SliderState SliderTable[kScriptButtonCount];
ThumbnailButton ThumbnailButtonTable[kScriptButtonCount];
ButtonMenuState ButtonMenu;
s32 MenuWaitState = 0;
s32 ShownSlotThumbnail = -100;

namespace {

// Entry 99. Its thumbnail record is no button's own but the setting FollowThumbnail consults,
// which is why ClearButtonsFrom leaves it alone.
constexpr s32 kReferenceEntry = kScriptButtonCount - 1;
constexpr s32 kSaveScreenScenario = 3;
constexpr s32 kButtonScreenOverSprites = 5;  // GameStarted of button-screen kind 3
// COLORREF
constexpr u32 kLabelColour = 0xFFFFFF;
constexpr u32 kLabelGreyColour = 0xBEBEBE;
constexpr u32 kLabelShadow = 0x202020;
constexpr s32 kLabelHalfAdvance = 12;
constexpr s32 kLabelHeight = 24;

bool ButtonIndex(s32 i) { return i >= 0 && i < kScriptButtonCount; }

bool HiddenByHintSetting(const ButtonEntry& b) { return (b.flags & kButtonHintOnly) != 0 && Settings.hint == 0; }

bool SceneOffScreen() { return ScenePreparing != 0 || SceneHidden != 0; }

// Off screen, drawing goes to the back buffer and nothing is presented, so a scene under
// preparation does not show early.
s32 TargetSurface() { return SceneOffScreen() ? kSurfaceBackBuf : kSurfaceMainBuf; }

Rect RectOf(s32 x, s32 y, s32 w, s32 h) { return Rect{x, y, x + w, y + h}; }

// Left and top edges belong to the rectangle, right and bottom do not, so a point on the border of
// two adjoining rectangles lies in one of them.
bool Contains(const Rect& r, s32 x, s32 y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Where ButtonScreenImage lies on the canvas: it is drawn centred.
Point ButtonScreenOrigin() {
    return Point{(kCanvasWidth - ButtonScreenImage.width) / 2, (kCanvasHeight - ButtonScreenImage.height) / 2};
}

// A sheet rectangle drawn at a canvas point: over the button screen's own
// pixels when the sheet has alpha, so a state never shows through another.
void DrawSheetPart(const Image& target, Point at, Rect source) {
    // An empty slider leaves its filled part without length and a full one leaves its rest so;
    // such parts end here.
    if (source.right <= source.left || source.bottom <= source.top) return;
    if (ButtonHighlightImage.bytesPerPixel == 4) {
        const Point origin = ButtonScreenOrigin();
        const s32 w = source.right - source.left;
        const s32 h = source.bottom - source.top;
        // Canvas coordinates turned into picture coordinates: with the picture's left edge at
        // canvas x 40, a button at x 100 restores from column 60.
        const Rect behind{at.x - origin.x, at.y - origin.y, at.x - origin.x + w, at.y - origin.y + h};
        Blit(target, at, ButtonScreenImage, behind, BlendMode::Copy);
        Blit(target, at, ButtonHighlightImage, source, BlendMode::Blend);
    } else {
        Blit(target, at, ButtonHighlightImage, source, BlendMode::Copy);
    }
}

// Button i takes its text from message line i, so the queue's line slots must still hold the
// labels whenever they are redrawn.
void DrawLabel(s32 i, s32 present) {
    const ButtonEntry& b = ButtonTable[i];
    const char* text = MessageLineText(i);
    if (text == nullptr || *text == '\0') return;
    const Image* target = SurfaceImage(TargetSurface());
    if (target == nullptr) return;
    const bool white = IsButtonUsable(i) || ScriptPosition.scenario == kSaveScreenScenario;
    const s64 bytes = static_cast<s64>(std::strlen(text));
    s64 x = b.destX;
    s64 y = b.destY;
    // Each byte counts 12 pixels, so a two-byte character takes 24. Ten bytes in a width of 200
    // shift by (200 - 120) / 2 = 40. Text wider than w gives a negative shift and starts left of
    // destX.
    if (b.w != 0) x += (b.w - kLabelHalfAdvance * bytes) / 2;
    if (b.h != 0) y += (b.h - kLabelHeight) / 2;
    DrawButtonLabelText(*target, text, Point{static_cast<s32>(x), static_cast<s32>(y)},
                        white ? kLabelColour : kLabelGreyColour, kLabelShadow, present != 0 && !SceneOffScreen());
}

// Labels whose hit point lies in a redrawn picture are drawn again over it.
void RedrawLabelsIn(const Rect& r) {
    // The hit position decides here, not the drawing position. Nothing is presented, because the
    // caller presents the picture's rectangle with the labels already in it.
    for (s32 i = 0; i < kScriptButtonCount; ++i) {
        const ButtonEntry& b = ButtonTable[i];
        if (b.type == kButtonTextLabel && !HiddenByHintSetting(b) && Contains(r, b.hitX, b.hitY)) DrawLabel(i, 0);
    }
}

// The filled length of a slider `length` pixels long, held within it; none
// for an empty range.
s32 SliderFill(const SliderState& s, s32 length) {
    // 64-bit arithmetic keeps the script's values from overflowing. Value 30 in 0 to 120 fills 50
    // of 200 pixels. A reversed range works too, as both signs cancel: value 25 from 100 down to 0
    // fills 200 * -75 / -100 = 150.
    const s64 range = s64{s.maximum} - s.minimum;
    if (range == 0 || length <= 0) return 0;
    const s64 d = s64{length} * (s64{s.value} - s.minimum) / range;
    return static_cast<s32>(std::clamp<s64>(d, 0, length));
}

// The sheet holds two pictures of the whole slider side by side, and the fill length decides where
// one gives way to the other. A horizontal slider takes its filled left part from the first
// picture; a vertical one, which includes a square, takes its filled bottom part from the second.
// For a 200 x 20 slider filled to 50, columns 0 to 49 come from the first picture and 50 to 199
// from the second.
void DrawSliderPicture(const Image& target, const ButtonEntry& b, const SliderState& s) {
    const s32 second = b.srcX + b.w;
    if (b.w > b.h) {
        const s32 d = SliderFill(s, b.w);
        DrawSheetPart(target, Point{b.destX, b.destY}, RectOf(b.srcX, b.srcY, d, b.h));
        DrawSheetPart(target, Point{b.destX + d, b.destY}, RectOf(second + d, b.srcY, b.w - d, b.h));
    } else {
        const s32 d = SliderFill(s, b.h);
        DrawSheetPart(target, Point{b.destX, b.destY + b.h - d}, RectOf(second, b.srcY + b.h - d, b.w, d));
        DrawSheetPart(target, Point{b.destX, b.destY}, RectOf(b.srcX, b.srcY, b.w, b.h - d));
    }
}

// The sheet column of a state's picture; a script's state number far off
// the sheet stays off it.
s32 StateColumn(const ButtonEntry& b, s32 state) {
    // The pictures of the states lie in a row, each b.w wide: srcX 400, width 80 and state 2 give
    // 560. The clamp comes before the cast, so a huge state cannot wrap round to a column on the
    // sheet.
    const s64 x = s64{b.srcX} + s64{state} * b.w;
    return static_cast<s32>(std::clamp<s64>(x, -kCanvasWidth * s64{1024}, kCanvasWidth * s64{1024}));
}

void PresentCanvasRect(const Rect& r) { PresentRect(r.left, r.top, r.right - r.left, r.bottom - r.top, 1); }

// Hovering a slot button shows its thumbnail from the page's strip; leaving
// it puts the button screen back where the thumbnail area is.
void FollowThumbnail(s32 i, s32 state) {
    // ShownSlotThumbnail holds the slot plus one, so slot 0 differs from the zero and negative
    // values that mean no thumbnail is up. Hovering the same slot again returns early and copies
    // nothing.
    const ThumbnailButton& t = ThumbnailButtonTable[i];
    const ThumbnailButton& reference = ThumbnailButtonTable[kReferenceEntry];
    if (state == kButtonHover || state == kButtonPressed) {
        if (t.slot == -1 || ShownSlotThumbnail == t.slot + 1) return;
        // The strip holds ten slots; any other shows nothing.
        if (t.slot < 0 || t.slot >= kSlotsPerPage) return;
        // Slot 3 is read from x 3 * 160 = 480 of the strip. The copy goes to the back buffer first
        // and from there to the main one, which leaves both with the same picture.
        CopySurface(kSurfaceBackBuf, kSurfaceSaveListBuf, t.x, t.y, kThumbnailWidth, kThumbnailHeight,
                    kThumbnailWidth * t.slot, 0);
        CopySurface(kSurfaceMainBuf, kSurfaceBackBuf, t.x, t.y, kThumbnailWidth, kThumbnailHeight, t.x, t.y);
        PresentRect(t.x, t.y, kThumbnailWidth, kThumbnailHeight, 1);
        ShownSlotThumbnail = t.slot + 1;
    } else if (state == kButtonNormal) {
        if (ShownSlotThumbnail <= 0 || reference.slot == -1 || reference.slot == ShownSlotThumbnail) return;
        ShownSlotThumbnail = -1;
        const Image* main = SurfaceImage(kSurfaceMainBuf);
        const Point origin = ButtonScreenOrigin();
        if (main != nullptr)
            Blit(*main, Point{t.x, t.y}, ButtonScreenImage,
                 RectOf(t.x - origin.x, t.y - origin.y, kThumbnailWidth, kThumbnailHeight), BlendMode::Copy);
        // The pixels are restored at the button's own thumbnail position but presented at the
        // reference entry's, so both must name the same place for the change to reach the screen.
        PresentRect(reference.x, reference.y, kThumbnailWidth, kThumbnailHeight, 1);
    }
}

void KeepButton(s32 i, s32 type, bool enabled, Point destination, Point source, Size size) {
    ButtonEntry& b = ButtonTable[i];
    b.type = type;
    // The disabled bit is replaced and the other flags stay, so a hint-only button remains one
    // when it is defined again. The hit rectangle is not touched either.
    b.flags = (b.flags & ~kButtonDisabled) | (enabled ? 0u : kButtonDisabled);
    b.destX = destination.x;
    b.destY = destination.y;
    b.srcX = source.x;
    b.srcY = source.y;
    b.w = size.width;
    b.h = size.height;
}

// How a defined button looks outside the hover.
s32 RestingState(const ButtonEntry& b, const SliderState& s) {
    if (b.type == kButtonStateImage) return s.value;
    if ((b.flags & kButtonDisabled) == 0) return kButtonNormal;
    return b.type == kButtonThreeStates ? kButtonPressed : kButtonGreyed;
}

}  // namespace

void ClearButtonTable() {
    for (ButtonEntry& b : ButtonTable) b = ButtonEntry{};
    for (SliderState& s : SliderTable) s = SliderState{};
}

void ClearThumbnailButtonTable() {
    for (ThumbnailButton& t : ThumbnailButtonTable) t = ThumbnailButton{};
}

void ClearButtonsFrom(s32 n) {
    n = std::clamp(n, 0, kScriptButtonCount);
    for (s32 i = n; i < kScriptButtonCount; ++i) {
        ButtonTable[i] = ButtonEntry{};
        SliderTable[i] = SliderState{};
        // The reference entry keeps its thumbnail settings even when n is 0. With n at 100 nothing
        // is zeroed, but focus, press and button phases are still reset below.
        if (i < kReferenceEntry) ThumbnailButtonTable[i] = ThumbnailButton{};
    }
    ButtonMenu.focus = -1;
    ButtonMenu.pressed = 0;
    LeftButtonPhase = 0;
    RightButtonPhase = 0;
}

bool IsButtonUsable(s32 i) {
    if (!ButtonIndex(i)) return false;
    const ButtonEntry& b = ButtonTable[i];
    // A cleared entry has type kButtonHitRegion, so an index that was never defined is unusable as
    // well.
    return b.type != kButtonHitRegion && (b.flags & kButtonDisabled) == 0 && !HiddenByHintSetting(b);
}

void DrawScriptButton(platform::Hwnd, s32 i, s32 state, s32 present) {
    if (!ButtonIndex(i)) return;
    const ButtonEntry& b = ButtonTable[i];
    if (HiddenByHintSetting(b) || b.type == kButtonHitRegion) return;
    const Image* target = SurfaceImage(TargetSurface());
    if (target == nullptr) return;
    const Rect drawn = RectOf(b.destX, b.destY, b.w, b.h);
    if (b.type == kButtonTextLabel) {
        // A label shows where its text fell, which its size need not hold.
        DrawLabel(i, present);
        return;
    }
    if (b.type == kButtonSlider) {
        DrawSliderPicture(*target, b, SliderTable[i]);
    } else {
        DrawSheetPart(*target, Point{b.destX, b.destY}, RectOf(StateColumn(b, state), b.srcY, b.w, b.h));
    }
    // The order matters: the picture has just covered any label inside it, so labels follow, then
    // the sprites of a kind 3 screen, and a single present shows the finished result without
    // flicker in between.
    RedrawLabelsIn(drawn);
    if (GameStarted == kButtonScreenOverSprites) DrawSprites(TargetSurface(), 0, SpriteTable.count - 1, drawn);
    if (present != 0 && !SceneOffScreen()) PresentCanvasRect(drawn);
    // Thumbnails follow the state only while the button menu waits; a definition or redraw outside
    // it leaves them as they are. Labels returned earlier and never get here.
    if (MenuWaitState == 2 && b.type >= kButtonFourStates && b.type <= kButtonSlider) FollowThumbnail(i, state);
}

void DefineImageButton(platform::Hwnd hwnd, s32 i, s32 enabled, Point destination, Point source, Size size) {
    if (!ButtonIndex(i)) return;
    // Drops a thumbnail left from an earlier use of the index, so a slot has to be assigned after
    // the button is defined.
    ThumbnailButtonTable[i].slot = -1;
    KeepButton(i, kButtonFourStates, enabled != 0, destination, source, size);
    DrawScriptButton(hwnd, i, enabled != 0 ? kButtonNormal : kButtonGreyed, 1);
}

void DefineToggleButton(platform::Hwnd hwnd, s32 i, s32 enabled, Point destination, Point source, Size size) {
    if (!ButtonIndex(i)) return;
    ThumbnailButtonTable[i].slot = -1;
    KeepButton(i, kButtonThreeStates, enabled != 0, destination, source, size);
    // A disabled toggle has no picture of its own: it looks pressed.
    DrawScriptButton(hwnd, i, enabled != 0 ? kButtonNormal : kButtonPressed, 1);
}

void DefineStateImage(platform::Hwnd hwnd, s32 i, s32 state, Point destination, Point source, Size size) {
    if (!ButtonIndex(i)) return;
    KeepButton(i, kButtonStateImage, true, destination, source, size);
    // Stored so that RedrawAllButtons can find the state again later.
    SliderTable[i].value = state;
    DrawScriptButton(hwnd, i, state, 1);
}

void DefineSlider(platform::Hwnd hwnd, s32 i, s32 enabled, s32 value, s32 minimum, s32 maximum, Point destination,
                  Point source, Size size) {
    if (!ButtonIndex(i)) return;
    KeepButton(i, kButtonSlider, enabled != 0, destination, source, size);
    // Defining a slider also unlinks it, so LinkSliderToVolume must come after this call; it
    // refuses an entry that is not yet a slider.
    SliderTable[i] = SliderState{value, minimum, maximum, 0, 0};
    DrawScriptButton(hwnd, i, kButtonNormal, 1);
}

// The text argument is unused: DrawLabel reads message line i, which must be queued before the
// label is defined.
void DefineTextLabel(platform::Hwnd hwnd, s32 i, s32 enabled, const char*, Point destination, Size size) {
    if (!ButtonIndex(i)) return;
    KeepButton(i, kButtonTextLabel, enabled != 0, destination, Point{0, 0}, size);
    DrawScriptButton(hwnd, i, kButtonNormal, 1);
}

void LinkSliderToVolume(s32 i, s32 category) {
    if (!ButtonIndex(i) || ButtonTable[i].type != kButtonSlider || category < 0 || category > 7) return;
    SliderTable[i].linked = 1;
    SliderTable[i].category = category;
}

s32 GetSliderValue(s32 i) {
    if (!ButtonIndex(i) || ButtonTable[i].type != kButtonSlider) return 0;
    return SliderTable[i].value;
}

s32 IsSliderDragging() { return ButtonMenu.dragging; }

void RedrawAllButtons(platform::Hwnd hwnd) {
    for (s32 i = 0; i < kScriptButtonCount; ++i) {
        const ButtonEntry& b = ButtonTable[i];
        // Sliders and labels ignore the state passed here; a slider's look comes from its value
        // and a label's colour from its flags.
        if (b.type != kButtonHitRegion) DrawScriptButton(hwnd, i, RestingState(b, SliderTable[i]), 0);
    }
}

void ResetScriptButtons() {
    ClearButtonTable();
    ClearThumbnailButtonTable();
    ButtonMenu = ButtonMenuState{};
    MenuWaitState = 0;
    // Like -1, this counts as no thumbnail shown, so FollowThumbnail restores nothing until one
    // has been drawn.
    ShownSlotThumbnail = -100;
}

}  // namespace velmora
