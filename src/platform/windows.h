// Window records: classes with their procedures, windows with position,
// visibility, z-order, activation, focus and the invalid region that turns
// into WM_PAINT. Every window lives on the one window thread.
#pragma once
#include <string>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

// Frame metrics of a captioned window (the backend's window manager draws the
// real frame; these keep the window and client rectangles consistent).
constexpr s32 kFrameBorder = 3;
constexpr s32 kCaptionHeight = 20;
constexpr s32 kMenuHeight = 20;

enum class ZOrder : u8 { Keep, Top, Bottom, Topmost, NoTopmost };

// The place a window is about to take (WM_WINDOWPOSCHANGING).
struct WindowPos {
    Hwnd hwnd = kNoWindow;
    s32 x = 0;
    s32 y = 0;
    s32 cx = 0;
    s32 cy = 0;
    u32 flags = 0;
};

constexpr u32 SWP_NOSIZE = 0x0001;
constexpr u32 SWP_NOMOVE = 0x0002;
constexpr u32 SWP_NOZORDER = 0x0004;
constexpr u32 SWP_NOACTIVATE = 0x0010;
constexpr u32 SWP_SHOWWINDOW = 0x0040;
constexpr u32 SWP_HIDEWINDOW = 0x0080;

struct WindowClassDesc {
    std::string name;
    WndProc proc = nullptr;
    u32 style = 0;
    u32 icon = 0;
    u32 menu = 0;     // class menu resource id, 0 for none
    u32 brush = 0;    // background colour 0x00BBGGRR
    bool has_brush = false;
};

bool RegisterWindowClass(const WindowClassDesc& desc);

// Creates a window; x/y/width/height are the outer frame in screen
// coordinates. Sends WM_CREATE. Returns kNoWindow on failure (unknown class).
Hwnd CreateWindowRecord(u32 ex_style, const char* class_name, const char* title_sjis, u32 style, s32 x, s32 y,
                        s32 width, s32 height, Hwnd owner, u32 menu);
// Sends WM_DESTROY and forgets the window. Harmless on a dead handle (returns false).
bool DestroyWindow(Hwnd hwnd);
bool IsWindow(Hwnd hwnd);
WndProc GetWindowProc(Hwnd hwnd);
// Replaces the window's procedure (a subclass); returns the previous one,
// which the new one calls on.
WndProc SetWindowProc(Hwnd hwnd, WndProc proc);
// The first child window (WS_CHILD, owned by `parent`), kNoWindow for none.
// A child's frame moves with its parent's.
Hwnd GetFirstChild(Hwnd parent);
std::string GetWindowClassName(Hwnd hwnd);
u32 GetWindowStyle(Hwnd hwnd);
u32 GetWindowMenu(Hwnd hwnd);
Hwnd GetWindowOwner(Hwnd hwnd);
// The menu strip a window carries (a menu handle, 0 none); see menus.h.
bool SetWindowMenuHandle(Hwnd hwnd, u32 menu);
// The visible window at a screen point: owned popups before their owners.
Hwnd WindowFromPoint(Point screen);

// Returns whether the window was visible before. Minimising sends WM_SIZE
// SIZE_MINIMIZED; restoring a minimised window goes through
// RestoreMinimisedWindow.
bool ShowWindow(Hwnd hwnd, s32 command);
// WM_QUERYOPEN (an answer of 0 keeps the window minimised), then
// WM_WINDOWPOSCHANGING with the place it opens at (lparam: a WindowPos the
// window may change), then WM_SIZE SIZE_RESTORED. True when it opened.
bool RestoreMinimisedWindow(Hwnd hwnd);
// The window's style (WS_POPUP, the caption bits, ...); WS_VISIBLE shows or
// hides it, as a change of the style word does.
bool SetWindowStyle(Hwnd hwnd, u32 style);
bool IsWindowVisible(Hwnd hwnd);
bool IsIconic(Hwnd hwnd);
bool IsTopmost(Hwnd hwnd);

bool SetWindowPos(Hwnd hwnd, ZOrder z, s32 x, s32 y, s32 width, s32 height, u32 flags);
bool MoveWindow(Hwnd hwnd, s32 x, s32 y, s32 width, s32 height);
bool GetWindowRect(Hwnd hwnd, Rect* out);
// Client rectangle in client coordinates: (0, 0, width, height).
bool GetClientRect(Hwnd hwnd, Rect* out);
bool ClientToScreen(Hwnd hwnd, Point* p);
bool ScreenToClient(Hwnd hwnd, Point* p);
// Grows a client rectangle into the frame rectangle for `style`.
bool AdjustWindowRect(Rect* rect, u32 style, bool has_menu);
bool SetWindowTitle(Hwnd hwnd, const char* title_sjis);
std::string GetWindowTitle(Hwnd hwnd);

// Activation and focus, per thread as the window system has it.
Hwnd GetActiveWindow();
Hwnd SetActiveWindow(Hwnd hwnd);
Hwnd GetForegroundWindow();
bool SetForegroundWindow(Hwnd hwnd);
Hwnd GetFocus();
Hwnd SetFocus(Hwnd hwnd);
// The desktop pseudo-window (owner of boxes shown before the main window).
Hwnd GetDesktopWindow();
Rect DesktopRect();

// The system menu's Close and Minimise entries (SC_CLOSE, SC_MINIMIZE), each
// enabled or greyed; a greyed entry's command is not carried out by
// DefWindowProc, whoever sends it (the window manager's close button, Alt+F4).
// Returns the previous state: 1 enabled, 0 greyed, -1 no such window or entry.
s32 EnableSystemMenuItem(Hwnd hwnd, u32 command, bool enable);
bool IsSystemMenuItemEnabled(Hwnd hwnd, u32 command);

// What DefWindowProc answers to WM_NCHITTEST for a screen point: HTCLIENT,
// HTMENU over the menu strip, HTCAPTION over the rest of the frame, HTNOWHERE
// outside the window.
sptr DefaultHitTest(Hwnd hwnd, Point screen);

// The invalid region, kept as one bounding rectangle.
bool InvalidateRect(Hwnd hwnd, const Rect* rect);
bool ValidateRect(Hwnd hwnd, const Rect* rect);
bool GetUpdateRect(Hwnd hwnd, Rect* out);
bool HasInvalidRegion(Hwnd hwnd);
// The desktop's redraw: every window is invalid again.
void InvalidateEveryWindow();
// Sends WM_PAINT at once when the window has an invalid region.
bool UpdateWindow(Hwnd hwnd);
// Paint bracket: BeginPaint hands out the invalid rectangle and validates it.
Rect BeginPaint(Hwnd hwnd);
void EndPaint(Hwnd hwnd);

// Called by the raw-event translation and by tests.
void SetWindowMinimised(Hwnd hwnd, bool minimised);

// Clears every class and window (tests).
void ResetWindows();

// Iteration for the message queue.
Hwnd FirstWindowNeedingPaint(Hwnd filter);
Hwnd MainTopLevelWindow();

}  // namespace velmora::platform
