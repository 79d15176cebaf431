/*
 * Calls the reset or release function of one platform service after another. It keeps no state and
 * checks no results. A service is covered only if its call stands in this list; ResetPathTable and
 * ResetPanelFont are not called directly from here.
 */
#include "platform/platform.h"

#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/device_info.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/glyph_source.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/movie_service.h"
#include "platform/presenter.h"
#include "platform/registry.h"
#include "platform/sound_device.h"
#include "platform/windows.h"

namespace velmora::platform {

void ResetPlatform() {
    ResetMovieService();
    ResetMessages();
    ResetWindows();
    ResetInput();
    ResetRegistry();
    ResetGlyphTables();
    ResetCanvas();
    ReleaseSoundDevice();
    ResetMenus();
    ResetClipboard();
    ResetDeviceInfo();
    ResetDisplays();
    ResetPresenter();
    ResetDialogs();
}

}  // namespace velmora::platform
