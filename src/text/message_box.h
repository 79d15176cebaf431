// The in-game message box: a question or notice drawn in the game's own skin
// and waited on in a loop of its own, and the popup it shares with the hover
// hints (one surface, one state, the framed panel, the centred text block and
// the rule that keeps a popup on the canvas). Over a movie the box sits in
// the "Modal" window instead, painted from surface 29.
#pragma once
#include "base/sjis.h"
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

// 0 nothing shown, 1 a hint, 2 a message box over the game picture, 3 a
// message box in the "Modal" window.
extern s32 PopupState;

// The popup as drawn (32-bit) and its place and size on the canvas.
struct PopupSurfaceState {
    Image* image = nullptr;
    s32 x = 0;
    s32 y = 0;
    s32 w = 0;
    s32 h = 0;
};
extern PopupSurfaceState PopupSurface;

// 1 from the first to the last step of ShowInGameMessageBox.
extern s32 MessageBoxOpen;

// Box kinds, with the answers of the window system's boxes.
constexpr s32 kBoxOk = 0;
constexpr s32 kBoxOkCancel = 1;
constexpr s32 kBoxYesNoCancel = 3;
constexpr s32 kBoxYesNo = 4;

// Popup geometry.
constexpr s32 kPopupLineBytes = 48;
constexpr s32 kPopupCharWidth = 12;  // per byte
constexpr s32 kPopupLineHeight = 27;
constexpr s32 kPopupCell = 8;
constexpr s32 kBoxButtonWidth = 96;
constexpr s32 kBoxButtonHeight = 34;
constexpr s32 kBoxButtonBand = 58;

// Splits a popup text into lines: leading spaces and newlines skipped, at
// most 48 bytes, cut at a newline, never inside a double-byte character.
// Calls `line(start, length)` for each; answers the number of lines.
template <typename F>
s32 ForEachPopupLine(const char* text, F&& line);

// The text's block from a starting size: width at least 12 x the longest
// line, height start + 27 x lines + 3.
Size MeasurePopupText(const char* text, Size start);
// A measured size rounded up to whole cells with the frame margins added.
Size PopupFrameSize(Size text);
// The message box of a kind for a text; {0, 0} for a kind that has none.
Size MessageBoxSize(const char* text, s32 kind);
// Left edge of button i of n on a box w wide.
s32 BoxButtonLeft(s32 w, s32 n, s32 i);

// Moves a popup at `at`, already `offset` lower, so that it stays on the
// 800 x 600 canvas (flipping to the other side of the anchor first).
Point FitPopupOnCanvas(Point at, Size size, s32 offset);

// Makes PopupSurface a w x h 32-bit buffer at (0, 0); 0 when it cannot.
s32 CreatePopupSurface(s32 w, s32 h);
// Tiles the frame skin (help picture 0) over the popup within `clip`.
void DrawPopupFrame(Rect clip);
// The centred white text block; the first line's top is
// (h - block height - band) / 2. 0 for an empty text.
s32 DrawPopupTextBlock(const char* text, s32 band);

// The popup blended onto a composed rectangle of the canvas at `origin`.
void DrawPopupOverlay(platform::Hwnd hwnd, const Image& target, Point origin, const Size& size);
// 0 with no popup, 1 while a message box is open, for a hint whether the
// screen point lies on an opaque pixel of it.
s32 HitTestPopup(platform::Hwnd hwnd, Point screen);

// Shows the box and waits for it: 1 OK, 2 Cancel, 6 Yes, 7 No; -1 when it
// could not be shown; 0 when the engine stopped (kind 0 still answers 1).
// Not interruptible: the window's Close command is unavailable meanwhile.
// Interruptible: a leave request cancels the box.
s32 ShowInGameMessageBox(platform::Hwnd hwnd, const char* text, s32 kind, s32 interruptible);
// Acts on a latched Home (hide the text windows) or End (minimise); 1 when
// it acted.
s32 HandleHomeEndKeys(platform::Hwnd hwnd);
platform::sptr ModalPopupWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);

// Sees every box with its expanded text and kind as it opens (after the
// refusals); for tests and tools that follow the questions asked. Null: nobody.
using MessageBoxObserver = void (*)(const char* text, s32 kind);
extern MessageBoxObserver MessageBoxHook;

void ResetMessageBox();

// ---------------------------------------------------------------------------

template <typename F>
s32 ForEachPopupLine(const char* text, F&& line) {
    s32 lines = 0;
    const char* p = text;
    while (true) {
        while (*p == ' ' || *p == '\n') ++p;
        if (*p == '\0') break;
        s32 n = 0;
        s32 last_lead = 0;  // whether byte n-1 opens a double-byte character
        while (n < kPopupLineBytes && p[n] != '\0' && p[n] != '\n') {
            const u8 b = static_cast<u8>(p[n]);
            if (last_lead != 0) last_lead = 0;
            else last_lead = IsSjisLeadByte(b) ? 1 : 0;
            ++n;
        }
        if (last_lead != 0) --n;
        line(p, n);
        ++lines;
        p += n;
    }
    return lines;
}

}  // namespace velmora
