/*
 * Pages and scrolls through logged text while the ordinary text windows are put aside. Opening
 * walks the ring of logged lines backwards once to fix the oldest and newest positions the view
 * may take. Stepping, paging, the end jumps and the thumb then pick a page start between them and
 * hand it to ShowBacklogPage, which draws it and records it in the window table as the page shown.
 * The scroll bar keeps itself running by posting its own message. Closing puts back the window and
 * voice saved at opening, so a second opening in between would overwrite them.
 */
#include "text/backlog_viewer.h"

#include <algorithm>
#include <cstring>

#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "graphics/compose.h"
#include "graphics/scene_layers.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/commands.h"
#include "script/waits.h"
#include "text/fonts.h"
#include "text/hover_hints.h"
#include "text/line_layout.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

s32 BacklogOpen = 0;
s32 SavedCurrentWindow = 0;
s32 SavedBacklogVoice = -1;
// While either end is -1, InBacklogRange refuses every index, so no page can be shown before
// OpenBacklog has set both.
s32 BacklogOldest = -1;
s32 BacklogNewest = -1;
s32 ThumbOffset = -1;
ScrollDrag ScrollDragState;
s32 BacklogHoveredRow = -1;
s32 BacklogSelectedRow = -1;
s32 BacklogRowGroup[kBacklogRowMapSize];
s32 BacklogRowRing[kBacklogRowMapSize];
s32 BacklogGroupRowCount = 0;
s32 BacklogSelectedEntry = -1;

namespace {

constexpr s32 kViewRows = 15;
// Rows answer as 1000 plus the first row of their group, at most 1014, which keeps them clear of
// the track and thumb codes from 2000.
constexpr s32 kFirstRowItem = 1000;
constexpr s32 kTrackAbove = 2000;
constexpr s32 kTrackBelow = 2001;
constexpr s32 kThumb = 2002;

// The position is held in the window table, so a change there moves the view as far as this code
// can tell.
s32 Shown() { return TextWindowTable[kBacklogWindow].pageRingIndex; }

// Where the index lies counted from the oldest page start.
s32 RingPosition(s32 index) { return (index - BacklogOldest + kLogLines) % kLogLines; }

bool BeginsPage(s32 index) {
    // The write index counts as a page start whatever its line and flags hold.
    if (index == BacklogWriteIndex) return true;
    const char* line = BacklogRing.lines[index];
    return line != nullptr && line[0] != '\0' && (BacklogRing.flags[index] & kLinePageStart) != 0;
}

// Rows of one cleaned line, split as the layout splits the view's lines.
s32 CountLineRows(const char* line) {
    // Measured after cleaning and macro expansion, since the removed codes take no room. The text
    // lies in a shared buffer, so nothing in the loop may clean another line.
    const char* text = CleanBacklogText(line);
    const size_t length = std::strlen(text);
    const size_t row_bytes = 2 * static_cast<size_t>(WindowStyle(kBacklogWindow).charsPerLine);
    s32 rows = 0;
    size_t at = 0;
    for (;;) {
        ++rows;
        // Up to row_bytes + 1 bytes stay on the row: with 20 characters a row, 41 bytes make one
        // row and 42 make two. Going on means that two bytes or more lie beyond the cut for the
        // test below to read. Even an empty line counts as one row.
        if (length - at < row_bytes + 2) break;
        at += row_bytes;
        // The kinsoku rule lets up to two more characters hang on the row.
        const char* p = text + at;
        const size_t n = SjisCharLength(p);
        const u32 code = n == 2 ? u32{static_cast<u8>(p[0])} << 8 | static_cast<u8>(p[1]) : static_cast<u8>(p[0]);
        if (!KinsokuBreak(code, 0, p + n)) {
            at += n;
            const char* q = text + at;
            const size_t m = SjisCharLength(q);
            if (m != 0) {
                const u32 next = m == 2 ? u32{static_cast<u8>(q[0])} << 8 | static_cast<u8>(q[1]) : static_cast<u8>(q[0]);
                if (!KinsokuBreak(next, 1, q + m)) at += m;
            }
        }
    }
    return rows;
}

bool Contains(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The page just drawn, where the present that follows does not cover it.
void PresentPageOutside(const Rect& area) {
    // An area sticking out even partly is presented whole; one fully inside would be presented
    // twice. The rectangle is emptied in both cases, so the next page starts collecting afresh.
    if (!IsEmptyRect(PageDirtyRect) && !Contains(area, PageDirtyRect)) PresentTextRect(PageDirtyRect);
    MakeEmptyRect(&PageDirtyRect);
}

void PresentViewArea(platform::Hwnd hwnd) {
    const TextWindow& w = TextWindowTable[kBacklogWindow];
    const TextStyle& s = WindowStyle(kBacklogWindow);
    const s32 left = w.x + s.originX;
    const s32 top = w.y + s.originY - s.mainSize / 2;
    // The two cells beyond charsPerLine cover the characters that may hang past the row; without
    // them the ends of such rows would stay stale on screen.
    const Rect text{left, top, left + s.cellSize * (s.charsPerLine + 2), top + (s.linePitch + 1) * s.linesPerPage};
    const Rect bar{w.x + kBacklogTrack.left, w.y + kBacklogTrack.top, w.x + kBacklogTrack.right,
                   w.y + kBacklogTrack.bottom};
    PresentPageOutside(text);
    PresentRectIfNotEmpty(hwnd, text, 0);
    PresentRectIfNotEmpty(hwnd, bar, 0);
    // Paints now rather than when the queue runs empty, because the scroll bar's own messages keep
    // the queue busy during a drag.
    platform::UpdateWindow(hwnd);
}

// The last page start that fits from the shown one, stepping `forward`.
s32 PageTarget(s32 forward) {
    const s32 shown = Shown();
    s32 accepted = -1;
    s32 at = shown;
    for (s32 k = 1; k <= kLogLines; ++k) {
        const s32 candidate = FindPageStart(at, forward);
        if (!InBacklogRange(candidate)) break;
        const s32 distance = forward != 0 ? BacklogDistance(shown, candidate) : BacklogDistance(candidate, shown);
        // The distance counts ring lines, and k + 1 more are set aside for the k steps. With 15
        // lines a page and starts 4 lines apart, the steps need 6, 11 and 16, so the view moves
        // two starts.
        if (distance + k + 1 > WindowStyle(kBacklogWindow).linesPerPage) break;
        accepted = candidate;
        at = candidate;
    }
    // Still -1 when no step was accepted; the callers then leave the view where it is.
    return accepted;
}

bool LeftButtonDown() { return platform::GetAsyncKeyStateNoLatch(platform::VK_LBUTTON) < 0; }

// Going idle is not enough: a scroll message left in the queue would run the idle state again and
// could start a new drag if the button is down.
void EndScrollDrag() {
    ScrollDragState.state = 0;
    platform::Msg m;
    while (platform::PeekMessage(&m, platform::kNoWindow, BacklogScrollMessage, BacklogScrollMessage,
                                 platform::PM_REMOVE)) {
    }
    // Mouse messages piled up during the drag are dropped too, so they do not act on the view
    // afterwards.
    while (platform::PeekMessage(&m, platform::kNoWindow, platform::WM_MOUSEMOVE, 0x209, platform::PM_REMOVE)) {
    }
}

// Turns a thumb offset into the nearest line of the range, then into a page start. With 100 lines
// between the ends, offset 260 gives (26000 + 260) / 521 = 50 lines from the oldest.
void ScrollToThumb(platform::Hwnd hwnd, s32 t) {
    const s32 d = BacklogDistance(BacklogOldest, BacklogNewest);
    // With a single position there is nothing to scroll, and d is the divisor further down.
    if (d == 0) {
        ThumbOffset = -1;
        return;
    }
    s32 target = (BacklogOldest + (t * d + kBacklogThumbTravel / 2) / kBacklogThumbTravel) % kLogLines;
    if (!BeginsPage(target)) {
        // A line inside a page falls back to the start before it; if that lies outside the range,
        // the oldest page serves.
        target = FindPageStart(target, 0);
        if (!InBacklogRange(target)) target = BacklogOldest;
    }
    const s32 position = BacklogDistance(BacklogOldest, target) * kBacklogThumbTravel / d;
    // Small pointer moves often land on the page already shown; both tests keep them from
    // redrawing it.
    if (position != ThumbOffset && target != Shown()) ShowBacklogPage(hwnd, target, 0);
}

void PageBy(platform::Hwnd hwnd, s32 item) {
    if (item == kTrackAbove) BacklogPageUp(hwnd);
    else BacklogPageDown(hwnd);
}

}  // namespace

bool InBacklogRange(s32 index) {
    if (index < 0 || index >= kLogLines || BacklogOldest < 0 || BacklogNewest < 0) return false;
    // One page start alone is the whole range.
    if (BacklogOldest == BacklogNewest) return index == BacklogOldest;
    if (BacklogOldest < BacklogNewest) return index >= BacklogOldest && index <= BacklogNewest;
    return index >= BacklogOldest || index <= BacklogNewest;
}

s32 BacklogDistance(s32 from, s32 to) {
    if (!InBacklogRange(from) || !InBacklogRange(to)) return 0;
    // Gives 0 for an index out of range and also when `to` lies before `from`, so a 0 alone does
    // not mean the two are equal.
    return std::max(RingPosition(to) - RingPosition(from), 0);
}

const char* CleanBacklogText(const char* line) {
    static char cleaned[kLogLineSize + 1];
    size_t out = 0;
    const char* p = line != nullptr ? line : "";
    while (*p != '\0' && out < kLogLineSize) {
        const size_t n = SjisCharLength(p);
        // The length test matters: in Shift-JIS the bytes of '[' , ']' and '@' can also be the
        // second half of a two-byte character, which must be copied whole.
        if (n == 1 && *p == '[') {
            const char* end = p + 1;
            while (*end != '\0' && *end != ']') end += SjisCharLength(end);
            // A bracket that is not closed drops the rest of the line.
            p = *end == ']' ? end + 1 : end;
        } else if (n == 1 && (*p == '>' || *p == '@' || *p == '#')) {
            // The code's own mark goes together with the one character after it.
            ++p;
            p += SjisCharLength(p);
        } else {
            // A character that does not fit whole ends the copy, so no half of a two-byte
            // character is left at the end.
            if (out + n > kLogLineSize) break;
            std::memcpy(cleaned + out, p, n);
            out += n;
            p += n;
        }
    }
    cleaned[out] = '\0';
    return ExpandTextMacros(cleaned);
}

s32 CountRingRows(s32 from, s32 to) {
    if (from < 0 || from >= kLogLines) return 0;
    s32 rows = 0;
    // `to` itself is not counted, and equal ends give 0. The counter stops after one lap should
    // `to` never come up.
    for (s32 i = from, n = 0; i != to && n < kLogLines; i = (i + 1) % kLogLines, ++n) {
        const char* line = BacklogRing.lines[i];
        if (line != nullptr && line[0] != '\0') rows += CountLineRows(line);
    }
    return rows;
}

s32 CountPageRows() {
    s32 rows = 0;
    for (s32 i = 0; i < kPageLines; ++i) {
        const char* line = PageBuffer.lines[i];
        if (line == nullptr || line[0] == '\0') break;
        rows += CountLineRows(line);
    }
    return rows;
}

void OpenBacklog(platform::Hwnd hwnd) {
    const s32 current = TextWindowTable[std::clamp(CurrentTextWindow, 0, kTextWindowCount - 1)].pageRingIndex;
    // With no page start before the current position there is nothing to look back at, and the
    // view stays closed before any state is changed.
    if (FindPageStart(current, 0) == -1) return;
    SystemButtonEnable[kCloseBacklogButton] = 1;
    CancelSkip();
    CancelAuto();
    SkipMode = AutoMode = 0;
    SavedBacklogVoice = CurrentVoiceId;

    // The newest position is the latest page start from which everything
    // down to the current page fits; a separator row goes between pages.
    s32 rows = ShouldLogPage(1) != 0 ? CountPageRows() + 1 : 0;
    s32 newest = -1;
    s32 at = current;
    for (s32 n = 0; n < kLogLines; ++n) {
        const s32 earlier = FindPageStart(at, 0);
        if (earlier == -1) break;
        // With pages of 6 rows and nothing pending, one page needs 6 rows, two need 13 with a
        // separator and three need 20, so the second start back becomes the newest position. The
        // walk goes on afterwards to find the oldest.
        if (newest == -1 && CountRingRows(earlier, current) + rows > kViewRows) newest = at;
        ++rows;
        at = earlier;
    }
    BacklogOldest = at;
    // If everything fits in the view, both ends are the same start and there is nothing to scroll.
    BacklogNewest = newest != -1 ? newest : at;
    BacklogOpen = 1;
    if (FaceMode != 0) {
        FaceLayer.hidden = 1;
        PresentTextRect(FaceLayerRect());
        FaceHiddenByBacklog = 1;
    }
    ForgetHoveredPanel();
    SystemButtonHover = -1;
    BacklogHoveredRow = -1;
    // Has to be saved before the next line replaces it, as CloseBacklog returns to this window.
    SavedCurrentWindow = CurrentTextWindow;
    CurrentTextWindow = kBacklogWindow;
    LoadTextWindowPanels(hwnd, TextWindowTable[kBacklogWindow].style, kBacklogWindow);
    SaveAndHideTextWindows(0);
    // Cleared so that ShowBacklogPage cannot take the page for one already shown and return
    // without drawing.
    TextWindowTable[kBacklogWindow].pageRingIndex = -1;
    ShowBacklogPage(hwnd, BacklogNewest, 1);
    UpdateCursor(hwnd, platform::kNoCursor);
}

void CloseBacklog(platform::Hwnd hwnd) {
    RightButtonPhase = 0;
    // The key that closed the view must be up first, or the wait underneath could take it as its
    // own input.
    WaitKeysReleased(hwnd, 0, 1, 0);
    RestoreBacklogRows(hwnd, 0, kViewRows, 0);
    ClearBacklogRowMap();
    DrawBacklogThumb(hwnd, -1);
    ThumbOffset = -1;
    SystemButtonHover = -1;
    BacklogHoveredRow = -1;
    BacklogSelectedRow = -1;
    BacklogSelectedEntry = -1;
    // EngineState 3, which also ends the button menu's wait, skips the work of bringing the text
    // windows back.
    if (EngineState != 3) {
        HideTextWindow(kBacklogWindow, 0);
        PresentFullScreen(hwnd);
        BacklogOpen = 0;
        RestoreSavedTextWindows(hwnd);
        CurrentTextWindow = SavedCurrentWindow;
        ClearWaitIndicatorFlag();
        PresentFullScreen(hwnd);
    }
    // Undoes whatever change of the current voice happened while the view was open.
    CurrentVoiceId = SavedBacklogVoice;
    UpdateSystemButtons(hwnd, -1, 1, 1, 1, 1);
    CancelRequest = 0;
    BacklogCloseRequest = 0;
}

void BacklogStepUp(platform::Hwnd hwnd) {
    if (platform::IsIconic(hwnd)) return;
    // Stepping up is also the way in: on a closed view it opens at the newest position and does
    // not step further.
    if (BacklogOpen == 0) {
        OpenBacklog(hwnd);
        return;
    }
    if (Shown() != BacklogOldest) ShowBacklogPage(hwnd, FindPageStart(Shown(), 0), 0);
}

void BacklogStepDown(platform::Hwnd hwnd) {
    if (BacklogOpen == 0 || platform::IsIconic(hwnd) || Shown() == BacklogNewest) return;
    ShowBacklogPage(hwnd, FindPageStart(Shown(), 1), 0);
}

void BacklogPageUp(platform::Hwnd hwnd) {
    if (BacklogOpen == 0 || Shown() == BacklogOldest) return;
    const s32 target = PageTarget(0);
    if (target != -1) ShowBacklogPage(hwnd, target, 0);
}

void BacklogPageDown(platform::Hwnd hwnd) {
    if (BacklogOpen == 0 || Shown() == BacklogNewest) return;
    const s32 target = PageTarget(1);
    if (target != -1) ShowBacklogPage(hwnd, target, 0);
}

void BacklogOldestPage(platform::Hwnd hwnd) {
    if (BacklogOpen != 0 && BacklogOldest != BacklogNewest) ShowBacklogPage(hwnd, BacklogOldest, 0);
}

void BacklogNewestPage(platform::Hwnd hwnd) {
    if (BacklogOpen != 0) ShowBacklogPage(hwnd, BacklogNewest, 0);
}

void ShowBacklogPage(platform::Hwnd hwnd, s32 index, s32 present_whole) {
    // The gate for all movement: a failed search (-1) or the page already shown ends here, so
    // callers need not test for them.
    if (!InBacklogRange(index) || index == Shown()) return;
    const s32 d = BacklogDistance(BacklogOldest, BacklogNewest);
    // The thumb's share of its travel: 30 lines into a range of 120 gives 30 * 521 / 120 = 130.
    ThumbOffset = d == 0 ? -1 : BacklogDistance(BacklogOldest, index) * kBacklogThumbTravel / d;
    DrawBacklogThumb(hwnd, ThumbOffset);
    TextWindowTable[kBacklogWindow].pageRingIndex = index;
    // Kept across the reset and redraw of the text, so that the selection outlasts them.
    const s32 selected = BacklogSelectedRow;
    ResetWindowText(hwnd, 0);
    RenderMessage(hwnd, index, kRenderBacklogPage);
    BacklogSelectedRow = selected;
    UpdateBacklogButtons(hwnd, 0);
    if (present_whole != 0) {
        const Rect r = GetWindowScreenRect(kBacklogWindow);
        PresentPageOutside(r);
        PresentRectIfNotEmpty(hwnd, r, 1);
    } else {
        PresentViewArea(hwnd);
    }
}

// A step that keeps the bar active posts the message for the next step, so the window thread is
// free in between. Returning without posting stops the chain.
void RunBacklogScrollBar(platform::Hwnd hwnd) {
    ScrollDrag& drag = ScrollDragState;
    switch (drag.state) {
        case 0: {
            if (!LeftButtonDown()) return;
            const s32 item = HitTestBacklogItems(hwnd);
            if (item == kTrackAbove || item == kTrackBelow) {
                // The first page turns at once, the next after 600 ms and later ones every 40 ms
                // while the button is held, or slower if messages are late.
                drag.last_step = platform::Milliseconds();
                drag.interval = 600;
                drag.state = 2;
                PageBy(hwnd, item);
            } else if (item == kThumb && ThumbOffset >= 0) {
                drag.grab_y = PointerInCanvas(hwnd).y;
                // Remembering both the grab point and the offset keeps the thumb from jumping
                // under the pointer: grabbed at y 300 with offset 200, a move to y 350 gives 250.
                drag.grab_offset = ThumbOffset;
                drag.state = 1;
            } else {
                return;
            }
            platform::PostMessage(hwnd, BacklogScrollMessage, 0, 0);
            return;
        }
        case 1: {
            if (!LeftButtonDown() || platform::GetActiveWindow() != hwnd) {
                EndScrollDrag();
                return;
            }
            s32 t = std::max(drag.grab_offset + (PointerInCanvas(hwnd).y - drag.grab_y), 0);
            if (t > kBacklogThumbTravel - 1) t = kBacklogThumbTravel;
            ScrollToThumb(hwnd, t);
            platform::PostMessage(hwnd, BacklogScrollMessage, 0, 0);
            return;
        }
        default: {
            const s32 item = HitTestBacklogItems(hwnd);
            // Also ends the repeat when the thumb has reached the pointer, since the hit is then
            // no longer on the track.
            if ((item != kTrackAbove && item != kTrackBelow) || !LeftButtonDown()) {
                EndScrollDrag();
                return;
            }
            platform::PostMessage(hwnd, BacklogScrollMessage, 0, 0);
            const u32 now = platform::Milliseconds();
            if (platform::ClockDiff(now, drag.last_step) >= static_cast<s32>(drag.interval)) {
                PageBy(hwnd, item);
                drag.last_step = now;
                drag.interval = 40;
            }
            return;
        }
    }
}

s32 BacklogRowGroupAt(s32 row) {
    if (row < 0 || row >= kViewRows) return -1;
    const s32 group = BacklogRowGroup[row];
    if (group < 0 || group >= kViewRows) return -1;
    // A group is named by its first row, so the rows sharing that number are counted from there.
    // If rows 3 to 5 hold 3, asking for row 4 gives a count of 3 and returns 1003.
    s32 end = group + 1;
    while (end < kViewRows && BacklogRowGroup[end] == group) ++end;
    if (FindBacklogLineVoiceEntry(group, end - group) < 0) return -1;
    BacklogGroupRowCount = end - group;
    return kFirstRowItem + group;
}

s32 FindBacklogLineVoice(s32 row, s32 rows) {
    for (s32 r = std::max(row, 0); r < row + rows && r < kBacklogRowMapSize; ++r) {
        const s32 ring = BacklogRowRing[r];
        // A separator or unused row ends the search, so it does not run on into another page.
        if (ring < 0 || ring >= kLogLines) return -1;
        // Voices are stored one higher than their id, which leaves 0 for a line without one.
        if (BacklogRing.voices[ring] > 0) return BacklogRing.voices[ring] - 1;
    }
    return -1;
}

s32 FindBacklogLineVoiceEntry(s32 row, s32 rows) {
    if (row < 0 || row >= kBacklogRowMapSize || FindBacklogLineVoice(row, rows) < 0) return -1;
    // The answer is the line of the first row, even where the voice was found on a later row.
    return BacklogRowRing[row];
}

s32 BacklogRowVoiceCategory(s32 row) {
    if (row < 0 || row >= kViewRows) return 0;
    const s32 ring = BacklogRowRing[row];
    if (ring < 0 || ring >= kLogLines) return 0;
    return (BacklogRing.flags[ring] & kLineVoiceCategory) != 0 ? 1 : 0;
}

bool IsSelectedBacklogRow(s32 row) {
    // Without the test for a negative entry, separators, which hold -1, would match when nothing
    // is selected. Comparing ring lines instead of rows lets the selection follow its text as the
    // view moves.
    if (row < 0 || row >= kViewRows || BacklogSelectedEntry < 0) return false;
    return BacklogRowRing[row] == BacklogSelectedEntry;
}

void ClearBacklogRowMap() {
    for (s32 i = 0; i < kBacklogRowMapSize; ++i) BacklogRowGroup[i] = BacklogRowRing[i] = -1;
}

void ResetBacklogViewer() {
    BacklogOpen = 0;
    SavedCurrentWindow = 0;
    SavedBacklogVoice = -1;
    BacklogOldest = BacklogNewest = -1;
    ThumbOffset = -1;
    ScrollDragState = ScrollDrag{};
    BacklogHoveredRow = BacklogSelectedRow = -1;
    BacklogGroupRowCount = 0;
    BacklogSelectedEntry = -1;
    ClearBacklogRowMap();
}

}  // namespace velmora
