// The backlog view: window 15 showing logged pages from the backlog ring,
// with stepping, paging, the jumps to either end, the scroll bar with its
// draggable thumb and repeating track, and the row map that lets a voiced
// row replay its voice.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

extern s32 BacklogOpen;
extern s32 SavedCurrentWindow;
extern s32 SavedBacklogVoice;
// Ring indexes of the oldest page start and of the start the view shows at
// its newest position; -1 while closed.
extern s32 BacklogOldest;
extern s32 BacklogNewest;

// The scroll bar, in window 15: the track and the thumb's travel.
constexpr Rect kBacklogTrack{752, 16, 772, 585};
constexpr s32 kBacklogThumbTravel = 521;
// The thumb offset drawn, -1 when there is nothing to scroll.
extern s32 ThumbOffset;

struct ScrollDrag {
    s32 state = 0;  // 0 idle, 1 dragging the thumb, 2 repeating a track click
    s32 grab_y = 0;
    s32 grab_offset = 0;
    u32 last_step = 0;
    u32 interval = 0;
};
extern ScrollDrag ScrollDragState;

// The hovered and selected rows, the row map the kind-2 page fills (for
// every view row the first row of its page and the ring index drawn there;
// -1 for separators and unused rows), and the row count of the group the
// last row lookup found.
constexpr s32 kBacklogRowMapSize = 32;
extern s32 BacklogHoveredRow;
extern s32 BacklogSelectedRow;
extern s32 BacklogRowGroup[kBacklogRowMapSize];
extern s32 BacklogRowRing[kBacklogRowMapSize];
extern s32 BacklogGroupRowCount;
// The ring index of the entry selected for replay, -1 none.
extern s32 BacklogSelectedEntry;

bool InBacklogRange(s32 index);
s32 BacklogDistance(s32 from, s32 to);

void OpenBacklog(platform::Hwnd hwnd);
void CloseBacklog(platform::Hwnd hwnd);
void BacklogStepUp(platform::Hwnd hwnd);
void BacklogStepDown(platform::Hwnd hwnd);
void BacklogPageUp(platform::Hwnd hwnd);
void BacklogPageDown(platform::Hwnd hwnd);
void BacklogOldestPage(platform::Hwnd hwnd);
void BacklogNewestPage(platform::Hwnd hwnd);
// present_whole: the whole window, else the text area and the scroll bar.
void ShowBacklogPage(platform::Hwnd hwnd, s32 index, s32 present_whole);
// The handler of the scroll bar's own message, one step per message.
void RunBacklogScrollBar(platform::Hwnd hwnd);

// -1, or 1000 + the first row of the row's group when a line of it has a
// voice (the group's row count goes to BacklogGroupRowCount).
s32 BacklogRowGroupAt(s32 row);
// The voice id of the first voiced row of `rows` from `row`; -1 none.
s32 FindBacklogLineVoice(s32 row, s32 rows);
// The ring index of `row` when one of the rows has a voice, else -1.
s32 FindBacklogLineVoiceEntry(s32 row, s32 rows);
s32 BacklogRowVoiceCategory(s32 row);
bool IsSelectedBacklogRow(s32 row);
void ClearBacklogRowMap();

// View rows of the ring lines from `from` up to `to`, and of the page buffer.
s32 CountRingRows(s32 from, s32 to);
s32 CountPageRows();
// The line without ruby, layout codes and size codes, macros expanded; held
// until the next call.
const char* CleanBacklogText(const char* line);

void ResetBacklogViewer();

}  // namespace velmora
