// One line of text laid out in the current text window: the text codes,
// ruby dealt over its base characters, kinsoku line breaking, placing and
// delaying each character, logging what was placed into the page buffer, and
// the page that fills inside a line.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "text/message_renderer.h"

namespace velmora {

// 0 none, 1 a group ruby is open, 2 one was closed at a line break.
extern s32 GroupRubyState;

// Where the last "?K" inside a page stood, so that the re-run after a system
// screen stops there.
struct InPageWaitMarkState {
    s32 pending = 0;
    s32 pageLine = 0;
    s32 textIndex = 0;
    s32 writeIndex = 0;
    LineState state;
    s32 linesOnPage = 0;
};
extern InPageWaitMarkState InPageWaitMark;

// Full-width characters (CP932) that may not start a line, that may hang
// past its end, and that may not end it.
extern const char NoStartChars[];
extern const char HangingChars[];
extern const char NoEndChars[];

// Lays out one line text and returns its line units (2 after a size code
// "#2" to "#5", else 1). `ruby` carries a ruby pending from an earlier text:
// its bytes up to "]" or the zero, `ruby_split` set when its next share
// starts with a space, `ruby_offset` its offset in quarter cells.
s32 RenderLineText(platform::Hwnd hwnd, LineState* state, const char* text, u8 kind_byte, s32 kind,
                   const char* ruby, s32 ruby_split, s32 ruby_offset);

// Whether the character (`code`: one byte, or lead * 256 + trail) breaks the
// line: d is column - 2 * charsPerLine + 2, `next` the text after it.
bool KinsokuBreak(u32 code, s32 d, const char* next);
// The next character that shows, past codes, ruby brackets and group marks;
// 0 at the end of the text.
u32 NextVisibleChar(const char* text);
// Bytes of visible text.
s32 MeasureTextWidth(const char* text);
// Whether a full-width character is in one of the sets.
bool InCharSet(const char* set, u32 code);

}  // namespace velmora
