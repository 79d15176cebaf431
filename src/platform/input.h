// Keyboard and mouse state as the engine polls it, and the cursor.
// Two views of the keys: GetKeyState is the state as of the last input message
// taken from the queue; GetAsyncKeyState is the state now, with bit 0 set when
// the key went down since the previous asynchronous query of it.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

s16 GetKeyState(u32 vk);
s16 GetAsyncKeyState(u32 vk);
// The asynchronous state without clearing the "pressed since" bit (for the
// platform's own bookkeeping).
s16 GetAsyncKeyStateNoLatch(u32 vk);
// Whether the desktop's own key state has the key down: a key held since
// before the program had a window sends no key message. Leaves both key
// tables as they are.
bool IsKeyHeldOnDesktop(u32 vk);

// Cursor position in screen coordinates.
bool GetCursorPos(Point* p);
bool SetCursorPos(s32 x, s32 y);
// Cursor display counter: shown while >= 0. Returns the new count.
s32 ShowCursor(bool show);
s32 CursorDisplayCount();

// Cursor handles are resource ids of the program's cursors or system ids.
using Cursor = u32;
constexpr Cursor kNoCursor = 0;
constexpr Cursor IDC_ARROW = 32512;
constexpr Cursor IDC_WAIT = 32514;
Cursor LoadCursorResource(u32 id);
Cursor SetCursor(Cursor cursor);
Cursor CurrentCursor();
// Confines the cursor to a screen rectangle; nullptr releases it.
bool ClipCursor(const Rect* rect);
bool CursorClipped(Rect* out);

// Mouse capture: mouse messages go to the capturing window.
Hwnd SetCapture(Hwnd hwnd);
bool ReleaseCapture();
Hwnd GetCapture();

// A one-shot request for WM_MOUSELEAVE: it is posted to the window once when
// the pointer next leaves the window's client area (at once when the pointer
// is outside already), and then the request lapses.
bool TrackMouseLeave(Hwnd hwnd);

// Called by the queue when raw events arrive and when input messages are taken.
// Every key-down, an auto-repeat too, sets the "pressed since" bit.
void NoteAsyncKey(u32 vk, bool down);
void NoteSyncKey(u32 vk, bool down);
void NoteCursorPos(Point screen);
void CheckTrackedMouseLeave();
void ClearAllKeyState();  // focus lost: every key counts as up

void ResetInput();

}  // namespace velmora::platform
