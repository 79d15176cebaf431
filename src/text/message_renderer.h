// The message renderer: shows the queued lines of a message in the current
// text window page by page, with speaker lines, speaker and read colours and
// the line's voice, logs every page, and redraws a window's page from the
// log. One line's layout is line_layout's.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

struct LineState {
    s32 read = 0;
    s32 fastForward = 0;
    s32 column = 0;  // bytes placed on the line (a full-width character counts 2)
    s32 lineFlags = 0;
    s32 speaker = 0;  // 1, 2: the default names; 4: anyone else; 0: none
    s32 x = 0, y = 0;
    s32 colour = 20;
};

// RenderMessage kinds.
constexpr s32 kRenderLive = 0;
constexpr s32 kRenderFromLog = 1;
constexpr s32 kRenderBacklogPage = 2;
constexpr s32 kRenderQuietly = 3;

constexpr s32 kSpeakerNames = 2;

extern s32 PageLineLimit;
extern s32 NamedSpeakerLine;
extern s32 NamelessSpeakerLine;
extern Rect PageDirtyRect;
extern s32 CharactersShown;
extern s32 MessageDrawing;
extern s32 RenderedLineCount;
// The two default speakers (CP932): bit values 1 and 2.
extern const char* const SpeakerNameTable[kSpeakerNames];
// The voice of the current message; -1 none.
extern s32 CurrentVoiceId;
// No Part changes it; the character delay reads it.
extern s32 MessageSpeedOffset;
// While set, pages are laid out and logged without drawing.
extern s32 NoReadMarkRender;

// Modes: 0 click wait at the end; 1 none; 2 at once, none; 3 at once, n
// shakes, then the click wait; 4 as 0 with animation channel n playing.
void ShowMessage(platform::Hwnd hwnd, s32 mode, s32 n);
void RenderMessage(platform::Hwnd hwnd, s32 index, s32 kind);
void ResetWindowText(platform::Hwnd hwnd, s32 redraw);
void ReadSpeakerLine(const char* line, LineState* state);
s32 FindSpeakerNames(const char* text);
void PlayLineVoice(platform::Hwnd hwnd, const LineState& state);

// The pen at the start of a page line: `line` is the line units on the page
// before it, `units` what the previous line took, `text` the line (for a
// centred speaker name).
void PositionLine(LineState* state, s32 line, s32 units, const char* text);
// The drawing colour of the state's colour index, with the read colours.
u32 LineDrawColour(const LineState& state);

void ResetMessageRenderer();

}  // namespace velmora
