/*
 * Looks up a dialog's control by its id, then focuses it, or enables it for a nonzero flag and
 * disables it for zero.
 */
#include "frame/dialog_items.h"

#include "platform/dialogs.h"

namespace velmora {

void FocusDialogItem(platform::Hwnd dialog, u32 id) { platform::SetDialogFocus(platform::GetDlgItem(dialog, id)); }

void EnableDialogItem(platform::Hwnd dialog, u32 id, s32 enable) {
    platform::EnableWindow(platform::GetDlgItem(dialog, id), enable != 0);
}

}  // namespace velmora
