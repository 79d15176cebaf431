/*
 * Puts the application frame back to its start state by calling the reset of each listed module in
 * turn. It holds no state of its own, so a global added to a module is covered only once that
 * module's own reset clears it.
 */
#include "frame/frame_state.h"

#include "frame/archive.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/presenter.h"
#include "frame/pump.h"
#include "frame/screen_modes.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "frame/system_info.h"
#include "frame/update_check.h"
#include "frame/window_state.h"

namespace velmora {

void ResetFrameState() {
    ResetStartupState();
    ResetPumpState();
    ResetMainWindowState();
    ResetMenuState();
    ResetOsServicesState();
    ResetMessagesState();
    ResetSettingsState();
    ResetFilesState();
    ResetArchiveState();
    ResetSystemInfoState();
    ResetUpdateCheckState();
    ResetScreenModes();
    ResetPresenterState();
    ResetWindowState();
}

}  // namespace velmora
