// The game's menu (resource 101): its commands, the full-screen menu bar
// window, and the greying and restoring of the items while the game is busy,
// mirrored into the Save, Load and Settings system buttons.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// Command ids of menu 101, and the two the scene-replay command inserts.
constexpr u32 kMenuSave = 40155;
constexpr u32 kMenuLoad = 40154;
constexpr u32 kMenuSettings = 40126;
constexpr u32 kMenuContents = 40158;
constexpr u32 kMenuUpdate = 40208;
constexpr u32 kMenuOfficialSite = 40168;
constexpr u32 kMenuQuestionnaire = 40212;
constexpr u32 kMenuInformation = 40144;
constexpr u32 kMenuMainMenu = 40156;
constexpr u32 kMenuQuit = 40004;
constexpr u32 kMenuFirstExtra = 40205;
constexpr u32 kMenuSecondExtra = 40211;
// Top-level positions of the two popups.
constexpr s32 kHelpPopupPosition = 3;
constexpr s32 kExitPopupPosition = 4;

// The borderless strip that carries the menu in full screen.
extern platform::Hwnd MenuBarWindow;
// Whether MenuBarWindow shows the menu; 1 in window mode.
extern s32 MenuBarShown;
// The state last given to each item: 1 enabled, 0 greyed.
struct MenuItemStates {
    u8 load = 1;
    u8 save = 1;
    u8 settings = 1;
};
extern MenuItemStates MenuItemEnabled;
// The previous states EnableGameMenus took, for its restore: Load, Save,
// Settings, the Help and Exit popups, Quit.
constexpr s32 kSavedMenuStateCount = 6;
extern u32 SavedMenuStates[kSavedMenuStateCount];

// The web page addresses are machine settings (never written by the game):
// the maker's site, and the questionnaire page under it.
constexpr const char* kSiteAddressValue = "siteurl";
constexpr const char* kQuestionnairePath = "que/velmora_que_form.htm";

void OnMenuCommand(platform::Hwnd hwnd, platform::uptr id);
platform::sptr MenuBarWndProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);
void UpdateFullScreenMenuBar(platform::Hwnd hwnd);
void RedrawMenuBar();
// 0 greys, -1 restores, any other value enables.
void EnableGameMenus(s32 mode);
void GrayStorageMenus();
// A slot load in progress: Load and Settings greyed, Save left as it is.
void GrayLoadAndSettingsMenus();
// -1 leaves an item alone, 0 greys it, other values enable it; f and g have
// no effect. Returns 1.
s32 UpdateMenuItems(platform::Hwnd hwnd, s32 save, s32 load, s32 settings, s32 ignored, s32 help, s32 exit, s32 f,
                    s32 g);

// Whether an address may go to the shell as a web page: http or https, a
// host, and only the characters an address is written with.
bool IsSafeWebAddress(const char* address);

void ResetMenuState();

}  // namespace velmora
