/*
 * Lays out one message line with its inline codes and draws it into the current window's text
 * layer. LineLayout::Run walks the bytes: HandleCode takes the codes, and other characters and
 * inserted text go through PlaceChar, which breaks the line where needed, logs the bytes to the
 * page buffer and calls Draw. Draw also deals out the pending ruby, whose bytes are put into the
 * log in front of their base text. A redraw follows the same path without logging. CellAdvance and
 * the two fonts are shared globals that codes may change, and Run sets them back at the end.
 */
#include "text/line_layout.h"

#include <algorithm>
#include <cstring>

#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/compose.h"
#include "graphics/scene_layers.h"
#include "script/interpreter.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/fonts.h"
#include "text/name_entry.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

// 0: no group; 1: a group is open in the logged line; 2: a line break already closed it in the
// log, so the closing byte still to come is passed without being logged.
s32 GroupRubyState = 0;
// Where the last "?K" wait stood, with the line state to put back after it. A resumed run compares
// its position with this to know when to stop skipping.
InPageWaitMarkState InPageWaitMark;

// The three sets are read in byte pairs by InCharSet, so they may hold two-byte characters only.
// KinsokuBreak uses this one for characters that must not begin a line.
const char NoStartChars[] =
    "\x81\x41\x81\x42\x81\x44\x81\x78\x81\x76\x81\x6A\x81\x68\x81\x49\x81\x48\x82\xC1\x81\x45\x81\x64\x81\x60"
    "\x81\x5B\x81\x5C\x81\xF4\x83\x62\x82\x9F\x83\x40\x82\xA1\x83\x42\x82\xA3\x83\x44\x82\xA5\x83\x46\x82\xA7"
    "\x83\x48\x82\xE1\x83\x83\x82\xE3\x83\x85\x82\xE5\x83\x87\x81\x4A\x81\x4B";
// Characters allowed to stand past the right margin.
const char HangingChars[] =
    "\x81\x41\x81\x42\x81\x44\x81\x78\x81\x76\x81\x6A\x81\x68\x81\x49\x81\x48\x82\xC1\x81\x40\x81\x45\x81\x64"
    "\x81\x60\x81\x5B\x81\x5C\x81\xF4\x83\x62\x82\x9F\x83\x40\x82\xA1\x83\x42\x82\xA3\x83\x44\x82\xA5\x83\x46"
    "\x82\xA7\x83\x48\x82\xE1\x83\x83\x82\xE3\x83\x85\x82\xE5\x83\x87\x81\x4A\x81\x4B";
// Characters that should not be left at the end of a line.
const char NoEndChars[] = "\x81\x64\x81\x60\x81\x5B\x81\x5C\x81\x75\x81\x77\x81\x69\x81\x67\x81\x40";

namespace {

constexpr u32 kOpenBracket = 0x8179;   // 【
constexpr u32 kCloseBracket = 0x817A;  // 】
constexpr u32 kFullWidthSpace = 0x8140;
constexpr u8 kGroupOpen = 0xA2;
constexpr u8 kGroupClose = 0xA3;
// Bounds FlushRuby. Where characters are laid out without being drawn, no ruby is dealt and it
// would stay pending, so the count is what ends the loop.
constexpr s32 kMaxPendingBlanks = 195;

u32 CodeAt(const char* p, size_t* length) {
    const size_t n = SjisCharLength(p);
    if (length != nullptr) *length = n;
    if (n == 2) return static_cast<u8>(p[0]) * 256u + static_cast<u8>(p[1]);
    return static_cast<u8>(p[0]);
}

// The closing "]" of a ruby whose text starts at p, or the terminator.
const char* RubyEnd(const char* p) {
    while (*p != '\0' && *p != ']') p += SjisCharLength(p);
    // Whole characters are stepped over because the second byte of a Shift-JIS character can
    // itself be "]" (0x5D).
    return p;
}

// A name or word inserted by a code, from a buffer that need not be
// terminated.
void CopyInserted(char* out, size_t out_size, const char* text, size_t text_size) {
    const size_t limit = std::min(out_size - 1, text_size);
    size_t n = 0;
    while (n < limit && text[n] != '\0') ++n;
    // `out_size` must not exceed 64, or the text and its terminator could outgrow this copy.
    char bounded[64];
    std::memcpy(bounded, text, n);
    bounded[n] = '\0';
    // Drops half a character left at the end by the limit.
    const size_t cut = SjisCutLength(bounded, n);
    std::memcpy(out, bounded, cut);
    out[cut] = '\0';
}

// The text a "%" code inserts; nullptr when the byte after "%" makes no code.
const char* MacroText(char code, char* buffer, size_t size) {
    if (code == 'f') {
        CopyInserted(buffer, size, FamilyName, sizeof FamilyName);
    } else if (code == 'p') {
        CopyInserted(buffer, size, PlayerName, sizeof PlayerName);
    } else if (code >= 'A' && code <= 'Z') {
        // "%A" reads variable 0 and "%Z" variable 25.
        FormatFullWidthNumber(buffer, static_cast<u16>(GetVarBits(code - 'A', 0xFFFF)));
    } else {
        return nullptr;
    }
    return buffer;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The globals own their fonts, so the old pair is deleted before the handles are overwritten.
void RebuildFonts(s32 window, s32 size) {
    platform::DeleteFont(MessageFont);
    platform::DeleteFont(RubyFont);
    MessageFont = CreateMessageFont(window, size);
    RubyFont = CreateRubyFont(window, size);
}

class LineLayout {
public:
    LineLayout(platform::Hwnd hwnd, LineState* state, const char* text, u8 kind_byte, s32 kind)
        : hwnd_(hwnd),
          st_(state),
          text_(text),
          kindByte_(kind_byte),
          kind_(kind),
          redrawing_(kind != kRenderLive),
          window_(CurrentTextWindow),
          style_(WindowStyle(CurrentTextWindow)),
          startColour_(state->colour) {
        // The four bytes are an opening and a closing name bracket with nothing between them. On
        // the first line of a page they make PlaceChar log the text but show none of it.
        blankLine_ = FirstLine() && std::strncmp(text, "\x81\x79\x81\x7A", 4) == 0;
    }

    void PendRuby(const char* ruby, s32 split, s32 offset) {
        StartRuby(ruby, RubyEnd(ruby), offset);
        // Set after StartRuby, which resets the whole ruby state.
        ruby_.split = split != 0;
    }

    s32 Run();

private:
    struct Ruby {
        bool active = false;
        const char* p = nullptr;
        const char* end = nullptr;
        s32 spaces = 0;      // offset spaces still to deal
        s32 extra = 0;       // further bytes of the first base character
        s32 drawOffset = 0;  // quarter cells left of the first base character
        bool first = true;
        bool split = false;  // the next share starts with a space
    };

    bool FirstLine() const { return (st_->lineFlags & kLinePageStart) != 0; }
    // Checked again after steps that can wait, since a wait may end in a cancel or a change of
    // engine state.
    bool Stopped() const { return stopped_ || WaitCancelFlag != 0 || EngineState == 3; }
    void Log(const char* bytes, size_t n) {
        if (!redrawing_) AppendToPageLine(bytes, n);
    }
    bool HandleCode(const char* p, size_t* used);
    void LayOutInserted(const char* text, bool log);
    void FlushRuby();
    void PlaceChar(const char* p, size_t n, bool log, const char* after);
    void Draw(const char* p, size_t n, u32 code);
    void DealRuby(size_t base_bytes, char* share, size_t* share_length);
    void LogRuby(const char* bytes, size_t n);
    void BreakLine();
    void InPageWait(s32 at);
    void StartRuby(const char* p, const char* end, s32 offset);
    void CheckNameFont();
    // `width` counts half-width columns: 20 of them at an advance of 24 are 240 pixels. Text wider
    // than the canvas starts at 0.
    s32 CentredX(s32 width) const { return std::max(0, (kCanvasWidth - width * CellAdvance / 2) / 2); }

    platform::Hwnd hwnd_;
    LineState* st_;
    const char* text_;
    u8 kindByte_;
    s32 kind_;
    bool redrawing_;
    s32 window_;
    const TextStyle& style_;
    s32 startColour_;
    // Line units this line takes up; the enlarging codes make it 2. PositionLine receives it and
    // Run returns it.
    s32 units_ = 1;
    // The next unread byte. Run moves it past a plain character before placing it, but past a code
    // only after handling it.
    size_t i_ = 0;
    bool stopped_ = false;
    bool lineEnded_ = false;
    bool fontsChanged_ = false;  // a size code or the name size made other fonts
    bool blankLine_ = false;
    s32 nameState_ = 0;  // 1 inside the name's brackets, 2 after them
    Ruby ruby_;
    bool groupNext_ = false;  // the ruby just read opens a group
    s32 groupOpenAt_ = -1;    // where this page line's 0xA2 stands
    s32 bracketAt_ = -1;      // where this page line's ruby bracket goes
    s32 bracketLength_ = 0;   // ruby bytes in it
};

void LineLayout::StartRuby(const char* p, const char* end, s32 offset) {
    ruby_ = Ruby{};
    ruby_.active = p < end;
    ruby_.p = p;
    ruby_.end = end;
    // A positive offset becomes leading spaces. A negative one gives the first base character that
    // many more ruby bytes and moves its share left: -4 means four more bytes, drawn one whole
    // cell further left.
    if (offset > 0) ruby_.spaces = offset;
    if (offset < 0) ruby_.extra = -offset, ruby_.drawOffset = offset;
    bracketAt_ = PageBuffer.writeOffset;
    bracketLength_ = 0;
}

void LineLayout::CheckNameFont() {
    // Looks for an opening name bracket in the rest of the text. BreakLine calls this again, so a
    // continuation line is judged by what is left for it.
    if (style_.nameSize == 0 || SjisFind(text_ + i_, "\x81\x79") == nullptr) return;
    CellAdvance = style_.nameSize;
    // Makes Run bring back the style's fonts, also for the backlog window, which gets only the new
    // advance here.
    fontsChanged_ = true;
    if (window_ == kBacklogWindow) return;
    platform::DeleteFont(MessageFont);
    platform::DeleteFont(RubyFont);
    MessageFont = CreateNameFont(window_, style_.nameSize);
    RubyFont = CreateRubyFont(window_, style_.nameSize);
}

void LineLayout::LogRuby(const char* bytes, size_t n) {
    if (redrawing_ || n == 0 || bracketAt_ < 0) return;
    char* line = CurrentPageLine();
    const size_t length = std::strlen(line);
    const size_t add = bracketLength_ == 0 ? n + 2 : n;
    // A piece that would overflow the line is left out whole, so the log keeps its terminator and
    // its brackets stay paired.
    if (length + add > kLogLineSize - 1) return;
    // PlaceChar has already logged the base character, so ruby is inserted in front of it. The
    // first piece brings both brackets; later ones go just before the "]".
    const size_t at = static_cast<size_t>(bracketAt_) + (bracketLength_ == 0 ? 0 : 1 + bracketLength_);
    std::memmove(line + at + add, line + at, length - at + 1);
    if (bracketLength_ == 0) {
        line[at] = '[';
        std::memcpy(line + at + 1, bytes, n);
        line[at + 1 + n] = ']';
    } else {
        std::memcpy(line + at, bytes, n);
    }
    bracketLength_ += static_cast<s32>(n);
    // Positions behind the insertion move with it: a first piece of 4 bytes shifts them by 6.
    PageBuffer.writeOffset += static_cast<s32>(add);
    if (groupOpenAt_ >= bracketAt_) groupOpenAt_ += static_cast<s32>(add);
    PageBuffer.lines[PageBuffer.currentLine] = line;
}

// The ruby bytes over one base character: two per base byte, the first
// character of a left-shifted ruby more, and never half a ruby character.
void LineLayout::DealRuby(size_t base_bytes, char* share, size_t* share_length) {
    size_t out = 0;
    if (!ruby_.active) {
        *share_length = 0;
        return;
    }
    // Ruby is counted at half the base size, so a full-width base character has room for 4 ruby
    // bytes and a half-width one for 2.
    s32 room = static_cast<s32>(base_bytes) * 2;
    if (ruby_.first) {
        room += ruby_.extra;
        // In a redraw, a ruby shifted left is dealt whole over its first base character.
        if (redrawing_ && ruby_.extra > 0) room = kLogLineSize;
    }
    if (ruby_.split) {
        // This filler goes into the drawn share but not into the log, as it belongs to the drawing
        // position and not to the ruby text.
        share[out++] = ' ';
        --room;
        ruby_.split = false;
    }
    char logged[kLogLineSize];
    size_t logged_length = 0;
    // Leaves space for a two-byte character and the terminator.
    while (room > 0 && ruby_.active && out + 2 < kLogLineSize) {
        if (ruby_.spaces > 0) {
            share[out++] = ' ';
            logged[logged_length++] = ' ';
            --ruby_.spaces;
            --room;
        } else {
            const size_t n = ruby_.p + 1 < ruby_.end ? SjisCharLength(ruby_.p) : 1;
            std::memcpy(share + out, ruby_.p, n);
            std::memcpy(logged + logged_length, ruby_.p, n);
            out += n;
            logged_length += n;
            ruby_.p += n;
            room -= static_cast<s32>(n);
        }
        if (ruby_.spaces == 0 && ruby_.p >= ruby_.end) ruby_.active = false;
    }
    // The share ran one byte over its base, so the next begins half a ruby character later. With
    // room 4, a space and two full-width characters leave 3, 1 and then -1.
    if (room < 0) ruby_.split = true;
    share[out] = '\0';
    *share_length = out;
    LogRuby(logged, logged_length);
}

void LineLayout::Draw(const char* p, size_t n, u32 code) {
    const bool right = CancelRequest != 0 && (Settings.mouse == 1 || Settings.mouse == 2);
    if (SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || ClickRequest != 0 || KeyLatches.enter != 0 ||
        right) {
        if (st_->fastForward == 0 && CancelRequest != 0 && Settings.mouse == 2)
            UpdateSystemButtons(hwnd_, -1, -1, -1, -1, 0);
        // Stays set in the line state, so the characters after this one are drawn without delay
        // too.
        st_->fastForward = 1;
        if (ClickWaitResultWanted != 0) ClickWaitResult = 2;
    }
    // The speaker's line appears at once, whatever the text speed.
    const bool name_line = FirstLine() && NamedSpeakerLine != 0;
    const bool per_character = Settings.speed > 0 && st_->fastForward == 0 && !name_line;
    const Image& layer = TextWindowTable[window_].textLayer;
    const u32 colour = LineDrawColour(*st_);

    char share[kLogLineSize + 1];
    size_t share_length = 0;
    // Read before DealRuby; `first` is cleared after it, because both the extra room and the left
    // shift apply to the first share alone.
    const s32 offset = ruby_.first ? ruby_.drawOffset : 0;
    DealRuby(n, share, &share_length);
    ruby_.first = false;
    // Ruby has been dealt by now, so the log comes out the same without a layer.
    if (layer.bits != nullptr) {
        if (share_length != 0) {
            const Rect r = DrawRubyText(layer, share, Point{st_->x + CellAdvance * offset / 4 + 1, st_->y - CellAdvance / 2},
                                        colour);
            UnionIntoRect(&PageDirtyRect, r.left, r.top, r.right, r.bottom);
        }
        char ch[3] = {p[0], n == 2 ? p[1] : '\0', '\0'};
        const Rect r = DrawMessageText(layer, ch, Point{st_->x, st_->y}, colour);
        UnionIntoRect(&PageDirtyRect, r.left, r.top, r.right, r.bottom);
    }
    // Otherwise the dirty rectangle goes on growing and is left for a later present.
    if (per_character) {
        PresentTextRect(PageDirtyRect);
        MakeEmptyRect(&PageDirtyRect);
    }
    ++CharactersShown;
    if (per_character && code != ' ' && code != kFullWidthSpace) WaitCharacterDelay(hwnd_);
}

void LineLayout::PlaceChar(const char* p, size_t n, bool log, const char* after) {
    const u32 code = CodeAt(p, nullptr);
    const s32 u = style_.charsPerLine;
    const s32 column = st_->column;
    bool breaks = false;
    // Columns are half-width. With 20 characters per line the nominal end is column 40: the rules
    // are asked from column 36, and from 42 the line breaks regardless, so one full-width
    // character can hang over.
    if (column >= 2 * u - 4) breaks = column >= 2 * u + 2 || KinsokuBreak(code, column - 2 * u + 2, after);
    if (breaks) {
        // A full-width space that meets the line end is dropped.
        if (code == kFullWidthSpace) return;
        // Breaking comes before logging so that the character lands in the new line's log. The
        // break may wait for a click at the page end, hence the check after it.
        BreakLine();
        if (Stopped()) return;
    }
    // Logged before the hiding below is decided, so name text that is not shown is still kept.
    if (log) Log(p, n);
    bool bracket = false;
    if (FirstLine() && !blankLine_) {
        if (nameState_ == 0 && st_->column == 0 && code == kOpenBracket) {
            nameState_ = 1;
            bracket = true;
        } else if (nameState_ == 1 && code == kCloseBracket) {
            bracket = true;
        }
    }
    // The speaker names after the brackets show nowhere and take no room.
    const bool hidden = blankLine_ || nameState_ == 2 || (bracket && style_.hideNameBrackets != 0);
    if (bracket && code == kCloseBracket) nameState_ = 2;
    if (hidden) return;
    // With NoReadMarkRender set, the position advances as usual but nothing is drawn and no ruby
    // is dealt.
    if (NoReadMarkRender == 0) Draw(p, n, code);
    st_->x += n == 2 ? CellAdvance : CellAdvance / 2;
    st_->column += static_cast<s32>(n);
}

void LineLayout::BreakLine() {
    PageBufferState& page = PageBuffer;
    if (!redrawing_) {
        if (GroupRubyState == 1) {
            // A group opened just before the break closes where it opened.
            if (groupOpenAt_ >= 0 && groupOpenAt_ + 1 == page.writeOffset) {
                // The opening byte is the last thing in the log, so the write position goes back
                // to it instead of leaving an empty group.
                page.writeOffset = groupOpenAt_;
                CurrentPageLine();
            } else {
                const char close = static_cast<char>(kGroupClose);
                AppendToPageLine(&close, 1);
            }
            GroupRubyState = 2;
        }
        EndPageLine();
        // The new line starts without the page-start flag; it is put back below if a new page
        // begins.
        st_->lineFlags = static_cast<s32>(MakeLineFlags(0, kindByte_));
        page.kinds[page.currentLine] = kindByte_;
        if (kind_ == kRenderLive) WriteAheadLineWords(page.currentLine, static_cast<u32>(st_->lineFlags), 0);
    } else {
        st_->lineFlags &= ~static_cast<s32>(kLinePageStart);
    }
    PageLineCount += 1;
    if (PageLineCount >= PageLineLimit) {
        if (window_ == kBacklogWindow) {
            stopped_ = true;
            return;
        }
        // The full page waits for the reader before it is stored and cleared. A cancelled wait
        // returns at once and leaves the page as it is.
        WaitForClickAtMessageEnd(hwnd_, 1);
        CurrentVoiceId = -1;
        if (WaitCancelFlag != 0 || EngineState == 3) {
            stopped_ = true;
            return;
        }
        if (!redrawing_) {
            CommitPageToBacklog(hwnd_);
            st_->lineFlags |= static_cast<s32>(kLinePageStart);
        }
        ResetWindowText(hwnd_, 1);
        if (!redrawing_) {
            page.lines[0] = nullptr;
            std::memset(page.text[0], 0, kLogLineSize);
            page.kinds[0] = kindByte_;
            if (kind_ == kRenderLive) WriteAheadLineWords(0, static_cast<u32>(st_->lineFlags), 0);
        }
        // Read after the commit, so the window points at the entry where the new page will go.
        TextWindowTable[window_].pageRingIndex = BacklogWriteIndex;
        if (kind_ == kRenderLive) PageRingIndex = BacklogWriteIndex;
    }
    PositionLine(st_, PageLineCount, units_, text_ + i_);
    st_->column = 0;
    // Both offsets refer to the finished line. Ruby still pending gets a new bracket where the new
    // line's text begins.
    groupOpenAt_ = -1;
    bracketAt_ = ruby_.active ? PageBuffer.writeOffset : -1;
    bracketLength_ = 0;
    CheckNameFont();
}

void LineLayout::InPageWait(s32 at) {
    CurrentPageLine();
    if (ResumeRerunFlag != 0) {
        const InPageWaitMarkState& m = InPageWaitMark;
        const s32 line = PageBuffer.currentLine;
        const bool reached = m.pending != 0 && (line > m.pageLine || (line == m.pageLine && at >= m.textIndex));
        if (!reached) return;
        ResumeRerunFlag = 0;
    }
    // Taken before the wait, and the globals and line state are put back from it afterwards, so
    // the text continues where it stood even if the wait moved them.
    InPageWaitMark = InPageWaitMarkState{1, PageBuffer.currentLine, at, BacklogWriteIndex, *st_, PageLineCount};
    PageLineCount += 1;
    WaitForClickAtMessageEnd(hwnd_, 1);
    const InPageWaitMarkState& m = InPageWaitMark;
    BacklogWriteIndex = m.writeIndex;
    PageBuffer.currentLine = m.pageLine;
    *st_ = m.state;
    PageLineCount = m.linesOnPage;
    if (WaitCancelFlag != 0) stopped_ = true;
}

// A code at p: true when it was one, with the bytes it took.
bool LineLayout::HandleCode(const char* p, size_t* used) {
    const u8 c = static_cast<u8>(p[0]);
    const char a = p[1];
    if (c == '#') {
        if (window_ == kBacklogWindow) {
            *used = 1 + (a != '\0' ? SjisCharLength(p + 1) : 0);
            return true;
        }
        if (a < '0' || a > '6') return false;
        *used = 2;
        Log(p, 2);
        if (a == '0') {
            lineEnded_ = true;  // the rest of the line is not shown
            return true;
        }
        // Measured over the whole text in half-width columns, so it does not depend on the advance
        // changed below.
        const s32 w = MeasureTextWidth(text_);
        const s32 lines = PageLineLimit - (NamedSpeakerLine != 0 ? 1 : 0);
        switch (a) {
        case '1':
            st_->x = CentredX(w);
            st_->y += style_.linePitch;
            break;
        case '2':
            // An advance of 24 becomes 36. It has to change before CentredX, which reads it.
            CellAdvance = CellAdvance * 3 / 2;
            st_->x = CentredX(w);
            // Centres the enlarged line in the page height. With pitch 40, 3 lines, advance 36 and
            // cell 24 this is 42 - 16 = 26 below the origin.
            st_->y = (style_.linePitch * lines - CellAdvance) / 2 - style_.cellSize * 2 / 3 + style_.originY;
            units_ = 2;
            break;
        case '3':
            // 24 becomes 44.
            CellAdvance = CellAdvance * 2 - 4;
            st_->x = CentredX(w);
            st_->y = (style_.linePitch * lines - CellAdvance) / 2 - style_.cellSize / 2 + style_.originY;
            units_ = 2;
            break;
        case '4':
            CellAdvance = CellAdvance * 3 / 2;
            units_ = 2;
            break;
        case '5':
            CellAdvance = CellAdvance * 2 - 4;
            units_ = 2;
            break;
        default:
            // Code "#6" centres in the window's text width and not on the canvas: cell 24 with 20
            // characters per line gives 504, and 10 columns at advance 24 take 120, so the line
            // starts 192 right of the origin.
            st_->x = (style_.cellSize * (style_.charsPerLine + 1) - (CellAdvance / 2) * w) / 2 + style_.originX;
            break;
        }
        RebuildFonts(window_, CellAdvance);
        fontsChanged_ = true;
        return true;
    }
    if (c == '$' && IsDigit(a)) {
        *used = 2;
        Log(p, 2);
        // The code itself is in the log already, so the blank it stands for is not logged.
        LayOutInserted("\x81\x40", false);
        return true;
    }
    if (c == '%') {
        char buffer[64];
        const char* inserted = MacroText(a, buffer, sizeof buffer);
        if (inserted == nullptr) return false;
        *used = 2;
        // A name the player may change later is logged as its code.
        const bool as_code = a == 'p';
        if (as_code) Log(p, 2);
        LayOutInserted(inserted, !as_code);
        return true;
    }
    if (c == '?' && (a == 'K' || a == 'S')) {
        *used = 2;
        // Waits and shakes belong to the first showing; a redraw just passes the code.
        if (redrawing_) return true;
        if (a == 'K') {
            InPageWait(static_cast<s32>(p - text_));
        } else if (ResumeRerunFlag == 0) {
            ShakeScreen(hwnd_, 24, 1);
            TimedWait(hwnd_, 1, 1);
        }
        return true;
    }
    if (c == '@' && a != '\0' && !IsSjisLeadByte(static_cast<u8>(a))) {
        *used = 2;
        Log(p, 2);
        // "@3" selects colour 3, and "@ " returns to the colour the line began with.
        st_->colour = a == ' ' ? startColour_ : a - 0x30;
        return true;
    }
    if (c == '[') {
        const char* end = RubyEnd(p + 1);
        *used = static_cast<size_t>(end - p) + (*end == ']' ? 1 : 0);
        if (end == p + 1) return true;  // "[]"
        groupNext_ = *end == ']' && static_cast<u8>(end[1]) == kGroupOpen;
        s32 offset = 0;
        // A logged group carries its offset as leading spaces already.
        if (groupNext_ && !(redrawing_ && p[1] == ' ')) {
            const char* base = end + 2;
            const char* base_end = base;
            while (*base_end != '\0' && static_cast<u8>(*base_end) != kGroupClose) base_end += SjisCharLength(base_end);
            char base_text[kLogLineSize];
            const size_t base_length = std::min<size_t>(static_cast<size_t>(base_end - base), sizeof base_text - 1);
            std::memcpy(base_text, base, base_length);
            base_text[base_length] = '\0';
            base_text[SjisCutLength(base_text, base_length)] = '\0';
            // Spare ruby room, halved to centre it. A base of 8 columns has room for 16 bytes, so
            // 10 bytes of ruby get 3 leading spaces; a base of 2 columns with 12 bytes gives -8
            // and an offset of -4.
            const s32 e = 2 * MeasureTextWidth(base_text) - static_cast<s32>(end - (p + 1));
            offset = e == -1 || e == 0 ? 0 : e / 2;
            if (offset < 0) {
                const s32 quarter = CellAdvance / 4;
                // Limits the left shift near the window's left edge: 12 pixels from the origin
                // with quarter cells of 6, -4 becomes -2. The next line caps it at one and a half
                // cells.
                if (quarter > 0) offset = std::max(offset, (style_.originX - st_->x - 1) / quarter);
                offset = std::max(offset, -6);
            }
        }
        StartRuby(p + 1, end, offset);
        return true;
    }
    // Without a ruby directly before it, this byte is an ordinary half-width character.
    if (c == kGroupOpen && groupNext_) {
        *used = 1;
        groupNext_ = false;
        GroupRubyState = 1;
        // Noted before the byte is logged, so it is the position of the mark itself, as BreakLine
        // expects.
        groupOpenAt_ = PageBuffer.writeOffset;
        Log(p, 1);
        return true;
    }
    if (c == kGroupClose && GroupRubyState != 0) {
        *used = 1;
        if (GroupRubyState == 1) Log(p, 1);
        GroupRubyState = 0;
        return true;
    }
    if (c == '\\') {
        *used = 1;
        if (a != '\0') {
            const size_t n = SjisCharLength(p + 1);
            // The character is placed as text even if it would otherwise begin a code.
            PlaceChar(p + 1, n, true, p + 1 + n);
            *used += n;
        }
        return true;
    }
    return false;
}

// A ruby pending when the insertion starts belongs to it and ends with it:
// what is left is drawn over blanks after it.
void LineLayout::LayOutInserted(const char* text, bool log) {
    // Noted first, because the ruby may be used up, or the line broken, while the insertion is
    // placed.
    const bool carries_ruby = ruby_.active;
    for (const char* p = text; *p != '\0' && !Stopped();) {
        const size_t n = SjisCharLength(p);
        // For the last inserted character this still points at the code that caused the insertion;
        // NextVisibleChar skips it and finds what follows.
        const char* after = p[n] != '\0' ? p + n : text_ + i_;
        PlaceChar(p, n, log, after);
        p += n;
    }
    if (carries_ruby) FlushRuby();
}

void LineLayout::FlushRuby() {
    // Each blank is one byte and so takes two more ruby bytes. The blanks are logged, which gives
    // a redraw the same base text.
    for (s32 k = 0; ruby_.active && k < kMaxPendingBlanks && !Stopped(); ++k) PlaceChar(" ", 1, true, "");
}

s32 LineLayout::Run() {
    if (!redrawing_) PageBuffer.kinds[PageBuffer.currentLine] = kindByte_;
    CheckNameFont();
    while (text_[i_] != '\0' && !Stopped() && !lineEnded_) {
        const char* p = text_ + i_;
        size_t used = 0;
        if (HandleCode(p, &used)) {
            // A "?K" puts the position back to itself; the code is then passed.
            i_ += used;
            continue;
        }
        const size_t n = SjisCharLength(p);
        // Moved on first, so that a line break inside PlaceChar positions the new line by the text
        // after this character.
        i_ += n;
        PlaceChar(p, n, true, text_ + i_);
    }
    // Ruby still pending is drawn over blank half-width spaces.
    if (!Stopped()) FlushRuby();
    CellAdvance = style_.mainSize;
    // The style's fonts again; a line that never changed them has them still.
    if (fontsChanged_) RebuildFonts(window_, -1);
    return window_ == kBacklogWindow ? 1 : units_;
}

}  // namespace

bool InCharSet(const char* set, u32 code) {
    // Turns away half-width codes and the 0 that NextVisibleChar returns when nothing follows.
    if (code < 0x100) return false;
    for (const char* p = set; p[0] != '\0' && p[1] != '\0'; p += 2) {
        if (static_cast<u8>(p[0]) * 256u + static_cast<u8>(p[1]) == code) return true;
    }
    return false;
}

u32 NextVisibleChar(const char* text) {
    const char* p = text;
    while (*p != '\0') {
        const u8 c = static_cast<u8>(*p);
        if (c == '#' || c == '$' || c == '%' || c == '?' || c == '@') {
            // A code character at the very end has no argument and counts as visible itself.
            if (p[1] == '\0') return c;
            p += 1 + SjisCharLength(p + 1);
        } else if (c == '[') {
            const char* end = RubyEnd(p + 1);
            // An unclosed ruby takes up the rest of the text.
            if (*end == '\0') return 0;
            p = end + 1;
        } else if (c == kGroupOpen || c == kGroupClose || c == '\\') {
            ++p;
        } else {
            return CodeAt(p, nullptr);
        }
    }
    return 0;
}

bool KinsokuBreak(u32 code, s32 d, const char* next) {
    const u32 visible = NextVisibleChar(next);
    if (d >= 1) {
        // Past the margin only hanging characters may stay. Even these move down if the next
        // visible character must not begin a line, so the two stay together.
        if (!InCharSet(HangingChars, code)) return true;
        return visible != 0 && InCharSet(NoStartChars, visible);
    }
    // Just before the margin, a break is made early if this character should not end a line and a
    // hanging one follows it.
    if (!InCharSet(NoEndChars, code) || !InCharSet(HangingChars, visible)) return false;
    size_t following = 0;
    while (following < 8 && next[following] != '\0') ++following;
    // A short remainder is not worth the early break: at d = -2, 4 further bytes stay on the line
    // and 5 break it. Bytes of codes count too.
    return following > (d == -2 ? 4u : 2u);
}

s32 MeasureTextWidth(const char* text) {
    s32 width = 0;
    const char* p = text;
    while (*p != '\0') {
        const u8 c = static_cast<u8>(*p);
        if (c == '[') {
            const char* end = RubyEnd(p + 1);
            if (*end == '\0') break;
            p = end + 1;
        } else if (c == '#' || c == '+' || c == '-' || c == '@') {
            ++p;
            p += SjisCharLength(p);
        } else if (c == kGroupOpen || c == kGroupClose) {
            ++p;
        } else if (c == '?' && (p[1] == 'K' || p[1] == 'S')) {
            p += 2;
        } else if (c == '%') {
            char buffer[64];
            if (p[1] == '\0') break;
            if (const char* inserted = MacroText(p[1], buffer, sizeof buffer)) {
                // Bytes equal columns here, as a two-byte character is two columns wide.
                width += static_cast<s32>(std::strlen(inserted));
            }
            ++p;
            p += SjisCharLength(p);
        } else {
            const size_t n = SjisCharLength(p);
            // A "$" code ends up here and needs no case of its own: "$" and its digit count 2, the
            // width of the blank they produce.
            width += n == 2 ? 2 : 1;
            p += n;
        }
    }
    return width;
}

s32 RenderLineText(platform::Hwnd hwnd, LineState* state, const char* text, u8 kind_byte, s32 kind,
                   const char* ruby, s32 ruby_split, s32 ruby_offset) {
    // A missing state or text still counts as one line unit.
    if (state == nullptr || text == nullptr) return 1;
    LineLayout layout(hwnd, state, text, kind_byte, kind);
    // Ruby handed in by the caller is pending before the first byte is read, so the first base
    // character drawn gets its first share.
    if (ruby != nullptr && *ruby != '\0') layout.PendRuby(ruby, ruby_split, ruby_offset);
    return layout.Run();
}

}  // namespace velmora
