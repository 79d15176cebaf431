/*
 * Shows a modal question box inside the game and waits for its answer, and supplies the popup
 * image, frame, text and placement helpers behind it. ShowInGameMessageBox opens the box through
 * OpenBox and DrawBox, then loops over PollBox and the message pump until PopupState drops to 0,
 * and turns the focused button into a result code. One popup image and one PopupSurface are
 * shared, so opening a new popup replaces the old one. The box is presented on the canvas, or
 * copied to a separate window while a movie plays.
 */
#include "frame/window_state.h"
#include "text/message_box.h"

#include <algorithm>
#include <cstring>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/blit.h"
#include "graphics/image_pool.h"
#include "graphics/script_colours.h"
#include "graphics/surfaces.h"
#include "media/movies.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/waits.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/fonts.h"
#include "text/hover_hints.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

// Here 0 means no popup, 2 a box presented on the canvas and 3 a box shown in ModalWindow; PollBox
// ignores other values.
s32 PopupState = 0;
// Position in canvas coordinates plus the size of the popup; its image pointer refers to
// g_popup_image, which stays the owner.
PopupSurfaceState PopupSurface;
// Set before PopupState and cleared after it, so it also covers the time spent waiting for keys
// and drawing.
s32 MessageBoxOpen = 0;
// Called once per box that opened, with the macro-expanded text and the kind, before the wait
// begins.
MessageBoxObserver MessageBoxHook = nullptr;

namespace {

using namespace platform;

constexpr s32 kFrameSkin = 0;    // help entry: nine 8 x 8 cells
constexpr s32 kButtonSheet = 1;  // help entry: OK, Cancel, Yes, No by normal, hover, pressed
constexpr s32 kButtonIdle = 0;
constexpr s32 kButtonHover = 1;
constexpr s32 kButtonPressed = 2;
constexpr s32 kTextSize = 24;
constexpr s32 kMinchoFace = 1;
constexpr s32 kWhite = 15;
// The text block sits this much above the middle, clear of the buttons.
constexpr s32 kBoxTextBand = 33;
constexpr u32 kNumpad0 = VK_NUMPAD0;
constexpr u32 kNumpad2 = VK_NUMPAD0 + 2;
constexpr u32 kNumpad4 = VK_NUMPAD0 + 4;
constexpr u32 kNumpad6 = VK_NUMPAD0 + 6;
constexpr u32 kNumpad8 = VK_NUMPAD0 + 8;

// One kind of box. The three arrays run in parallel, indexed by button from left to right, and
// their entries from `count` on are unused.
struct KindRow {
    s32 kind;
    s32 count;
    s32 pictures[3];  // sheet columns
    u32 hotkeys[3];
    s32 minimum_width;
    s32 results[3];
};
// Results carry the Win32 values IDOK 1, IDCANCEL 2, IDYES 6 and IDNO 7. The last button of a row
// is also what Escape and a right click choose, so the order of the buttons matters.
constexpr KindRow kKinds[] = {
    {kBoxOk, 1, {0}, {'O'}, 96, {1}},
    {kBoxOkCancel, 2, {0, 1}, {'O', 'C'}, 200, {1, 2}},
    {kBoxYesNoCancel, 3, {2, 3, 1}, {'Y', 'N', 'C'}, 304, {6, 7, 2}},
    {kBoxYesNo, 2, {2, 3}, {'Y', 'N'}, 200, {6, 7}},
};

const KindRow* FindKind(s32 kind) {
    for (const KindRow& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Kept after a box closes; the next CreatePopupSurface or ResetMessageBox releases it.
Image g_popup_image;
// The open box: its kind, the button under the pointer or chosen (-1 none)
// and whether the left button was down at the last drawing.
const KindRow* g_kind = nullptr;
// Outlives the wait loop as the answer, which is why CloseWith writes it and a quit sets it back
// to -1.
s32 g_focus = -1;
bool g_pressed = false;

// With 8-pixel cells 17 becomes 24, while 16 stays 16.
s32 RoundUpToCell(s32 v) { return (v + kPopupCell - 1) / kPopupCell * kPopupCell; }

// Relative to the popup's corner. Needs g_kind set and PopupSurface already sized, so it is only
// meaningful after CreatePopupSurface.
Rect ButtonRect(s32 i) {
    const s32 left = BoxButtonLeft(PopupSurface.w, g_kind->count, i);
    const s32 top = PopupSurface.h - kBoxButtonHeight - 8;
    return Rect{left, top, left + kBoxButtonWidth, top + kBoxButtonHeight};
}

// Repaints the frame inside the button's rectangle first, because the picture is blended: without
// that, the previous state would show through the new one.
void DrawButton(s32 i, s32 state) {
    if (g_kind == nullptr || i < 0 || i >= g_kind->count) return;
    const Rect r = ButtonRect(i);
    DrawPopupFrame(r);
    const s32 sx = kBoxButtonWidth * g_kind->pictures[i];
    const s32 sy = kBoxButtonHeight * state;
    Blit(g_popup_image, Point{r.left, r.top}, HelpPageImages[1],
         Rect{sx, sy, sx + kBoxButtonWidth, sy + kBoxButtonHeight}, BlendMode::Blend);
}

// An empty rectangle is skipped, not merged; a zeroed one would otherwise stretch the result to
// the corner at 0, 0.
Rect Union(Rect a, Rect b) {
    if (IsEmptyRect(a)) return b;
    if (IsEmptyRect(b)) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// ModalWindow paints from this surface and not from the popup image, so changes to the popup must
// be copied here before the window is invalidated.
void CopyPopupToModalSurface() {
    Image* modal = SurfaceImage(kSurfaceMessageBoxBuf);
    if (modal == nullptr || modal->bits == nullptr) return;
    Blit(*modal, Point{0, 0}, g_popup_image, Rect{0, 0, PopupSurface.w, PopupSurface.h}, BlendMode::Copy);
}

// Redraws the old and the new focused button and shows the change.
void RedrawFocus(s32 old_focus, s32 new_focus, s32 state) {
    // Collects both buttons, so one update covers the change. When only the pressed state changed,
    // old and new are equal and just that button is drawn.
    Rect changed{};
    if (old_focus != new_focus && old_focus >= 0) {
        DrawButton(old_focus, kButtonIdle);
        changed = ButtonRect(old_focus);
    }
    if (new_focus >= 0) {
        DrawButton(new_focus, state);
        changed = Union(changed, ButtonRect(new_focus));
    }
    if (IsEmptyRect(changed)) return;
    // On the canvas the rectangle is shifted by the popup's position; ModalWindow shows the popup
    // from its own corner, so there it is used unshifted.
    if (PopupState == 2) {
        PresentRect(PopupSurface.x + changed.left, PopupSurface.y + changed.top, changed.right - changed.left,
                    changed.bottom - changed.top, 1);
    } else if (PopupState == 3) {
        CopyPopupToModalSurface();
        InvalidateRect(ModalWindow, &changed);
    }
}

// Right and bottom edges are exclusive; the gaps between buttons give -1.
s32 ButtonAt(Point p) {
    for (s32 i = 0; i < g_kind->count; ++i) {
        const Rect r = ButtonRect(i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    return -1;
}

// The pointer relative to the popup; false when it cannot be read.
bool PointerOnPopup(Point* out) {
    // Goes from screen to client to canvas to popup. MainWindow serves for the separate window
    // too, since OpenBox places that window over the same canvas spot.
    Point p;
    if (!GetCursorPos(&p) || !ScreenToClient(MainWindow, &p)) return false;
    p = ScalePointToCanvas(p);
    *out = Point{p.x - PopupSurface.x, p.y - PopupSurface.y};
    return true;
}

// Keyboard movement works by moving the pointer to the button's centre; PollBox then finds the
// focus from the pointer as usual.
void MovePointerToButton(Hwnd hwnd, s32 i) {
    const Rect r = ButtonRect(i);
    SetCursorInWindow(hwnd, PopupSurface.x + (r.left + r.right) / 2, PopupSurface.y + (r.top + r.bottom) / 2);
}

// GetKeyState sets the top bit while the key is down, which makes its signed 16-bit result
// negative.
bool Held(u32 vk) { return GetKeyState(vk) < 0; }
// Down and pressed since the previous query of the key.
bool Pressed(u32 vk) { return (static_cast<u16>(GetAsyncKeyState(vk)) & 0x8001) == 0x8001; }
bool PressedAny(u32 a, u32 b, u32 c, u32 d) {
    // Every key is asked each pass, so none keeps a stale press.
    const bool pa = Pressed(a), pb = Pressed(b), pc = Pressed(c), pd = Pressed(d);
    return pa || pb || pc || pd;
}

// Draws the whole box into the popup surface; 0 when it cannot.
s32 DrawBox(const char* text, const KindRow& kind) {
    // The surface must exist before the buttons are drawn, as ButtonRect reads its size, and the
    // frame goes down before the buttons and text that lie on it.
    const Size size = MessageBoxSize(text, kind.kind);
    if (CreatePopupSurface(size.width, size.height) == 0) return 0;
    DrawPopupFrame(Rect{0, 0, size.width, size.height});
    for (s32 i = 0; i < kind.count; ++i) DrawButton(i, kButtonIdle);
    if (DrawPopupTextBlock(text, kBoxTextBand) == 0) return 0;
    // Set last because CreatePopupSurface zeroes the position. A box wider than the canvas has a
    // centred x of 0 or less, and FitPopupOnCanvas then starts it at 0.
    const Point at = FitPopupOnCanvas(
        Point{(kCanvasWidth - size.width) / 2, (kCanvasHeight - size.height) / 2}, size, 0);
    PopupSurface.x = at.x;
    PopupSurface.y = at.y;
    return 1;
}

// Returns 0 on failure with PopupState and g_kind possibly already set; the caller clears them.
// `kind` must outlive the box because its address is kept, which holds for rows of kKinds.
s32 OpenBox(Hwnd hwnd, const char* text, const KindRow& kind, bool modal) {
    if (LoadHelpPages(hwnd, kFrameSkin, kButtonSheet) == 0) return 0;
    PopupState = modal ? 3 : 2;
    g_kind = &kind;
    g_focus = -1;
    g_pressed = false;
    // Forgets clicks from before the box, which PollBox would otherwise take as an answer.
    LeftButtonPhase = 0;
    RightButtonPhase = 0;
    if (!modal) PointerZone = 5;
    if (modal) {
        // Same measurement as in DrawBox, so the modal surface fits the popup copied into it.
        const Size size = MessageBoxSize(text, kind.kind);
        if (CreateSurface24(hwnd, size.width, size.height, kSurfaceMessageBoxBuf) == 0) return 0;
    }
    if (DrawBox(text, kind) == 0) return 0;
    if (modal) {
        CopyPopupToModalSurface();
        // In the virtual full screen the box goes where the scaled canvas shows it.
        Point p = ScalePointToScreen(Point{PopupSurface.x, PopupSurface.y});
        ClientToScreen(MainWindow, &p);
        ShowWindow(ModalWindow, SW_SHOW);
        SetWindowPos(ModalWindow, ZOrder::Top, p.x, p.y, PopupSurface.w, PopupSurface.h, SWP_NOACTIVATE);
        return 1;
    }
    if (Settings.mouseauto != 0) {
        // Aims one pixel left of the first button, so the pointer is near it but no button starts
        // out focused.
        const Rect r = ButtonRect(0);
        SetCursorInWindow(hwnd, PopupSurface.x + r.left - 1, PopupSurface.y + r.top + 2);
    }
    PresentRect(PopupSurface.x, PopupSurface.y, PopupSurface.w, PopupSurface.h, 1);
    return 1;
}

// The redraw has to precede clearing PopupState, since RedrawFocus shows its change only in states
// 2 and 3.
void CloseWith(s32 button, bool draw_pressed) {
    if (draw_pressed) RedrawFocus(g_focus, button, kButtonPressed);
    g_focus = button;
    PopupState = 0;
}

// One pass of the box's key and pointer handling.
void PollBox(Hwnd hwnd, s32 interruptible) {
    if ((PopupState != 2 && PopupState != 3) || GetActiveWindow() == kNoWindow) return;
    const s32 last = g_kind->count - 1;
    if (GetFocus() != kNoWindow) {
        s32 focus = g_focus;
        // Backward and forward both wrap, and both start at button 0 when none is focused. With
        // three buttons, backward goes from 0 to 2 and forward from 2 to 0.
        if (PressedAny(VK_UP, kNumpad8, VK_LEFT, kNumpad4)) focus = focus < 0 ? 0 : focus == 0 ? last : focus - 1;
        if (PressedAny(VK_DOWN, kNumpad2, VK_RIGHT, kNumpad6)) focus = focus < 0 || focus == last ? 0 : focus + 1;
        if (focus != g_focus) MovePointerToButton(hwnd, focus);
    }
    Point p;
    // The pointer decides the focus even after a key moved it; a minimised game has no focused
    // button.
    const s32 focus = MinimiseState == 0 && PointerOnPopup(&p) ? ButtonAt(p) : -1;
    const bool pressed = Held(VK_LBUTTON);
    if (focus != g_focus || pressed != g_pressed) {
        RedrawFocus(g_focus, focus, pressed ? kButtonPressed : kButtonHover);
        g_focus = focus;
        g_pressed = pressed;
    }

    // Phase 3 marks a finished click. Clicks, Enter and Space need a focused button; without one
    // the later branches are tried.
    if (g_focus >= 0 && LeftButtonPhase == 3) {
        CloseWith(g_focus, false);
        KeyLatches.space = KeyLatches.enter = 0;
    } else if (g_focus >= 0 && (Held(VK_RETURN) || Held(VK_SPACE))) {
        CloseWith(g_focus, true);
        KeyLatches.space = KeyLatches.enter = 0;
    } else if (RightButtonPhase == 3 || Held(VK_ESCAPE) || Held(kNumpad0) ||
               (interruptible != 0 && EngineState == 2)) {
        CloseWith(last, true);
        KeyLatches.esc = 0;
    } else {
        for (s32 i = 0; i < g_kind->count; ++i) {
            if (Held(g_kind->hotkeys[i])) {
                CloseWith(i, true);
                break;
            }
        }
    }
    // Dropped after each handled pass, so a click that hit no button cannot choose one later.
    LeftButtonPhase = 0;
    RightButtonPhase = 0;
}

}  // namespace

// Line lengths are in bytes, so a two-byte character takes two character widths. `start.width`
// acts as a minimum, while `start.height` is added to.
Size MeasurePopupText(const char* text, Size start) {
    s32 longest = 0;
    const s32 lines = ForEachPopupLine(text, [&](const char*, s32 n) { longest = std::max(longest, n); });
    return Size{std::max(start.width, kPopupCharWidth * longest), start.height + kPopupLineHeight * lines + 3};
}

// The minimum of 24 leaves room for three 8-pixel frame cells. A text of 100 x 60 rounds to 104 x
// 64 and gives a frame of 144 x 74.
Size PopupFrameSize(Size text) {
    return Size{std::max(RoundUpToCell(text.width) + 40, 24), std::max(RoundUpToCell(text.height) + 10, 24)};
}

// The minimum width applies before the frame margin: a short Yes/No text is widened to 200 and
// ends up 240 wide. An unknown kind gives a zero size, which CreatePopupSurface refuses.
Size MessageBoxSize(const char* text, s32 kind) {
    const KindRow* k = FindKind(kind);
    if (k == nullptr) return Size{};
    Size s = MeasurePopupText(text, Size{0, 0});
    s.width = std::max(s.width, k->minimum_width);
    s.height += kBoxButtonBand;
    return PopupFrameSize(s);
}

// Two buttons are centred in the left and right halves, and a third sits in the middle. For a
// width of 240 the centres fall at 60 and 180, or at 60, 120 and 180.
s32 BoxButtonLeft(s32 w, s32 n, s32 i) {
    const s32 half = w / 2;
    if (n == 1) return (w - kBoxButtonWidth) / 2;
    if (i == 0) return (half - kBoxButtonWidth) / 2;
    if (n == 3 && i == 1) return (w - kBoxButtonWidth) / 2;
    return (half + w - kBoxButtonWidth) / 2;
}

// A popup past the right or bottom edge flips to the other side of its anchor if it fits there;
// otherwise it is pushed against the nearer edge.
Point FitPopupOnCanvas(Point at, Size size, s32 offset) {
    s32 x = at.x;
    s32 y = at.y + offset;
    if (x + size.width > kCanvasWidth) {
        if (x - size.width >= 0) x -= size.width;
        else x = x > kCanvasWidth / 2 ? kCanvasWidth - size.width : 0;
    }
    if (y + size.height > kCanvasHeight) {
        // `y` already contains the offset, so this puts the popup's bottom at the anchor. On a
        // canvas 600 high, an anchor of 500, offset 20 and height 100 give 520, which overflows,
        // and so 400.
        if (y - size.height - offset >= 0) y = y - size.height - offset;
        else y = y > kCanvasHeight / 2 ? kCanvasHeight - size.height : 0;
    }
    return Point{x, y};
}

// Resets PopupSurface before trying, so a failure leaves it empty. Callers set the position
// afterwards.
s32 CreatePopupSurface(s32 w, s32 h) {
    ReleaseImage(&g_popup_image);
    PopupSurface = PopupSurfaceState{};
    if (w <= 0 || h <= 0 || CreateImage(&g_popup_image, w, h, 4) == 0) return 0;
    ClearImage(g_popup_image);
    PopupSurface = PopupSurfaceState{&g_popup_image, 0, 0, w, h};
    return 1;
}

// Builds the frame from a 3 x 3 cell skin: corners once, edges and centre repeated. `clip` lets
// DrawButton restore one patch without touching the rest.
void DrawPopupFrame(Rect clip) {
    const Image& skin = HelpPageImages[0];
    if (g_popup_image.bits == nullptr || skin.bits == nullptr) return;
    const s32 w = PopupSurface.w;
    const s32 h = PopupSurface.h;
    auto row = [&](s32 y, s32 sy) {
        auto cell = [&](s32 x, s32 sx) {
            BlitClipped(g_popup_image, Point{x, y}, skin, Rect{sx, sy, sx + kPopupCell, sy + kPopupCell},
                        BlendMode::Copy, clip);
        };
        cell(0, 0);
        for (s32 x = kPopupCell; x < w - kPopupCell; x += kPopupCell) cell(x, kPopupCell);
        cell(w - kPopupCell, 2 * kPopupCell);
    };
    row(0, 0);
    for (s32 y = kPopupCell; y < h - kPopupCell; y += kPopupCell) row(y, kPopupCell);
    // Placed from the far edge, so it covers part of the row before it when the height is no
    // multiple of the cell. At height 74 that row starts at 64 and this one at 66.
    row(h - kPopupCell, 2 * kPopupCell);
}

s32 DrawPopupTextBlock(const char* text, s32 band) {
    if (text == nullptr || g_popup_image.bits == nullptr) return 0;
    const Size block = MeasurePopupText(text, Size{0, 0});
    if (block.width == 0) return 0;
    const Hfont font = CreateTextFont(FontFaceTable[kMinchoFace], FW_NORMAL, kTextSize);
    const s32 x = (PopupSurface.w - block.width) / 2;
    // The band comes off the free height before halving, so 33 raises the block by about 16
    // pixels.
    s32 y = (PopupSurface.h - block.height - band) / 2;
    const u32 colour = ScriptColour(kWhite);
    ForEachPopupLine(text, [&](const char* start, s32 n) {
        // `start` points into the whole text, so each line is copied out and terminated before
        // drawing; `n` must not exceed kPopupLineBytes.
        char line[kPopupLineBytes + 1];
        std::memcpy(line, start, static_cast<size_t>(n));
        line[n] = '\0';
        DrawMessageBoxText(g_popup_image, font, line, Point{x, y}, colour);
        y += kPopupLineHeight;
    });
    DeleteFont(font);
    return 1;
}

// Blends the popup at its canvas position, limited to the rectangle given by `origin` and `size`.
void DrawPopupOverlay(Hwnd, const Image& target, Point origin, const Size& size) {
    if (PopupState == 0 || g_popup_image.bits == nullptr) return;
    BlitClipped(target, Point{PopupSurface.x, PopupSurface.y}, g_popup_image, Rect{0, 0, PopupSurface.w, PopupSurface.h},
                BlendMode::Blend, Rect{origin.x, origin.y, origin.x + size.width, origin.y + size.height});
}

s32 HitTestPopup(Hwnd hwnd, Point screen) {
    // A box owns the pointer from its first step, before it is drawn.
    if (MessageBoxOpen != 0) return 1;
    if (PopupState == 0) return 0;
    Point p = screen;
    if (!ScreenToClient(hwnd, &p)) return 0;
    p = ScalePointToCanvas(p);
    // Fully transparent pixels of the popup do not count as a hit.
    return AlphaAt(g_popup_image, Point{p.x - PopupSurface.x, p.y - PopupSurface.y}) != 0 ? 1 : 0;
}

// End takes precedence: with both latched only End acts, and Home stays latched for a later call.
s32 HandleHomeEndKeys(Hwnd hwnd) {
    s32 acted = 0;
    if (KeyLatches.home != 0 && KeyLatches.end == 0) {
        HideTextWindowUntilInput(hwnd);
        KeyLatches.home = 0;
        acted = 1;
    }
    if (KeyLatches.end != 0) {
        MinimiseGame(hwnd);
        KeyLatches.end = 0;
        acted = 1;
    }
    return acted;
}

// Blocks until answered. Returns the button's result code, 0 when a quit ended the wait, or -1
// when the box could not be opened; an OK box that opened returns 1 even on a quit.
s32 ShowInGameMessageBox(Hwnd hwnd, const char* text, s32 kind, s32 interruptible) {
    MessageBoxOpen = 1;
    WaitKeysReleased(hwnd, 0, 1, 0);
    if (IsIconic(MainWindow)) ShowWindow(MainWindow, SW_RESTORE);
    CancelAuto();
    CancelSkip();
    ClearChoiceHover(hwnd);
    ClearButtonHover(hwnd);
    const KindRow* k = FindKind(kind);
    const char* expanded = text != nullptr ? ExpandTextMacros(text) : nullptr;

    const bool modal = IsMoviePlaying() != 0;
    if (modal && GetMovieRunState() == 2) ToggleMoviePause();
    // OpenBox may fail halfway with its state set, so that is undone here along with
    // MessageBoxOpen.
    if (k == nullptr || expanded == nullptr || OpenBox(hwnd, expanded, *k, modal) == 0) {
        PopupState = 0;
        g_kind = nullptr;
        HideHint(hwnd, 0);
        MessageBoxOpen = 0;
        return -1;
    }
    if (MessageBoxHook != nullptr) MessageBoxHook(expanded, kind);
    // The window's Close command is left out while the box waits.
    if (interruptible == 0) EnableSystemMenuItem(MainWindow, SC_CLOSE, false);

    while (PopupState > 0) {
        SleepFor(1);
        // Taken from the held key on each pass, because ModalPopupWndProc discards key presses
        // while a box is open.
        KeyLatches.end = Held(VK_END) && MinimiseState == 0 && GetFocus() != kNoWindow ? 1 : 0;
        HandleHomeEndKeys(hwnd);
        PollBox(hwnd, interruptible);
        // Comes after PollBox, so a quit in the same pass overrides a button just chosen.
        if (PumpOnceAndCheckQuit(hwnd) == 0 || EngineState == 3) {
            g_focus = -1;
            PopupState = 0;
        }
    }

    if (interruptible == 0) EnableSystemMenuItem(MainWindow, SC_CLOSE, true);
    // PopupSurface still holds the rectangle after closing, so the area where the box stood can be
    // presented again; PopupState is 0 by now and DrawPopupOverlay adds nothing.
    if (!modal) PresentRect(PopupSurface.x, PopupSurface.y, PopupSurface.w, PopupSurface.h, 1);
    else ShowWindow(ModalWindow, SW_HIDE);
    HideHint(hwnd, 0);
    MessageBoxOpen = 0;
    KeyLatches.esc = 0;

    const KindRow& chosen = *k;
    g_kind = nullptr;
    if (chosen.kind == kBoxOk) return 1;
    if (g_focus < 0 || g_focus >= chosen.count) return 0;
    return chosen.results[g_focus];
}

// Window procedure for ModalWindow: paints the copied box and feeds clicks into the same
// LeftButtonPhase that PollBox reads.
sptr ModalPopupWndProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    switch (message) {
        case WM_DESTROY: PostQuitMessage(0); return 0;
        case WM_PAINT:
            PaintFromSurface(hwnd, kSurfaceMessageBoxBuf, 0, 0, PopupSurface.w, PopupSurface.h, 0, 0);
            return 0;
        case WM_NCHITTEST: PointerZone = 5; break;
        case WM_KEYDOWN:
            // The window is shown only while a box is open, which takes no keys.
            if (TextWindowHidden != 0 || MessageBoxOpen != 0) return 0;
            return MainWndProc(MainWindow, message, wparam, lparam);
        case WM_KEYUP:
            // Releases clear the latches as over the game window.
            return MainWndProc(MainWindow, message, wparam, lparam);
        case WM_LBUTTONDOWN:
            IgnoreNextLeftRelease = 0;
            HideHint(hwnd, 0);
            if (PopupState == 0 && PointerZone != 2) UpdateHover(MainWindow);
            return 1;
        case WM_LBUTTONUP:
            // The flag swallows a single release; a new press clears it as well, so it cannot
            // swallow that press's own release.
            if (IgnoreNextLeftRelease != 0) {
                IgnoreNextLeftRelease = 0;
                break;
            }
            LeftButtonPhase = 3;
            return 1;
        default: break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Returns the box to its starting state and frees the popup image; MessageBoxHook stays installed.
void ResetMessageBox() {
    ReleaseImage(&g_popup_image);
    PopupSurface = PopupSurfaceState{};
    PopupState = 0;
    MessageBoxOpen = 0;
    g_kind = nullptr;
    g_focus = -1;
    g_pressed = false;
}

}  // namespace velmora
