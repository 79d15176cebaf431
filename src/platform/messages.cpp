/*
 * Turns backend input into window messages and hands them to window procedures. PeekMessage first
 * polls the backend, whose events become queued messages or direct sends, then offers matching
 * queued messages, the quit request, paints and due timers, in that order; GetMessage waits on it,
 * and DispatchMessage passes the result to a window or timer procedure. Quit, paint and timer
 * messages are made on demand from a flag, the window state and the timer list. All of this state
 * is in plain globals without locks, so calls must come from one thread, though handlers may
 * re-enter.
 */
#include "platform/messages.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/movie_service.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "platform/windows.h"

namespace velmora::platform {

namespace {

struct Timer {
    Hwnd hwnd = kNoWindow;
    uptr id = 0;
    u32 elapse = 0;
    TimerProc proc = nullptr;
    // Clock value at which the timer next fires. The u32 sum that sets it can wrap, so it is
    // compared through ClockDiff and not with a plain "<".
    u32 due = 0;
};

std::deque<Msg> g_queue;
std::vector<Timer> g_timers;
// A flag and not a queue entry: several PostQuitMessage calls before the next removal give one
// WM_QUIT, with the code of the last call.
bool g_quit = false;
s32 g_quit_code = 0;
uptr g_next_thread_timer = 1;
// The index in this list is the message number's offset, so entries must keep their places while
// any number is in use.
std::vector<std::string> g_registered;
// Time of the last message taken with PM_REMOVE from the queue or from a timer. A timer sets only
// the time and leaves g_message_pos alone; paint and quit change neither.
u32 g_message_time = 0;
Point g_message_pos;
// Holds only spare storage between polls: PollBackendEvents borrows its capacity and gives it back
// empty.
std::vector<RawEvent> g_raw;

// Bounds are inclusive, and 0, 0 means no filter at all.
bool InRange(u32 message, u32 min, u32 max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

bool Matches(const Msg& m, Hwnd hwnd, u32 min, u32 max) {
    return (hwnd == kNoWindow || m.hwnd == hwnd) && InRange(m.message, min, max);
}

// Reads the async state as it is while an event is translated, so a caller that has just noted a
// button gets that button in the flags: a left press carries MK_LBUTTON, its release does not.
u32 MouseKeyFlags() {
    u32 f = 0;
    if (GetAsyncKeyStateNoLatch(VK_LBUTTON) < 0) f |= MK_LBUTTON;
    if (GetAsyncKeyStateNoLatch(VK_RBUTTON) < 0) f |= MK_RBUTTON;
    if (GetAsyncKeyStateNoLatch(VK_MBUTTON) < 0) f |= MK_MBUTTON;
    if (GetAsyncKeyStateNoLatch(VK_SHIFT) < 0) f |= MK_SHIFT;
    if (GetAsyncKeyStateNoLatch(VK_CONTROL) < 0) f |= MK_CONTROL;
    return f;
}

// Async queries here must not eat the "pressed since" bit the engine reads.
bool AsyncDown(u32 vk) {
    return (static_cast<u16>(GetAsyncKeyStateNoLatch(vk)) & 0x8000) != 0;
}

// Keys, characters and mouse messages: the input a move must not overtake.
bool IsInput(u32 message) {
    return (message >= WM_KEYDOWN && message <= WM_SYSKEYUP) || (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);
}

// Pointer moves are merged as the window system merges them: a move queued
// for the same window with no input behind it takes the newest position and
// button state, so motion never piles up in front of clicks and keys.
bool MergeMove(Hwnd hwnd, uptr wparam, sptr lparam, Point pt, u32 time) {
    // Searches from the newest message back. With a move and then a posted non-input message
    // queued, a new move for the same window rewrites the old one in place; with a move and then a
    // click queued, the search stops at the click and the new move is appended. A move for another
    // window also counts as input and stops it.
    for (auto it = g_queue.rbegin(); it != g_queue.rend(); ++it) {
        if (it->message == WM_MOUSEMOVE && it->hwnd == hwnd) {
            it->wparam = wparam;
            it->lparam = lparam;
            it->pt = pt;
            it->time = time;
            return true;
        }
        if (IsInput(it->message)) return false;
    }
    return false;
}

// Also serves PostMessage, so a posted WM_MOUSEMOVE is merged like a real one. Time is stamped on
// entry, not when the message is taken, and is 0 without a backend.
void Enqueue(Hwnd hwnd, u32 message, uptr wparam, sptr lparam, Point pt) {
    if (message == WM_MOUSEMOVE &&
        MergeMove(hwnd, wparam, lparam, pt, HasBackend() ? CurrentBackend().Milliseconds() : 0)) {
        return;
    }
    Msg m;
    m.hwnd = hwnd;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    m.time = HasBackend() ? CurrentBackend().Milliseconds() : 0;
    m.pt = pt;
    g_queue.push_back(m);
}

u32 NonClientForm(u32 message) {
    switch (message) {
        case WM_MOUSEMOVE: return WM_NCMOUSEMOVE;
        case WM_LBUTTONDOWN: return WM_NCLBUTTONDOWN;
        case WM_LBUTTONUP: return WM_NCLBUTTONUP;
        case WM_LBUTTONDBLCLK: return WM_NCLBUTTONDBLCLK;
        case WM_RBUTTONDOWN: return WM_NCRBUTTONDOWN;
        case WM_RBUTTONUP: return WM_NCRBUTTONUP;
        case WM_MBUTTONDOWN: return WM_NCMBUTTONDOWN;
        case WM_MBUTTONUP: return WM_NCMBUTTONUP;
        default: return message;
    }
}

// Mouse input goes to the window under the pointer (an owned popup such as
// the full-screen menu bar lies over its owner), unless one has the capture.
Hwnd MouseTarget(Hwnd hwnd, Point screen, Point* client) {
    // With a capture the caller's window and client point stay as they are. Otherwise `client` is
    // rewritten only when another window is chosen, so the point always belongs to the window
    // returned unless a capture is held.
    if (GetCapture() != kNoWindow) return hwnd;
    Hwnd under = WindowFromPoint(screen);
    if (under == kNoWindow || under == hwnd || GetWindowOwner(under) == kNoWindow) return hwnd;
    *client = screen;
    ScreenToClient(under, client);
    return under;
}

// An event without a window, or whose window has since gone, falls to the main top-level window.
// That can be missing too, which is why Translate tests for kNoWindow before it queues or sends.
Hwnd TargetOf(const RawEvent& e) {
    if (e.hwnd != kNoWindow && IsWindow(e.hwnd)) return e.hwnd;
    return MainTopLevelWindow();
}

// Updates the async key and cursor state as each event arrives, then queues a message or, for
// focus, size and session changes, sends it at once. `cursor` is the pointer position noted before
// this event; key, text and wheel messages carry it, while mouse moves and buttons use `screen`,
// worked out from the event's own client point.
void Translate(const RawEvent& e) {
    Hwnd hwnd = TargetOf(e);
    Point client{e.x, e.y};
    Point screen = client;
    if (hwnd != kNoWindow) ClientToScreen(hwnd, &screen);
    Point cursor;
    GetCursorPos(&cursor);
    switch (e.kind) {
        case RawEvent::Kind::KeyDown: {
            // The old state must be read before the key is noted, or every press would look like a
            // repeat. Alt is read after it, so that pressing Alt itself already counts as Alt
            // held.
            bool was_down = AsyncDown(e.vk);
            NoteAsyncKey(e.vk, true);
            bool alt = AsyncDown(VK_MENU);
            bool sys = alt || e.vk == VK_MENU || e.vk == VK_F1 + 9;
            // Repeat count 1, then bit 24 extended, bit 29 Alt held, bit 30 already down. A first
            // press of a plain key with Alt held gives 0x20000001.
            u32 lp = 1u | (e.extended ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) | ((was_down || e.repeat) ? 1u << 30 : 0);
            if (hwnd != kNoWindow) Enqueue(hwnd, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, e.vk, static_cast<sptr>(static_cast<s32>(lp)), cursor);
            break;
        }
        case RawEvent::Kind::KeyUp: {
            // Read before the release is noted, the reverse of KeyDown: letting go of Alt still
            // reports bit 29.
            bool alt = AsyncDown(VK_MENU);
            NoteAsyncKey(e.vk, false);
            bool sys = alt || e.vk == VK_MENU || e.vk == VK_F1 + 9;
            // Bits 30 and 31 are set on every release, so a plain key without Alt gives
            // 0xC0000001. The cast through s32 sign-extends that into lparam.
            u32 lp = 1u | (e.extended ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) | (1u << 30) | (1u << 31);
            if (hwnd != kNoWindow) Enqueue(hwnd, sys ? WM_SYSKEYUP : WM_KEYUP, e.vk, static_cast<sptr>(static_cast<s32>(lp)), cursor);
            break;
        }
        case RawEvent::Kind::Text: {
            // Committed text ends the composition; text the engine's code
            // page cannot hold is refused whole rather than typed in part.
            NoteComposition("");
            std::string sjis;
            if (!Utf8ToSjisExact(e.text, &sjis)) break;
            for (char c : sjis) {
                // One WM_CHAR per byte, so a double-byte character arrives as two messages in a
                // row: 0x82, then 0xA0 for the hiragana "a". The u8 cast keeps such bytes from
                // sign-extending in wparam.
                if (hwnd != kNoWindow) Enqueue(hwnd, WM_CHAR, static_cast<u8>(c), 1, cursor);
            }
            break;
        }
        case RawEvent::Kind::Composition:
            NoteComposition(e.text);
            break;
        case RawEvent::Kind::MouseMove:
            NoteCursorPos(screen);
            hwnd = MouseTarget(hwnd, screen, &client);
            if (hwnd != kNoWindow) Enqueue(hwnd, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(client.x, client.y), screen);
            CheckTrackedMouseLeave();
            break;
        case RawEvent::Kind::ButtonDown:
        case RawEvent::Kind::ButtonUp: {
            bool down = e.kind == RawEvent::Kind::ButtonDown;
            NoteCursorPos(screen);
            // Must come before MouseKeyFlags below, so that the flags show the state after this
            // press or release.
            NoteAsyncKey(e.vk, down);
            // Stays 0 for a button other than the three below: its async state is noted, but no
            // message is queued.
            u32 message = 0;
            if (e.vk == VK_LBUTTON) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.vk == VK_RBUTTON) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (e.vk == VK_MBUTTON) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            Hwnd target = GetCapture() != kNoWindow && IsWindow(GetCapture()) ? GetCapture() : hwnd;
            target = MouseTarget(target, screen, &client);
            // A press in a child window is first told to its parent.
            if (down && message != 0 && target != kNoWindow && (GetWindowStyle(target) & WS_CHILD) &&
                GetWindowOwner(target) != kNoWindow) {
                Point in_parent = screen;
                ScreenToClient(GetWindowOwner(target), &in_parent);
                Enqueue(GetWindowOwner(target), WM_PARENTNOTIFY, message, MakeLParam(in_parent.x, in_parent.y), screen);
            }
            if (message != 0 && target != kNoWindow)
                Enqueue(target, message, MouseKeyFlags(), MakeLParam(client.x, client.y), screen);
            CheckTrackedMouseLeave();
            break;
        }
        case RawEvent::Kind::Wheel: {
            // The signed delta goes in the high word and the button and key flags in the low one:
            // -120 with nothing held gives 0xFF880000. The u16 step keeps the sign from spreading
            // above the high word.
            uptr wp = (static_cast<uptr>(static_cast<u16>(static_cast<s16>(e.delta))) << 16) | MouseKeyFlags();
            if (hwnd != kNoWindow) Enqueue(hwnd, WM_MOUSEWHEEL, wp, MakeLParam(cursor.x, cursor.y), cursor);
            break;
        }
        case RawEvent::Kind::CloseRequest:
            if (hwnd != kNoWindow) Enqueue(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, cursor);
            break;
        case RawEvent::Kind::Quit:
            // The session is ending: no question, the program winds down.
            PostQuitMessage(0);
            break;
        case RawEvent::Kind::FocusGained:
            if (hwnd != kNoWindow) {
                SendMessage(hwnd, WM_ACTIVATEAPP, 1, 0);
                SetActiveWindow(hwnd);
            }
            break;
        case RawEvent::Kind::FocusLost: {
            // Keys released while another program has the focus may never be reported here, so all
            // of them are let go now instead of staying down.
            ClearAllKeyState();
            if (Hwnd focus = GetFocus(); focus != kNoWindow) SendMessage(focus, WM_KILLFOCUS, 0, 0);
            // Remembered before the active window is cleared, because WM_ACTIVATEAPP is sent to it
            // only after activation and focus are gone.
            Hwnd active = GetActiveWindow();
            SetActiveWindow(kNoWindow);
            SetFocus(kNoWindow);
            if (active != kNoWindow) SendMessage(active, WM_ACTIVATEAPP, 0, 0);
            break;
        }
        case RawEvent::Kind::Minimised:
            // The record is checked first, so a window already minimised gets no second WM_SIZE.
            if (hwnd != kNoWindow && !IsIconic(hwnd)) {
                SetWindowMinimised(hwnd, true);
                SendMessage(hwnd, WM_SIZE, 1 /* minimised */, 0);
            }
            break;
        case RawEvent::Kind::Restored:
            if (hwnd != kNoWindow && IsIconic(hwnd)) RestoreMinimisedWindow(hwnd);
            break;
        case RawEvent::Kind::Maximised:
            if (hwnd != kNoWindow) {
                Rect c;
                GetClientRect(hwnd, &c);
                SendMessage(hwnd, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(c.right, c.bottom));
            }
            break;
        case RawEvent::Kind::Session:
            if (hwnd != kNoWindow) SendMessage(hwnd, WM_WTSSESSION_CHANGE, static_cast<uptr>(e.delta), 0);
            break;
        case RawEvent::Kind::Moved:
            // The player dragged the window: the record follows, and the window
            // procedure hears WM_MOVE as from any other move.
            if (hwnd != kNoWindow) {
                // The event gives the client origin, but SetWindowPos wants the outer corner. An
                // empty rectangle at that point is grown by the frame: if the style adds 4 on the
                // left and 24 on top, a client origin of 100, 80 becomes 96, 56.
                Rect frame{e.x, e.y, e.x, e.y};
                AdjustWindowRect(&frame, GetWindowStyle(hwnd), GetWindowMenu(hwnd) != 0);
                SetWindowPos(hwnd, ZOrder::Keep, frame.left, frame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        case RawEvent::Kind::Exposed:
            if (hwnd != kNoWindow) InvalidateRect(hwnd, nullptr);
            break;
    }
}

// Moves the synchronous key state on only as messages are taken, so it matches the message being
// handled, while the async state from Translate may already be ahead of the queue. Called only for
// removed messages; a mere peek must not change it.
void NoteTaken(const Msg& m) {
    g_message_time = m.time;
    g_message_pos = m.pt;
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            NoteSyncKey(static_cast<u32>(m.wparam), true);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            NoteSyncKey(static_cast<u32>(m.wparam), false);
            break;
        case WM_LBUTTONDOWN: NoteSyncKey(VK_LBUTTON, true); break;
        case WM_LBUTTONUP: NoteSyncKey(VK_LBUTTON, false); break;
        case WM_RBUTTONDOWN: NoteSyncKey(VK_RBUTTON, true); break;
        case WM_RBUTTONUP: NoteSyncKey(VK_RBUTTON, false); break;
        case WM_MBUTTONDOWN: NoteSyncKey(VK_MBUTTON, true); break;
        case WM_MBUTTONUP: NoteSyncKey(VK_MBUTTON, false); break;
        default: break;
    }
}

// Finds the earliest due timer that passes the filter.
Timer* DueTimer(Hwnd hwnd, u32 min, u32 max, u32 now) {
    // A filter that leaves out WM_TIMER finds no timer, so a mouse-only peek is never held up by
    // one.
    if (!InRange(WM_TIMER, min, max)) return nullptr;
    Timer* best = nullptr;
    for (Timer& t : g_timers) {
        if (hwnd != kNoWindow && t.hwnd != hwnd) continue;
        if (ClockDiff(now, t.due) < 0) continue;
        // The strict comparison lets the earlier entry in the list win when two are due at the
        // same moment. The pointer returned is good only until g_timers changes.
        if (best == nullptr || ClockDiff(t.due, best->due) < 0) best = &t;
    }
    return best;
}

}  // namespace

void PollBackendEvents() {
    // Translating sends messages whose handlers may poll again; the inner
    // poll then has nothing to add.
    static bool polling = false;
    // While an outer poll runs, an inner PeekMessage skips the backend but still serves the queue,
    // paints and timers, so a modal loop inside a handler can go on with those.
    if (!HasBackend() || polling) return;
    polling = true;
    DeliverMovieNotifications();
    std::vector<RawEvent> raw;
    // Works on a local vector so that nothing reached from Translate can disturb the loop; the
    // swaps only keep the allocation from one poll to the next.
    raw.swap(g_raw);
    raw.clear();
    CurrentBackend().PollEvents(raw);
    for (const RawEvent& e : raw) Translate(e);
    raw.clear();
    raw.swap(g_raw);
    polling = false;
}

bool PostMessage(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    // kNoWindow is accepted: such a message is queued, and DispatchMessage drops it unless the
    // loop handles it itself.
    if (hwnd != kNoWindow && !IsWindow(hwnd)) return false;
    Point cursor;
    GetCursorPos(&cursor);
    Enqueue(hwnd, message, wparam, lparam, cursor);
    return true;
}

void PostQuitMessage(s32 exit_code) {
    g_quit = true;
    g_quit_code = exit_code;
}

bool PeekMessage(Msg* msg, Hwnd hwnd, u32 min, u32 max, u32 remove) {
    PollBackendEvents();
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!Matches(*it, hwnd, min, max)) continue;
        // A pointer move that only reports motion waits for a due timer: a
        // pump that takes one message a pass would otherwise never reach the
        // timers while the pointer moves.
        if (it->message == WM_MOUSEMOVE && DueTimer(hwnd, min, max, Milliseconds()) != nullptr) break;
        // Copied before the erase and before any send: handlers called below may post or drop
        // messages, which would invalidate the iterator.
        Msg m = *it;
        if (remove & PM_REMOVE) {
            g_queue.erase(it);
            NoteTaken(m);
            // The window is asked what lies under the pointer and for its
            // cursor before it receives a mouse message.
            if (m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSEWHEEL && m.message != WM_MOUSEWHEEL &&
                GetCapture() == kNoWindow && IsWindow(m.hwnd)) {
                // Skipped during a capture, so the capturing window keeps getting client forms
                // even over a frame. The answer goes on in WM_SETCURSOR's low word, with the mouse
                // message in the high word.
                sptr hit = SendMessage(m.hwnd, WM_NCHITTEST, 0, MakeLParam(m.pt.x, m.pt.y));
                SendMessage(m.hwnd, WM_SETCURSOR, m.hwnd, MakeLParam(static_cast<s32>(hit), static_cast<s32>(m.message)));
                // Over the frame or the menu strip the window hears the
                // non-client form, with the hit and the screen point.
                if (hit != HTCLIENT && hit != HTNOWHERE) {
                    m.message = NonClientForm(m.message);
                    m.wparam = static_cast<uptr>(hit);
                    m.lparam = MakeLParam(m.pt.x, m.pt.y);
                }
            }
        }
        if (msg != nullptr) *msg = m;
        return true;
    }
    // The quit request passes any filter.
    if (g_quit) {
        Msg m;
        m.message = WM_QUIT;
        m.wparam = static_cast<uptr>(g_quit_code);
        if (remove & PM_REMOVE) g_quit = false;
        if (msg != nullptr) *msg = m;
        return true;
    }
    if (InRange(WM_PAINT, min, max)) {
        // Nothing is removed here even with PM_REMOVE: WM_PAINT comes back on each pass until the
        // window no longer needs painting, so a handler has to validate it, as DefWindowProc does
        // with BeginPaint and EndPaint.
        Hwnd h = FirstWindowNeedingPaint(hwnd);
        if (h != kNoWindow) {
            Msg m;
            m.hwnd = h;
            m.message = WM_PAINT;
            if (msg != nullptr) *msg = m;
            return true;
        }
    }
    u32 now = Milliseconds();
    if (Timer* t = DueTimer(hwnd, min, max, now)) {
        Msg m;
        m.hwnd = t->hwnd;
        m.message = WM_TIMER;
        m.wparam = t->id;
        // The procedure travels in lparam, where DispatchMessage picks it up; null leaves the
        // message to the window procedure.
        m.lparam = static_cast<sptr>(reinterpret_cast<uptr>(t->proc));
        m.time = now;
        // Coalesced: however late, one message, and the next one a full period on.
        if (remove & PM_REMOVE) {
            // With a period of 50 and due at 100, a timer first seen at 260 fires once and is next
            // due at 310. A peek without PM_REMOVE leaves it due.
            t->due = now + t->elapse;
            g_message_time = now;
        }
        if (msg != nullptr) *msg = m;
        return true;
    }
    return false;
}

// Polls with a 1 ms sleep between tries, so it blocks until something passes the filter. Answers 0
// only for WM_QUIT, which ends the usual loop.
s32 GetMessage(Msg* msg, Hwnd hwnd, u32 min, u32 max) {
    Msg m;
    while (!PeekMessage(&m, hwnd, min, max, PM_REMOVE)) SleepFor(1);
    if (msg != nullptr) *msg = m;
    return m.message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const Msg* msg) {
    // Characters arrive from the text-input service as WM_CHAR already; an
    // Alt+letter or digit gives the WM_SYSCHAR that opens a menu by its
    // mnemonic, next in the queue.
    if (msg != nullptr && msg->message == WM_SYSKEYDOWN && (static_cast<u32>(msg->lparam) & (1u << 29))) {
        u32 vk = static_cast<u32>(msg->wparam);
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            // The copy keeps lparam with its Alt bit, which DefWindowProc checks before it opens a
            // menu. Letters are lowered: Alt+F gives 'f'.
            Msg c = *msg;
            c.message = WM_SYSCHAR;
            c.wparam = vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk;
            g_queue.push_front(c);
        }
    }
    return msg != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

sptr DispatchMessage(const Msg* msg) {
    if (msg == nullptr) return 0;
    if (msg->message == WM_TIMER && msg->lparam != 0) {
        auto proc = reinterpret_cast<TimerProc>(static_cast<uptr>(msg->lparam));
        // Called directly, so a timer with a procedure works without a window; the fourth argument
        // is the time the message was made.
        proc(msg->hwnd, WM_TIMER, msg->wparam, msg->time);
        return 0;
    }
    if (msg->hwnd == kNoWindow) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wparam, msg->lparam);
}

// Runs the procedure at once, ahead of anything queued, and answers 0 for a window without one.
sptr SendMessage(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    WndProc proc = GetWindowProc(hwnd);
    if (proc == nullptr) return 0;
    return proc(hwnd, message, wparam, lparam);
}

// Chains the standard actions by sending further messages, so a window procedure can step in at
// each stage: SC_CLOSE becomes WM_CLOSE, which destroys the window; a press on the strip or an Alt
// mnemonic becomes WM_SYSCOMMAND, which starts TrackMenuBar.
sptr DefWindowProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command; the menu press below sends HTMENU in
            // them, and the mask removes it again.
            switch (wparam & 0xFFF0) {
                case SC_CLOSE:
                    if (IsSystemMenuItemEnabled(hwnd, SC_CLOSE)) SendMessage(hwnd, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    if (!IsSystemMenuItemEnabled(hwnd, SC_MINIMIZE)) return 0;
                    ShowWindow(hwnd, SW_MINIMIZE);
                    SendMessage(hwnd, WM_SIZE, 1, 0);
                    return 0;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
                case SC_MOUSEMENU: {
                    // The s16 casts keep points left of or above the screen origin negative: a
                    // word of 0xFFF6 is -10, not 65526.
                    Point p{static_cast<s16>(LoWord(static_cast<uptr>(lparam))),
                            static_cast<s16>(HiWord(static_cast<uptr>(lparam)))};
                    TrackMenuBar(hwnd, &p, 0);
                    return 0;
                }
                case SC_KEYMENU: TrackMenuBar(hwnd, nullptr, static_cast<char>(lparam & 0xFF)); return 0;
                default: return 0;
            }
        case WM_NCLBUTTONDOWN:
            if (wparam == static_cast<uptr>(HTMENU)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lparam);
            return 0;
        case WM_SYSCHAR:
            if (GetMenu(hwnd) != 0 && (static_cast<u32>(lparam) & (1u << 29)))
                SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<sptr>(wparam));
            return 0;
        case WM_SYSKEYDOWN:
            // VK_F1 + 3 is F4. Alt+F4 is posted and not sent, so the close runs from the message
            // loop after this key has been handled.
            if (wparam == VK_F1 + 3 && (static_cast<u32>(lparam) & (1u << 29))) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PAINT:
            BeginPaint(hwnd);
            EndPaint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST:
            return DefaultHitTest(hwnd, Point{static_cast<s16>(LoWord(static_cast<uptr>(lparam))),
                                              static_cast<s16>(HiWord(static_cast<uptr>(lparam)))});
        default:
            return 0;
    }
}

uptr SetTimer(Hwnd hwnd, uptr id, u32 elapse_ms, TimerProc proc) {
    if (hwnd != kNoWindow && !IsWindow(hwnd)) return 0;
    // A period of 0 would leave the timer due again at once on every pass.
    if (elapse_ms == 0) elapse_ms = 1;
    // The caller's id is ignored without a window: each call makes a new timer, and the number
    // returned is the one KillTimer needs.
    if (hwnd == kNoWindow) id = g_next_thread_timer++;
    u32 now = Milliseconds();
    // Setting an existing window timer again replaces its period and procedure and restarts the
    // wait from now, so repeated calls can keep putting it off.
    for (Timer& t : g_timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse_ms;
            t.proc = proc;
            t.due = now + elapse_ms;
            return id;
        }
    }
    g_timers.push_back(Timer{hwnd, id, elapse_ms, proc, now + elapse_ms});
    return hwnd == kNoWindow ? id : (id != 0 ? id : 1);
}

// Erasing the entry is enough, since PeekMessage makes WM_TIMER from the list and leaves none
// waiting in the queue.
bool KillTimer(Hwnd hwnd, uptr id) {
    auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == g_timers.end()) return false;
    g_timers.erase(it);
    // A WM_TIMER of a killed timer never arrives.
    return true;
}

void KillTimersOf(Hwnd hwnd) {
    std::erase_if(g_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

void DropMessagesOf(Hwnd hwnd) {
    std::erase_if(g_queue, [&](const Msg& m) { return m.hwnd == hwnd; });
}

// The same name, compared without regard to case, gives the same number until ResetMessages; a new
// name takes the next one, so the first two get kFirstRegisteredMessage and that plus 1. A null or
// empty name gives 0.
u32 RegisterWindowMessage(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    for (size_t i = 0; i < g_registered.size(); ++i) {
        if (SjisCompareNoCase(g_registered[i].c_str(), name) == 0) return kFirstRegisteredMessage + static_cast<u32>(i);
    }
    g_registered.emplace_back(name);
    return kFirstRegisteredMessage + static_cast<u32>(g_registered.size() - 1);
}

u32 GetMessageTime() { return g_message_time; }
Point GetMessagePos() { return g_message_pos; }
size_t QueuedMessageCount() { return g_queue.size(); }

// Numbers from RegisterWindowMessage and timer ids handed out earlier mean nothing after this, as
// both counts start over.
void ResetMessages() {
    g_queue.clear();
    g_timers.clear();
    g_quit = false;
    g_quit_code = 0;
    g_next_thread_timer = 1;
    g_registered.clear();
    g_message_time = 0;
    g_message_pos = Point{};
}

}  // namespace velmora::platform
