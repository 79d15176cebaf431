/*
 * Keeps the window table and sends the messages that follow from changes to it. A handle is an
 * index into g_windows; a destroyed window leaves its slot dead, so its handle is not reused
 * before ResetWindows. SendMessage runs handlers that may create or destroy windows, so a record
 * pointer has to be fetched again with Find after a send. Changes in a record reach the backend,
 * if there is one, as a WindowView. A class must be registered before a window of it can be
 * created, and invalid areas collect in the record until a paint takes them.
 */
#include "platform/windows.h"

#include <algorithm>
#include <vector>

#include "base/sjis.h"
#include "platform/backend.h"
#include "platform/menus.h"
#include "platform/messages.h"

namespace velmora::platform {

namespace {

// The frame is in screen coordinates even for a child, while the invalid rectangle is in client
// coordinates. Visible and minimised live in their own flags rather than in the style word;
// GetWindowStyle puts them back together.
struct WindowRecord {
    // Cleared on destruction while the slot stays, so later handles keep their index.
    bool alive = false;
    // Index into g_classes, which stays valid because classes are only appended until
    // ResetWindows.
    u32 class_index = 0;
    WndProc proc = nullptr;  // a subclass procedure, else the class's
    std::string title;  // CP932
    // Held without WS_VISIBLE, so that bit can't disagree with the visible flag.
    u32 style = 0;
    u32 ex_style = 0;
    Rect frame;
    // The parent for a WS_CHILD window, the owner for a popup; the style tells which.
    Hwnd owner = kNoWindow;
    // A menu handle, not the resource id that a class description holds.
    u32 menu = 0;
    bool visible = false;
    bool minimised = false;
    bool topmost = false;
    bool has_invalid = false;
    // Means something only while has_invalid is set; it isn't cleared along with the flag.
    Rect invalid;
    bool close_enabled = true;
    bool minimise_enabled = true;
    // Created captioned and unowned: the program's main window, whatever
    // style it takes later (full screen drops the caption).
    bool main = false;
};

std::vector<WindowClassDesc> g_classes;
// Appending may move the records, so a pointer into this vector doesn't outlive a window creation.
std::vector<WindowRecord> g_windows(1);  // handle 0 is "none"
Hwnd g_active = kNoWindow;
Hwnd g_focus = kNoWindow;
// The desktop has no record, so Find returns null for it. The rectangle getters test for it first,
// and creation turns it into "no owner".
constexpr Hwnd kDesktop = 0xFFFFFFFFu;

// Returns null for handle 0, a handle past the end and a destroyed window, which is how the public
// calls turn down a bad handle. The range test must come before the index.
WindowRecord* Find(Hwnd hwnd) {
    if (hwnd == kNoWindow || hwnd >= g_windows.size() || !g_windows[hwnd].alive) return nullptr;
    return &g_windows[hwnd];
}

// WS_CAPTION is made of two bits, so the whole mask is compared; a window with just the border bit
// doesn't count as captioned.
bool IsTopLevel(const WindowRecord& w) { return w.main || ((w.style & WS_CAPTION) == WS_CAPTION && w.owner == kNoWindow); }

// Derives the client area from the frame, in screen coordinates. A captioned frame (100, 100, 740,
// 580) with a menu loses 3 on three sides and 3 + 20 + 20 at the top, giving (103, 143, 737, 577),
// or 634 by 434.
Rect ClientOf(const WindowRecord& w) {
    Rect r = w.frame;
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        r.left += kFrameBorder;
        r.right -= kFrameBorder;
        r.bottom -= kFrameBorder;
        r.top += kFrameBorder + kCaptionHeight;
    }
    // The menu strip sits above the client area of any window but a child.
    if (w.menu != 0 && !(w.style & WS_CHILD)) r.top += kMenuHeight;
    // A frame smaller than its borders gives an empty client area, not a negative one: 4 wide
    // would leave right at 1 and left at 3, so right becomes 3.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// A snapshot for the backend with the derived values worked out. The title is stored in CP932 and
// converted here.
WindowView ViewOf(const WindowRecord& w) {
    WindowView v;
    v.title_utf8 = SjisToUtf8(w.title);
    v.frame = w.frame;
    v.client = ClientOf(w);
    v.style = w.style;
    v.ex_style = w.ex_style;
    v.owner = w.owner;
    v.visible = w.visible;
    v.minimised = w.minimised;
    v.topmost = w.topmost;
    v.top_level = IsTopLevel(w);
    // Must use the same condition as ClientOf, or the strip height and the client rectangle would
    // disagree.
    v.menu_height = w.menu != 0 && !(w.style & WS_CHILD) ? kMenuHeight : 0;
    return v;
}

// Looks the handle up again, so calling it after a message that destroyed the window does nothing.
void Notify(Hwnd hwnd) {
    if (WindowRecord* w = Find(hwnd); w != nullptr && HasBackend()) CurrentBackend().WindowChanged(hwnd, ViewOf(*w));
}

// The bounding box of both, including the gap between them: (0, 0, 10, 10) and (90, 90, 100, 100)
// give (0, 0, 100, 100).
Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

// Refuses an empty name, a null procedure and a name already taken. Names are compared without
// regard to case, as the lookup in CreateWindowRecord does, so two classes can't differ by case
// alone.
bool RegisterWindowClass(const WindowClassDesc& desc) {
    if (desc.name.empty() || desc.proc == nullptr) return false;
    for (const WindowClassDesc& c : g_classes) {
        if (SjisCompareNoCase(c.name.c_str(), desc.name.c_str()) == 0) return false;
    }
    g_classes.push_back(desc);
    return true;
}

// The record enters the table before WM_CREATE goes out, so the handler can already use its
// handle. The window stays hidden until that message is accepted.
Hwnd CreateWindowRecord(u32 ex_style, const char* class_name, const char* title_sjis, u32 style, s32 x, s32 y,
                        s32 width, s32 height, Hwnd owner, u32 menu) {
    u32 index = 0;
    bool found = false;
    for (u32 i = 0; i < g_classes.size(); ++i) {
        if (SjisCompareNoCase(g_classes[i].name.c_str(), class_name) == 0) {
            index = i;
            found = true;
            break;
        }
    }
    if (!found) return kNoWindow;
    // A window owned by the desktop counts as unowned, so a captioned one can still be top level.
    if (owner == kDesktop) owner = kNoWindow;
    WindowRecord w;
    w.alive = true;
    w.class_index = index;
    w.title = title_sjis != nullptr ? title_sjis : "";
    // Visibility is held back so that the ShowWindow at the end sees a change from hidden to
    // shown, and sends WM_SHOWWINDOW and invalidates the client area.
    w.style = style & ~WS_VISIBLE;
    w.ex_style = ex_style;
    w.frame = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w.owner = owner;
    // Without a menu of its own the window gets a copy of its class's.
    w.menu = menu != 0 ? menu : (g_classes[index].menu != 0 ? LoadMenuResource(g_classes[index].menu) : 0);
    w.topmost = (ex_style & WS_EX_TOPMOST) != 0;
    // Needs style and owner filled in first. As main is still false here, the answer rests on
    // those two alone.
    w.main = IsTopLevel(w);
    g_windows.push_back(w);
    Hwnd hwnd = static_cast<Hwnd>(g_windows.size() - 1);
    if (HasBackend()) CurrentBackend().WindowCreated(hwnd, ViewOf(g_windows[hwnd]));
    // An answer of -1 refuses the window. It is then taken down the normal way, so the handler
    // gets WM_DESTROY too and the backend is told.
    if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return kNoWindow;
    }
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// WM_DESTROY is sent while the window is still alive, so its handler can still query it. After
// that the slot is marked dead, and the active and focus handles, timers and messages tied to it
// are dropped.
bool DestroyWindow(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    // Owned windows go first, as the window system does.
    for (Hwnd h = 1; h < g_windows.size(); ++h) {
        // Handlers run inside this recursion, so the loop works by index and reads the size afresh
        // each round; an iterator could be left dangling.
        if (g_windows[h].alive && g_windows[h].owner == hwnd) DestroyWindow(h);
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    w = Find(hwnd);
    if (w == nullptr) return true;  // destroyed again from inside WM_DESTROY
    w->alive = false;
    if (g_active == hwnd) g_active = kNoWindow;
    if (g_focus == hwnd) g_focus = kNoWindow;
    KillTimersOf(hwnd);
    DropMessagesOf(hwnd);
    if (HasBackend()) CurrentBackend().WindowDestroyed(hwnd);
    return true;
}

bool IsWindow(Hwnd hwnd) { return Find(hwnd) != nullptr; }

WndProc GetWindowProc(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return nullptr;
    return w->proc != nullptr ? w->proc : g_classes[w->class_index].proc;
}

// Returns null and changes nothing for a dead window or a null procedure. A subclass is therefore
// undone by passing back the procedure this call returned, not by passing null.
WndProc SetWindowProc(Hwnd hwnd, WndProc proc) {
    WndProc previous = GetWindowProc(hwnd);
    if (previous == nullptr || proc == nullptr) return nullptr;
    Find(hwnd)->proc = proc;
    return previous;
}

// Handles rise with creation, so this is the oldest living child, visible or not. Popups owned by
// the same window are passed over.
Hwnd GetFirstChild(Hwnd parent) {
    for (Hwnd h = 1; h < g_windows.size(); ++h) {
        const WindowRecord& w = g_windows[h];
        if (w.alive && w.owner == parent && parent != kNoWindow && (w.style & WS_CHILD)) return h;
    }
    return kNoWindow;
}

std::string GetWindowClassName(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr ? g_classes[w->class_index].name : std::string();
}

// Rebuilds the full style word from the stored bits and the two state flags.
u32 GetWindowStyle(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return 0;
    return w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimised ? WS_MINIMIZE : 0);
}

u32 GetWindowMenu(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr ? w->menu : 0;
}

// Setting the menu it already has sends nothing. Otherwise WM_SIZE carries the new client size:
// taking the menu off a 634 by 434 client area makes it 634 by 454.
bool SetWindowMenuHandle(Hwnd hwnd, u32 menu) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    if (w->menu == menu) return true;
    // The frame stays; the client area grows or shrinks by the strip.
    w->menu = menu;
    Rect c = ClientOf(*w);
    SendMessage(hwnd, WM_SIZE, 0, MakeLParam(c.right - c.left, c.bottom - c.top));
    Notify(hwnd);
    return true;
}

Hwnd WindowFromPoint(Point screen) {
    // Right and bottom are exclusive, so a point on the shared edge of two adjoining windows falls
    // in just one of them.
    auto inside = [&](const Rect& r) {
        return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
    };
    // Owned popups lie above their owners; among them the newest is on top.
    for (Hwnd h = static_cast<Hwnd>(g_windows.size() - 1); h >= 1; --h) {
        const WindowRecord& w = g_windows[h];
        if (w.alive && w.visible && !w.minimised && w.owner != kNoWindow && inside(w.frame)) return h;
    }
    // Unowned windows are tried oldest first, so where two overlap the lower handle is returned.
    // The order set by BringToFront isn't recorded here and plays no part.
    for (Hwnd h = 1; h < g_windows.size(); ++h) {
        const WindowRecord& w = g_windows[h];
        if (w.alive && w.visible && !w.minimised && w.owner == kNoWindow && inside(w.frame)) return h;
    }
    return kNoWindow;
}

Hwnd GetWindowOwner(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr ? w->owner : kNoWindow;
}

// Sets the flags first, then reports: WM_SHOWWINDOW and a full invalidation if visibility changed,
// the backend's notice, and last the menu strip. A minimised window still counts as visible.
bool ShowWindow(Hwnd hwnd, s32 command) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    bool was_visible = w->visible;
    switch (command) {
        case SW_HIDE:
            w->visible = false;
            if (g_active == hwnd) g_active = kNoWindow;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            w->visible = true;
            // Minimising a window twice sends a single WM_SIZE.
            if (!w->minimised) {
                w->minimised = true;
                SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
                // The handler may have destroyed the window; the caller still gets the visibility
                // from before the call.
                w = Find(hwnd);
                if (w == nullptr) return was_visible;
            }
            break;
        case SW_RESTORE:
            w->visible = true;
            if (w->minimised) {
                // The window may refuse, in which case it stays minimised though it is now marked
                // visible.
                RestoreMinimisedWindow(hwnd);
                w = Find(hwnd);
                if (w == nullptr) return was_visible;
            }
            break;
        // Other commands only make the window visible; a minimised one stays minimised.
        default:
            w->visible = true;
            break;
    }
    if (was_visible != w->visible) {
        SendMessage(hwnd, WM_SHOWWINDOW, w->visible ? 1 : 0, 0);
        if (w->visible) InvalidateRect(hwnd, nullptr);
    }
    Notify(hwnd);
    // A window coming into view gets its frame painted: the menu strip.
    w = Find(hwnd);
    // Comes after Notify, so the backend has been told the window is visible before anything is
    // drawn on it.
    if (w != nullptr && !was_visible && w->visible && w->menu != 0) DrawMenuBar(hwnd);
    return was_visible;
}

bool IsWindowVisible(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr && w->visible;
}

bool IsIconic(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr && w->minimised;
}

bool IsTopmost(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr && w->topmost;
}

// Each message may destroy the window, so the record is looked up after each one before it is used
// again.
bool RestoreMinimisedWindow(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr || !w->minimised) return false;
    // The window may refuse to open; while still minimised it hears where
    // it will open and may move that place.
    if (SendMessage(hwnd, WM_QUERYOPEN, 0, 0) == 0) return false;
    w = Find(hwnd);
    if (w == nullptr) return false;
    WindowPos pos{hwnd, w->frame.left, w->frame.top, w->frame.right - w->frame.left, w->frame.bottom - w->frame.top, 0};
    // Passes the address of a local, which works because the send has finished before pos is read
    // back.
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<sptr>(&pos));
    w = Find(hwnd);
    if (w == nullptr) return false;
    // Must be worked out before the frame is overwritten on the next line.
    bool moved = pos.x != w->frame.left || pos.y != w->frame.top;
    w->frame = Rect{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    w->minimised = false;
    // Taken as a copy, so WM_SIZE can still be built after the WM_MOVE handler has run, when w may
    // no longer be valid.
    Rect c = ClientOf(*w);
    if (moved) SendMessage(hwnd, WM_MOVE, 0, MakeLParam(c.left, c.top));
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(c.right - c.left, c.bottom - c.top));
    InvalidateRect(hwnd, nullptr);
    Notify(hwnd);
    return true;
}

// Unlike ShowWindow, this sends no WM_SHOWWINDOW. WS_MINIMIZE in the new word is dropped and
// doesn't change the minimised flag, and the main flag is left alone.
bool SetWindowStyle(Hwnd hwnd, u32 style) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    bool visible = (style & WS_VISIBLE) != 0;
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
    if (visible != w->visible) {
        w->visible = visible;
        if (!visible && g_active == hwnd) g_active = kNoWindow;
        if (visible) InvalidateRect(hwnd, nullptr);
    }
    Notify(hwnd);
    return true;
}

// Records a state that has already come about: it tells the backend but sends the window no
// message.
void SetWindowMinimised(Hwnd hwnd, bool minimised) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr || w->minimised == minimised) return;
    w->minimised = minimised;
    Notify(hwnd);
}

// Works in stages: geometry, z-order, visibility, then the messages for whatever changed in the
// frame. The old frame is kept from the start so the last stage can compare.
bool SetWindowPos(Hwnd hwnd, ZOrder z, s32 x, s32 y, s32 width, s32 height, u32 flags) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    Rect old = w->frame;
    if (!(flags & SWP_NOMOVE)) {
        // Right and bottom move first because they need the old left and top. Moving a frame of
        // 100 to 740 to x = 150 gives right 790; with left set first the shift would be 0.
        w->frame.right += x - w->frame.left;
        w->frame.bottom += y - w->frame.top;
        w->frame.left = x;
        w->frame.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the left edge as it is now, so a move in the same call is already
        // included.
        w->frame.right = w->frame.left + std::max(width, 0);
        w->frame.bottom = w->frame.top + std::max(height, 0);
    }
    if (!(flags & SWP_NOZORDER)) {
        // Only Top and Topmost bring the window forward. NoTopmost just clears the flag, and Keep
        // and Bottom do nothing here.
        if (z == ZOrder::Topmost) w->topmost = true;
        if (z == ZOrder::NoTopmost) w->topmost = false;
        if ((z == ZOrder::Top || z == ZOrder::Topmost) && HasBackend()) CurrentBackend().BringToFront(hwnd);
    }
    // If both flags are given the window ends up hidden, as hiding runs second.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    w = Find(hwnd);
    if (w == nullptr) return true;
    if (!(old == w->frame)) {
        // Children keep their place in the parent's client area.
        const s32 dx = w->frame.left - old.left;
        const s32 dy = w->frame.top - old.top;
        if (dx != 0 || dy != 0) {
            // Child frames are in screen coordinates, so they need the same shift: a parent moved
            // by 50 moves a child from 120 to 170. Children get no message, since their place
            // within the parent hasn't changed. Owned popups stay put.
            for (Hwnd h = 1; h < g_windows.size(); ++h) {
                WindowRecord& child = g_windows[h];
                if (!child.alive || child.owner != hwnd || !(child.style & WS_CHILD)) continue;
                child.frame = Rect{child.frame.left + dx, child.frame.top + dy, child.frame.right + dx,
                                   child.frame.bottom + dy};
                Notify(h);
            }
            w = Find(hwnd);
        }
        Rect c = ClientOf(*w);
        SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, 0);
        // A pure move changes right and bottom too, so WM_SIZE depends on width and height, not on
        // the edges. WM_MOVE carries the client origin, not the frame's.
        if (old.left != w->frame.left || old.top != w->frame.top) SendMessage(hwnd, WM_MOVE, 0, MakeLParam(c.left, c.top));
        if (old.right - old.left != w->frame.right - w->frame.left || old.bottom - old.top != w->frame.bottom - w->frame.top)
            SendMessage(hwnd, WM_SIZE, 0, MakeLParam(c.right - c.left, c.bottom - c.top));
    }
    Notify(hwnd);
    return true;
}

bool MoveWindow(Hwnd hwnd, s32 x, s32 y, s32 width, s32 height) {
    return SetWindowPos(hwnd, ZOrder::Keep, x, y, width, height, SWP_NOZORDER);
}

// A dead handle leaves the output untouched.
bool GetWindowRect(Hwnd hwnd, Rect* out) {
    if (hwnd == kDesktop) {
        *out = DesktopRect();
        return true;
    }
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    *out = w->frame;
    return true;
}

bool GetClientRect(Hwnd hwnd, Rect* out) {
    if (hwnd == kDesktop) {
        Rect d = DesktopRect();
        *out = Rect{0, 0, d.right - d.left, d.bottom - d.top};
        return true;
    }
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    Rect c = ClientOf(*w);
    *out = Rect{0, 0, c.right - c.left, c.bottom - c.top};
    return true;
}

// Adds the client origin: with the client area at (103, 143), the point (10, 10) becomes (113,
// 153). ScreenToClient is the exact inverse.
bool ClientToScreen(Hwnd hwnd, Point* p) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    Rect c = ClientOf(*w);
    p->x += c.left;
    p->y += c.top;
    return true;
}

bool ScreenToClient(Hwnd hwnd, Point* p) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    Rect c = ClientOf(*w);
    p->x -= c.left;
    p->y -= c.top;
    return true;
}

// The reverse of ClientOf, with the same metrics: a captioned (0, 0, 634, 434) with a menu becomes
// (-3, -43, 637, 437), or 640 by 480. Whether there is a menu is the caller's word.
bool AdjustWindowRect(Rect* rect, u32 style, bool has_menu) {
    if ((style & WS_CAPTION) == WS_CAPTION) {
        rect->left -= kFrameBorder;
        rect->right += kFrameBorder;
        rect->bottom += kFrameBorder;
        rect->top -= kFrameBorder + kCaptionHeight;
    }
    if (has_menu) rect->top -= kMenuHeight;
    return true;
}

bool SetWindowTitle(Hwnd hwnd, const char* title_sjis) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    w->title = title_sjis != nullptr ? title_sjis : "";
    Notify(hwnd);
    return true;
}

std::string GetWindowTitle(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr ? w->title : std::string();
}

s32 EnableSystemMenuItem(Hwnd hwnd, u32 command, bool enable) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return -1;
    bool* entry = nullptr;
    if (command == SC_CLOSE) entry = &w->close_enabled;
    if (command == SC_MINIMIZE) entry = &w->minimise_enabled;
    if (entry == nullptr) return -1;
    bool previous = *entry;
    *entry = enable;
    return previous ? 1 : 0;
}

// Commands other than those two have no switch and count as enabled.
bool IsSystemMenuItemEnabled(Hwnd hwnd, u32 command) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    if (command == SC_CLOSE) return w->close_enabled;
    if (command == SC_MINIMIZE) return w->minimise_enabled;
    return true;
}

// Tests from the outside in; whatever is inside the frame but neither client area nor menu strip
// is answered as caption, the side borders included.
sptr DefaultHitTest(Hwnd hwnd, Point p) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return HTNOWHERE;
    auto inside = [&](const Rect& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    if (!inside(w->frame)) return HTNOWHERE;
    Rect client = ClientOf(*w);
    if (inside(client)) return HTCLIENT;
    if (w->menu != 0 && p.y < client.top && p.y >= client.top - kMenuHeight && p.x >= client.left && p.x < client.right)
        return HTMENU;
    return HTCAPTION;
}

Hwnd GetActiveWindow() { return g_active; }

// g_active changes before the messages go out, so a handler asking for the active window already
// gets the new one. The old window hears first, unless it has been destroyed. Activating the
// already active window sends nothing.
Hwnd SetActiveWindow(Hwnd hwnd) {
    Hwnd previous = g_active;
    if (hwnd != kNoWindow && Find(hwnd) == nullptr) return kNoWindow;
    if (previous == hwnd) return previous;
    g_active = hwnd;
    if (previous != kNoWindow && Find(previous) != nullptr) SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, 0);
    if (hwnd != kNoWindow) {
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        g_focus = hwnd;
    }
    return previous;
}

Hwnd GetForegroundWindow() { return g_active; }

bool SetForegroundWindow(Hwnd hwnd) {
    if (Find(hwnd) == nullptr) return false;
    if (HasBackend()) CurrentBackend().BringToFront(hwnd);
    SetActiveWindow(hwnd);
    return true;
}

Hwnd GetFocus() { return g_focus; }

// Just records the handle, without messages. A dead handle is refused and the focus stays where it
// was.
Hwnd SetFocus(Hwnd hwnd) {
    Hwnd previous = g_focus;
    if (hwnd != kNoWindow && Find(hwnd) == nullptr) return kNoWindow;
    g_focus = hwnd;
    return previous;
}

Hwnd GetDesktopWindow() { return kDesktop; }

// Without a backend a fixed size stands in, so geometry still works.
Rect DesktopRect() { return HasBackend() ? CurrentBackend().DesktopRect() : Rect{0, 0, 1920, 1080}; }

void InvalidateEveryWindow() {
    for (Hwnd h = 1; h < g_windows.size(); ++h) {
        if (g_windows[h].alive) InvalidateRect(h, nullptr);
    }
}

// Clips to the client area and adds the rest to the pending box. In a 634 by 434 client area,
// (600, 400, 700, 500) becomes (600, 400, 634, 434). Null means the whole area.
bool InvalidateRect(Hwnd hwnd, const Rect* rect) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    Rect c = ClientOf(*w);
    Rect whole{0, 0, c.right - c.left, c.bottom - c.top};
    Rect r = rect != nullptr ? *rect : whole;
    r.left = std::max(r.left, whole.left);
    r.top = std::max(r.top, whole.top);
    r.right = std::min(r.right, whole.right);
    r.bottom = std::min(r.bottom, whole.bottom);
    // Nothing left after clipping still counts as success, and the pending region stays as it was.
    if (r.left >= r.right || r.top >= r.bottom) return true;
    w->invalid = w->has_invalid ? Union(w->invalid, r) : r;
    w->has_invalid = true;
    return true;
}

// With no region pending, the test runs against an old rectangle; that does no harm, since it can
// only clear a flag that is already clear.
bool ValidateRect(Hwnd hwnd, const Rect* rect) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    // One bounding rectangle: validating part of it keeps the whole.
    if (rect == nullptr ||
        (rect->left <= w->invalid.left && rect->top <= w->invalid.top && rect->right >= w->invalid.right &&
         rect->bottom >= w->invalid.bottom))
        w->has_invalid = false;
    return true;
}

// Only reads; the region stays pending until BeginPaint or ValidateRect clears it.
bool GetUpdateRect(Hwnd hwnd, Rect* out) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr || !w->has_invalid) {
        if (out != nullptr) *out = Rect{};
        return false;
    }
    if (out != nullptr) *out = w->invalid;
    return true;
}

bool HasInvalidRegion(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    return w != nullptr && w->has_invalid;
}

bool UpdateWindow(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return false;
    // A hidden window keeps its region for later instead of painting now.
    if (w->has_invalid && w->visible) SendMessage(hwnd, WM_PAINT, 0, 0);
    return true;
}

Rect BeginPaint(Hwnd hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) return Rect{};
    Rect r = w->has_invalid ? w->invalid : Rect{};
    // A WM_PAINT handler that clears the region neither here nor through ValidateRect would have
    // FirstWindowNeedingPaint report its window again and again.
    w->has_invalid = false;
    return r;
}

void EndPaint(Hwnd) {}

// Goes by handle, oldest first. A filter limits the search to that one window and doesn't take in
// its children.
Hwnd FirstWindowNeedingPaint(Hwnd filter) {
    for (Hwnd h = 1; h < g_windows.size(); ++h) {
        const WindowRecord& w = g_windows[h];
        if (!w.alive || !w.has_invalid || !w.visible) continue;
        if (filter != kNoWindow && filter != h) continue;
        return h;
    }
    return kNoWindow;
}

Hwnd MainTopLevelWindow() {
    for (Hwnd h = 1; h < g_windows.size(); ++h) {
        if (g_windows[h].alive && IsTopLevel(g_windows[h])) return h;
    }
    return kNoWindow;
}

// Drops everything without WM_DESTROY or word to the backend. Slot 0 is put back, so the next
// window gets handle 1 again.
void ResetWindows() {
    g_classes.clear();
    g_windows.assign(1, WindowRecord{});
    g_active = kNoWindow;
    g_focus = kNoWindow;
}

}  // namespace velmora::platform
