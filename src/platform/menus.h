// Menus: menu bars and popups made from the program's menu resources or
// built by hand, items found by command id or by position, enabling and
// greying, inserting and deleting; a window's menu strip, painted here in the
// gothic face and handed to the backend as pixels; and the modal tracking
// loop that a click on the strip or an Alt+mnemonic starts. The loop takes
// the mouse and the keys for itself and dispatches everything else, so timers
// and paints go on while a menu is open; the chosen command is posted to the
// window as WM_COMMAND.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

using Hmenu = u32;
constexpr Hmenu kNoMenu = 0;

// Item flags. A state query answers the MF_GRAYED / MF_DISABLED bits, or
// kMenuNotFound when there is no such item.
constexpr u32 MF_BYCOMMAND = 0x0000;
constexpr u32 MF_BYPOSITION = 0x0400;
constexpr u32 MF_ENABLED = 0x0000;
constexpr u32 MF_STRING = 0x0000;
constexpr u32 MF_GRAYED = 0x0001;
constexpr u32 MF_DISABLED = 0x0002;
constexpr u32 MF_POPUP = 0x0010;
constexpr u32 MF_HILITE = 0x0080;
constexpr u32 MF_SEPARATOR = 0x0800;
constexpr u32 kMenuNotFound = 0xFFFFFFFFu;

Hmenu CreateMenu();
Hmenu CreatePopupMenu();
// Destroys the menu and every popup in it.
bool DestroyMenu(Hmenu menu);
bool IsMenu(Hmenu menu);
// A menu from the program's resources (resources/menus.txt); kNoMenu when
// there is no menu of that id. Every call makes a new copy.
Hmenu LoadMenuResource(u32 id);

// `id_or_popup` is the command id, or for MF_POPUP the popup's handle, which
// the menu then owns. Text is CP932, "&" marks the mnemonic.
bool AppendMenu(Hmenu menu, u32 flags, uptr id_or_popup, const char* text_sjis);
// Inserts before the item `position` (an id searched through the popups too,
// or with MF_BYPOSITION a place in this menu; past the end appends).
bool InsertMenu(Hmenu menu, u32 position, u32 flags, uptr id_or_popup, const char* text_sjis);
// Removes an item; a popup item's menu is destroyed with it.
bool DeleteMenu(Hmenu menu, u32 position, u32 flags);
// Sets MF_ENABLED, MF_GRAYED or MF_DISABLED and answers the previous state.
u32 EnableMenuItem(Hmenu menu, u32 item, u32 flags);
u32 GetMenuState(Hmenu menu, u32 item, u32 flags);
s32 GetMenuItemCount(Hmenu menu);
// The command id at a position; kMenuNotFound for a popup or no item.
u32 GetMenuItemID(Hmenu menu, s32 position);
Hmenu GetSubMenu(Hmenu menu, s32 position);
// The item's text (CP932, with its "&"), empty when there is none.
std::string GetMenuString(Hmenu menu, u32 item, u32 flags);

// The menu a window shows as its strip. Setting one paints the strip.
bool SetMenu(Hwnd hwnd, Hmenu menu);
Hmenu GetMenu(Hwnd hwnd);
// Paints the window's strip again from its menu.
bool DrawMenuBar(Hwnd hwnd);
// How many times the strip of the window was painted (tests count redraws).
u32 MenuBarPaintCount(Hwnd hwnd);

// The modal loop over the window's menu strip. From a press on the strip,
// `screen` is the pointer; from the keyboard, `key` is the mnemonic (0 just
// selects the first item). Returns when the menu closes.
void TrackMenuBar(Hwnd hwnd, const Point* screen, char key);
// Strip and popup geometry, in screen coordinates (empty when the window
// has no menu or the item is not there).
Rect MenuStripRect(Hwnd hwnd);
Rect MenuStripItemRect(Hwnd hwnd, s32 position);
// The rectangle a popup of the strip item opens in, and one of its items.
Rect MenuPopupRect(Hwnd hwnd, s32 bar_position);
Rect MenuPopupItemRect(Hwnd hwnd, s32 bar_position, s32 item);

// Forgets every menu and the strips (tests).
void ResetMenus();

}  // namespace velmora::platform
