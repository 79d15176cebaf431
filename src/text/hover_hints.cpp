/*
 * Times, fills and places the hint popup. TickHint is the polling step: while HintHoverStart is
 * set it waits to show a hint, and while a hint is up it waits to hide it. ShowHint stops the
 * first clock and starts the second; HideHint clears both and can start the first again.
 * HoveredPopupItem remembers what was hinted, so the same item is not shown twice in a row and a
 * move to another one can be noticed.
 */
#include "text/hover_hints.h"

#include <algorithm>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/compose.h"
#include "graphics/transitions.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/message_queue.h"
#include "text/buttons.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

s32 HoverHintsEnabled = 0;
s32 HoveredPopupItem = -1;
s32 HintHoverStart = -1;
s32 HintShownTick = -1;

namespace {

constexpr s32 kShowAfterTicks = 20;
constexpr s32 kHideAfterTicks = 100;
constexpr s32 kPointerOffset = 32;
constexpr s32 kFrameSkinEntry = 0;
constexpr s32 kHintTextTop = 4;

bool ReachedTick(s32 since, s32 ticks) { return TickCounter - since >= ticks; }

// TryShowHint and HideHintIfItemChanged both choose their hit test by this, because
// HoveredPopupItem holds a button index in one case and a help entry in the other.
bool InButtonMenu() { return MenuWaitState == 2 && PointerZone == 0; }

// The help entry of the enabled system button under the pointer, -1 none.
s32 SystemButtonEntry(platform::Hwnd hwnd) {
    const s32 id = CurrentTextWindow == kBacklogWindow ? HitTestBacklogItems(hwnd) : HitTestSystemButtons(hwnd);
    if (id < 0 || id >= kSystemButtonCount || SystemButtonEnable[id] == 0) return -1;
    return HintHelpEntry(id);
}

bool TryShowHint(platform::Hwnd hwnd) {
    if (InButtonMenu()) {
        const s32 b = HitTestScriptButtons(hwnd);
        if (b < 0 || b >= kScriptButtonCount || b == HoveredPopupItem) return false;
        return ShowHint(hwnd, b, 1, ButtonTextTable[b], 1) != 0;
    }
    if (IsTextWindowShown(-1) == 0) return false;
    const s32 id = CurrentTextWindow == kBacklogWindow ? HitTestBacklogItems(hwnd) : HitTestSystemButtons(hwnd);
    if (id < 0 || id >= kSystemButtonCount || SystemButtonEnable[id] == 0) return false;
    HideWaitIndicator(hwnd, 1);
    const s32 entry = HintHelpEntry(id);
    if (entry < 0 || entry == HoveredPopupItem) return false;
    char text[kButtonTextSize] = {};
    if (LoadHelpTextGuarded(hwnd, entry, text) == 0) return false;
    return ShowHint(hwnd, entry, 0, text, 1) != 0;
}

}  // namespace

// Buttons 10 to 13 share the entries of 0 to 3, and 14 that of 7.
s32 HintHelpEntry(s32 button) {
    switch (button) {
        case 0:
        case 10: return Settings.m_skip != 0 ? 41 : 42;
        case 1:
        case 11: return 45;
        case 2:
        case 12: return 47;
        case 3:
        case 13: return 46;
        case 4: return 50;
        case 5: return 4;
        case 6: return 7;
        case 7:
        case 14: return 40;
        default: return -1;
    }
}

void TickHint(platform::Hwnd hwnd) {
    if (DemoMode != 0 || platform::GetAsyncKeyStateNoLatch(platform::VK_LBUTTON) < 0 || MenuLoopActive != 0 ||
        MessageDrawing != 0 || MessageBoxOpen != 0 || ScreenEffectMode != 0 ||
        platform::GetActiveWindow() == platform::kNoWindow)
        return;
    if (HintHoverStart != -1 && PopupState != 1) {
        // With nothing to show the wait starts over: a rest begun at tick 100 is tried at 120 and,
        // if that fails, next at 140.
        if (ReachedTick(HintHoverStart, kShowAfterTicks) && !TryShowHint(hwnd)) HintHoverStart = TickCounter;
    } else if (HintHoverStart == -1 && PopupState == 1) {
        // Without a restart HintHoverStart stays -1, so a hint that timed out does not come back
        // until something starts the clock again.
        if (ReachedTick(HintShownTick, kHideAfterTicks)) HideHint(hwnd, 0);
    }
}

void HideHintIfItemChanged(platform::Hwnd hwnd) {
    if (PopupState == 1 && HoveredPopupItem != -1) {
        // No hit test result or help entry equals -2, so the comparison below fails.
        s32 item = -2;  // no text window: the hint goes
        if (InButtonMenu()) item = HitTestScriptButtons(hwnd);
        else if (IsTextWindowShown(-1) != 0) item = SystemButtonEntry(hwnd);
        if (item == HoveredPopupItem) return;
    }
    // Reached with no hint up as well, where it restarts the rest period.
    HideHint(hwnd, 1);
}

void HideHint(platform::Hwnd, s32 restart) {
    // In these states even the clocks are left alone.
    if (PopupState == 2 || PopupState == 3) return;
    if (PopupState == 1) {
        PopupState = 0;
        PresentRect(PopupSurface.x, PopupSurface.y, PopupSurface.w, PopupSurface.h + 1, 1);
    }
    HoveredPopupItem = -1;
    HintHoverStart = -1;
    HintShownTick = -1;
    if (restart != 0) HintHoverStart = TickCounter;
}

s32 ShowHint(platform::Hwnd hwnd, s32 item, s32 anchored, const char* text, s32 present) {
    // Set before the checks, so an item whose text is empty or whose popup failed also counts as
    // handled, and TryShowHint passes over it until the value changes.
    HoveredPopupItem = item;
    if (text == nullptr || text[0] == '\0') return 0;
    if (LoadHelpPages(hwnd, kFrameSkinEntry, -1) == 0) return 0;
    const Size block = MeasurePopupText(text, Size{0, 0});
    // Text 100 wide is rounded up to 104 and gives 144; the minimum of 24 matters for the height,
    // where 8 would give 18.
    const s32 w = std::max(8 * ((block.width + 7) / 8) + 40, 24);
    const s32 h = std::max(8 * ((block.height + 7) / 8) + 10, 24);
    if (CreatePopupSurface(w, h) == 0) return 0;
    PopupState = 1;
    DrawPopupFrame(Rect{0, 0, w, h});
    DrawPopupTextBlock(text, -kHintTextTop);
    s32 x = 0, y = 0, offset = 0;
    if (anchored != 0 && item >= 0 && item < kScriptButtonCount) {
        const ButtonEntry& b = ButtonTable[item];
        // A popup wider than its button overhangs both sides: 144 over a button at 200, 120 wide,
        // starts at 188.
        x = b.hitX + (b.hitW - w) / 2;
        y = b.hitY - h;
    } else {
        const Point p = PointerInCanvas(hwnd);
        x = p.x;
        y = p.y;
        offset = kPointerOffset;
    }
    const Point at = FitPopupOnCanvas(Point{x, y}, Size{w, h}, offset);
    x = at.x;
    y = at.y;
    PopupSurface.x = x;
    PopupSurface.y = y;
    PopupSurface.w = w;
    PopupSurface.h = h;
    PresentRect(x, y, w, h, present);
    HintHoverStart = -1;
    HintShownTick = TickCounter;
    return 1;
}

void ShowHintAtButton(platform::Hwnd hwnd, s32 button, const char* text) {
    const bool had = PopupState == 1;
    // Saved before ShowHint overwrites the surface's place. The new popup is built unpresented,
    // then old and new areas go out as one rectangle, so nothing of the old popup remains.
    const Rect old{PopupSurface.x, PopupSurface.y, PopupSurface.x + PopupSurface.w, PopupSurface.y + PopupSurface.h};
    if (ShowHint(hwnd, button, 1, text, 0) == 0) return;
    Rect area{PopupSurface.x, PopupSurface.y, PopupSurface.x + PopupSurface.w, PopupSurface.y + PopupSurface.h};
    if (had) UnionIntoRect(&area, old.left, old.top, old.right, old.bottom);
    PresentRect(area.left, area.top, area.right - area.left, area.bottom - area.top, 1);
}

Point PointerInCanvas(platform::Hwnd hwnd) {
    Point p;
    platform::GetCursorPos(&p);
    platform::ScreenToClient(hwnd, &p);
    return ScalePointToCanvas(p);
}

// Unlike HideHint this neither changes PopupState nor presents anything.
void ResetHoverHints() {
    HoveredPopupItem = -1;
    HintHoverStart = -1;
    HintShownTick = -1;
}

}  // namespace velmora
