/*
 * Runs modal dialogs inside the program: a compiled-in text is parsed into a template, the
 * template becomes a record of controls, and a nested message loop drives that record until it is
 * ended. Handles are numbers that encode a slot and a control index, so the public functions find
 * the record again from the handle alone. Input handlers change the record and call the dialog
 * procedure; the loop then repaints the whole dialog into a pixel buffer and hands it to the
 * backend. Dialogs may nest, and the open one in the highest slot is the one painted. Control
 * texts are Shift-JIS and offsets into them are bytes, while the composition is kept as UTF-8.
 */
#include "platform/dialogs.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/sjis.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/panel_paint.h"
#include "platform/windows.h"

namespace velmora::platform {

// resources/dialogs.txt, compiled in by the build.
extern const char* const kDialogResourceText;

namespace {

// Dialog units to pixels: the gothic face at 12 pixels averages 6 across.
constexpr s32 kBaseX = 6;
// Horizontal units are scaled by kBaseX / 4 and vertical ones by kBaseY / 8, so a template of 200
// by 100 units has a client area of 300 by 150 pixels.
constexpr s32 kBaseY = 12;
constexpr s32 kBorder = kFrameBorder;
constexpr s32 kCaption = kCaptionHeight;
constexpr s32 kLineHeight = kPanelFontHeight + 1;
constexpr s32 kEditPadding = 3;
constexpr s32 kScrollBarWidth = 16;
constexpr s32 kCheckSize = 13;
constexpr s32 kWheelLines = 3;

// Handles: a dialog is a slot above the window table's range, its controls
// the handles just above it.
constexpr Hwnd kDialogBase = 0x40000000u;
// The room between two dialog handles. Slot 2 has the handle 0x40002000 and its first control
// 0x40002001, so one dialog can address at most 0xFFF controls before the numbers run into the
// next slot.
constexpr Hwnd kSlot = 0x1000;

// The live state of one control, copied from the template when the dialog opens. The caret,
// anchor, top line and pending byte have a use just for edits, and the check state just for check
// boxes.
struct Control {
    DialogControlTemplate t;
    Rect box;  // client pixels of the dialog
    std::string text;
    bool enabled = true;
    u32 check = BST_UNCHECKED;
    // Byte offset into the text, to be kept on a character boundary: painting and editing cut the
    // text here, and a cut inside a double-byte character would leave half of it behind.
    size_t caret = 0;
    size_t anchor = 0;  // the other end of the selection
    // First line shown, counted in laid-out lines, so a long line that wraps counts more than
    // once.
    s32 top_line = 0;
    u8 pending_lead = 0;  // the first byte of a double-byte character typed
};

// One open dialog. The record is created and freed by DialogBoxIndirectParam; the other functions
// look it up by handle and change it in place.
struct DialogRecord {
    DialogTemplate tmpl;
    Hwnd handle = kNoWindow;
    Hwnd owner = kNoWindow;
    DlgProc proc = nullptr;
    Rect place;  // screen
    std::vector<Control> controls;
    // Index into controls, or -1 when no control has the focus; check for that before indexing.
    s32 focus = -1;
    s32 pressed = -1;  // the button the left button went down on
    bool pressed_inside = false;
    bool close_pressed = false;
    // Set by EndDialog and read by the message loop. The record stays alive until the loop sees
    // it, so a procedure may end its dialog and still use the handle before it returns.
    bool ended = false;
    sptr result = 0;
    // Text an input method has not yet committed. It is drawn at the caret of the focused edit but
    // is not part of that control's text.
    std::string composition;  // UTF-8
};

// Indexed by slot, with null for a closed dialog that lies below an open one. The records sit
// behind pointers because a nested dialog can grow the vector while an outer loop still holds the
// address of its own record.
std::vector<std::unique_ptr<DialogRecord>> g_dialogs;

// Accepts dialog handles alone: a control handle leaves a remainder and gives null. For example
// 0x40001000 is slot 1, while 0x40001001 is refused here and belongs to FindControl.
DialogRecord* Find(Hwnd dialog) {
    if (dialog < kDialogBase || (dialog - kDialogBase) % kSlot != 0) return nullptr;
    const size_t index = (dialog - kDialogBase) / kSlot;
    return index < g_dialogs.size() ? g_dialogs[index].get() : nullptr;
}

// The dialog and the index of a control handle.
DialogRecord* FindControl(Hwnd control, s32* index) {
    if (control < kDialogBase) return nullptr;
    // The remainder is the control's index plus one, and 0 is the dialog itself. The handle
    // 0x40001003 splits into the dialog 0x40001000 and offset 3, which is control index 2.
    const u32 offset = (control - kDialogBase) % kSlot;
    DialogRecord* d = Find(control - offset);
    if (d == nullptr || offset == 0 || offset > d->controls.size()) return nullptr;
    *index = static_cast<s32>(offset - 1);
    return d;
}

// Gives the first control with the id, so later ones sharing it cannot be reached this way. A null
// dialog is accepted, which lets callers pass the result of Find unchecked; index is left
// untouched when nothing matches.
Control* ById(DialogRecord* d, u32 id, s32* index = nullptr) {
    if (d == nullptr) return nullptr;
    for (size_t i = 0; i < d->controls.size(); ++i) {
        if (d->controls[i].t.id == id) {
            if (index != nullptr) *index = static_cast<s32>(i);
            return &d->controls[i];
        }
    }
    return nullptr;
}

Hwnd ControlHandle(const DialogRecord& d, s32 index) { return d.handle + 1 + static_cast<Hwnd>(index); }

bool IsEdit(const Control& c) { return c.t.kind == ControlKind::Edit || c.t.kind == ControlKind::MultiLineEdit; }
bool IsPushButton(const Control& c) {
    return c.t.kind == ControlKind::Button || c.t.kind == ControlKind::DefaultButton;
}
bool Focusable(const Control& c) { return c.enabled && c.t.kind != ControlKind::Static; }
// The right and bottom edges lie outside, so a point on the border between two touching boxes
// belongs to just one of them.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
Rect Offset(Rect r, s32 dx, s32 dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The dialog's client area starts below the caption.
Point ClientOrigin(const DialogRecord& d) { return Point{d.place.left + kBorder, d.place.top + kBorder + kCaption}; }
// In panel coordinates, counted from the dialog's outer corner, unlike the control boxes, which
// are counted from the client area. OnMouse keeps a separate point for this test.
Rect CloseBox(const DialogRecord& d) {
    const s32 w = d.place.right - d.place.left;
    return Rect{w - kBorder - 18, kBorder + 3, w - kBorder - 2, kBorder + kCaption - 3};
}

// ---- the resource text ----

std::string_view NextLine(std::string_view* rest) {
    // On a last line without a newline, find gives npos: substr then takes all that is left and
    // the rest becomes empty, which is what ends the callers' loops.
    size_t end = rest->find('\n');
    std::string_view line = rest->substr(0, end);
    *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

// Cuts off the first word and the spaces after it, so what remains starts at the next field. After
// the numbers are read, the remainder is the control's text with its inner spaces intact.
std::string_view Word(std::string_view* line) {
    size_t end = line->find(' ');
    std::string_view w = line->substr(0, end);
    *line = end == std::string_view::npos ? std::string_view() : line->substr(end + 1);
    while (!line->empty() && line->front() == ' ') line->remove_prefix(1);
    return w;
}

// The whole word has to be a number: "12" passes, "12x" and an empty word fail. A leading minus is
// accepted, a leading plus is not.
bool Number(std::string_view* line, s32* out) {
    const std::string_view w = Word(line);
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), *out);
    return ec == std::errc() && p == w.data() + w.size() && !w.empty();
}

// A text as written in the resource: UTF-8 with "\n" for a line break.
std::string ResourceText(std::string_view utf8) {
    // The escape is replaced before the conversion to Shift-JIS. In UTF-8 a backslash byte cannot
    // be part of a longer character, but in Shift-JIS it can be the second byte of one, and
    // searching there could split it.
    std::string s;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\\' && i + 1 < utf8.size() && utf8[i + 1] == 'n') {
            s += "\r\n";
            ++i;
        } else {
            s += utf8[i];
        }
    }
    return Utf8ToSjis(s);
}

// The word must match exactly. Both multi-line words give the same kind and differ just in
// read_only; an unknown word gives false, which makes ParseDialog reject the whole dialog.
bool ControlKindOf(std::string_view word, DialogControlTemplate* c) {
    static constexpr struct {
        const char* word;
        ControlKind kind;
        bool read_only;
    } kKinds[] = {
        {"static", ControlKind::Static, false},       {"button", ControlKind::Button, false},
        {"defbutton", ControlKind::DefaultButton, false}, {"checkbox", ControlKind::CheckBox, false},
        {"edit", ControlKind::Edit, false},           {"multiedit", ControlKind::MultiLineEdit, false},
        {"readonly-multiedit", ControlKind::MultiLineEdit, true},
    };
    for (const auto& k : kKinds) {
        if (word == k.word) {
            c->kind = k.kind;
            c->read_only = k.read_only;
            return true;
        }
    }
    return false;
}

// Reads the body up to its "end" line and leaves rest just after it. Besides caption and font, a
// line is a control: kind, id, x, y, width, height, then its text. One bad line fails the dialog.
bool ParseDialog(std::string_view* rest, DialogTemplate* out) {
    while (!rest->empty()) {
        std::string_view line = NextLine(rest);
        if (line.empty() || line.front() == '#') continue;
        if (line == "end") return true;
        const std::string_view word = Word(&line);
        if (word == "caption") {
            out->caption = ResourceText(line);
        } else if (word == "font") {
            if (!Number(&line, &out->point_size)) return false;
            out->font = ResourceText(line);
        } else {
            DialogControlTemplate c;
            s32 id = 0;
            if (!ControlKindOf(word, &c) || !Number(&line, &id) || !Number(&line, &c.x) || !Number(&line, &c.y) ||
                !Number(&line, &c.width) || !Number(&line, &c.height))
                return false;
            // Notify puts the id in the low 16 bits of the WM_COMMAND word and the notification
            // code above it, so a wider id would spill into the code. An id written as -1 becomes
            // 65535.
            c.id = static_cast<u32>(id) & 0xFFFF;
            c.text = ResourceText(line);
            out->controls.push_back(std::move(c));
        }
    }
    return false;  // no "end"
}

// ---- text layout ----

size_t NextBoundary(const std::string& s, size_t pos) {
    if (pos >= s.size()) return s.size();
    // At least one byte is stepped over whatever the length function answers, because the loops
    // over a text rely on the position moving forward.
    return pos + std::max<size_t>(1, SjisCharLength(s.c_str() + pos));
}

// Walks from the start because a Shift-JIS byte does not tell by itself whether it begins a
// character or ends one. With a one-byte character followed by a two-byte one, position 3 is
// reached over 0 and 1, and the answer is 1.
size_t PreviousBoundary(const std::string& s, size_t pos) {
    size_t last = 0;
    for (size_t p = 0; p < pos && p < s.size(); p = NextBoundary(s, p)) last = p;
    return last;
}

// A byte range of the text. After a line break the next line begins one or two bytes past this
// end; after a wrap it begins exactly at this end, and PaintEdit tells the two cases apart by
// that.
struct Line {
    size_t begin = 0;
    size_t end = 0;  // the line break, when there is one, lies after it
};

// Lines of a text cut at its line breaks and where the next character would
// pass `width`.
std::vector<Line> LayOut(const std::string& s, s32 width) {
    std::vector<Line> lines;
    Line line;
    s32 x = 0;
    size_t p = 0;
    while (p < s.size()) {
        if (s[p] == '\r' || s[p] == '\n') {
            line.end = p;
            lines.push_back(line);
            // CR LF counts as one break of two bytes. A lone CR or a lone LF is a break as well.
            p += (s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n') ? 2 : 1;
            line = Line{p, p};
            x = 0;
            continue;
        }
        const size_t next = NextBoundary(s, p);
        const s32 advance = PanelAdvance(PanelCodes(s.substr(p, next - p)).front());
        // The second test lets a character wider than the whole line stay on a line of its own.
        // Without it, empty lines would be added forever at the same position.
        if (x + advance > width && p > line.begin) {
            line.end = p;
            lines.push_back(line);
            line = Line{p, p};
            x = 0;
        }
        x += advance;
        p = next;
    }
    line.end = s.size();
    // The last line is added even when it is empty, so the result has at least one line and
    // callers may index it. A text that ends in a break gets an empty line after it for the caret.
    lines.push_back(line);
    return lines;
}

s32 WidthOf(const std::string& s, size_t begin, size_t end) {
    s32 w = 0;
    for (u32 code : PanelCodes(s.substr(begin, end - begin))) w += PanelAdvance(code);
    return w;
}

// The character boundary nearest to `x` pixels into the line.
size_t OffsetAt(const std::string& s, const Line& line, s32 x) {
    s32 pen = 0;
    for (size_t p = line.begin; p < line.end;) {
        const size_t next = NextBoundary(s, p);
        const s32 advance = WidthOf(s, p, next);
        // The left half of a character gives the offset before it, the right half the offset after
        // it. With characters 6 wide, x = 2 gives the first offset and x = 3 the second.
        if (x < pen + advance / 2) return p;
        pen += advance;
        p = next;
    }
    return line.end;
}

Rect TextArea(const Control& c) {
    Rect r{c.box.left + kEditPadding, c.box.top + 2, c.box.right - kEditPadding, c.box.bottom - 2};
    // The strip for the scroll bar is set aside even when the text fits. The wrapping width
    // therefore does not depend on the number of lines, which itself depends on the width.
    if (c.t.kind == ControlKind::MultiLineEdit) r.right = c.box.right - 2 - kScrollBarWidth;
    return r;
}

s32 VisibleLines(const Control& c) {
    const Rect a = TextArea(c);
    // Counts whole lines, and at least one, so that paging moves even in a box lower than a line.
    return std::max(1, (a.bottom - a.top) / kLineHeight);
}

s32 MaxTopLine(const Control& c) {
    const Rect a = TextArea(c);
    // The text is laid out afresh on each call, since no line table is stored that an edit would
    // have to update. The width must be the one PaintEdit uses, or the limit would not match the
    // lines shown.
    const s32 lines = static_cast<s32>(LayOut(c.text, a.right - a.left).size());
    return std::max(0, lines - VisibleLines(c));
}

s32 LineOf(const std::vector<Line>& lines, size_t offset) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // An offset equal to a line's end counts as that line, so a caret standing just before a
        // line break belongs to the text it follows.
        if (offset <= lines[i].end) return static_cast<s32>(i);
    }
    return static_cast<s32>(lines.size()) - 1;
}

// Callers may pass a target out of range, such as one line above the top; the clamp turns it into
// the nearest valid top line.
void ScrollTo(Control* c, s32 top) { c->top_line = std::clamp(top, 0, MaxTopLine(*c)); }

// Keeps the caret of a multi-line edit in view.
void ShowCaret(Control* c) {
    if (c->t.kind != ControlKind::MultiLineEdit) return;
    const Rect a = TextArea(*c);
    const s32 line = LineOf(LayOut(c->text, a.right - a.left), c->caret);
    if (line < c->top_line) ScrollTo(c, line);
    if (line >= c->top_line + VisibleLines(*c)) ScrollTo(c, line - VisibleLines(*c) + 1);
}

// ---- painting ----

void PaintButton(PanelCanvas* pc, const DialogRecord& d, s32 index, const Control& c) {
    const bool pressed = d.pressed == index && d.pressed_inside;
    const bool focused = d.focus == index;
    // The black outline marks the button Return would press: a focused push button, or else the
    // default button while the focus is on some other kind of control. With no focus at all, no
    // button is outlined.
    const bool emphasised = focused || (c.t.kind == ControlKind::DefaultButton && d.focus >= 0 &&
                                        !IsPushButton(d.controls[static_cast<size_t>(d.focus)]));
    Rect r = c.box;
    pc->Fill(r, kPanelFace);
    if (emphasised) {
        pc->Frame(r, kPanelText, kPanelText);
        // The bevel moves in by a pixel so that it does not paint over the outline; the label is
        // still centred on the full box.
        r = Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (pressed) {
        pc->Frame(r, kPanelShadow, kPanelShadow);
    } else {
        pc->Frame(r, kPanelLight, kPanelDarkShadow);
        pc->Frame(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kPanelFace, kPanelShadow);
    }
    // Moves the label a pixel right and down while the button is held and the pointer is over it,
    // matching the flat frame.
    const s32 shift = pressed ? 1 : 0;
    const s32 x = (c.box.left + c.box.right - PanelTextWidth(c.text)) / 2 + shift;
    const s32 y = (c.box.top + c.box.bottom - kPanelFontHeight) / 2 + shift;
    DrawPanelText(pc, x, y, c.text, c.enabled ? kPanelText : kPanelGreyText);
    if (focused) {
        for (s32 px = c.box.left + 4; px < c.box.right - 4; px += 2) {
            pc->Set(px, c.box.top + 4, kPanelText);
            pc->Set(px, c.box.bottom - 5, kPanelText);
        }
    }
}

void PaintCheckBox(PanelCanvas* pc, const DialogRecord& d, s32 index, const Control& c) {
    const s32 top = (c.box.top + c.box.bottom - kCheckSize) / 2;
    const Rect box{c.box.left, top, c.box.left + kCheckSize, top + kCheckSize};
    pc->Fill(box, c.enabled ? kPanelWindow : kPanelFace);
    pc->Frame(box, kPanelShadow, kPanelLight);
    if (c.check == BST_CHECKED) {
        // A tick: down from the left, then up to the right.
        for (s32 i = 0; i < 7; ++i) {
            const s32 x = box.left + 3 + i;
            // For i from 0 to 6 the top of the stroke lies 5, 6, 7, 6, 5, 4 and 3 pixels below the
            // box's top: three steps down, then four up. Each column is 3 pixels high.
            const s32 y = i < 3 ? box.top + 5 + i : box.top + 7 - (i - 2);
            pc->Fill(Rect{x, y, x + 1, y + 3}, c.enabled ? kPanelText : kPanelGreyText);
        }
    }
    const s32 tx = c.box.left + kCheckSize + 4;
    DrawPanelText(pc, tx, (c.box.top + c.box.bottom - kPanelFontHeight) / 2, c.text,
                  c.enabled ? kPanelText : kPanelGreyText);
    if (d.focus == index) {
        const s32 w = PanelTextWidth(c.text);
        // The focus dots run above and below the label rather than the tick box, at every second
        // pixel.
        for (s32 px = tx - 1; px < tx + w + 1; px += 2) {
            pc->Set(px, c.box.top, kPanelText);
            pc->Set(px, c.box.bottom - 1, kPanelText);
        }
    }
}

void PaintStatic(PanelCanvas* pc, const Control& c) {
    const std::vector<Line> lines = LayOut(c.text, c.box.right - c.box.left);
    s32 y = c.box.top;
    for (const Line& l : lines) {
        if (y >= c.box.bottom) break;
        DrawPanelText(pc, c.box.left, y, c.text.substr(l.begin, l.end - l.begin), kPanelText);
        y += kLineHeight;
    }
}

// One line of an edit: the selection shown inverted, the composition shown
// underlined at the caret, and the caret when the edit has the focus.
void PaintEditLine(PanelCanvas* pc, const Control& c, const Line& line, s32 x, s32 y, bool focused,
                   const std::string& composition_sjis) {
    // The caret may stand before or after the anchor, so the selected range is sorted here; its
    // end is not included.
    const size_t sel_begin = std::min(c.caret, c.anchor), sel_end = std::max(c.caret, c.anchor);
    const u32 colour = c.enabled ? kPanelText : kPanelGreyText;
    for (size_t p = line.begin; p < line.end;) {
        // The composition is drawn ahead of the character at the caret and pushes the rest of the
        // line right by its own width. PaintEdit adds the same width when it places the caret, so
        // the two must change together.
        if (p == c.caret && !composition_sjis.empty()) {
            const s32 w = PanelTextWidth(composition_sjis);
            DrawPanelCodes(pc, x, y, PanelCodes(composition_sjis), kPanelText);
            pc->Fill(Rect{x, y + kPanelFontHeight, x + w, y + kPanelFontHeight + 1}, kPanelText);
            x += w;
        }
        const size_t next = NextBoundary(c.text, p);
        const s32 w = WidthOf(c.text, p, next);
        // The selection is kept but not shown while the edit lacks the focus or a composition is
        // under way.
        const bool selected = focused && p >= sel_begin && p < sel_end && composition_sjis.empty();
        if (selected) pc->Fill(Rect{x, y - 1, x + w, y + kPanelFontHeight + 1}, kPanelHighlight);
        DrawPanelCodes(pc, x, y, PanelCodes(c.text.substr(p, next - p)), selected ? kPanelHighlightText : colour);
        x += w;
        p = next;
    }
    // The loop stops before the line's end, so a composition at a caret standing there, as in an
    // empty edit, has to be drawn afterwards.
    if (line.end == c.caret && !composition_sjis.empty() && c.caret >= line.begin) {
        const s32 w = PanelTextWidth(composition_sjis);
        DrawPanelCodes(pc, x, y, PanelCodes(composition_sjis), kPanelText);
        pc->Fill(Rect{x, y + kPanelFontHeight, x + w, y + kPanelFontHeight + 1}, kPanelText);
    }
}

void PaintEdit(PanelCanvas* pc, const DialogRecord& d, s32 index, const Control& c) {
    const bool focused = d.focus == index;
    pc->Fill(c.box, c.enabled && !c.t.read_only ? kPanelWindow : kPanelFace);
    pc->Frame(c.box, kPanelShadow, kPanelLight);
    pc->Frame(Rect{c.box.left + 1, c.box.top + 1, c.box.right - 1, c.box.bottom - 1}, kPanelDarkShadow, kPanelFace);
    const Rect area = TextArea(c);
    const std::string composition = focused ? Utf8ToSjis(d.composition) : std::string();
    // Drawn into a picture of the text area alone, so nothing runs past the box.
    PanelCanvas inner(area.right - area.left, area.bottom - area.top, 0);
    // The picture starts as a copy of what is already painted under the text area, because the
    // whole of it is copied back later and would otherwise wipe out the background and its colour.
    for (size_t i = 0; i < inner.pixels.size(); ++i) {
        inner.pixels[i] = pc->pixels[static_cast<size_t>((area.top + static_cast<s32>(i) / inner.width) * pc->width +
                                                         area.left + static_cast<s32>(i) % inner.width)];
    }
    // A single-line edit is one unwrapped line, whatever its text holds; the shift below takes the
    // place of wrapping.
    const std::vector<Line> lines =
        c.t.kind == ControlKind::MultiLineEdit ? LayOut(c.text, inner.width) : std::vector<Line>{{0, c.text.size()}};
    s32 shift = 0;  // a single line scrolls sideways to keep the caret in view
    if (c.t.kind == ControlKind::Edit) {
        const s32 caret_x = WidthOf(c.text, 0, c.caret) + PanelTextWidth(composition);
        // Puts the caret in the last column when it would fall outside. With a width of 100 and
        // the caret at 130 the shift is 31, which draws the caret at 99. It is worked out at each
        // paint and not stored.
        if (caret_x > inner.width - 1) shift = caret_x - inner.width + 1;
    }
    const s32 first = c.t.kind == ControlKind::MultiLineEdit ? c.top_line : 0;
    const s32 top = c.t.kind == ControlKind::Edit ? (inner.height - kPanelFontHeight) / 2 : 0;
    for (s32 i = first; i < static_cast<s32>(lines.size()); ++i) {
        const s32 y = top + (i - first) * kLineHeight;
        if (y >= inner.height) break;
        const Line& l = lines[static_cast<size_t>(i)];
        PaintEditLine(&inner, c, l, -shift, y, focused, composition);
        // At a wrap the caret's offset is both the end of one line and the start of the next, and
        // the caret is drawn on the next. At a line break the next line begins further on, so the
        // caret stays at the end of this one.
        if (focused && c.caret >= l.begin && c.caret <= l.end && (c.caret < l.end || i + 1 == static_cast<s32>(lines.size()) || lines[static_cast<size_t>(i) + 1].begin != l.end)) {
            const s32 cx = WidthOf(c.text, l.begin, c.caret) + PanelTextWidth(composition) - shift;
            inner.Fill(Rect{cx, y - 1, cx + 1, y + kPanelFontHeight + 1}, kPanelText);
        }
    }
    for (s32 y = 0; y < inner.height; ++y) {
        std::copy_n(inner.pixels.begin() + y * inner.width, inner.width,
                    pc->pixels.begin() + (area.top + y) * pc->width + area.left);
    }
    if (c.t.kind != ControlKind::MultiLineEdit) return;
    // The scroll bar: two arrow boxes and the thumb between them.
    const Rect bar{c.box.right - 2 - kScrollBarWidth, c.box.top + 2, c.box.right - 2, c.box.bottom - 2};
    pc->Fill(bar, 0xFFE0E0E0u);
    const Rect up{bar.left, bar.top, bar.right, bar.top + kScrollBarWidth};
    const Rect down{bar.left, bar.bottom - kScrollBarWidth, bar.right, bar.bottom};
    for (const Rect& b : {up, down}) {
        pc->Fill(b, kPanelFace);
        pc->Frame(b, kPanelLight, kPanelDarkShadow);
    }
    const s32 mid = (bar.left + bar.right) / 2;
    for (s32 i = 0; i < 4; ++i) {
        // Four rows of 1, 3, 5 and 7 pixels make a triangle. The down arrow uses the same rows
        // counted up from the bottom.
        pc->Fill(Rect{mid - i, up.top + 6 + i, mid + i + 1, up.top + 7 + i}, kPanelText);
        pc->Fill(Rect{mid - i, down.bottom - 7 - i, mid + i + 1, down.bottom - 6 - i}, kPanelText);
    }
    const s32 total = static_cast<s32>(lines.size()), shown = VisibleLines(c);
    const s32 track = bar.bottom - bar.top - 2 * kScrollBarWidth;
    // Without text to scroll there is no thumb, and a track of 8 pixels or less has no room for
    // the smallest one.
    if (total > shown && track > 8) {
        const s32 thumb = std::max(8, track * shown / total);
        const s32 at = bar.top + kScrollBarWidth + (track - thumb) * c.top_line / std::max(1, total - shown);
        const Rect t{bar.left, at, bar.right, at + thumb};
        pc->Fill(t, kPanelFace);
        pc->Frame(t, kPanelLight, kPanelDarkShadow);
    }
}

// Draws the whole dialog from its record each time, so a change needs no more than a later call
// here. Without a backend it does nothing, and dialogs still run.
void Paint(const DialogRecord& d) {
    if (!HasBackend()) return;
    PanelCanvas pc(d.place.right - d.place.left, d.place.bottom - d.place.top, kPanelFace);
    pc.Frame(Rect{0, 0, pc.width, pc.height}, kPanelFace, kPanelDarkShadow);
    pc.Frame(Rect{1, 1, pc.width - 1, pc.height - 1}, kPanelLight, kPanelShadow);
    pc.Fill(Rect{kBorder, kBorder, pc.width - kBorder, kBorder + kCaption - 1}, kPanelHighlight);
    DrawPanelText(&pc, kBorder + 4, kBorder + (kCaption - 1 - kPanelFontHeight) / 2, d.tmpl.caption,
                  kPanelHighlightText);
    const Rect close = CloseBox(d);
    pc.Fill(close, kPanelFace);
    if (d.close_pressed) {
        pc.Frame(close, kPanelShadow, kPanelLight);
    } else {
        pc.Frame(close, kPanelLight, kPanelDarkShadow);
    }
    for (s32 i = 0; i < 8; ++i) {
        const s32 cx = (close.left + close.right) / 2 - 4 + i, cy = (close.top + close.bottom) / 2 - 4 + i;
        pc.Fill(Rect{cx, cy, cx + 2, cy + 1}, kPanelText);
        // The second stroke mirrors the first about the middle of the close box, which together
        // gives the cross.
        pc.Fill(Rect{cx, close.top + close.bottom - cy - 1, cx + 2, close.top + close.bottom - cy}, kPanelText);
    }
    // Controls are laid out in client pixels; the panel puts them below the caption.
    PanelCanvas client(pc.width - 2 * kBorder, pc.height - 2 * kBorder - kCaption, kPanelFace);
    // Controls are painted in template order, so a later one covers an earlier one where they
    // overlap. ControlAt searches in the same order and gives the earlier one.
    for (size_t i = 0; i < d.controls.size(); ++i) {
        const Control& c = d.controls[i];
        const s32 index = static_cast<s32>(i);
        switch (c.t.kind) {
            case ControlKind::Static: PaintStatic(&client, c); break;
            case ControlKind::Button:
            case ControlKind::DefaultButton: PaintButton(&client, d, index, c); break;
            case ControlKind::CheckBox: PaintCheckBox(&client, d, index, c); break;
            case ControlKind::Edit:
            case ControlKind::MultiLineEdit: PaintEdit(&client, d, index, c); break;
        }
    }
    for (s32 y = 0; y < client.height; ++y) {
        std::copy_n(client.pixels.begin() + y * client.width, client.width,
                    pc.pixels.begin() + (kBorder + kCaption + y) * pc.width + kBorder);
    }
    // The pixels belong to the local canvas and are gone when this function returns, so the
    // pointer is good just for the length of the call. A later call with a null pointer says the
    // dialog has closed.
    CurrentBackend().DialogChanged(d.owner, d.place, pc.pixels.data());
}

// The top dialog is the one on the screen; one beneath shows again when it closes.
DialogRecord* TopDialog() {
    for (auto it = g_dialogs.rbegin(); it != g_dialogs.rend(); ++it) {
        if (*it != nullptr) return it->get();
    }
    return nullptr;
}

// A dialog beneath another is not painted, since its picture would replace the one on top. Its
// changes are kept in the record and show when it is painted again on the upper one's closing.
void Repaint(DialogRecord* d) {
    if (d != nullptr && d == TopDialog() && !d->ended) Paint(*d);
}

// ---- behaviour ----

sptr Call(DialogRecord* d, u32 message, uptr wparam, sptr lparam) {
    // The procedure may call back into these functions, change controls or run another dialog
    // before it returns, so focus and texts read before the call may be out of date after it. A
    // missing procedure counts as answering 0.
    return d->proc != nullptr ? d->proc(d->handle, message, wparam, lparam) : 0;
}

void Notify(DialogRecord* d, s32 index, u16 code) {
    const Control& c = d->controls[static_cast<size_t>(index)];
    // The code goes in the high word and the id in the low one: code 2 from control 5 gives
    // 0x00020005. The control's handle travels as the last argument.
    Call(d, WM_COMMAND, (static_cast<uptr>(code) << 16) | c.t.id, static_cast<sptr>(ControlHandle(*d, index)));
}

// Gives the backend the focused edit's box in screen pixels. It has to be called again when the
// focus moves or another dialog comes to the top, as the backend is told nothing in between.
void TellTextInputPlace(DialogRecord* d) {
    if (!HasBackend() || d->focus < 0) return;
    const Control& c = d->controls[static_cast<size_t>(d->focus)];
    if (!IsEdit(c)) return;
    const Point o = ClientOrigin(*d);
    CurrentBackend().SetTextInputRect(Offset(c.box, o.x, o.y));
}

// Moves the focus without telling the dialog procedure. The composition is dropped so that it does
// not turn up in the next edit; giving the same index again leaves it alone. An index of -1 takes
// the focus away.
void Focus(DialogRecord* d, s32 index) {
    if (index == d->focus) return;
    d->focus = index;
    d->composition.clear();
    TellTextInputPlace(d);
}

// The next control Tab reaches (backwards with Shift), -1 when none.
s32 NextFocusable(const DialogRecord& d, s32 from, s32 step) {
    const s32 n = static_cast<s32>(d.controls.size());
    for (s32 k = 1; k <= n; ++k) {
        // The second addition brings a negative remainder back into range: from 0 with step -1
        // among 4 controls, -1 becomes 3. Starting from -1 with step 1 tries control 0 first. With
        // no controls the loop does not run, so there is no division by zero.
        const s32 i = ((from + step * k) % n + n) % n;
        if (Focusable(d.controls[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

void SelectAll(Control* c) {
    c->anchor = 0;
    c->caret = c->text.size();
}

// Puts `text` in place of the selection of the edit and tells the procedure.
void ReplaceSelection(DialogRecord* d, s32 index, const std::string& text) {
    Control& c = d->controls[static_cast<size_t>(index)];
    const size_t begin = std::min(c.caret, c.anchor), end = std::max(c.caret, c.anchor);
    // Nothing selected and nothing to insert means no change, so no notification goes out;
    // Backspace at the start of a text ends here.
    if (begin == end && text.empty()) return;
    // For "abcdef" with the anchor at 1 and the caret at 4, inserting "X" gives "aXef" with both
    // at 2. The text and caret are settled before the notifications, so a procedure that reads the
    // edit gets the new text.
    c.text.replace(begin, end - begin, text);
    c.caret = c.anchor = begin + text.size();
    ShowCaret(&c);
    Notify(d, index, EN_UPDATE);
    Notify(d, index, EN_CHANGE);
}

// Sends the click and does nothing more. A check box does not change its own mark: the procedure
// has to do that through CheckDlgButton or BM_SETCHECK. Clicks on a disabled control are dropped
// here, whichever key or button caused them.
void Click(DialogRecord* d, s32 index) {
    Control& c = d->controls[static_cast<size_t>(index)];
    if (!c.enabled) return;
    Notify(d, index, BN_CLICKED);
}

// The window system's close: WM_CLOSE, and IDCANCEL when the procedure leaves it.
void Close(DialogRecord* d) {
    // A procedure may end the dialog on WM_CLOSE and still return 0; the second test keeps it from
    // then getting a cancel command as well.
    if (Call(d, WM_CLOSE, 0, 0) == 0 && !d->ended) Call(d, WM_COMMAND, IDCANCEL, 0);
}

s32 DefaultButton(const DialogRecord& d) {
    for (size_t i = 0; i < d.controls.size(); ++i) {
        if (d.controls[i].t.kind == ControlKind::DefaultButton) return static_cast<s32>(i);
    }
    return -1;
}

// Letters are given in upper case because the key codes they are compared with are the upper-case
// ASCII values. The result is 0 when there is no mnemonic or it lies outside ASCII.
char MnemonicOf(const Control& c) {
    const PanelGlyphs g = ShapePanelText(c.text);
    if (g.mnemonic_index < 0) return 0;
    const u32 code = g.codes[static_cast<size_t>(g.mnemonic_index)];
    if (code >= 'a' && code <= 'z') return static_cast<char>(code - 'a' + 'A');
    return code < 0x80 ? static_cast<char>(code) : 0;
}

// The key state is negative while the key is down, since its top bit is the sign.
bool Ctrl() { return GetAsyncKeyStateNoLatch(VK_CONTROL) < 0; }
bool Shift() { return GetAsyncKeyStateNoLatch(VK_SHIFT) < 0; }

void MoveCaret(Control* c, size_t to) {
    c->caret = to;
    // With Shift held the anchor stays behind and the span between the two becomes the selection.
    // From 2 and 2, Shift with the right arrow gives anchor 2 and caret 3.
    if (!Shift()) c->anchor = to;
    ShowCaret(c);
}

// Keys the focused edit takes for itself; false for the dialog's own keys.
bool EditKey(DialogRecord* d, s32 index, u32 vk) {
    Control& c = d->controls[static_cast<size_t>(index)];
    const Rect area = TextArea(c);
    const std::vector<Line> lines = LayOut(c.text, area.right - area.left);
    switch (vk) {
        case VK_LEFT: MoveCaret(&c, PreviousBoundary(c.text, c.caret)); return true;
        case VK_RIGHT: MoveCaret(&c, NextBoundary(c.text, c.caret)); return true;
        // In a multi-line edit Home and End work on the laid-out line, so they stop at a wrap as
        // well as at a line break.
        case VK_HOME: MoveCaret(&c, c.t.kind == ControlKind::Edit ? 0 : lines[static_cast<size_t>(LineOf(lines, c.caret))].begin); return true;
        case VK_END: MoveCaret(&c, c.t.kind == ControlKind::Edit ? c.text.size() : lines[static_cast<size_t>(LineOf(lines, c.caret))].end); return true;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            if (c.t.kind != ControlKind::MultiLineEdit) return false;
            const s32 step = (vk == VK_UP || vk == VK_DOWN) ? 1 : VisibleLines(c);
            const s32 line = std::clamp(LineOf(lines, c.caret) + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step), 0,
                                        static_cast<s32>(lines.size()) - 1);
            // The column is kept in pixels, as characters differ in width. It is measured anew
            // from the caret at each press, so passing through a short line loses the earlier
            // column.
            const s32 x = WidthOf(c.text, lines[static_cast<size_t>(LineOf(lines, c.caret))].begin, c.caret);
            MoveCaret(&c, OffsetAt(c.text, lines[static_cast<size_t>(line)], x));
            return true;
        }
        case VK_BACK:
            // The key is reported as used although nothing is deleted, so the dialog does not act
            // on it either. While a composition is open, the committed text is left alone.
            if (c.t.read_only || !d->composition.empty()) return true;
            // With no selection the character before the caret is selected first and then removed
            // like any other selection. At the start of the text the range stays empty and nothing
            // happens.
            if (c.caret == c.anchor) c.anchor = PreviousBoundary(c.text, c.caret);
            ReplaceSelection(d, index, "");
            return true;
        case VK_DELETE:
            if (c.t.read_only || !d->composition.empty()) return true;
            if (c.caret == c.anchor) c.anchor = NextBoundary(c.text, c.caret);
            ReplaceSelection(d, index, "");
            return true;
        case 'A':
            // A plain A must not be taken here, since its letter arrives separately as WM_CHAR.
            if (!Ctrl()) return false;
            SelectAll(&c);
            return true;
        default: return false;
    }
}

// The focused edit gets the first choice of a key unless Alt is held, then the dialog's own keys
// apply, and last the mnemonics. Keys that type text are left to OnChar.
void OnKey(DialogRecord* d, u32 vk, bool sys) {
    const s32 focus = d->focus;
    Control* focused = focus >= 0 ? &d->controls[static_cast<size_t>(focus)] : nullptr;
    if (!sys && focused != nullptr && IsEdit(*focused) && EditKey(d, focus, vk)) return;
    switch (vk) {
        case VK_RETURN: {
            // A focused push button wins over the default one. From any other control Return goes
            // to the default button, a multi-line edit included, so Return does not put a line
            // break into its text.
            if (focused != nullptr && IsPushButton(*focused)) {
                Click(d, focus);
                return;
            }
            const s32 def = DefaultButton(*d);
            if (def < 0) {
                Call(d, WM_COMMAND, IDOK, 0);
            } else {
                Click(d, def);
            }
            return;
        }
        case VK_ESCAPE: {
            s32 cancel = -1;
            ById(d, IDCANCEL, &cancel);
            // The cancel command is sent even when no control has that id; the control handle is
            // then 0. It does not pass through Click, so a disabled cancel button does not stop
            // Escape.
            Call(d, WM_COMMAND, IDCANCEL, cancel >= 0 ? static_cast<sptr>(ControlHandle(*d, cancel)) : 0);
            return;
        }
        case VK_TAB: {
            const s32 next = NextFocusable(*d, focus < 0 ? -1 : focus, Shift() ? -1 : 1);
            if (next >= 0) {
                Focus(d, next);
                // An edit reached with Tab has its whole text selected, so typing replaces it.
                if (IsEdit(d->controls[static_cast<size_t>(next)])) SelectAll(&d->controls[static_cast<size_t>(next)]);
            }
            return;
        }
        case VK_SPACE:
            if (focused != nullptr && !IsEdit(*focused)) Click(d, focus);
            return;
        case VK_F1 + 3:
            if (sys) Close(d);  // Alt+F4
            return;
        default: break;
    }
    // A mnemonic letter: with Alt always, without it when no edit has the keys.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        if (!sys && focused != nullptr && IsEdit(*focused)) return;
        for (size_t i = 0; i < d->controls.size(); ++i) {
            const Control& c = d->controls[i];
            // Key codes for letters and digits equal their ASCII values, which allows the direct
            // comparison. The first enabled match is used, and it takes the focus before it is
            // clicked.
            if (c.enabled && c.t.kind != ControlKind::Static && !IsEdit(c) && MnemonicOf(c) == static_cast<char>(vk)) {
                Focus(d, static_cast<s32>(i));
                Click(d, static_cast<s32>(i));
                return;
            }
        }
    }
}

// Takes one byte for each message, so a double-byte character comes in two calls. This is the one
// place where typed text enters an edit.
void OnChar(DialogRecord* d, u8 byte) {
    if (d->focus < 0) return;
    Control& c = d->controls[static_cast<size_t>(d->focus)];
    if (!IsEdit(c) || c.t.read_only || !c.enabled) return;
    // Tested before the lead byte check, because a second byte may itself lie in the lead range.
    // The byte 0x82 waits here, and when 0xA0 follows the two are inserted together, so half a
    // character does not reach the text.
    if (c.pending_lead != 0) {
        const char pair[3] = {static_cast<char>(c.pending_lead), static_cast<char>(byte), 0};
        c.pending_lead = 0;
        ReplaceSelection(d, d->focus, pair);
        return;
    }
    if (IsSjisLeadByte(byte)) {
        c.pending_lead = byte;
        return;
    }
    if (byte < 0x20 || byte == 0x7F) return;  // the keys did their work as key presses
    ReplaceSelection(d, d->focus, std::string(1, static_cast<char>(byte)));
}

// Labels are passed over, so one that overlaps a control does not block it. Disabled controls are
// still found, and the caller has to check for them.
s32 ControlAt(const DialogRecord& d, Point screen) {
    const Point o = ClientOrigin(d);
    const Point p{screen.x - o.x, screen.y - o.y};
    for (size_t i = 0; i < d.controls.size(); ++i) {
        if (d.controls[i].t.kind != ControlKind::Static && Inside(d.controls[i].box, p)) return static_cast<s32>(i);
    }
    return -1;
}

// A press on a multi-line edit's scroll bar; false when it is not on the bar.
bool ScrollBarPress(Control* c, Point p) {
    // Must be the same rectangle PaintEdit draws the bar in, or presses would miss what is on the
    // screen.
    const Rect bar{c->box.right - 2 - kScrollBarWidth, c->box.top + 2, c->box.right - 2, c->box.bottom - 2};
    if (c->t.kind != ControlKind::MultiLineEdit || !Inside(bar, p)) return false;
    if (p.y < bar.top + kScrollBarWidth) {
        ScrollTo(c, c->top_line - 1);
    } else if (p.y >= bar.bottom - kScrollBarWidth) {
        ScrollTo(c, c->top_line + 1);
    } else {
        // Above or below the thumb: a page.
        const Rect a = TextArea(*c);
        const s32 total = static_cast<s32>(LayOut(c->text, a.right - a.left).size());
        const s32 shown = VisibleLines(*c);
        const s32 track = bar.bottom - bar.top - 2 * kScrollBarWidth;
        const s32 thumb = total > shown ? std::max(8, track * shown / total) : track;
        const s32 at = bar.top + kScrollBarWidth + (track - thumb) * c->top_line / std::max(1, total - shown);
        ScrollTo(c, c->top_line + (p.y < at ? -shown : shown));
    }
    return true;
}

// The second press of a double click arrives under its own message and has to count too, or quick
// clicking would lose every other press. The non-client forms are accepted because OnMouse works
// from the screen position, not from a window's own coordinates.
bool IsPress(u32 m) {
    return m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_NCLBUTTONDBLCLK;
}
bool IsRelease(u32 m) { return m == WM_LBUTTONUP || m == WM_NCLBUTTONUP; }
bool IsMouse(u32 m) {
    return (m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONUP);
}

// Works with three forms of one point: screen pixels for ControlAt, client pixels for the scroll
// bar and text, and panel pixels for the close box.
void OnMouse(DialogRecord* d, const Msg& m) {
    const Point o = ClientOrigin(*d);
    const Point p{m.pt.x - o.x, m.pt.y - o.y};
    const Point panel{m.pt.x - d->place.left, m.pt.y - d->place.top};
    const s32 at = ControlAt(*d, m.pt);
    if (m.message == WM_MOUSEWHEEL) {
        if (at >= 0 && d->controls[static_cast<size_t>(at)].t.kind == ControlKind::MultiLineEdit) {
            Control& c = d->controls[static_cast<size_t>(at)];
            // The wheel amount is signed and comes in steps of 120. A value of -240 gives -2
            // notches, so the top moves 6 lines down; less than a full step gives 0.
            ScrollTo(&c, c.top_line - static_cast<s16>(HiWord(m.wparam)) / 120 * kWheelLines);
        }
        return;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
        // Only the look changes while the pointer is dragged: the button rises when it is left and
        // sinks again on return. The release decides about the click by itself.
        if (d->pressed >= 0) d->pressed_inside = at == d->pressed;
        return;
    }
    if (IsPress(m.message)) {
        // The press just marks the close box; closing waits for a release over it, so a press can
        // be taken back by dragging away.
        if (Inside(CloseBox(*d), panel)) {
            d->close_pressed = true;
            return;
        }
        if (at < 0 || !d->controls[static_cast<size_t>(at)].enabled) return;
        Control& c = d->controls[static_cast<size_t>(at)];
        // Tried before the focus moves, so scrolling an edit with its bar leaves the focus, caret
        // and selection as they were.
        if (ScrollBarPress(&c, p)) return;
        Focus(d, at);
        if (IsEdit(c)) {
            const Rect a = TextArea(c);
            const std::vector<Line> lines = c.t.kind == ControlKind::MultiLineEdit ? LayOut(c.text, a.right - a.left)
                                                                                   : std::vector<Line>{{0, c.text.size()}};
            const s32 line = c.t.kind == ControlKind::MultiLineEdit
                                 ? std::clamp(c.top_line + (p.y - a.top) / kLineHeight, 0, static_cast<s32>(lines.size()) - 1)
                                 : 0;
            c.caret = c.anchor = OffsetAt(c.text, lines[static_cast<size_t>(line)], p.x - a.left);
            return;
        }
        d->pressed = at;
        d->pressed_inside = true;
        return;
    }
    if (IsRelease(m.message)) {
        if (d->close_pressed) {
            d->close_pressed = false;
            if (Inside(CloseBox(*d), panel)) Close(d);
            return;
        }
        const s32 pressed = d->pressed;
        // Cleared before the click is sent, because the procedure may open another dialog or end
        // this one, and the button should not still count as held while that runs.
        d->pressed = -1;
        if (pressed >= 0 && at == pressed) Click(d, pressed);
    }
}

// Centres the dialog over the owner's client area, or over the desktop when there is no usable
// owner. With an owner 400 wide at 100 and a dialog 300 wide, the left edge is 100 + 50 = 150. A
// dialog larger than its owner sticks out evenly on both sides.
Rect PlaceFor(Hwnd owner, s32 width, s32 height) {
    Rect around = DesktopRect();
    Rect client;
    if (owner != kNoWindow && GetClientRect(owner, &client)) {
        Point origin{0, 0};
        ClientToScreen(owner, &origin);
        around = Offset(client, origin.x, origin.y);
    }
    const s32 left = around.left + (around.right - around.left - width) / 2;
    const s32 top = around.top + (around.bottom - around.top - height) / 2;
    return Rect{left, top, left + width, top + height};
}

}  // namespace

bool LoadDialogTemplate(u32 id, DialogTemplate* out) {
    std::string_view rest(kDialogResourceText);
    while (!rest.empty()) {
        std::string_view line = NextLine(&rest);
        // Lines inside other dialogs are passed over simply because they do not start with this
        // word, so the search needs no nesting.
        if (Word(&line) != "dialog") continue;
        s32 number = 0, width = 0, height = 0;
        if (!Number(&line, &number) || static_cast<u32>(number) != id || !Number(&line, &width) ||
            !Number(&line, &height))
            continue;
        DialogTemplate t;
        t.id = id;
        t.width = width;
        t.height = height;
        // A damaged body ends the search with false, without trying a later dialog of the same id.
        // The caller's template is not touched until the whole dialog has been read.
        if (!ParseDialog(&rest, &t)) return false;
        *out = std::move(t);
        return true;
    }
    return false;
}

sptr DialogBoxParam(u32 template_id, Hwnd owner, DlgProc proc, sptr param) {
    DialogTemplate t;
    // A missing or damaged template gives -1, the same answer as a dialog cut short by WM_QUIT.
    if (!LoadDialogTemplate(template_id, &t)) return -1;
    return DialogBoxIndirectParam(t, owner, proc, param);
}

// Does not return until EndDialog is called for this dialog or WM_QUIT arrives; the program's
// other windows live on the messages this loop passes along. The record has to be complete before
// WM_INITDIALOG, since the procedure may look up and change its controls there.
sptr DialogBoxIndirectParam(const DialogTemplate& tmpl, Hwnd owner, DlgProc proc, sptr param) {
    size_t slot = g_dialogs.size();
    for (size_t i = 0; i < g_dialogs.size(); ++i) {
        if (g_dialogs[i] == nullptr) slot = i;
    }
    // A slot below one still open would put the new dialog beneath it.
    if (slot < g_dialogs.size() && TopDialog() != nullptr) slot = g_dialogs.size();
    if (slot == g_dialogs.size()) g_dialogs.emplace_back();
    g_dialogs[slot] = std::make_unique<DialogRecord>();
    DialogRecord* d = g_dialogs[slot].get();
    d->tmpl = tmpl;
    d->handle = kDialogBase + static_cast<Hwnd>(slot) * kSlot;
    d->owner = IsWindow(owner) ? owner : kNoWindow;
    d->proc = proc;
    const s32 width = tmpl.width * kBaseX / 4, height = tmpl.height * kBaseY / 8;
    d->place = PlaceFor(d->owner, width + 2 * kBorder, height + 2 * kBorder + kCaption);
    for (const DialogControlTemplate& ct : tmpl.controls) {
        Control c;
        c.t = ct;
        // Both edges are scaled rather than the width, so controls that touch in dialog units also
        // touch in pixels despite the rounding. A control at 1 with width 1 runs from 1 to 3, and
        // a neighbour at 2 starts at 3.
        c.box = Rect{ct.x * kBaseX / 4, ct.y * kBaseY / 8, (ct.x + ct.width) * kBaseX / 4,
                     (ct.y + ct.height) * kBaseY / 8};
        // Edits start empty whatever the template says; the procedure fills them, usually during
        // WM_INITDIALOG.
        if (ct.kind != ControlKind::Edit && ct.kind != ControlKind::MultiLineEdit) c.text = ct.text;
        d->controls.push_back(std::move(c));
    }
    const Hwnd previous_capture = GetCapture();
    const s32 first = NextFocusable(*d, -1, 1);
    // A non-zero answer leaves the focus to this code, which gives it to the first control that
    // can take it. If the procedure has already set a focus, that one stands; if it answers 0
    // without setting one, no control has the focus.
    if (Call(d, WM_INITDIALOG, first >= 0 ? ControlHandle(*d, first) : 0, param) != 0 && d->focus < 0 && first >= 0) {
        Focus(d, first);
        if (IsEdit(d->controls[static_cast<size_t>(first)])) SelectAll(&d->controls[static_cast<size_t>(first)]);
    }
    TellTextInputPlace(d);
    bool quit = false;
    // The procedure may end the dialog while it starts up; it is then not shown, and the loop
    // below is skipped.
    if (!d->ended) Paint(*d);
    while (!d->ended) {
        Msg m;
        if (!PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE)) {
            // The queue is polled, and this short sleep keeps an idle dialog from using a whole
            // processor.
            SleepFor(1);
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit message is put back for the loop outside, which would otherwise go on
            // running after this dialog has gone.
            PostQuitMessage(static_cast<s32>(m.wparam));
            quit = true;
            break;
        }
        // Mouse and key messages go to the dialog wherever they were aimed and are not dispatched,
        // which is what makes it modal.
        if (IsMouse(m.message)) {
            OnMouse(d, m);
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            OnKey(d, static_cast<u32>(m.wparam), m.message == WM_SYSKEYDOWN);
        } else if (m.message == WM_CHAR) {
            OnChar(d, static_cast<u8>(m.wparam));
        } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_SYSCHAR) {
            continue;  // the dialog has the keyboard
        } else {
            // Other messages still reach their windows, so those keep working while the dialog is
            // open.
            DispatchMessage(&m);
            continue;
        }
        // One repaint after each handled input shows whatever the handler or the procedure
        // changed, so the input handlers do not paint for themselves.
        Repaint(d);
    }
    // The result and the owner are copied out first, because the record is freed just below and d
    // may not be used after that.
    const sptr result = quit ? -1 : d->result;
    const Hwnd owner_of = d->owner;
    g_dialogs[slot].reset();
    while (!g_dialogs.empty() && g_dialogs.back() == nullptr) g_dialogs.pop_back();
    // Gives the mouse capture back to the window that had it before the dialog opened, if it
    // changed meanwhile.
    if (previous_capture != GetCapture() && previous_capture != kNoWindow) SetCapture(previous_capture);
    // The closed dialog is withdrawn before the one beneath is painted; the other way round, this
    // call would come after the new picture and could remove it.
    if (HasBackend()) CurrentBackend().DialogChanged(owner_of, Rect{}, nullptr);
    if (DialogRecord* below = TopDialog()) {
        Paint(*below);
        TellTextInputPlace(below);
    }
    return result;
}

// Marks the dialog and returns at once; the loop leaves after the current message is dealt with. A
// second call before then replaces the result.
bool EndDialog(Hwnd dialog, sptr result) {
    DialogRecord* d = Find(dialog);
    if (d == nullptr) return false;
    d->ended = true;
    d->result = result;
    return true;
}

bool IsDialog(Hwnd dialog) { return Find(dialog) != nullptr; }

Hwnd GetDlgItem(Hwnd dialog, u32 id) {
    DialogRecord* d = Find(dialog);
    s32 index = -1;
    return ById(d, id, &index) != nullptr ? ControlHandle(*d, index) : kNoWindow;
}

u32 GetDlgCtrlID(Hwnd control) {
    s32 index = -1;
    DialogRecord* d = FindControl(control, &index);
    return d != nullptr ? d->controls[static_cast<size_t>(index)].t.id : 0;
}

u32 GetDlgItemText(Hwnd dialog, u32 id, char* out, s32 room) {
    const Control* c = ById(Find(dialog), id);
    if (out == nullptr || room <= 0) return 0;
    if (c == nullptr) {
        out[0] = '\0';
        return 0;
    }
    // One byte of the room is kept for the closing null. The count returned does not include it.
    const size_t n = SjisCutLength(c->text.c_str(), static_cast<size_t>(room - 1));
    std::memcpy(out, c->text.data(), n);
    out[n] = '\0';
    return static_cast<u32>(n);
}

// An edit reports the change even when the new text equals the old one. A procedure that sets the
// same edit from its change notification therefore calls itself again and needs a guard of its
// own.
bool SetDlgItemText(Hwnd dialog, u32 id, const char* text_sjis) {
    DialogRecord* d = Find(dialog);
    s32 index = -1;
    Control* c = ById(d, id, &index);
    if (c == nullptr) return false;
    c->text = text_sjis != nullptr ? text_sjis : "";
    // The old offsets may lie past the end of the new text, so caret, selection, scrolling and a
    // half-typed character all start over.
    c->caret = c->anchor = 0;
    c->top_line = 0;
    c->pending_lead = 0;
    if (IsEdit(*c)) {
        Notify(d, index, EN_UPDATE);
        Notify(d, index, EN_CHANGE);
    }
    Repaint(d);
    return true;
}

// Stores the value without telling the procedure, so it can be called from the click handler
// without causing another click. PaintCheckBox draws a tick for BST_CHECKED alone.
bool CheckDlgButton(Hwnd dialog, u32 id, u32 check) {
    DialogRecord* d = Find(dialog);
    Control* c = ById(d, id);
    if (c == nullptr) return false;
    c->check = check;
    Repaint(d);
    return true;
}

u32 IsDlgButtonChecked(Hwnd dialog, u32 id) {
    const Control* c = ById(Find(dialog), id);
    return c != nullptr ? c->check : BST_UNCHECKED;
}

sptr SendDlgItemMessage(Hwnd dialog, u32 id, u32 message, uptr wparam, sptr lparam) {
    DialogRecord* d = Find(dialog);
    Control* c = ById(d, id);
    if (c == nullptr) return 0;
    switch (message) {
        case WM_SETTEXT: return SetDlgItemText(dialog, id, reinterpret_cast<const char*>(lparam)) ? 1 : 0;
        case WM_GETTEXT:
            return GetDlgItemText(dialog, id, reinterpret_cast<char*>(lparam), static_cast<s32>(wparam));
        case WM_GETTEXTLENGTH: return static_cast<sptr>(c->text.size());
        case EM_SETSEL: {
            auto clampToText = [&](sptr v) {
                // A negative position means the end of the text and a larger one is cut to it. The
                // pair 0 and -1 thus selects everything, with the caret at the end.
                const size_t at = v < 0 ? c->text.size() : std::min(static_cast<size_t>(v), c->text.size());
                return SjisCutLength(c->text.c_str(), at);
            };
            c->anchor = clampToText(static_cast<sptr>(wparam));
            c->caret = clampToText(lparam);
            Repaint(d);
            return 1;
        }
        case BM_SETCHECK: return CheckDlgButton(dialog, id, static_cast<u32>(wparam)) ? 0 : 0;
        case BM_GETCHECK: return c->check;
        default: return 0;
    }
}

// Returns whether the control was disabled before the call, not whether the call worked; an
// unknown handle gives false too.
bool EnableWindow(Hwnd control, bool enable) {
    s32 index = -1;
    DialogRecord* d = FindControl(control, &index);
    if (d == nullptr) return false;
    Control& c = d->controls[static_cast<size_t>(index)];
    const bool was_disabled = !c.enabled;
    c.enabled = enable;
    // The control is already marked disabled, so the search cannot come back to it. When nothing
    // else can take the focus the result is -1 and the dialog has none.
    if (!enable && d->focus == index) Focus(d, NextFocusable(*d, index, 1));
    // A button disabled while held forgets the press, so the coming release does not click it.
    if (!enable && d->pressed == index) d->pressed = -1;
    Repaint(d);
    return was_disabled;
}

bool IsWindowEnabled(Hwnd control) {
    s32 index = -1;
    DialogRecord* d = FindControl(control, &index);
    return d != nullptr && d->controls[static_cast<size_t>(index)].enabled;
}

// Returns the control that had the focus before, or kNoWindow if there was none. A label or a
// disabled control leaves the focus where it is, and the return value does not show that.
Hwnd SetDialogFocus(Hwnd control) {
    s32 index = -1;
    DialogRecord* d = FindControl(control, &index);
    if (d == nullptr) return kNoWindow;
    const Hwnd previous = d->focus >= 0 ? ControlHandle(*d, d->focus) : kNoWindow;
    if (Focusable(d->controls[static_cast<size_t>(index)])) Focus(d, index);
    Repaint(d);
    return previous;
}

Hwnd GetDialogFocus(Hwnd dialog) {
    DialogRecord* d = Find(dialog);
    return d != nullptr && d->focus >= 0 ? ControlHandle(*d, d->focus) : kNoWindow;
}

Rect DialogRect(Hwnd dialog) {
    DialogRecord* d = Find(dialog);
    return d != nullptr ? d->place : Rect{};
}

// Control boxes are stored in client pixels, so the client origin is added to give screen pixels
// like those of DialogRect.
Rect DialogItemRect(Hwnd dialog, u32 id) {
    DialogRecord* d = Find(dialog);
    const Control* c = ById(d, id);
    if (c == nullptr) return Rect{};
    const Point o = ClientOrigin(*d);
    return Offset(c->box, o.x, o.y);
}

Hwnd ActiveDialog() {
    DialogRecord* d = TopDialog();
    return d != nullptr ? d->handle : kNoWindow;
}

std::string DialogComposition(Hwnd dialog) {
    DialogRecord* d = Find(dialog);
    return d != nullptr ? d->composition : std::string();
}

s32 DialogItemTopLine(Hwnd dialog, u32 id) {
    const Control* c = ById(Find(dialog), id);
    return c != nullptr ? c->top_line : 0;
}

void NoteComposition(const std::string& utf8) {
    DialogRecord* d = TopDialog();
    // A composition is taken just for a focused edit of the top dialog; otherwise it is dropped,
    // as there would be no caret to show it at.
    if (d == nullptr || d->focus < 0 || !IsEdit(d->controls[static_cast<size_t>(d->focus)])) return;
    if (d->composition == utf8) return;
    d->composition = utf8;
    Repaint(d);
}

// Frees the records at once without ending their loops. A running DialogBoxIndirectParam still
// holds a pointer to its record, so this may be called only while no dialog is open.
void ResetDialogs() { g_dialogs.clear(); }

}  // namespace velmora::platform
