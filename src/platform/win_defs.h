// The numeric vocabulary of the window system the engine is written against:
// message numbers, virtual keys, message-box flags and answers. The values are
// the ones the engine's data and private messages rely on.
#pragma once
#include <cstdint>

#include "base/types.h"

namespace velmora::platform {

using uptr = std::uintptr_t;
using sptr = std::intptr_t;

// A window handle: an index into the window table, 0 for none.
using Hwnd = u32;
// Doubles as the default in Msg, so a message that is not filled in names no window.
constexpr Hwnd kNoWindow = 0;

using WndProc = sptr (*)(Hwnd hwnd, u32 message, uptr wparam, sptr lparam);
using TimerProc = void (*)(Hwnd hwnd, u32 message, uptr id, u32 time);

// The meaning of wparam and lparam depends on the message number; LoWord and HiWord take apart the
// values packed into them.
struct Msg {
    Hwnd hwnd = kNoWindow;
    u32 message = 0;
    uptr wparam = 0;
    sptr lparam = 0;
    u32 time = 0;
    Point pt;
};

// Messages.
constexpr u32 WM_NULL = 0x0000;
constexpr u32 WM_CREATE = 0x0001;
constexpr u32 WM_DESTROY = 0x0002;
constexpr u32 WM_MOVE = 0x0003;
// wparam is one of the SIZE_ values; lparam packs the client width low and the height high, so 640
// by 480 is 0x01E00280.
constexpr u32 WM_SIZE = 0x0005;
// The low word of wparam is one of the WA_ states; in Win32 the high word is non-zero for a
// minimized window, so compare LoWord and not the whole value.
constexpr u32 WM_ACTIVATE = 0x0006;
constexpr u32 WM_SETFOCUS = 0x0007;
constexpr u32 WM_KILLFOCUS = 0x0008;
constexpr u32 WM_ENABLE = 0x000A;
constexpr u32 WM_PAINT = 0x000F;
constexpr u32 WM_CLOSE = 0x0010;
// In Win32 this ends the message loop and is not dispatched to a window procedure.
constexpr u32 WM_QUIT = 0x0012;
constexpr u32 WM_ERASEBKGND = 0x0014;
constexpr u32 WM_SHOWWINDOW = 0x0018;
constexpr u32 WM_ACTIVATEAPP = 0x001C;
constexpr u32 WM_SETCURSOR = 0x0020;
constexpr u32 WM_GETMINMAXINFO = 0x0024;
constexpr u32 WM_WINDOWPOSCHANGED = 0x0047;
constexpr u32 WM_DISPLAYCHANGE = 0x007E;
constexpr u32 WM_NCACTIVATE = 0x0086;
constexpr u32 WM_KEYDOWN = 0x0100;
constexpr u32 WM_KEYUP = 0x0101;
constexpr u32 WM_CHAR = 0x0102;
// Sent in place of WM_KEYDOWN while Alt is held, and for F10, so a key handler that wants those
// must take both.
constexpr u32 WM_SYSKEYDOWN = 0x0104;
constexpr u32 WM_SYSKEYUP = 0x0105;
constexpr u32 WM_SYSCHAR = 0x0106;
constexpr u32 WM_COMMAND = 0x0111;
constexpr u32 WM_SYSCOMMAND = 0x0112;
constexpr u32 WM_TIMER = 0x0113;
constexpr u32 WM_INITMENU = 0x0116;
constexpr u32 WM_INITMENUPOPUP = 0x0117;
constexpr u32 WM_MENUSELECT = 0x011F;
constexpr u32 WM_MOUSEMOVE = 0x0200;
constexpr u32 WM_LBUTTONDOWN = 0x0201;
constexpr u32 WM_LBUTTONUP = 0x0202;
// Arrives in place of the second WM_LBUTTONDOWN of a double click, so code that counts presses
// must take this one too.
constexpr u32 WM_LBUTTONDBLCLK = 0x0203;
constexpr u32 WM_RBUTTONDOWN = 0x0204;
constexpr u32 WM_RBUTTONUP = 0x0205;
constexpr u32 WM_RBUTTONDBLCLK = 0x0206;
constexpr u32 WM_MBUTTONDOWN = 0x0207;
constexpr u32 WM_MBUTTONUP = 0x0208;
// The high word of wparam is a signed distance in multiples of 120. HiWord returns it unsigned, so
// one notch back reads 65416 until it is cast to s16.
constexpr u32 WM_MOUSEWHEEL = 0x020A;
constexpr u32 WM_ENTERMENULOOP = 0x0211;
constexpr u32 WM_EXITMENULOOP = 0x0212;
constexpr u32 WM_MOUSELEAVE = 0x02A3;
constexpr u32 WM_WTSSESSION_CHANGE = 0x02B1;
// Numbers from here to 0x7FFF are free for a window class's private messages.
constexpr u32 WM_USER = 0x0400;
// The first message number the window system hands out for registered names.
constexpr u32 kFirstRegisteredMessage = 0xC000;

// Messages of the frame, the non-client area and the menus, and their answers.
constexpr u32 WM_QUERYOPEN = 0x0013;
constexpr u32 WM_WINDOWPOSCHANGING = 0x0046;
// Answered with one of the HT values below; the non-client mouse messages then carry that value in
// wparam.
constexpr u32 WM_NCHITTEST = 0x0084;
constexpr u32 WM_NCMOUSEMOVE = 0x00A0;
constexpr u32 WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr u32 WM_NCLBUTTONDOWN = 0x00A1;
constexpr u32 WM_NCLBUTTONUP = 0x00A2;
constexpr u32 WM_NCRBUTTONDOWN = 0x00A4;
constexpr u32 WM_NCRBUTTONUP = 0x00A5;
constexpr u32 WM_NCMBUTTONDOWN = 0x00A7;
constexpr u32 WM_NCMBUTTONUP = 0x00A8;
constexpr u32 WM_CANCELMODE = 0x001F;
// The answer packs an MNC_ value high and a menu item low: executing item 3 is 0x00020003.
constexpr u32 WM_MENUCHAR = 0x0120;
constexpr u32 WM_PARENTNOTIFY = 0x0210;
constexpr sptr HTNOWHERE = 0;
constexpr sptr HTCLIENT = 1;
constexpr sptr HTCAPTION = 2;
constexpr sptr HTMENU = 5;
constexpr sptr HTBORDER = 18;
constexpr sptr MNC_IGNORE = 0;  // high word of a WM_MENUCHAR answer
constexpr sptr MNC_CLOSE = 1;
constexpr sptr MNC_EXECUTE = 2;
constexpr sptr MNC_SELECT = 3;
constexpr uptr SIZE_RESTORED = 0;
constexpr uptr SIZE_MINIMIZED = 1;
constexpr uptr SIZE_MAXIMIZED = 2;

// System commands (wparam of WM_SYSCOMMAND, low four bits masked off).
constexpr u32 SC_MINIMIZE = 0xF020;
// The low four bits are used by the system, so mask before comparing: 0xF032 & 0xFFF0 is 0xF030.
constexpr u32 SC_MAXIMIZE = 0xF030;
constexpr u32 SC_CLOSE = 0xF060;
constexpr u32 SC_MOUSEMENU = 0xF090;
constexpr u32 SC_KEYMENU = 0xF100;
constexpr u32 SC_RESTORE = 0xF120;

// WM_ACTIVATE states.
constexpr u32 WA_INACTIVE = 0;
constexpr u32 WA_ACTIVE = 1;
constexpr u32 WA_CLICKACTIVE = 2;

// Key and button flags in the wparam of mouse messages.
constexpr u32 MK_LBUTTON = 0x0001;
// These are bits that combine: the left button with Shift gives 0x0005.
constexpr u32 MK_RBUTTON = 0x0002;
constexpr u32 MK_SHIFT = 0x0004;
constexpr u32 MK_CONTROL = 0x0008;
constexpr u32 MK_MBUTTON = 0x0010;

// Virtual keys.
constexpr u32 VK_LBUTTON = 0x01;
constexpr u32 VK_RBUTTON = 0x02;
constexpr u32 VK_MBUTTON = 0x04;
constexpr u32 VK_BACK = 0x08;
constexpr u32 VK_TAB = 0x09;
constexpr u32 VK_RETURN = 0x0D;
constexpr u32 VK_SHIFT = 0x10;
constexpr u32 VK_CONTROL = 0x11;
// VK_MENU is the Alt key.
constexpr u32 VK_MENU = 0x12;
constexpr u32 VK_PAUSE = 0x13;
constexpr u32 VK_ESCAPE = 0x1B;
constexpr u32 VK_SPACE = 0x20;
constexpr u32 VK_PRIOR = 0x21;
constexpr u32 VK_NEXT = 0x22;
constexpr u32 VK_END = 0x23;
constexpr u32 VK_HOME = 0x24;
constexpr u32 VK_LEFT = 0x25;
constexpr u32 VK_UP = 0x26;
constexpr u32 VK_RIGHT = 0x27;
constexpr u32 VK_DOWN = 0x28;
constexpr u32 VK_INSERT = 0x2D;
constexpr u32 VK_DELETE = 0x2E;
constexpr u32 VK_NUMPAD0 = 0x60;
// The keypad digits run without gaps, so a digit is the code less VK_NUMPAD0: 0x65 is 5.
constexpr u32 VK_NUMPAD9 = 0x69;
constexpr u32 VK_MULTIPLY = 0x6A;
constexpr u32 VK_ADD = 0x6B;
constexpr u32 VK_SUBTRACT = 0x6D;
constexpr u32 VK_DECIMAL = 0x6E;
constexpr u32 VK_DIVIDE = 0x6F;
constexpr u32 VK_F1 = 0x70;
// The function keys are consecutive as well: F5 is VK_F1 + 4 = 0x74.
constexpr u32 VK_F12 = 0x7B;
// Codes fit in a byte, so a table of this size can be indexed by any of them, 0 to 255.
constexpr u32 kVirtualKeyCount = 256;

// Window styles the engine passes.
constexpr u32 WS_POPUP = 0x80000000u;
constexpr u32 WS_CHILD = 0x40000000u;
constexpr u32 WS_CLIPSIBLINGS = 0x04000000u;
constexpr u32 WS_MINIMIZE = 0x20000000u;
constexpr u32 WS_VISIBLE = 0x10000000u;
// Two bits, the border and the dialog frame, so a caption is present only when both are set; a
// plain non-zero test also accepts a bare border.
constexpr u32 WS_CAPTION = 0x00C00000u;
constexpr u32 WS_SYSMENU = 0x00080000u;
constexpr u32 WS_MINIMIZEBOX = 0x00020000u;
constexpr u32 WS_MAXIMIZEBOX = 0x00010000u;
// Extended styles are a separate word from the WS_ styles above, and their bits must not be mixed
// into it.
constexpr u32 WS_EX_TOPMOST = 0x00000008u;
constexpr u32 WS_EX_TOOLWINDOW = 0x00000080u;
constexpr u32 CS_VREDRAW = 0x0001;
constexpr u32 CS_HREDRAW = 0x0002;

// ShowWindow commands.
constexpr s32 SW_HIDE = 0;
constexpr s32 SW_SHOWNORMAL = 1;
constexpr s32 SW_SHOWMINIMIZED = 2;
constexpr s32 SW_SHOW = 5;
constexpr s32 SW_MINIMIZE = 6;
constexpr s32 SW_RESTORE = 9;

// Message boxes.
constexpr u32 MB_OK = 0x0;
constexpr u32 MB_OKCANCEL = 0x1;
constexpr u32 MB_ABORTRETRYIGNORE = 0x2;
constexpr u32 MB_YESNOCANCEL = 0x3;
constexpr u32 MB_YESNO = 0x4;
constexpr u32 MB_RETRYCANCEL = 0x5;
// The button set is a number in the low four bits, not a set of flags: 0x24 & 0xF is 4, MB_YESNO.
// The icons are likewise one number in the next four bits, where 0x30 is not hand plus question.
constexpr u32 MB_TYPEMASK = 0xF;
constexpr u32 MB_ICONHAND = 0x10;
constexpr u32 MB_ICONQUESTION = 0x20;
constexpr u32 MB_ICONEXCLAMATION = 0x30;
constexpr u32 MB_ICONASTERISK = 0x40;
// Makes the second button the default; without it the first one is.
constexpr u32 MB_DEFBUTTON2 = 0x100;
constexpr u32 MB_SYSTEMMODAL = 0x1000;
constexpr u32 MB_TASKMODAL = 0x2000;
constexpr u32 MB_SETFOREGROUND = 0x10000;
constexpr u32 MB_TOPMOST = 0x40000;
// Answers start at 1, which leaves 0 distinct from every button.
constexpr s32 IDOK = 1;
constexpr s32 IDCANCEL = 2;
constexpr s32 IDABORT = 3;
constexpr s32 IDRETRY = 4;
constexpr s32 IDIGNORE = 5;
constexpr s32 IDYES = 6;
constexpr s32 IDNO = 7;

// Peek options.
constexpr u32 PM_NOREMOVE = 0x0;
// PM_NOREMOVE is 0 and cannot be tested as a bit; test for this one.
constexpr u32 PM_REMOVE = 0x1;

// Both halves come back unsigned, so signed values such as mouse coordinates need a cast to s16.
inline u16 LoWord(uptr v) { return static_cast<u16>(v & 0xFFFF); }
inline u16 HiWord(uptr v) { return static_cast<u16>((v >> 16) & 0xFFFF); }
// Keeps the low 16 bits of each part: (-1, 2) gives 0x0002FFFF. Going through s32 extends the sign
// to a 64-bit sptr, so a negative high part gives a negative result, and LoWord and HiWord still
// recover both halves.
inline sptr MakeLParam(s32 lo, s32 hi) {
    return static_cast<sptr>(static_cast<s32>((static_cast<u32>(hi) << 16) | (static_cast<u32>(lo) & 0xFFFF)));
}

}  // namespace velmora::platform
