/*
 * Decides which message-window buttons can be used, draws them into the panels, finds the one
 * under the pointer and runs its action. Hover updates record the item in SystemButtonHover, and a
 * later click acts on that record instead of testing the pointer again. UpdateSystemButtons turns
 * engine state into enable bytes, SystemButtonState turns those into a sprite row, and
 * DrawPanelHover paints the result. The backlog window has its own hit test and row marking, tied
 * together by g_memory. Code that changes SkipMode or AutoMode must do so before asking for a
 * button update, because the rules read them.
 */
#include "text/system_buttons.h"

#include <algorithm>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/screen_state.h"
#include "frame/settings.h"
#include "frame/window_state.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image.h"
#include "graphics/scene_layers.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "script/system_scenarios.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/hover_hints.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/text_windows.h"

namespace velmora {

// Ids without a place still have a byte here; id 21 uses its byte as the gate for replaying the
// voice of a backlog row.
u8 SystemButtonEnable[kSystemButtonCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                             1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The drawing code reads this as the previously hovered item, so it is overwritten after drawing,
// not before.
s32 SystemButtonHover = -1;
// The button actions keep skip and auto mode exclusive: turning one on sets the other to 0.
s32 SkipMode = 0;
s32 AutoMode = 0;

// Style 1's rectangles are the ones its panels were laid out with; they are
// wider than the sprites, so the hit test keeps to what is drawn.
const SystemButtonPlace SystemButtonPlaces[kSystemButtonCount] = {
    {486, 7, 29, 25, 0, 29},   {515, 7, 29, 25, 29, 29},  {544, 7, 29, 25, 58, 29},  {573, 7, 29, 25, 87, 29},
    {602, 7, 51, 25, 116, 51}, {653, 7, 51, 25, 167, 51}, {704, 7, 61, 25, 218, 61}, {765, 7, 29, 25, 279, 29},
    {},                        {},                        {515, 7, 37, 25, 0, 29},   {544, 7, 37, 25, 29, 29},
    {573, 7, 37, 25, 58, 29},  {602, 7, 53, 25, 87, 29},  {653, 7, 53, 25, 116, 51}, {},
    {},                        {},                        {},                        {},
    {},                        {},                        {},                        {},
    {},                        {},                        {},                        {},
};

namespace {

// The rules in UpdateSystemButtons test for this value before lowering an argument, so that "leave
// alone" does not turn into "disable".
constexpr s32 kLeave = -1;
constexpr u32 kSaveLockedBit = 1u << 13;  // of word 247
constexpr s32 kVoiceChannel = 1;
// A row's voice loops when the player's voice-repeat option says so.
constexpr s32 kLoopByVoiceRepeat = -1;
// Panel buttons are drawn for windows 0 to 13; 14 and 15 are outside the loop.
constexpr s32 kLastPanelWindow = 13;
constexpr u32 kRowHighlight = 0x3264C8FF;
// The thumb in the parts sheet, and where the scroll bar draws it.
constexpr Rect kThumbSprite{0, 100, 20, 148};
constexpr s32 kThumbX = 752;
// Thumb positions count from here: position 0 is drawn at y 16 of the panel, position 100 at y
// 116.
constexpr s32 kThumbTop = 16;
constexpr s32 kThumbHeight = 48;
constexpr s32 kBacklogRows = 15;

enum ButtonAction : s32 { kSkip, kAuto, kBacklog, kVoice, kSave, kLoad, kSettings, kHide, kNone };

// The buttons of one action, in style 0 and style 1.
struct ButtonPair {
    // Both ids of a pair are switched together, so either style shows the right state when its
    // window opens. Save, load and settings (4 to 6) are in no pair, and UpdateSystemButtons
    // leaves their bytes alone.
    s32 first, second;
};
constexpr ButtonPair kHidePair{7, 14};
constexpr ButtonPair kSkipPair{0, 10};
constexpr ButtonPair kAutoPair{1, 11};
constexpr ButtonPair kBacklogPair{2, 12};
constexpr ButtonPair kVoicePair{3, 13};

// What the hover code has to remember between calls to undo its own drawing: how many rows it
// tinted, where the thumb is, and which rows may be dirty.
struct HoverMemory {
    // The topmost shown window at the last hover update; -2 forgotten.
    s32 top_window = -2;
    s32 hover_mode = 0;
    // The row count of the hovered backlog group, and the selected group's.
    s32 hovered_rows = 0;
    // Kept apart from hovered_rows because the pointer can move to a group of another size while
    // the selection stays marked.
    s32 selected_rows = 0;
    s32 selected_voice = -1;
    // The position the thumb was last drawn at, -1 when none is drawn.
    s32 thumb = -1;
    // Rows whose band may differ from the pristine panel, one bit a row.
    u32 marked_rows = 0;
};
HoverMemory g_memory;

ButtonAction ActionOf(s32 id) {
    switch (id) {
        case 0:
        case 10: return kSkip;
        case 1:
        case 11: return kAuto;
        case 2:
        case 12: return kBacklog;
        case 3:
        case 13: return kVoice;
        case 4: return kSave;
        case 5: return kLoad;
        case 6: return kSettings;
        case 7:
        case 14: return kHide;
        default: return kNone;
    }
}

// The key state carries "down now" in its sign bit, hence the test for a negative value.
bool LeftButtonDown() { return platform::GetAsyncKeyStateNoLatch(platform::VK_LBUTTON) < 0; }

// The list runs from the bottom window to the top one and ends at -1, so the last id before the
// end is the topmost. An empty list gives -1.
s32 TopShownWindow() {
    s32 top = -1;
    for (s32 w : VisibleWindowList) {
        if (w == -1) break;
        top = w;
    }
    return top;
}

bool Shown(s32 window) { return IsTextWindowShown(window) != 0; }

// "voice" when bit 0 of word 15 is set, else "voice2".
bool CurrentVoiceKindOn() { return IsVoiceEnabled(static_cast<s32>(GetVarBits(15, 1))) != 0; }

// This one test decides both that the voice button is drawn as on and that a click stops the voice
// instead of starting it.
bool VoiceLoopsAlone(platform::Hwnd hwnd) {
    return IsSoundLooping(hwnd, kVoiceChannel) != 0 && SoundWaitActive == 0;
}

// Sets both bytes of a pair; true when one changed.
bool SetPair(ButtonPair pair, s32 value) {
    if (value == kLeave) return false;
    const u8 v = value != 0 ? 1 : 0;
    // Both bytes are compared before either is written, so a pair whose halves differ also counts
    // as changed.
    const bool changed = SystemButtonEnable[pair.first] != v || SystemButtonEnable[pair.second] != v;
    SystemButtonEnable[pair.first] = SystemButtonEnable[pair.second] = v;
    return changed;
}

// Bits of the rows from `first` up to but not including `end`, within 0-31.
u32 RowBits(s32 first, s32 end) {
    u32 bits = 0;
    // The clamping keeps the shift count within 0 to 31, as a shift outside that range is
    // undefined. RowBits(-1, 2) sets bits 0 and 1 and gives 3.
    for (s32 r = std::max(first, 0); r < std::min(end, 32); ++r) bits |= 1u << r;
    return bits;
}

bool IsRowGroup(s32 item) { return item >= kFirstBacklogRowItem && item < kBacklogTrackAbove; }

// Takes either form of a row: 1004 and 4 both give 4. The highlight and restore functions rely on
// this, as callers pass both.
s32 RowOf(s32 id) { return id >= kFirstBacklogRowItem ? id - kFirstBacklogRowItem : id; }

// Draws into the panel image without presenting it; DrawPanelHover presents the joined area
// afterwards.
void DrawButton(s32 window, s32 id, s32 state) {
    const SystemButtonPlace& b = SystemButtonPlaces[id];
    const Image& live = GetWindowImage(window);
    // The clean background goes back first. The sprite is blended, so without this the previous
    // state would show through its translucent pixels.
    Blit(live, Point{b.x, b.y}, GetPristinePanel(window), Rect{b.x, b.y, b.x + b.spriteW, b.y + kButtonSpriteHeight},
         BlendMode::Copy);
    const s32 top = kButtonSpriteHeight * state;
    Blit(live, Point{b.x, b.y}, SystemPartsImage, Rect{b.spriteX, top, b.spriteX + b.spriteW, top + kButtonSpriteHeight},
         BlendMode::Blend);
}

// The row band of window 15's panel: rows from `row`, the text's width.
Rect RowBand(s32 row, s32 rows) {
    // With the starting style (origin 24,22, pitch 37, cell 24, 28 characters) a third is 12, so
    // row 0 spans y 10 to 59 and x 24 to 738. Row 1 starts at y 47, so neighbouring bands share 12
    // lines. With rows 0 only that strip of 12 lines is left, which the hit test uses for the
    // outer edges.
    const TextStyle& s = WindowStyle(kBacklogWindow);
    const s32 third = s.linePitch / 3;
    const s32 top = s.originY + row * s.linePitch - third;
    return Rect{s.originX, top, s.originX + s.cellSize * (s.charsPerLine + 2) - s.cellSize / 4,
                top + rows * s.linePitch + third};
}

// The rectangle is relative to the panel; the window's position is added to reach canvas
// coordinates.
void PresentPanelRect(s32 window, Rect r, s32 present) {
    const TextWindow& w = TextWindowTable[window];
    PresentRect(w.x + r.left, w.y + r.top, r.right - r.left, r.bottom - r.top, present);
}

// Finds the selected backlog entry among the rows of the page now shown and marks it there. The
// entry outlives page changes, while the row it falls on has to be worked out again.
void ResolveSelectionOnPage(platform::Hwnd hwnd) {
    if (BacklogSelectedEntry < 0) return;
    s32 group = -1;
    for (s32 row = 0; row < kBacklogRows && group < 0; ++row) {
        if (IsSelectedBacklogRow(row)) group = BacklogRowGroupAt(row);
    }
    if (group < 0) {
        // The selected entry is not on this page. Only the row is dropped; the entry stays, so the
        // mark returns when its page is shown again.
        BacklogSelectedRow = -1;
        return;
    }
    // Read straight after the lookup, since the count goes with the group that was looked up last.
    const s32 rows = BacklogGroupRowCount;
    // Restored first, so that marking it again does not darken it twice.
    RestoreBacklogRows(hwnd, group, rows, 0);
    HighlightBacklogRows(hwnd, group, rows, 0);
    BacklogSelectedRow = RowOf(group);
    g_memory.selected_rows = rows;
}

// The selection in the form of a hover item. The -1 for no selection cannot equal a row group's
// id, so callers may compare without a separate test.
s32 SelectedGroup() { return BacklogSelectedRow >= 0 ? kFirstBacklogRowItem + BacklogSelectedRow : -1; }

// A click on a backlog row group: the group becomes the selection.
void SelectRowGroup(platform::Hwnd hwnd, s32 group) {
    if (group == SelectedGroup()) return;
    // The click follows a hover that stored the group's size; one row is the fallback when none
    // was stored.
    const s32 rows = g_memory.hovered_rows > 0 ? g_memory.hovered_rows : 1;
    // The old selection is cleaned before the new one is marked. Bands overlap, so restoring a
    // neighbour afterwards would cut a strip out of the new mark.
    if (BacklogSelectedRow >= 0) RestoreBacklogRows(hwnd, BacklogSelectedRow, g_memory.selected_rows, 0);
    // The group still carries its hover tint; blending the selection over that would darken it
    // twice.
    RestoreBacklogRows(hwnd, group, rows, 0);
    const s32 row = RowOf(group);
    BacklogSelectedRow = row;
    g_memory.selected_rows = rows;
    g_memory.selected_voice = FindBacklogLineVoice(row, rows);
    BacklogSelectedEntry = FindBacklogLineVoiceEntry(row, rows);
    HighlightBacklogRows(hwnd, group, rows, 0);
    // The group now counts as selected and no longer as hovered, so moving the pointer away does
    // not wipe its mark.
    SystemButtonHover = -1;
    BacklogHoveredRow = -1;
    UpdateBacklogButtons(hwnd, 1);
    platform::UpdateWindow(hwnd);
}

// Works as a toggle: if the selected voice is the one looping on the voice channel it is stopped,
// otherwise it is started. The click is used up only when playback really starts.
void PlayRowVoice(platform::Hwnd hwnd) {
    const s32 voice = g_memory.selected_voice;
    if (IsSoundLooping(hwnd, kVoiceChannel) != 0 && voice >= 0 && GetChannelSoundId(hwnd, kVoiceChannel) == voice) {
        StopSound(hwnd, kVoiceChannel, 0);
    } else if (voice >= 0 && PlaySoundById(hwnd, voice, kLoopByVoiceRepeat, 0, kVoiceChannel) > 0) {
        ClickRequest = 0;
        SystemButtonHover = -1;
    }
    UpdateBacklogButtons(hwnd, 1);
}

void ClickVoiceReplay(platform::Hwnd hwnd) {
    // Both modes end even when there is no voice to replay, because this comes before the early
    // return.
    SkipMode = AutoMode = 0;
    if (CurrentVoiceId == -1) return;
    if (VoiceLoopsAlone(hwnd)) {
        StopSound(hwnd, kVoiceChannel, 0);
    } else if (PlaySoundById(hwnd, CurrentVoiceId, 0, 0, kVoiceChannel) > 0) {
        ClickRequest = 0;
    }
    UpdateSystemButtons(hwnd, kLeave, kLeave, kLeave, kLeave, 1);
}

// Drops both requests, so that the press that worked a button is not read again as a click or
// cancel for something else.
void ClearBothLatches() {
    CancelRequest = 0;
    ClickRequest = 0;
}

// The caller has already checked that the button is enabled. In each branch the mode variables are
// set before UpdateSystemButtons runs, as its rules depend on them.
void RunAction(platform::Hwnd hwnd, ButtonAction action) {
    switch (action) {
        case kSkip:
            if (SkipMode != 0) {
                SkipMode = 0;
                UpdateSystemButtons(hwnd, kLeave, 1, kLeave, 1, 1);
            } else {
                SkipMode = 1;
                AutoMode = 0;
                // Skipping greys backlog and voice; the branch above brings them back, as far as
                // the rules then allow.
                UpdateSystemButtons(hwnd, kLeave, 1, kLeave, 0, 0);
            }
            ClearBothLatches();
            return;
        case kAuto:
            if (AutoMode != 0) {
                AutoMode = 0;
                StopSkipAtUnread(hwnd);
                UpdateSystemButtons(hwnd, kLeave, kLeave, 1, 1, kLeave);
            } else {
                AutoMode = 1;
                // Auto mode may take over from skip mode, so the buttons that skipping had greyed
                // are asked for again.
                SkipMode = 0;
                UpdateSystemButtons(hwnd, kLeave, 1, kLeave, 1, 1);
            }
            ClearBothLatches();
            return;
        case kBacklog:
            // While a message is still being drawn the press does nothing, and the requests stay
            // as they were.
            if (MessageDrawing == 0) {
                BacklogStepUp(hwnd);
                ClearBothLatches();
            }
            return;
        case kVoice: ClickVoiceReplay(hwnd); return;
        case kSave: CallSystemScenario(hwnd, 3); return;
        case kLoad: CallSystemScenario(hwnd, 2); return;
        case kSettings: CallSystemScenario(hwnd, 4); return;
        case kHide:
            if (DemoMode == 0) {
                HideTextWindowUntilInput(hwnd);
                ClearBothLatches();
            }
            return;
        case kNone: return;
    }
}

Point PointerInClient(platform::Hwnd hwnd) {
    Point p;
    platform::GetCursorPos(&p);
    platform::ScreenToClient(hwnd, &p);
    return p;
}

bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// The arguments are wishes that the rules below lower, mostly to 0, before the pairs are written.
// The order matters: the scene replay rule comes after the other skip rules and overrides them.
s32 UpdateSystemButtons(platform::Hwnd hwnd, s32 hide, s32 skip, s32 automatic, s32 backlog, s32 voice) {
    if (SkipMode != 0 && backlog != kLeave) backlog = 0;
    // With the backlog open and neither mode running, skip and auto cannot be started.
    if (SkipMode == 0 && AutoMode == 0 && BacklogOpen != 0) {
        if (skip != kLeave) skip = 0;
        if (automatic != kLeave) automatic = 0;
    }
    if (voice != kLeave && voice != 0 && (!CurrentVoiceKindOn() || CurrentVoiceId < 0)) voice = 0;
    // Skip is offered for text that has been read already; during a menu wait this condition is
    // waived.
    if (skip != kLeave && skip != 0 && MenuWaitState == 0 && IsTextRead(hwnd) == 0) skip = 0;
    // In a scene replay skip is enabled whatever was asked, even when the argument said to leave
    // it.
    if (SceneReplayMode != 0 && BacklogOpen == 0) skip = 1;
    if (backlog != kLeave && backlog != 0) {
        // Clamped because the window number indexes the table on the next line, ahead of the test
        // that the window is shown.
        const s32 current = std::clamp(CurrentTextWindow, 0, kTextWindowCount - 1);
        const bool earlier = FindPageStart(TextWindowTable[current].pageRingIndex, 0) != -1;
        if (!Shown(CurrentTextWindow) || SoundWaitActive != 0 || !earlier) backlog = 0;
    }
    if (voice != kLeave && voice != 0) {
        // Conditions under which text is being rushed through. Outside a menu wait any of them
        // withholds voice replay; skip mode withholds it in either case.
        const bool fast = CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2);
        if (SkipMode != 0 || (fast && MenuWaitState == 0) || CurrentVoiceId == -1) voice = 0;
    }
    bool changed = SetPair(kHidePair, hide);
    // The |= form runs SetPair for each pair regardless of earlier results. A short-circuiting ||
    // would leave later pairs unwritten once one had changed.
    changed |= SetPair(kSkipPair, skip);
    changed |= SetPair(kAutoPair, automatic);
    const bool backlog_changed = SetPair(kBacklogPair, backlog);
    changed |= backlog_changed;
    changed |= SetPair(kVoicePair, voice);
    // Normal panels are redrawn when any pair changed. The backlog window has no panel buttons to
    // draw, so there only a change of the backlog pair refreshes the row hover.
    if (CurrentTextWindow != kBacklogWindow) {
        if (changed) {
            const s32 hover = HitTestSystemButtons(hwnd);
            DrawPanelHover(hwnd, hover);
            SystemButtonHover = hover;
        }
    } else if (backlog_changed) {
        DrawBacklogHover(hwnd, HitTestBacklogItems(hwnd));
    }
    UpdateCursor(hwnd, platform::kNoCursor);
    return 1;
}

void CancelSkip() {
    if (SkipMode == 0) return;
    // Cleared before the update, because with skip mode still set the rules would hold backlog and
    // voice at 0.
    SkipMode = 0;
    UpdateSystemButtons(MainWindow, kLeave, 1, kLeave, 1, 1);
    CancelRequest = 0;
}

void CancelAuto() {
    if (AutoMode == 0 || ClickWaitResult != 0) return;
    // Cleared first so that the rules see the mode as over when backlog and auto are enabled
    // again.
    AutoMode = 0;
    UpdateSystemButtons(MainWindow, kLeave, kLeave, 1, 1, kLeave);
    CancelRequest = 0;
}

s32 CanSave(s32 argument) {
    if (argument == 1) return 0;
    // Scenario 0 and the save and settings screens have nothing to save.
    const s32 scenario = ScriptPosition.scenario;
    if (scenario == 0 || scenario == 3 || scenario == 4) return 0;
    // Three separate vetoes: a running scene replay, the script's own permission, and the lock bit
    // in word 247.
    if (SceneReplayMode != 0 || ScriptSaveAllowed == 0 || GetVarBits(247, kSaveLockedBit) != 0) return 0;
    if (DemoMode != 0 || ResumeRerunFlag != 0 || SaveBlockedFlag != 0) return 0;
    return 1;
}

s32 CanLoad() {
    return SaveExists != 0 && ScriptLoadAllowed != 0 && SceneReplayMode == 0 && DemoMode == 0 &&
                   ResumeRerunFlag == 0
               ? 1
               : 0;
}

// A scene replay does not block the settings screen, although it blocks saving and loading.
s32 CanOpenSettings() { return SystemScreenActive != 0 || DemoMode != 0 || ResumeRerunFlag != 0 ? 0 : 1; }

// The order of the tests is the priority: disabled beats everything, a running mode or looping
// voice beats hover, and hover shows as pressed while the left button is down. The result doubles
// as the sprite row in DrawButton.
s32 SystemButtonState(s32 id, s32 hovered) {
    if (id < 0 || id >= kSystemButtonCount || SystemButtonEnable[id] == 0) return 3;
    const ButtonAction action = ActionOf(id);
    if (action == kSkip && SkipMode != 0) return 2;
    if (action == kAuto && AutoMode != 0) return 2;
    if (action == kVoice && VoiceLoopsAlone(MainWindow)) return 2;
    if (id == hovered) return LeftButtonDown() ? 2 : 1;
    return 0;
}

// Redraws every button of each shown panel, not just the hovered one, then presents their joined
// rectangle once per window. Nothing is drawn before the game has started, in the backlog or while
// the windows are hidden.
void DrawPanelHover(platform::Hwnd, s32 hovered) {
    if (GameStarted == 0 || CurrentTextWindow == kBacklogWindow || TextWindowHidden != 0) return;
    for (s32 window = 0; window <= kLastPanelWindow; ++window) {
        const TextStyle& style = WindowStyle(window);
        if (!Shown(window) || style.systemButtonCount <= 0) continue;
        Rect area;
        MakeEmptyRect(&area);
        // The range comes from the style, so it is held inside the button table at both ends.
        // Style 1 starts out with first 10 and count 5, which gives ids 10 to 14.
        const s32 end = std::min(style.firstSystemButton + style.systemButtonCount, kSystemButtonCount);
        for (s32 id = std::max(style.firstSystemButton, 0); id < end; ++id) {
            const SystemButtonPlace& b = SystemButtonPlaces[id];
            if (b.w <= 0) continue;
            DrawButton(window, id, SystemButtonState(id, hovered));
            UnionIntoRect(&area, b.x, b.y, b.x + b.w, b.y + b.h);
        }
        if (!IsEmptyRect(area)) PresentPanelRect(window, area, 0);
    }
}

// Walks the windows from bottom to top and lets a later hit replace an earlier one, so the topmost
// button wins. Rectangles are compared in window coordinates, while the pixel test needs the
// pointer mapped back to the canvas.
s32 HitTestSystemButtons(platform::Hwnd hwnd) {
    if (MinimiseState != 0) return -1;
    const Point pointer = PointerInClient(hwnd);
    const Point canvas = ScreenMode == 2 ? ScalePointToCanvas(pointer) : pointer;
    s32 hit = -1;
    for (s32 window : VisibleWindowList) {
        if (window == -1) break;
        const TextWindow& w = TextWindowTable[window];
        const TextStyle& style = WindowStyle(window);
        const s32 end = std::min(style.firstSystemButton + style.systemButtonCount, kSystemButtonCount);
        for (s32 id = std::max(style.firstSystemButton, 0); id < end; ++id) {
            const SystemButtonPlace& b = SystemButtonPlaces[id];
            // The narrower of the place and the sprite counts. Button 10 has a place 37 wide but a
            // sprite of 29, so it reacts from x 515 to 543.
            const s32 right = b.x + std::min(b.w, b.spriteW);
            const s32 bottom = b.y + std::min(b.h, kButtonSpriteHeight);
            const Rect r = ScaleRectToScreen(Rect{w.x + b.x, w.y + b.y, w.x + right, w.y + bottom});
            if (b.w <= 0 || !Contains(r, pointer)) continue;
            if (AlphaAt(GetWindowImage(window), Point{canvas.x - w.x, canvas.y - w.y}) != 0) hit = id;
            break;
        }
    }
    return hit;
}

// Does its redraw when the item or the topmost window changed, and on each call while the left
// button is held, since a held button has a different sprite. Returns -1 without touching the
// stored hover when the application is inactive or no window is shown.
s32 UpdateHover(platform::Hwnd hwnd) {
    if (platform::GetActiveWindow() == platform::kNoWindow || EngineState == 3) return -1;
    if (IsTextWindowShown(-1) == 0) return -1;
    const s32 top = TopShownWindow();
    const bool backlog = CurrentTextWindow == kBacklogWindow;
    const s32 id = backlog ? HitTestBacklogItems(hwnd) : HitTestSystemButtons(hwnd);
    if (id != SystemButtonHover || LeftButtonDown() || top != g_memory.top_window) {
        if (backlog) {
            // DrawBacklogHover reads SystemButtonHover as the old item to clean up, so the new id
            // is stored only after this call.
            DrawBacklogHover(hwnd, id);
            // The viewer repeats the scroll while its messages keep coming.
            if (id >= kBacklogTrackAbove) platform::PostMessage(hwnd, BacklogScrollMessage, 0, 0);
        } else {
            DrawPanelHover(hwnd, id);
        }
        SystemButtonHover = id;
        g_memory.top_window = top;
    }
    platform::UpdateWindow(MainWindow);
    return id;
}

// Acts on the item stored by the last hover update, for a mouse click or the Enter latch. Scroll
// bar items (2000 and up) fall out at the range check, as do ids without an action other than the
// row voice button.
s32 OnSystemButtonClick(platform::Hwnd hwnd) {
    if (IsTextWindowShown(-1) == 0 || (ClickRequest == 0 && KeyLatches.enter == 0) || SystemButtonHover == -1) return 0;
    // Kept in a local because selecting a row group resets SystemButtonHover.
    s32 id = SystemButtonHover;
    if (IsRowGroup(id)) {
        // A click on the selected group again replays it, on any page.
        if (id == SelectedGroup()) UpdateBacklogButtons(hwnd, 1);
        else SelectRowGroup(hwnd, id);
        id = kRowVoiceButton;
    }
    if (id < 0 || id >= kSystemButtonCount) return 0;
    if (SystemButtonEnable[id] == 0) {
        // A press on a greyed button is swallowed, and outside a menu wait it also ends skip mode.
        // The result is still 0, as no action was taken.
        ClickRequest = 0;
        if (MenuWaitState == 0) SkipMode = 0;
        return 0;
    }
    const ButtonAction action = ActionOf(id);
    if (action == kNone && id != kRowVoiceButton) return 0;
    HideHint(hwnd, 0);
    if (id == kRowVoiceButton) {
        PlayRowVoice(hwnd);
    } else {
        RunAction(hwnd, action);
        // The press drew the button down; the release shows its new state
        // even when no enable byte changed.
        DrawPanelHover(hwnd, SystemButtonHover);
    }
    return 1;
}

// Repeating the same value costs nothing; only a change triggers a hover update.
void SetHoverMode(platform::Hwnd hwnd, s32 value) {
    if (value == g_memory.hover_mode) return;
    g_memory.hover_mode = value;
    UpdateHover(hwnd);
}

// TopShownWindow returns -1 or a window id, so -2 cannot match and the next comparison fails.
void ForgetHoveredPanel() { g_memory.top_window = -2; }

// Checks the scroll bar first, then the text rows. While the drag state is 1 nothing counts as
// hovered, so rows do not light up under a moving thumb.
s32 HitTestBacklogItems(platform::Hwnd hwnd) {
    if (MinimiseState != 0 || CurrentTextWindow != kBacklogWindow || ScrollDragState.state == 1) return -1;
    const Point p = PointerInCanvas(hwnd);
    const TextWindow& w = TextWindowTable[kBacklogWindow];
    const Point at{p.x - w.x, p.y - w.y};
    if (Contains(kBacklogTrack, at)) {
        // With ThumbOffset 100, y below 116 is the track above, 116 to 163 the thumb, and 164
        // onwards the track below.
        if (at.y < ThumbOffset + kThumbTop) return kBacklogTrackAbove;
        if (at.y < ThumbOffset + kThumbTop + kThumbHeight) return kBacklogThumbItem;
        return kBacklogTrackBelow;
    }
    const TextStyle& s = WindowStyle(kBacklogWindow);
    // A band of zero rows still gives the left, right and top edges shared by all rows.
    const Rect all = RowBand(0, 0);
    if (at.x < all.left || at.x >= all.right || at.y < all.top || at.y >= GetWindowImage(kBacklogWindow).height)
        return -1;
    const s32 rows = std::min(s.linesPerPage, kBacklogRows);
    for (s32 row = 0; row < rows; ++row) {
        if (!Contains(RowBand(row, 1), at)) continue;
        // Neighbouring bands overlap: a row without a voice hands the
        // pointer on to the next one when it lies in that one's band too.
        for (s32 r = row; r < rows && Contains(RowBand(r, 1), at); ++r) {
            // A row whose voice category is switched off ends the search at once; a row without a
            // group passes it on to the next.
            if (IsVoiceEnabled(BacklogRowVoiceCategory(r)) == 0) return -1;
            const s32 group = BacklogRowGroupAt(r);
            if (group >= 0) return group;
        }
        return -1;
    }
    return -1;
}

// Moves the hover tint from the old item to the new one. The selected group is left out on both
// sides, because its mark belongs to the selection.
void DrawBacklogHover(platform::Hwnd hwnd, s32 item) {
    if (GameStarted == 0 || CurrentTextWindow != kBacklogWindow) return;
    const s32 selected = SelectedGroup();
    const s32 hovered = SystemButtonHover;
    if (IsRowGroup(hovered) && hovered != item && hovered != selected) {
        // Uses the stored size of the old group, so it has to run before hovered_rows is replaced
        // below.
        RestoreBacklogRows(hwnd, hovered, g_memory.hovered_rows, 0);
        SystemButtonHover = -1;
        BacklogHoveredRow = -1;
    }
    if (IsRowGroup(item) && item != hovered && item != selected) {
        g_memory.hovered_rows = BacklogGroupRowCount;
        BacklogHoveredRow = RowOf(item);
        HighlightBacklogRows(hwnd, item, g_memory.hovered_rows, 0);
    }
}

// Blends a tint over the band, so marking the same rows twice makes them darker. Callers restore
// the rows first where a mark may already be present.
void HighlightBacklogRows(platform::Hwnd, s32 id, s32 rows, s32 present) {
    const s32 row = RowOf(id);
    const Rect band = RowBand(row, rows);
    FillImageRect(GetWindowImage(kBacklogWindow), band, kRowHighlight, BlendMode::Blend);
    // The band reaches a third of a row into the one above.
    g_memory.marked_rows |= RowBits(row - 1, row + rows);
    PresentPanelRect(kBacklogWindow, band, present);
}

void RestoreBacklogRows(platform::Hwnd, s32 id, s32 rows, s32 present) {
    const s32 row = RowOf(id);
    // Bands never marked are as the pristine panel has them: a page change
    // restores all 15 and need not compose them again.
    if ((g_memory.marked_rows & RowBits(row - 1, row + rows + 1)) == 0) return;
    Rect band = RowBand(row, rows);
    ++band.bottom;
    Blit(GetWindowImage(kBacklogWindow), Point{band.left, band.top}, GetPristinePanel(kBacklogWindow), band,
         BlendMode::Copy);
    // Only the rows' own bits are cleared. The row above may still hold a mark of its own, so its
    // bit stays set and it is composed again when its turn comes.
    g_memory.marked_rows &= ~RowBits(row, row + rows);
    PresentPanelRect(kBacklogWindow, band, present);
}

// Copies the clean panel back over the thumb's place. The remembered position is left alone;
// DrawBacklogThumb looks after that.
void EraseBacklogThumb(platform::Hwnd, s32 position) {
    if (position < 0) return;
    const Rect r{kThumbX, position + kThumbTop, kThumbX + kThumbSprite.right - kThumbSprite.left,
                 position + kThumbTop + kThumbHeight};
    Blit(GetWindowImage(kBacklogWindow), Point{r.left, r.top}, GetPristinePanel(kBacklogWindow), r, BlendMode::Copy);
}

// Changes the panel image only and presents nothing. An unchanged position returns early, which
// also keeps the blended sprite from being laid over itself.
void DrawBacklogThumb(platform::Hwnd hwnd, s32 position) {
    if (position == g_memory.thumb) return;
    EraseBacklogThumb(hwnd, g_memory.thumb);
    g_memory.thumb = position;
    if (position >= 0) {
        Blit(GetWindowImage(kBacklogWindow), Point{kThumbX, position + kThumbTop}, SystemPartsImage, kThumbSprite,
             BlendMode::Blend);
    }
}

void UpdateBacklogButtons(platform::Hwnd hwnd, s32 row_voice) {
    if (CurrentTextWindow != kBacklogWindow) return;
    // Runs on each call in the backlog, before the early return below, so the selection mark
    // follows a page change even when the enable byte stays the same.
    ResolveSelectionOnPage(hwnd);
    const u8 enable = row_voice != 0 && CurrentVoiceKindOn() ? 1 : 0;
    if (SystemButtonEnable[kRowVoiceButton] == enable) return;
    SystemButtonEnable[kRowVoiceButton] = enable;
    // Tested after the selection was resolved, so that the group size read by DrawBacklogHover
    // belongs to the item under the pointer.
    const s32 item = HitTestBacklogItems(hwnd);
    DrawBacklogHover(hwnd, item);
    SystemButtonHover = item;
}

Point ScalePointToScreen(Point canvas) {
    const float s = DisplayScale;
    // Written as a negated comparison so that a scale that is not a number also leaves the point
    // unchanged.
    if (!(s > 1.0f)) return canvas;
    // The letterbox offset is in canvas units and is added before scaling. At scale 1.5 with
    // offset 10, canvas x 100 becomes 165.
    return Point{static_cast<s32>(static_cast<float>(canvas.x + LetterboxOffset.x) * s),
                 static_cast<s32>(static_cast<float>(canvas.y + LetterboxOffset.y) * s)};
}

Point ScalePointToCanvas(Point window) {
    const float s = DisplayScale;
    if (!(s > 1.0f)) return window;
    // The inverse order: divide, then take the offset off, so 165 gives 110 and then 100. Both
    // directions cut to whole pixels, so a round trip can lose one: at 1.5 without an offset, 1
    // maps to 1 and back to 0.
    return Point{static_cast<s32>(static_cast<float>(window.x) / s) - LetterboxOffset.x,
                 static_cast<s32>(static_cast<float>(window.y) / s) - LetterboxOffset.y};
}

// Maps the corners instead of scaling width and height, so rectangles that share an edge on the
// canvas still share it on screen.
Rect ScaleRectToScreen(Rect canvas) {
    const Point a = ScalePointToScreen(Point{canvas.left, canvas.top});
    const Point b = ScalePointToScreen(Point{canvas.right, canvas.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

void ResetSystemButtons() {
    std::fill(std::begin(SystemButtonEnable), std::end(SystemButtonEnable), u8{1});
    SystemButtonHover = -1;
    SkipMode = AutoMode = 0;
    // A fresh record also forgets the dirty rows and the thumb position, so nothing drawn earlier
    // will be cleaned up afterwards.
    g_memory = HoverMemory{};
}

}  // namespace velmora
