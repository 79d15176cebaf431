/*
 * Collects the text of the page being shown line by line and, when the page is committed, copies
 * its lines into a 1024-slot ring that serves as the backlog. While the page is live, each line's
 * flags and voice go straight into the ring slots ahead of the write index, and commit either adds
 * the text to them or restores what they held. The slot at the write index stays empty, and the
 * walks through the ring rely on it as the end mark. The snapshot functions save and restore both
 * buffers as one block.
 */
#include "text/page_buffer.h"

#include <cstring>

#include "base/le.h"
#include "base/sjis.h"
#include "media/music.h"
#include "script/variables.h"
#include "text/buttons.h"

namespace velmora {

PageBufferState PageBuffer;
s32 PageLineCount = 0;
BacklogRingState BacklogRing;
s32 BacklogWriteIndex = 0;
s32 PageRingIndex = 0;
s32 SkipNextPageLog = 0;

namespace {

constexpr size_t kLineLimit = kLogLineSize - 1;

// What the ring slots ahead of the write index held before the page shown
// wrote its lines' flags and voices there, by page line.
struct AheadWord {
    // True once the slot's old words are held here; only then is there something to put back.
    bool saved = false;
    u32 flags = 0;
    s32 voice = 0;
};
AheadWord g_ahead[kPageLines];

// Set once a unit did not fit the current page line: the rest of the line is
// drawn but not logged, so the log never holds a line with a hole in it.
bool g_line_full = false;

// Going back adds kLogLines - 1 rather than subtracting 1, so slot 0 gives 1023 and the remainder
// is not negative.
s32 RingStep(s32 i, s32 forward) { return forward != 0 ? (i + 1) % kLogLines : (i + kLogLines - 1) % kLogLines; }

bool RingLineEmpty(s32 i) { return BacklogRing.lines[i] == nullptr || BacklogRing.text[i][0] == '\0'; }

bool PageLineEmpty(s32 i) { return PageBuffer.lines[i] == nullptr || PageBuffer.text[i][0] == '\0'; }

void ForgetAheadWords() {
    for (AheadWord& a : g_ahead) a = AheadWord{};
}

// Slots are recomputed from BacklogWriteIndex, so this must run before the index moves, or the old
// words would land in the wrong slots.
void PutBackAheadWords() {
    for (s32 line = 0; line < kPageLines; ++line) {
        const AheadWord& a = g_ahead[line];
        if (!a.saved) continue;
        const s32 slot = (BacklogWriteIndex + line) % kLogLines;
        BacklogRing.flags[slot] = a.flags;
        BacklogRing.voices[slot] = a.voice;
    }
    ForgetAheadWords();
}

void EmptyRingSlot(s32 i) {
    BacklogRing.lines[i] = nullptr;
    BacklogRing.flags[i] = 0;
    BacklogRing.text[i][0] = '\0';
}

// Whether the kind-2 page stands already as one of the kind-2 pages at the
// end of the log.
bool MarkedPageAlreadyLogged() {
    const s32 w = BacklogWriteIndex;
    for (s32 i = RingStep(w, 0); i != w; i = RingStep(i, 0)) {
        if ((BacklogRing.flags[i] & kLinePageStart) == 0) continue;
        if ((BacklogRing.flags[i] & kLineMarkedKind) == 0) return false;
        if (PageLineEmpty(0)) return true;
        bool same = true;
        for (s32 j = 0; j < kPageLines && !PageLineEmpty(j); ++j) {
            const s32 r = (i + j) % kLogLines;
            if (RingLineEmpty(r) || std::strcmp(PageBuffer.text[j], BacklogRing.text[r]) != 0) {
                same = false;
                break;
            }
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

// For example, page_start 1 and kind 2 with the variable bit set give 1 + 2 + 4 = 7.
u32 MakeLineFlags(s32 page_start, s32 kind) {
    u32 flags = page_start != 0 ? kLinePageStart : 0;
    if (GetVarBits(15, 1) != 0) flags |= kLineVoiceCategory;
    if (kind == 2) flags |= kLineMarkedKind;
    return flags;
}

void AppendToPageLine(const char* bytes, size_t length) {
    PageBufferState& p = PageBuffer;
    const s32 line = p.currentLine;
    if (g_line_full || length == 0) return;
    const size_t offset = static_cast<size_t>(p.writeOffset);
    // The 196th byte is kept for the terminator: at offset 190, 5 bytes still fit, 6 do not.
    if (offset + length > kLineLimit) {
        g_line_full = true;
        return;
    }
    std::memcpy(p.text[line] + offset, bytes, length);
    p.writeOffset = static_cast<s32>(offset + length);
    p.text[line][p.writeOffset] = '\0';
    p.lines[line] = p.text[line];
}

char* CurrentPageLine() {
    PageBufferState& p = PageBuffer;
    p.text[p.currentLine][p.writeOffset] = '\0';
    return p.text[p.currentLine];
}

void EndPageLine() {
    PageBufferState& p = PageBuffer;
    p.text[p.currentLine][p.writeOffset] = '\0';
    p.lines[p.currentLine] = p.text[p.currentLine];
    p.currentLine = (p.currentLine + 1) % kPageLines;
    p.lines[p.currentLine] = nullptr;
    std::memset(p.text[p.currentLine], 0, kLogLineSize);
    p.writeOffset = 0;
    g_line_full = false;
}

// The ring stores the id plus one: 8 gives voice 7, and 0 gives -1.
s32 BacklogLineVoice(s32 ring_index) {
    if (ring_index < 0 || ring_index >= kLogLines) return -1;
    return BacklogRing.voices[ring_index] > 0 ? BacklogRing.voices[ring_index] - 1 : -1;
}

void WriteAheadLineWords(s32 line, u32 flags, s32 voice) {
    if (line < 0 || line >= kPageLines) return;
    const s32 slot = (BacklogWriteIndex + line) % kLogLines;
    AheadWord& a = g_ahead[line];
    // Saved only on the first write for a line; a second write would otherwise save the live words
    // as the old ones.
    if (!a.saved) a = AheadWord{true, BacklogRing.flags[slot], BacklogRing.voices[slot]};
    BacklogRing.flags[slot] = flags;
    BacklogRing.voices[slot] = voice;
}

void CommitPageToBacklog(platform::Hwnd) {
    if (ShouldLogPage(0) != 0) {
        // Only the lines ended on this page: after lines of the large sizes
        // the line units run ahead of the lines written.
        for (s32 i = 0; i < PageBuffer.currentLine; ++i) {
            if (PageLineEmpty(i)) continue;
            const s32 slot = BacklogWriteIndex;
            BacklogRing.kinds[slot] = PageBuffer.kinds[i];
            const size_t n = SjisCutLength(PageBuffer.text[i], kLineLimit);
            std::memcpy(BacklogRing.text[slot], PageBuffer.text[i], n);
            BacklogRing.text[slot][n] = '\0';
            BacklogRing.lines[slot] = BacklogRing.text[slot];
            BacklogWriteIndex = (slot + 1) % kLogLines;
        }
        // Once the ring has wrapped, this drops the oldest line, so at most 1023 lines stay
        // readable.
        EmptyRingSlot(BacklogWriteIndex);
        ForgetAheadWords();
    } else {
        // A page that is not logged leaves the ring as it found it.
        PutBackAheadWords();
    }
    // Cleared only after ShouldLogPage has read it, and kept while a system screen is active.
    if (SystemScreenActive == 0) SkipNextPageLog = 0;
}

// A nonzero forced bypasses only the menu wait test; the other conditions still apply.
s32 ShouldLogPage(s32 forced) {
    if (forced == 0 && MenuWaitState == 1) return 0;
    if (SystemScreenActive != 0 || SkipNextPageLog != 0 || PageLineCount <= 0) return 0;
    // This slot already holds the flags written ahead for the page's first line, so they tell
    // whether the page is marked.
    if ((BacklogRing.flags[BacklogWriteIndex] & kLineMarkedKind) == 0) return 1;
    return MarkedPageAlreadyLogged() ? 0 : 1;
}

// The search begins beside index, so a page start at index itself is found only after a full
// circle. Running into an empty slot means the end of the log going forward, giving the write
// index, and no earlier page going back, giving -1.
s32 FindPageStart(s32 index, s32 forward) {
    if (index < 0 || index >= kLogLines) return -1;
    if (forward != 0 && index == BacklogWriteIndex) return -1;
    s32 i = RingStep(index, forward);
    for (s32 n = 0; n < kLogLines; ++n, i = RingStep(i, forward)) {
        if (RingLineEmpty(i)) return forward != 0 ? BacklogWriteIndex : -1;
        if ((BacklogRing.flags[i] & kLinePageStart) != 0) return i;
    }
    return -1;
}

void WritePageLogSnapshot(u8* out) {
    // Also gives the two unused bytes between kinds and flags a fixed value.
    std::memset(out, 0, kSnapshotPageLogSize);
    for (s32 i = 0; i < kLogLines; ++i) {
        std::memcpy(out + kSnapshotPageTextOffset + size_t{kLogLineSize} * i, PageBuffer.text[i], kLogLineSize);
        std::memcpy(out + kSnapshotRingTextOffset + size_t{kLogLineSize} * i, BacklogRing.text[i], kLogLineSize);
        out[kSnapshotRingKindsOffset + i] = BacklogRing.kinds[i];
        WriteU32(out + kSnapshotRingFlagsOffset + size_t{4} * i, BacklogRing.flags[i]);
        WriteS32(out + kSnapshotRingVoicesOffset + size_t{4} * i, BacklogRing.voices[i]);
    }
    WriteS32(out + kSnapshotWriteIndexOffset, BacklogWriteIndex);
}

s32 ReadPageLogSnapshot(const u8* in) {
    const s32 write_index = ReadS32(in + kSnapshotWriteIndexOffset);
    // Checked before anything is written, so a refused block leaves the current state whole.
    if (write_index < 0 || write_index >= kLogLines) return 0;
    for (s32 i = 0; i < kLogLines; ++i) {
        std::memcpy(PageBuffer.text[i], in + kSnapshotPageTextOffset + size_t{kLogLineSize} * i, kLogLineSize);
        std::memcpy(BacklogRing.text[i], in + kSnapshotRingTextOffset + size_t{kLogLineSize} * i, kLogLineSize);
        PageBuffer.text[i][kLineLimit] = '\0';
        BacklogRing.text[i][kLineLimit] = '\0';
        // Pointers are not part of the block; they are set for every line, so afterwards an empty
        // line is known only by its zero first byte.
        PageBuffer.lines[i] = PageBuffer.text[i];
        BacklogRing.lines[i] = BacklogRing.text[i];
        BacklogRing.kinds[i] = in[kSnapshotRingKindsOffset + i];
        BacklogRing.flags[i] = ReadU32(in + kSnapshotRingFlagsOffset + size_t{4} * i);
        BacklogRing.voices[i] = ReadS32(in + kSnapshotRingVoicesOffset + size_t{4} * i);
    }
    BacklogWriteIndex = write_index;
    // The slot at the write index ends the log, whatever the file says.
    BacklogRing.text[write_index][0] = '\0';
    PageBuffer.currentLine = 0;
    PageBuffer.writeOffset = 0;
    PageRingIndex = write_index;
    // The saved words belong to the replaced ring; putting them back later would overwrite loaded
    // flags and voices.
    ForgetAheadWords();
    g_line_full = false;
    return 1;
}

// Clearing the first byte of each text is enough, since the emptiness tests look no further.
void ResetPageBufferAndBacklog() {
    for (s32 i = 0; i < kLogLines; ++i) {
        PageBuffer.lines[i] = nullptr;
        PageBuffer.text[i][0] = '\0';
        PageBuffer.kinds[i] = 0;
        BacklogRing.lines[i] = nullptr;
        BacklogRing.text[i][0] = '\0';
        BacklogRing.flags[i] = 0;
        // 0 is "no voice" in the ring's encoding (the id + 1).
        BacklogRing.voices[i] = 0;
        BacklogRing.kinds[i] = 0;
    }
    PageBuffer.currentLine = 0;
    PageBuffer.writeOffset = 0;
    PageLineCount = 0;
    BacklogWriteIndex = 0;
    PageRingIndex = 0;
    ForgetAheadWords();
    g_line_full = false;
}

}  // namespace velmora
