// Dialogs: templates as data (the program's own in resources/dialogs.txt),
// the modal loop of a dialog box, and its controls - static texts, push
// buttons, check boxes, single-line edits and a multi-line edit with a
// vertical scroll bar. The loop takes the mouse and the keys for the dialog
// and dispatches everything else, so timers and paints go on underneath; the
// dialog procedure hears WM_INITDIALOG and WM_COMMAND as from the window
// system. The core paints the dialog as a panel over its owner's canvas in
// the gothic face; the backend only shows the pixels.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

constexpr u32 WM_SETTEXT = 0x000C;
constexpr u32 WM_GETTEXT = 0x000D;
constexpr u32 WM_GETTEXTLENGTH = 0x000E;
constexpr u32 WM_INITDIALOG = 0x0110;
constexpr u32 EM_SETSEL = 0x00B1;
constexpr u32 BM_GETCHECK = 0x00F0;
constexpr u32 BM_SETCHECK = 0x00F1;
// Notification codes in the high word of WM_COMMAND's wparam.
constexpr u16 BN_CLICKED = 0;
constexpr u16 EN_CHANGE = 0x0300;
constexpr u16 EN_UPDATE = 0x0400;
constexpr u32 BST_UNCHECKED = 0;
constexpr u32 BST_CHECKED = 1;
// The id of controls nobody asks for by id.
constexpr u32 kStaticId = 0xFFFF;

using DlgProc = sptr (*)(Hwnd dialog, u32 message, uptr wparam, sptr lparam);

enum class ControlKind : u8 {
    Static,         // text, wrapped at its width and at "\n"
    Button,         // push button
    DefaultButton,  // the push button Enter presses
    CheckBox,       // the dialog procedure sets its mark (CheckDlgButton)
    Edit,           // single line
    MultiLineEdit,  // wrapped lines with a vertical scroll bar
};

// Positions and sizes are dialog units: a quarter of the font's average
// character width across, an eighth of its height down.
struct DialogControlTemplate {
    ControlKind kind = ControlKind::Static;
    u32 id = kStaticId;
    s32 x = 0, y = 0, width = 0, height = 0;
    std::string text;  // CP932, "&" marks a mnemonic on buttons
    bool read_only = false;
};

struct DialogTemplate {
    u32 id = 0;
    std::string caption;  // CP932
    std::string font;     // CP932 face name (the core paints in its gothic face)
    s32 point_size = 9;
    s32 width = 0, height = 0;
    std::vector<DialogControlTemplate> controls;
};

// The template of a dialog the program carries; false when there is none.
bool LoadDialogTemplate(u32 id, DialogTemplate* out);

// Runs the dialog modally over `owner` (kNoWindow: over the desktop) and
// answers what EndDialog was given; -1 when there is no such template or the
// session quit while it was open (the quit stays posted).
sptr DialogBoxParam(u32 template_id, Hwnd owner, DlgProc proc, sptr param);
sptr DialogBoxIndirectParam(const DialogTemplate& tmpl, Hwnd owner, DlgProc proc, sptr param);
// Ends the loop once the procedure returns; the dialog is gone after that.
bool EndDialog(Hwnd dialog, sptr result);
bool IsDialog(Hwnd dialog);

// Controls. A control's handle names the control wherever a window would.
Hwnd GetDlgItem(Hwnd dialog, u32 id);
u32 GetDlgCtrlID(Hwnd control);
// Copies at most room - 1 bytes (cut on a character boundary) and the zero;
// answers the bytes copied.
u32 GetDlgItemText(Hwnd dialog, u32 id, char* out, s32 room);
// An edit hears EN_UPDATE and EN_CHANGE from this as from typing.
bool SetDlgItemText(Hwnd dialog, u32 id, const char* text_sjis);
bool CheckDlgButton(Hwnd dialog, u32 id, u32 check);
u32 IsDlgButtonChecked(Hwnd dialog, u32 id);
// WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, EM_SETSEL (-1 end: to the end),
// BM_SETCHECK, BM_GETCHECK.
sptr SendDlgItemMessage(Hwnd dialog, u32 id, u32 message, uptr wparam, sptr lparam);
// Answers whether the control was disabled before. A disabled control takes
// no input and loses the focus.
bool EnableWindow(Hwnd control, bool enable);
bool IsWindowEnabled(Hwnd control);
// The keyboard focus inside the dialog of the control. Answers the control
// that had it.
Hwnd SetDialogFocus(Hwnd control);
Hwnd GetDialogFocus(Hwnd dialog);

// Where things are, in screen coordinates (empty when not there): the whole
// panel, and a control.
Rect DialogRect(Hwnd dialog);
Rect DialogItemRect(Hwnd dialog, u32 id);
// The dialog open on top, kNoWindow when none.
Hwnd ActiveDialog();
// The composition the input method shows in the focused edit (UTF-8).
std::string DialogComposition(Hwnd dialog);
// The first visible line of a multi-line edit.
s32 DialogItemTopLine(Hwnd dialog, u32 id);

// The input method's text still being composed, from the raw events ("" once
// it is committed or dropped).
void NoteComposition(const std::string& utf8);

// Forgets every dialog (tests).
void ResetDialogs();

}  // namespace velmora::platform
