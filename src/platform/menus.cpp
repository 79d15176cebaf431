/*
 * Keeps menus as tables of items, loads them from the compiled-in resource text, paints the strip
 * and the open popup for the backend, and runs the loop that follows mouse and keys while a menu
 * is open. Handles lead through Find to records in g_menus. StripBoxes and PopupBoxes give the
 * layout for painting and hit tests alike, so the two agree. TrackMenuBar fills g_track and passes
 * messages to OnMouse and OnKey, which move the selection through Select or settle on a command
 * through Choose; the command is posted after the loop has ended.
 */
#include "platform/menus.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>

#include "base/sjis.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/glyph_source.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/panel_paint.h"
#include "platform/windows.h"

namespace velmora::platform {

// resources/menus.txt, compiled in by the build.
extern const char* const kMenuResourceText;

namespace {

// An entry with a popup opens a submenu and keeps id 0. A plain separator has neither id nor text.
struct MenuItem {
    u32 id = 0;
    u32 flags = 0;
    std::string text;  // CP932
    Hmenu popup = kNoMenu;
};

// A destroyed menu stays in the table as a dead slot, since removing it would shift the index, and
// so the handle, of each menu after it.
struct MenuRecord {
    bool alive = false;
    bool is_popup = false;
    std::vector<MenuItem> items;
};

// Handles are table indices above a base, so a resource id or a stale small
// number is never taken for a menu.
constexpr Hmenu kHandleBase = 0x10000;
std::vector<MenuRecord> g_menus;
// Counts the DrawMenuBar calls for each window, with or without a backend.
std::map<Hwnd, u32> g_paint_counts;

// The look of the strip and the popups.
constexpr s32 kFontHeight = kPanelFontHeight;
constexpr s32 kStripPadding = 7;
constexpr s32 kPopupItemHeight = 20;
constexpr s32 kPopupSeparatorHeight = 9;
constexpr s32 kPopupBorder = 2;
// Measured from the popup's outer edge, border included; the item boxes start inside the border,
// so painting takes the border off again.
constexpr s32 kPopupTextLeft = 22;
constexpr s32 kPopupTextRight = 24;
constexpr s32 kPopupMinWidth = 96;

// Turns a handle into its record, or null for a handle below the base, past the table or of a dead
// slot. The pointer is good only until g_menus grows: creating a menu can move the records.
MenuRecord* Find(Hmenu menu) {
    if (menu < kHandleBase) return nullptr;
    const size_t index = menu - kHandleBase;
    if (index >= g_menus.size() || !g_menus[index].alive) return nullptr;
    return &g_menus[index];
}

// Takes the first dead slot before growing the table, so the handle of a destroyed menu can come
// to name a newer one.
Hmenu NewMenu(bool popup) {
    for (size_t i = 0; i < g_menus.size(); ++i) {
        if (!g_menus[i].alive) {
            g_menus[i] = MenuRecord{true, popup, {}};
            return static_cast<Hmenu>(kHandleBase + i);
        }
    }
    g_menus.push_back(MenuRecord{true, popup, {}});
    return static_cast<Hmenu>(kHandleBase + g_menus.size() - 1);
}

// The item `item` names: by position in this menu, or by command id
// searched depth-first through the popups.
struct ItemRef {
    // Null means the item was not found; the index then has no meaning.
    MenuRecord* menu = nullptr;
    size_t index = 0;
};

// By position only this menu's own items count. By command, a strip whose popup holds command 40
// gives back the popup's record and the index there, not the strip's. The first match in
// depth-first order wins.
ItemRef Locate(Hmenu menu, u32 item, u32 flags) {
    MenuRecord* m = Find(menu);
    if (m == nullptr) return {};
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return {};
        return ItemRef{m, item};
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        // Popup entries are searched, not compared, so their id of 0 can't be mistaken for a
        // command. Separators are passed over for the same reason.
        if (it.popup != kNoMenu) {
            ItemRef inner = Locate(it.popup, item, flags);
            if (inner.menu != nullptr) return inner;
        } else if ((it.flags & MF_SEPARATOR) == 0 && it.id == item) {
            return ItemRef{m, i};
        }
    }
    return {};
}

MenuItem MakeItem(u32 flags, uptr id_or_popup, const char* text) {
    MenuItem item;
    // Only these four bits are stored. Lookup flags such as MF_BYPOSITION belong to the call, not
    // to the item.
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR);
    // The same argument carries a menu handle or a command id, and this flag decides which.
    if (flags & MF_POPUP) {
        item.popup = static_cast<Hmenu>(id_or_popup);
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = static_cast<u32>(id_or_popup);
    }
    if (text != nullptr && !(flags & MF_SEPARATOR)) item.text = text;
    return item;
}

// ---- the resource text ----

std::string_view NextLine(std::string_view* rest) {
    // Without a line break, find gives npos and substr takes all that is left, so a last line with
    // no newline is still read.
    size_t end = rest->find('\n');
    std::string_view line = rest->substr(0, end);
    *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

// Reads a decimal number and the spaces after it: "12 Open" gives 12 and leaves "Open". A missing,
// signed or overflowing number gives false and leaves the line as it was.
bool ParseNumber(std::string_view* line, u32* out) {
    const char* end = line->data() + line->size();
    auto [p, ec] = std::from_chars(line->data(), end, *out);
    if (ec != std::errc() || p == line->data()) return false;
    line->remove_prefix(static_cast<size_t>(p - line->data()));
    while (!line->empty() && line->front() == ' ') line->remove_prefix(1);
    return true;
}

// The word must end at a space or at the end of the line: "item 5" starts with "item", "items 5"
// does not.
bool StartsWord(std::string_view line, std::string_view word) {
    return line.substr(0, word.size()) == word && (line.size() == word.size() || line[word.size()] == ' ');
}

// Reads items up to the "end" of the menu; false on a malformed line.
bool ParseItems(std::string_view* rest, Hmenu menu) {
    while (!rest->empty()) {
        std::string_view line = NextLine(rest);
        if (line.empty() || line.front() == '#') continue;
        if (line == "end") return true;
        if (line == "separator") {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else if (StartsWord(line, "item")) {
            line.remove_prefix(4);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            u32 id = 0;
            if (!ParseNumber(&line, &id)) return false;
            // What is left after the number is the caption. The resource is UTF-8 while items hold
            // CP932, so it is converted here.
            AppendMenu(menu, MF_STRING, id, Utf8ToSjis(line).c_str());
        } else if (StartsWord(line, "popup")) {
            line.remove_prefix(5);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            Hmenu popup = CreatePopupMenu();
            // The popup is attached before it is filled, so that when a later line is malformed,
            // destroying the outermost menu takes this one with it.
            AppendMenu(menu, MF_POPUP, popup, Utf8ToSjis(line).c_str());
            // The nested call reads on from the shared position and stops after its own "end", so
            // this menu goes on with the line behind it.
            if (!ParseItems(rest, popup)) return false;
        } else {
            return false;
        }
    }
    return false;  // no "end"
}

// ---- text ----

// The mnemonic letter of an item, folded to upper case; 0 when none.
char Mnemonic(const std::string& text) {
    const PanelGlyphs g = ShapePanelText(text);
    if (g.mnemonic_index < 0) return 0;
    const u32 c = g.codes[static_cast<size_t>(g.mnemonic_index)];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    // Characters outside ASCII count as no mnemonic, because typed keys are compared as a single
    // char.
    return c < 0x80 ? static_cast<char>(c) : 0;
}

// ---- geometry ----

bool Enabled(const MenuItem& item) { return (item.flags & (MF_GRAYED | MF_DISABLED)) == 0; }

// The strip item boxes, x from the strip's left edge.
std::vector<Rect> StripBoxes(const MenuRecord& m) {
    std::vector<Rect> boxes;
    s32 x = 0;
    for (const MenuItem& it : m.items) {
        // Texts 30 and 50 pixels wide give boxes from 0 to 44 and from 44 to 108, with no gap
        // between them.
        const s32 w = PanelTextWidth(it.text) + 2 * kStripPadding;
        boxes.push_back(Rect{x, 0, x + w, kMenuHeight});
        x += w;
    }
    return boxes;
}

// The popup's size and its item boxes inside it.
std::vector<Rect> PopupBoxes(const MenuRecord& m, s32* width, s32* height) {
    s32 text = 0;
    for (const MenuItem& it : m.items) text = std::max(text, PanelTextWidth(it.text));
    // A widest text of 60 gives 22 + 60 + 24 = 106; one of 40 gives 86 and is raised to the
    // minimum of 96.
    const s32 w = std::max(kPopupMinWidth, kPopupTextLeft + text + kPopupTextRight);
    std::vector<Rect> boxes;
    s32 y = kPopupBorder;
    for (const MenuItem& it : m.items) {
        // An item, a separator and an item take the rows 2 to 22, 22 to 31 and 31 to 51, and the
        // lower border makes the popup 53 high.
        const s32 h = (it.flags & MF_SEPARATOR) ? kPopupSeparatorHeight : kPopupItemHeight;
        boxes.push_back(Rect{kPopupBorder, y, w - kPopupBorder, y + h});
        y += h;
    }
    *width = w;
    *height = y + kPopupBorder;
    return boxes;
}

// Right and bottom are exclusive, so a point on the line between two neighbouring boxes belongs to
// just one of them.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

Rect Offset(Rect r, s32 dx, s32 dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// ---- tracking ----

struct Tracker {
    // State of the one menu loop that can run at a time. An item index of -1 means nothing is
    // selected, and the command counts only when chosen is set, as 0 could be an id too.
    bool active = false;
    Hwnd hwnd = kNoWindow;
    Hmenu bar = kNoMenu;
    s32 bar_item = -1;
    bool popup_open = false;
    s32 popup_item = -1;
    bool popup_mode = false;  // moving along the strip opens each popup
    s32 pressed_item = -1;  // a strip command pressed, chosen on release over it
    bool ended = false;
    bool chosen = false;
    u32 command = 0;
};
Tracker g_track;

// Looked up afresh at each call, because the window's message handlers run during tracking and may
// change the menu. Null when the index is out of range or the bar is gone.
const MenuItem* BarItem(s32 i) {
    MenuRecord* m = Find(g_track.bar);
    if (m == nullptr || i < 0 || static_cast<size_t>(i) >= m->items.size()) return nullptr;
    return &m->items[static_cast<size_t>(i)];
}

// The record of the popup now showing, or null. Callers use this null to tell strip navigation
// from popup navigation.
MenuRecord* OpenPopup() {
    const MenuItem* it = BarItem(g_track.bar_item);
    return g_track.popup_open && it != nullptr ? Find(it->popup) : nullptr;
}

void PaintPopup() {
    if (!HasBackend()) return;
    MenuRecord* m = OpenPopup();
    if (m == nullptr) {
        // An empty rectangle with no pixels tells the backend that no popup is showing.
        CurrentBackend().MenuPopupChanged(g_track.hwnd, Rect{}, nullptr);
        return;
    }
    PanelCanvas c;
    std::vector<Rect> boxes = PopupBoxes(*m, &c.width, &c.height);
    c.pixels.assign(static_cast<size_t>(c.width * c.height), kPanelFace);
    // Light on the top and left and shadow on the bottom and right make the raised edge. The
    // shadow is drawn last and so takes the corners where they meet.
    c.Fill(Rect{0, 0, c.width, 1}, kPanelLight);
    c.Fill(Rect{0, 0, 1, c.height}, kPanelLight);
    c.Fill(Rect{0, c.height - 1, c.width, c.height}, kPanelShadow);
    c.Fill(Rect{c.width - 1, 0, c.width, c.height}, kPanelShadow);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        const Rect& b = boxes[i];
        if (it.flags & MF_SEPARATOR) {
            // For a separator box from 22 to 31 the middle is 26: row 25 is shadow and row 26
            // light, which looks like a groove.
            const s32 mid = (b.top + b.bottom) / 2;
            c.Fill(Rect{b.left + 1, mid - 1, b.right - 1, mid}, kPanelShadow);
            c.Fill(Rect{b.left + 1, mid, b.right - 1, mid + 1}, kPanelLight);
            continue;
        }
        const bool selected = static_cast<s32>(i) == g_track.popup_item;
        if (selected) c.Fill(b, kPanelHighlight);
        // Grey wins over the highlight text colour, so a disabled item can be selected and still
        // look disabled.
        const u32 colour = !Enabled(it) ? kPanelGreyText : (selected ? kPanelHighlightText : kPanelText);
        DrawPanelText(&c, b.left + kPopupTextLeft - kPopupBorder, b.top + (kPopupItemHeight - kFontHeight) / 2, it.text,
                 colour);
    }
    CurrentBackend().MenuPopupChanged(g_track.hwnd, MenuPopupRect(g_track.hwnd, g_track.bar_item), c.pixels.data());
}

// Moves the selection, repaints what changed and tells the window. The popup index must be -1 or
// valid for the entry's popup, since it is used below without a range check.
void Select(s32 bar_item, bool popup_open, s32 popup_item) {
    const bool popup_changed = bar_item != g_track.bar_item || popup_open != g_track.popup_open;
    const bool changed = popup_changed || popup_item != g_track.popup_item;
    // Mouse moves within the item already selected stop here and cause neither repaint nor
    // messages.
    if (!changed) return;
    g_track.bar_item = bar_item;
    // Asking for a popup on an entry that has none leaves it closed, and the popup selection is
    // then dropped as well.
    g_track.popup_open = popup_open && BarItem(bar_item) != nullptr && BarItem(bar_item)->popup != kNoMenu;
    g_track.popup_item = g_track.popup_open ? popup_item : -1;
    if (g_track.popup_open) g_track.popup_mode = true;
    if (popup_changed) {
        // The strip needs painting only when its own entry or the open state changes; a move
        // inside the popup leaves it alone.
        DrawMenuBar(g_track.hwnd);
        if (const MenuItem* it = BarItem(bar_item); it != nullptr && g_track.popup_open)
            SendMessage(g_track.hwnd, WM_INITMENUPOPUP, it->popup, MakeLParam(bar_item, 0));
    }
    // Painted after WM_INITMENUPOPUP, so items the window greys or enables in its handler already
    // show that way.
    PaintPopup();
    // Which item is now selected, as the window system reports it.
    const MenuItem* item = nullptr;
    Hmenu in = g_track.bar;
    s32 index = g_track.bar_item;
    if (MenuRecord* p = OpenPopup(); p != nullptr && g_track.popup_item >= 0) {
        item = &p->items[static_cast<size_t>(g_track.popup_item)];
        in = BarItem(g_track.bar_item)->popup;
        index = g_track.popup_item;
    } else {
        item = BarItem(g_track.bar_item);
    }
    if (item != nullptr) {
        // An entry that opens a popup is reported by its position, a command by its id: the third
        // strip entry with a popup gives 2.
        const u32 code = item->popup != kNoMenu ? static_cast<u32>(index) : item->id;
        SendMessage(g_track.hwnd, WM_MENUSELECT, (uptr{item->flags | MF_HILITE} << 16) | (code & 0xFFFF), in);
    }
}

// Only notes the choice and stops the loop. The window gets the command from TrackMenuBar once the
// menu is closed.
void Choose(u32 command) {
    g_track.chosen = true;
    g_track.command = command;
    g_track.ended = true;
}

// The next item in `m` from `from` in `step` direction that can be selected
// (not a separator), wrapping; -1 when there is none.
s32 NextSelectable(const MenuRecord& m, s32 from, s32 step) {
    const s32 n = static_cast<s32>(m.items.size());
    if (n == 0) return -1;
    s32 i = from;
    for (s32 k = 0; k < n; ++k) {
        // Adding n before the second remainder keeps the index from going negative: with 5 items,
        // a step of -1 from 0 gives 4. From -1, a step of 1 gives 0, which is how callers ask for
        // the first item.
        i = ((i + step) % n + n) % n;
        // Disabled items are stopped at like the others; n tries end with the starting item
        // itself.
        if (!(m.items[static_cast<size_t>(i)].flags & MF_SEPARATOR)) return i;
    }
    return -1;
}

// Opens the entry's popup with its first selectable item marked, or chooses the entry at once when
// it is a plain command. A disabled command does nothing and the menu stays.
void OpenBarItem(s32 i) {
    const MenuItem* it = BarItem(i);
    if (it == nullptr) return;
    if (it->popup != kNoMenu) {
        MenuRecord* p = Find(it->popup);
        Select(i, true, p != nullptr ? NextSelectable(*p, -1, 1) : -1);
    } else if (Enabled(*it)) {
        Choose(it->id);
    }
}

// A mnemonic typed while the menu is open (or that opened it).
void OnMnemonic(char key) {
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    MenuRecord* popup = OpenPopup();
    // Letters are matched against the open popup if there is one, otherwise against the strip.
    MenuRecord* level = popup != nullptr ? popup : Find(g_track.bar);
    if (level == nullptr) return;
    for (size_t i = 0; i < level->items.size(); ++i) {
        const MenuItem& it = level->items[i];
        // The first match ends the search. In a popup, a match that is disabled or has a popup of
        // its own is only selected, not chosen.
        if (Mnemonic(it.text) != key) continue;
        if (popup == nullptr) {
            OpenBarItem(static_cast<s32>(i));
        } else if (it.popup == kNoMenu && Enabled(it)) {
            Choose(it.id);
        } else {
            Select(g_track.bar_item, true, static_cast<s32>(i));
        }
        return;
    }
    const Hmenu menu = popup != nullptr ? BarItem(g_track.bar_item)->popup : g_track.bar;
    // No item has the letter, so the window is asked. The low word holds the key and the high word
    // says whether a popup was showing.
    const sptr answer = SendMessage(g_track.hwnd, WM_MENUCHAR, (uptr{popup != nullptr ? MF_POPUP : 0} << 16) |
                                                                   static_cast<u8>(key), menu);
    const sptr action = HiWord(static_cast<uptr>(answer));
    // The answer has the action in its high word and a position in its low word; a low word of 3
    // names the fourth item of the level searched.
    const s32 index = LoWord(static_cast<uptr>(answer));
    if (action == MNC_CLOSE) {
        g_track.ended = true;
    } else if (action == MNC_EXECUTE || action == MNC_SELECT) {
        if (index >= 0 && static_cast<size_t>(index) < level->items.size()) {
            if (popup == nullptr) {
                if (action == MNC_EXECUTE) OpenBarItem(index);
                else Select(index, false, -1);
            } else if (action == MNC_EXECUTE && Enabled(level->items[static_cast<size_t>(index)])) {
                Choose(level->items[static_cast<size_t>(index)].id);
            } else {
                Select(g_track.bar_item, true, index);
            }
        }
    }
}

void OnKey(u32 vk) {
    MenuRecord* bar = Find(g_track.bar);
    if (bar == nullptr) return;
    MenuRecord* popup = OpenPopup();
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT: {
            const s32 next = NextSelectable(*bar, g_track.bar_item, vk == VK_RIGHT ? 1 : -1);
            if (next < 0) return;
            const MenuItem* it = BarItem(next);
            // After a popup has been open, the arrows open the next one too, with its first item
            // marked; before that they only move along the strip.
            MenuRecord* p = g_track.popup_mode && it->popup != kNoMenu ? Find(it->popup) : nullptr;
            Select(next, g_track.popup_mode, p != nullptr ? NextSelectable(*p, -1, 1) : -1);
            return;
        }
        case VK_DOWN:
        case VK_UP:
            if (popup != nullptr) {
                Select(g_track.bar_item, true, NextSelectable(*popup, g_track.popup_item, vk == VK_DOWN ? 1 : -1));
            } else if (vk == VK_DOWN && BarItem(g_track.bar_item) != nullptr &&
                       BarItem(g_track.bar_item)->popup != kNoMenu) {
                OpenBarItem(g_track.bar_item);
            }
            return;
        case VK_RETURN:
            if (popup != nullptr) {
                if (g_track.popup_item < 0) return;
                const MenuItem& it = popup->items[static_cast<size_t>(g_track.popup_item)];
                // Return on a disabled item leaves the menu open.
                if (it.popup == kNoMenu && Enabled(it)) Choose(it.id);
            } else {
                OpenBarItem(g_track.bar_item);
            }
            return;
        case VK_ESCAPE:
            if (popup != nullptr) {
                // The first Escape closes only the popup and keeps the strip entry selected, and
                // the next one ends the menu. Clearing popup_mode stops the arrows from opening
                // popups again.
                Select(g_track.bar_item, false, -1);
                g_track.popup_mode = false;
            } else {
                g_track.ended = true;
            }
            return;
        case VK_MENU:
        // Function key codes run on from F1, so this is F10, which leaves the menu just as Alt
        // does.
        case VK_F1 + 9:
            g_track.ended = true;
            return;
        default:
            // The virtual key codes of letters and digits equal their ASCII upper-case characters,
            // so the code can serve as the mnemonic.
            if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) OnMnemonic(static_cast<char>(vk));
            return;
    }
}

// Where a screen point lies: a strip item, a popup item, or nothing.
struct Spot {
    // A point on a separator or the border has in_popup set but popup_item -1, which keeps it
    // apart from a point off the menu.
    s32 bar_item = -1;
    s32 popup_item = -1;
    bool in_popup = false;
};

Spot SpotAt(Point p) {
    Spot s;
    if (MenuRecord* popup = OpenPopup()) {
        const Rect place = MenuPopupRect(g_track.hwnd, g_track.bar_item);
        if (Inside(place, p)) {
            s.in_popup = true;
            s32 w = 0, h = 0;
            std::vector<Rect> boxes = PopupBoxes(*popup, &w, &h);
            for (size_t i = 0; i < boxes.size(); ++i) {
                // The boxes are relative to the popup's corner and the point is in screen
                // coordinates, so each box is moved before the test.
                if (Inside(Offset(boxes[i], place.left, place.top), p) && !(popup->items[i].flags & MF_SEPARATOR))
                    s.popup_item = static_cast<s32>(i);
            }
            return s;
        }
    }
    const Rect strip = MenuStripRect(g_track.hwnd);
    if (MenuRecord* bar = Find(g_track.bar); bar != nullptr && Inside(strip, p)) {
        std::vector<Rect> boxes = StripBoxes(*bar);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (Inside(Offset(boxes[i], strip.left, strip.top), p)) s.bar_item = static_cast<s32>(i);
        }
    }
    return s;
}

bool IsPress(u32 message) {
    // The strip lies above the client area, so non-client messages count as well as client ones.
    // The buttons are treated alike.
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
           message == WM_NCRBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_NCMBUTTONDOWN;
}

bool IsRelease(u32 message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_NCLBUTTONUP ||
           message == WM_NCRBUTTONUP || message == WM_MBUTTONUP || message == WM_NCMBUTTONUP;
}

bool IsMouse(u32 message) {
    // Relies on the mouse messages having consecutive numbers. The wheel falls in the range too,
    // so the loop takes it without scrolling a window.
    return (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONUP);
}

void OnMouse(const Msg& m) {
    const Spot s = SpotAt(m.pt);
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
        if (s.in_popup) {
            // Over a separator or the border this is -1, which clears the mark but keeps the popup
            // open.
            Select(g_track.bar_item, true, s.popup_item);
        } else if (s.bar_item >= 0 && s.bar_item != g_track.bar_item) {
            const MenuItem* it = BarItem(s.bar_item);
            // Sliding along the strip opens the next popup only while one is already showing.
            Select(s.bar_item, g_track.popup_open && it->popup != kNoMenu, -1);
        } else if (s.bar_item < 0 && g_track.popup_open) {
            Select(g_track.bar_item, true, -1);
        }
        return;
    }
    if (IsPress(m.message)) {
        // A press inside the popup waits: the release does the choosing, so pressing a title,
        // dragging to an item and letting go works as well.
        if (s.in_popup) return;
        if (s.bar_item < 0) {
            g_track.ended = true;  // a press off the menu closes it, and goes nowhere else
            return;
        }
        if (s.bar_item == g_track.bar_item && g_track.popup_open) {
            g_track.ended = true;  // a second press on an open popup's title closes it
            return;
        }
        const MenuItem* it = BarItem(s.bar_item);
        Select(s.bar_item, it->popup != kNoMenu, -1);
        // Only a plain command is remembered. A press on a title with a popup has done its work by
        // opening it, and its release must not choose anything.
        g_track.pressed_item = it->popup == kNoMenu ? s.bar_item : -1;
        return;
    }
    if (IsRelease(m.message)) {
        if (s.in_popup && s.popup_item >= 0) {
            // The popup is sure to exist here, because SpotAt sets in_popup only after finding it.
            const MenuItem& it = OpenPopup()->items[static_cast<size_t>(s.popup_item)];
            if (it.popup == kNoMenu && Enabled(it)) Choose(it.id);
        } else if (s.bar_item >= 0 && s.bar_item == g_track.pressed_item) {
            const MenuItem* it = BarItem(s.bar_item);
            // Letting go over a disabled strip command closes the menu without a command.
            if (Enabled(*it)) Choose(it->id);
            else g_track.ended = true;
        }
        // Cleared on each release, so a press that was dragged off its entry can't count later.
        g_track.pressed_item = -1;
    }
}

}  // namespace

Hmenu CreateMenu() { return NewMenu(false); }
Hmenu CreatePopupMenu() { return NewMenu(true); }

bool DestroyMenu(Hmenu menu) {
    MenuRecord* m = Find(menu);
    if (m == nullptr) return false;
    // The items are moved out and the slot marked dead before the popups are destroyed, so a popup
    // that leads back to this menu finds it gone and the recursion ends.
    std::vector<MenuItem> items = std::move(m->items);
    m->alive = false;
    m->items.clear();
    for (const MenuItem& it : items) {
        if (it.popup != kNoMenu) DestroyMenu(it.popup);
    }
    return true;
}

bool IsMenu(Hmenu menu) { return Find(menu) != nullptr; }

// Builds a new menu at each call. Item lines of other menus are passed over because they do not
// start with "menu".
Hmenu LoadMenuResource(u32 id) {
    std::string_view rest(kMenuResourceText);
    while (!rest.empty()) {
        std::string_view line = NextLine(&rest);
        if (!StartsWord(line, "menu")) continue;
        line.remove_prefix(4);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        u32 number = 0;
        if (!ParseNumber(&line, &number) || number != id) continue;
        Hmenu menu = CreateMenu();
        if (!ParseItems(&rest, menu)) {
            // A malformed block gives no menu at all; the part already built is freed along with
            // its popups.
            DestroyMenu(menu);
            return kNoMenu;
        }
        return menu;
    }
    return kNoMenu;
}

bool AppendMenu(Hmenu menu, u32 flags, uptr id_or_popup, const char* text_sjis) {
    MenuRecord* m = Find(menu);
    // A popup must exist before it is attached. From then on it belongs to this menu, which
    // destroys it along with itself.
    if (m == nullptr || ((flags & MF_POPUP) && !IsMenu(static_cast<Hmenu>(id_or_popup)))) return false;
    m->items.push_back(MakeItem(flags, id_or_popup, text_sjis));
    return true;
}

bool InsertMenu(Hmenu menu, u32 position, u32 flags, uptr id_or_popup, const char* text_sjis) {
    if ((flags & MF_POPUP) && !IsMenu(static_cast<Hmenu>(id_or_popup))) return false;
    MenuRecord* target = Find(menu);
    if (target == nullptr) return false;
    size_t index = target->items.size();
    if (flags & MF_BYPOSITION) {
        // A position past the end appends: 9 in a menu of 3 items becomes 3.
        index = std::min<size_t>(position, target->items.size());
    } else {
        // A command may lie in a nested popup; the new item then goes in front of it there, so the
        // target changes from the menu passed in.
        ItemRef ref = Locate(menu, position, MF_BYCOMMAND);
        if (ref.menu == nullptr) return false;
        target = ref.menu;
        index = ref.index;
    }
    target->items.insert(target->items.begin() + static_cast<ptrdiff_t>(index),
                         MakeItem(flags & ~MF_BYPOSITION, id_or_popup, text_sjis));
    return true;
}

bool DeleteMenu(Hmenu menu, u32 position, u32 flags) {
    ItemRef ref = Locate(menu, position, flags);
    if (ref.menu == nullptr) return false;
    // Read before the erase, which destroys the item that holds the handle.
    const Hmenu popup = ref.menu->items[ref.index].popup;
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<ptrdiff_t>(ref.index));
    if (popup != kNoMenu) DestroyMenu(popup);
    return true;
}

// The flags carry both the lookup mode and the new state; with neither grey nor disabled bit the
// item becomes enabled. Returns the old state bits and repaints nothing, so a change on the strip
// shows at the next DrawMenuBar.
u32 EnableMenuItem(Hmenu menu, u32 item, u32 flags) {
    ItemRef ref = Locate(menu, item, flags);
    if (ref.menu == nullptr) return kMenuNotFound;
    MenuItem& it = ref.menu->items[ref.index];
    const u32 previous = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

u32 GetMenuState(Hmenu menu, u32 item, u32 flags) {
    ItemRef ref = Locate(menu, item, flags);
    if (ref.menu == nullptr) return kMenuNotFound;
    return ref.menu->items[ref.index].flags;
}

s32 GetMenuItemCount(Hmenu menu) {
    MenuRecord* m = Find(menu);
    return m != nullptr ? static_cast<s32>(m->items.size()) : -1;
}

u32 GetMenuItemID(Hmenu menu, s32 position) {
    MenuRecord* m = Find(menu);
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) return kMenuNotFound;
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    // An entry with a popup has no command id of its own; a separator gives its stored 0.
    return it.popup != kNoMenu ? kMenuNotFound : it.id;
}

Hmenu GetSubMenu(Hmenu menu, s32 position) {
    MenuRecord* m = Find(menu);
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) return kNoMenu;
    return m->items[static_cast<size_t>(position)].popup;
}

std::string GetMenuString(Hmenu menu, u32 item, u32 flags) {
    ItemRef ref = Locate(menu, item, flags);
    return ref.menu != nullptr ? ref.menu->items[ref.index].text : std::string();
}

bool SetMenu(Hwnd hwnd, Hmenu menu) {
    if (!IsWindow(hwnd)) return false;
    SetWindowMenuHandle(hwnd, menu);
    DrawMenuBar(hwnd);
    return true;
}

Hmenu GetMenu(Hwnd hwnd) { return GetWindowMenu(hwnd); }

Rect MenuStripRect(Hwnd hwnd) {
    Rect frame;
    // No menu or no window gives an empty rectangle, which DrawMenuBar reads as "no strip".
    if (GetWindowMenu(hwnd) == 0 || !GetWindowRect(hwnd, &frame)) return Rect{};
    Point origin{0, 0};
    ClientToScreen(hwnd, &origin);
    Rect client;
    GetClientRect(hwnd, &client);
    // The strip ends where the client area begins; client rectangles start at 0, so the right edge
    // serves as the width.
    return Rect{origin.x, origin.y - kMenuHeight, origin.x + client.right, origin.y};
}

Rect MenuStripItemRect(Hwnd hwnd, s32 position) {
    MenuRecord* m = Find(GetWindowMenu(hwnd));
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) return Rect{};
    const Rect strip = MenuStripRect(hwnd);
    return Offset(StripBoxes(*m)[static_cast<size_t>(position)], strip.left, strip.top);
}

// Works from the window's menu, not from the tracking state, so it tells where a popup would open
// even while it is closed.
Rect MenuPopupRect(Hwnd hwnd, s32 bar_position) {
    MenuRecord* m = Find(GetWindowMenu(hwnd));
    if (m == nullptr || bar_position < 0 || static_cast<size_t>(bar_position) >= m->items.size()) return Rect{};
    MenuRecord* p = Find(m->items[static_cast<size_t>(bar_position)].popup);
    if (p == nullptr) return Rect{};
    const Rect item = MenuStripItemRect(hwnd, bar_position);
    s32 w = 0, h = 0;
    PopupBoxes(*p, &w, &h);
    // Kept on the desktop: a popup past its right edge moves left.
    const Rect desk = DesktopRect();
    s32 left = item.left;
    // On a desktop 640 wide, a popup 106 wide under an entry at 600 moves to 534. If it is wider
    // than the desktop, the left edge wins.
    if (left + w > desk.right) left = std::max(desk.left, desk.right - w);
    return Rect{left, item.bottom, left + w, item.bottom + h};
}

Rect MenuPopupItemRect(Hwnd hwnd, s32 bar_position, s32 item) {
    MenuRecord* m = Find(GetWindowMenu(hwnd));
    if (m == nullptr || bar_position < 0 || static_cast<size_t>(bar_position) >= m->items.size()) return Rect{};
    MenuRecord* p = Find(m->items[static_cast<size_t>(bar_position)].popup);
    if (p == nullptr || item < 0 || static_cast<size_t>(item) >= p->items.size()) return Rect{};
    s32 w = 0, h = 0;
    std::vector<Rect> boxes = PopupBoxes(*p, &w, &h);
    const Rect place = MenuPopupRect(hwnd, bar_position);
    return Offset(boxes[static_cast<size_t>(item)], place.left, place.top);
}

bool DrawMenuBar(Hwnd hwnd) {
    if (!IsWindow(hwnd)) return false;
    ++g_paint_counts[hwnd];
    if (!HasBackend()) return true;
    const Rect strip = MenuStripRect(hwnd);
    MenuRecord* m = Find(GetWindowMenu(hwnd));
    if (strip.right <= strip.left) {
        CurrentBackend().MenuStripChanged(hwnd, Rect{}, nullptr);
        return true;
    }
    PanelCanvas c;
    c.width = strip.right - strip.left;
    c.height = kMenuHeight;
    c.pixels.assign(static_cast<size_t>(c.width * c.height), kPanelFace);
    if (m != nullptr) {
        std::vector<Rect> boxes = StripBoxes(*m);
        // Only the window being tracked shows a highlight; other windows' strips are painted
        // plain.
        const bool tracking = g_track.active && g_track.hwnd == hwnd;
        for (size_t i = 0; i < m->items.size(); ++i) {
            const MenuItem& it = m->items[i];
            const bool selected = tracking && static_cast<s32>(i) == g_track.bar_item;
            if (selected) c.Fill(boxes[i], kPanelHighlight);
            const u32 colour = !Enabled(it) ? kPanelGreyText : (selected ? kPanelHighlightText : kPanelText);
            DrawPanelText(&c, boxes[i].left + kStripPadding, (kMenuHeight - kFontHeight) / 2, it.text, colour);
        }
    }
    CurrentBackend().MenuStripChanged(hwnd, strip, c.pixels.data());
    return true;
}

u32 MenuBarPaintCount(Hwnd hwnd) {
    auto it = g_paint_counts.find(hwnd);
    return it != g_paint_counts.end() ? it->second : 0;
}

// Runs the menu until it closes and returns only then. A point opens it as a mouse press there, a
// key as a typed mnemonic, and neither just selects the first entry. It does nothing while
// tracking is active or when the window has no live menu.
void TrackMenuBar(Hwnd hwnd, const Point* screen, char key) {
    const Hmenu bar = GetWindowMenu(hwnd);
    if (g_track.active || Find(bar) == nullptr) return;
    g_track = Tracker{};
    g_track.hwnd = hwnd;
    g_track.bar = bar;
    const Hwnd previous_capture = GetCapture();
    // Remembered because losing the focus ends the loop: without this, a menu started with no
    // active window would close on its first message.
    const bool had_focus = GetActiveWindow() != kNoWindow;
    SendMessage(hwnd, WM_ENTERMENULOOP, 0, 0);
    // Sent before anything is selected, so the window can bring its items up to date first.
    SendMessage(hwnd, WM_INITMENU, bar, 0);
    // The handlers just called may have destroyed the window; the loop below then does not run.
    g_track.active = IsWindow(hwnd);
    SetCapture(hwnd);
    if (screen != nullptr) {
        // The opening click goes through OnMouse as a made-up press, so it behaves like a press
        // during tracking.
        Msg press;
        press.message = WM_NCLBUTTONDOWN;
        press.pt = *screen;
        OnMouse(press);
    } else if (key == 0) {
        Select(0, false, -1);
    } else {
        OnMnemonic(key);
        // A mnemonic that opened nothing leaves no menu behind.
        if (!g_track.popup_open && !g_track.chosen) g_track.ended = true;
    }
    while (!g_track.ended && IsWindow(hwnd)) {
        Msg m;
        if (!PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE)) {
            // PeekMessage does not wait, so an empty queue sleeps a moment instead of spinning.
            SleepFor(1);
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit message has been taken from the queue here, so it is posted again with its
            // exit code for the program's outer loop.
            PostQuitMessage(static_cast<s32>(m.wparam));
            break;
        }
        if (IsMouse(m.message)) {
            OnMouse(m);
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            OnKey(static_cast<u32>(m.wparam));
        } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR ||
                   m.message == WM_SYSCHAR) {
            // The menu has the keyboard.
        } else if (m.message == WM_CANCELMODE) {
            g_track.ended = true;
        } else {
            // Other messages, such as timers and painting, still reach their windows while the
            // menu is open.
            DispatchMessage(&m);
        }
        // Losing the focus to another program closes the menu.
        if (had_focus && GetActiveWindow() == kNoWindow) g_track.ended = true;
    }
    // Saved first: active goes false below, so a handler of the closing messages could start
    // another menu and overwrite g_track.
    const bool chosen = g_track.chosen;
    const u32 command = g_track.command;
    g_track.popup_open = false;
    // Cleared before the strip is painted for the last time, so no entry stays highlighted.
    g_track.bar_item = -1;
    g_track.popup_item = -1;
    g_track.active = false;
    if (HasBackend()) CurrentBackend().MenuPopupChanged(hwnd, Rect{}, nullptr);
    if (IsWindow(hwnd)) {
        DrawMenuBar(hwnd);
        ReleaseCapture();
        if (previous_capture != kNoWindow) SetCapture(previous_capture);
        // Flags of 0xFFFF with no menu are the Windows sign that the menu has closed.
        SendMessage(hwnd, WM_MENUSELECT, 0xFFFF0000u, 0);
        SendMessage(hwnd, WM_EXITMENULOOP, 0, 0);
        // Posted, not sent, and after WM_EXITMENULOOP, so the command is handled outside the menu
        // loop, where it may open a dialog or another menu.
        if (chosen) PostMessage(hwnd, WM_COMMAND, command, 0);
    }
    g_track = Tracker{};
}

// Drops the records without telling the backend or the windows; handles given out earlier lead
// nowhere until their slots are filled again.
void ResetMenus() {
    g_menus.clear();
    g_paint_counts.clear();
    g_track = Tracker{};
    ResetPanelFont();
}

}  // namespace velmora::platform
