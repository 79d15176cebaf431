/*
 * Holds the keyboard, cursor, capture and leave-request state of the whole program in globals and
 * answers polls from it. NoteAsyncKey and NoteSyncKey feed two separate key tables, which the
 * matching queries read. Cursor positions go through ClampToClip before they are stored, and
 * changes of shape or visibility reach the backend only when they make a difference.
 */
#include "platform/input.h"

#include <algorithm>
#include <array>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/windows.h"

namespace velmora::platform {

namespace {

struct KeyState {
    std::array<bool, kVirtualKeyCount> sync_down{};
    std::array<bool, kVirtualKeyCount> sync_toggle{};
    std::array<bool, kVirtualKeyCount> async_down{};
    std::array<bool, kVirtualKeyCount> pressed_since_query{};
};

KeyState g_keys;
Point g_cursor;
s32 g_cursor_count = 0;
Cursor g_cursor_shape = IDC_ARROW;
bool g_clipped = false;
Rect g_clip;
Hwnd g_capture = kNoWindow;
Hwnd g_leave_tracked = kNoWindow;

// The right and bottom edges are exclusive: a clip from 0 to 640 lets x reach 639. std::clamp
// needs its low bound not above its high one, so the rectangle must be at least one pixel wide and
// high.
Point ClampToClip(Point p) {
    if (!g_clipped) return p;
    p.x = std::clamp(p.x, g_clip.left, g_clip.right - 1);
    p.y = std::clamp(p.y, g_clip.top, g_clip.bottom - 1);
    return p;
}

}  // namespace

s16 GetKeyState(u32 vk) {
    if (vk >= kVirtualKeyCount) return 0;
    // The down bit is the sign bit, so a held key reads as negative; held and toggled together
    // give 0x8001.
    u16 v = (g_keys.sync_down[vk] ? 0x8000 : 0) | (g_keys.sync_toggle[vk] ? 1 : 0);
    return static_cast<s16>(v);
}

s16 GetAsyncKeyState(u32 vk) {
    if (vk >= kVirtualKeyCount) return 0;
    PollBackendEvents();  // the state now, not as of the last poll
    u16 v = (g_keys.async_down[vk] ? 0x8000 : 0) | (g_keys.pressed_since_query[vk] ? 1 : 0);
    // Cleared for this key only, after the result is built, so one press is reported once.
    g_keys.pressed_since_query[vk] = false;
    return static_cast<s16>(v);
}

bool IsKeyHeldOnDesktop(u32 vk) {
    if (vk >= kVirtualKeyCount || !HasBackend()) return false;
    for (u32 held : CurrentBackend().HeldKeys()) {
        if (held == vk) return true;
    }
    return false;
}

s16 GetAsyncKeyStateNoLatch(u32 vk) {
    if (vk >= kVirtualKeyCount) return 0;
    return static_cast<s16>(g_keys.async_down[vk] ? 0x8000 : 0);
}

// The generic modifier keys follow their left and right halves; the backends
// report only the generic codes, so nothing more is needed here. A held key's
// auto-repeat counts as a press, so polling loops step with the repeat.
void NoteAsyncKey(u32 vk, bool down) {
    if (vk >= kVirtualKeyCount) return;
    // The bit outlasts the release, so a tap that begins and ends between two queries is still
    // seen.
    if (down) g_keys.pressed_since_query[vk] = true;
    g_keys.async_down[vk] = down;
}

void NoteSyncKey(u32 vk, bool down) {
    if (vk >= kVirtualKeyCount) return;
    // Only the change from up to down flips the toggle; auto-repeat would otherwise flip it back
    // and forth.
    if (down && !g_keys.sync_down[vk]) g_keys.sync_toggle[vk] = !g_keys.sync_toggle[vk];
    g_keys.sync_down[vk] = down;
}

// Toggles and "pressed since" bits are kept; only the down states are dropped.
void ClearAllKeyState() {
    g_keys.sync_down.fill(false);
    g_keys.async_down.fill(false);
}

void NoteCursorPos(Point screen) { g_cursor = ClampToClip(screen); }

bool GetCursorPos(Point* p) {
    if (p == nullptr) return false;
    *p = g_cursor;
    return true;
}

bool SetCursorPos(s32 x, s32 y) {
    g_cursor = ClampToClip(Point{x, y});
    if (HasBackend()) CurrentBackend().WarpCursor(g_cursor);
    return true;
}

s32 ShowCursor(bool show) {
    bool was_shown = g_cursor_count >= 0;
    g_cursor_count += show ? 1 : -1;
    bool shown = g_cursor_count >= 0;
    // Going from 0 to -1 hides the cursor and back to 0 shows it; -1 to -2 leaves the backend
    // alone.
    if (was_shown != shown && HasBackend()) CurrentBackend().ShowCursor(shown);
    return g_cursor_count;
}

s32 CursorDisplayCount() { return g_cursor_count; }

Cursor LoadCursorResource(u32 id) { return id; }

Cursor SetCursor(Cursor cursor) {
    Cursor previous = g_cursor_shape;
    g_cursor_shape = cursor;
    if (previous != cursor && HasBackend()) CurrentBackend().SetCursorShape(cursor);
    return previous;
}

Cursor CurrentCursor() { return g_cursor_shape; }

bool ClipCursor(const Rect* rect) {
    if (rect == nullptr) {
        g_clipped = false;
        return true;
    }
    g_clipped = true;
    g_clip = *rect;
    // A cursor already outside the new rectangle is pulled in at once, in the stored position
    // only.
    g_cursor = ClampToClip(g_cursor);
    return true;
}

bool CursorClipped(Rect* out) {
    if (g_clipped && out != nullptr) *out = g_clip;
    return g_clipped;
}

Hwnd SetCapture(Hwnd hwnd) {
    Hwnd previous = g_capture;
    g_capture = hwnd;
    return previous;
}

bool ReleaseCapture() {
    g_capture = kNoWindow;
    return true;
}

Hwnd GetCapture() { return g_capture; }

bool TrackMouseLeave(Hwnd hwnd) {
    if (!IsWindow(hwnd)) return false;
    g_leave_tracked = hwnd;
    CheckTrackedMouseLeave();
    return true;
}

void CheckTrackedMouseLeave() {
    if (g_leave_tracked == kNoWindow) return;
    if (!IsWindow(g_leave_tracked)) {
        g_leave_tracked = kNoWindow;
        return;
    }
    Point p = g_cursor;
    Rect client;
    // If the window's geometry can't be had, the request stays in place for a later check.
    if (!ScreenToClient(g_leave_tracked, &p) || !GetClientRect(g_leave_tracked, &client)) return;
    if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) return;
    Hwnd hwnd = g_leave_tracked;
    // Dropped before posting, so one request yields one message.
    g_leave_tracked = kNoWindow;
    PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

void ResetInput() {
    g_keys = KeyState{};
    g_cursor = Point{};
    g_cursor_count = 0;
    g_cursor_shape = IDC_ARROW;
    g_clipped = false;
    g_capture = kNoWindow;
    g_leave_tracked = kNoWindow;
}

}  // namespace velmora::platform
