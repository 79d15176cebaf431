// The page buffer (the lines of the page shown, as laid out, with their
// codes) and the backlog ring (the last 1024 logged lines with flags, voices
// and kinds), the rules for what is logged, and their block of a game
// snapshot.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kLogLines = 1024;
constexpr s32 kLogLineSize = 196;
// The renderer's page lines wrap at this many.
constexpr s32 kPageLines = 32;

// Ring flag bits.
constexpr u32 kLinePageStart = 1u << 0;
constexpr u32 kLineVoiceCategory = 1u << 1;
constexpr u32 kLineMarkedKind = 1u << 2;

struct PageBufferState {
    char text[kLogLines][kLogLineSize];
    char* lines[kLogLines];  // the line's text, or null
    u8 kinds[kLogLines];
    s32 currentLine;  // 0 to 31
    s32 writeOffset;  // in the current line
};
extern PageBufferState PageBuffer;
// Line units of the page (a line at one of the large sizes counts 2).
extern s32 PageLineCount;

struct BacklogRingState {
    char text[kLogLines][kLogLineSize];
    char* lines[kLogLines];
    u32 flags[kLogLines];
    s32 voices[kLogLines];  // voice id + 1; 0 none
    u8 kinds[kLogLines];
};
extern BacklogRingState BacklogRing;
// The slot the next logged line takes; kept empty as the end of the log.
extern s32 BacklogWriteIndex;
// The write index when the page shown began.
extern s32 PageRingIndex;
// The page behind a system screen is not logged again when the story resumes.
extern s32 SkipNextPageLog;

u32 MakeLineFlags(s32 page_start, s32 kind);
// Appends bytes to the current page line, cut to 195 bytes on a character
// boundary; what does not fit is dropped from the log.
void AppendToPageLine(const char* bytes, size_t length);
// The current page line's text so far (terminated at the write offset).
char* CurrentPageLine();
void EndPageLine();
void CommitPageToBacklog(platform::Hwnd hwnd);
s32 ShouldLogPage(s32 forced);
s32 FindPageStart(s32 index, s32 forward);
// Writes a live line's flags and voice into the ring slot `line` places after
// the write index, keeping what the slot held so that a page that is not
// logged can put it back.
void WriteAheadLineWords(s32 line, u32 flags, s32 voice);
// The voice logged with a ring line, -1 none.
s32 BacklogLineVoice(s32 ring_index);

// The snapshot block, little-endian: page text, ring text, ring kinds, two
// unused bytes, ring flags, ring voices, write index.
constexpr size_t kSnapshotPageTextOffset = 0;
constexpr size_t kSnapshotRingTextOffset = size_t{kLogLines} * kLogLineSize;
constexpr size_t kSnapshotRingKindsOffset = kSnapshotRingTextOffset + size_t{kLogLines} * kLogLineSize;
constexpr size_t kSnapshotRingFlagsOffset = kSnapshotRingKindsOffset + kLogLines + 2;
constexpr size_t kSnapshotRingVoicesOffset = kSnapshotRingFlagsOffset + size_t{kLogLines} * 4;
constexpr size_t kSnapshotWriteIndexOffset = kSnapshotRingVoicesOffset + size_t{kLogLines} * 4;
constexpr size_t kSnapshotPageLogSize = kSnapshotWriteIndexOffset + 4;
void WritePageLogSnapshot(u8* out);
// Refuses (0, nothing changed) a write index outside the ring; every line is
// ended by a zero. Rebuilds the line pointers, current page line 0,
// PageRingIndex = the write index.
s32 ReadPageLogSnapshot(const u8* in);

// Empties the page and the ring (game reset): no lines, no flags, voices -1.
void ResetPageBufferAndBacklog();

}  // namespace velmora
