/*
 * Carries out the game's menu commands, shows and hides the full-screen menu strip, and greys or
 * restores items while the game is busy. A command picked in the strip passes through
 * MenuBarWndProc, which hides the strip and hands it to OnMenuCommand. That calls a system
 * scenario, opens a box or page, or only records a request in EngineState and ReturnTarget.
 * MenuItemEnabled is the shared record of the three storage items: UpdateMenuItems compares with
 * it to find real changes, so code that greys or restores those items must write it too.
 * EnableGameMenus(-1) relies on the states taken by an earlier call with another mode.
 */
#include "frame/menus.h"

#include <cstring>

#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/system_info.h"
#include "frame/update_check.h"
#include "frame/window_state.h"
#include "graphics/sprite_motions.h"
#include "graphics/transitions.h"
#include "media/movies.h"
#include "media/sound_ids.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/scenario.h"
#include "script/system_scenarios.h"
#include "script/variables.h"
#include "text/choice_box.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"

namespace velmora {

platform::Hwnd MenuBarWindow = platform::kNoWindow;
s32 MenuBarShown = 1;
MenuItemStates MenuItemEnabled;
// Zero is MF_ENABLED, so a restore before any greying enables the items.
u32 SavedMenuStates[kSavedMenuStateCount] = {};

namespace {

using namespace platform;

// Scenario numbers for CallSystemScenario, also compared with the running scenario to keep a
// screen from being opened from inside itself.
constexpr s32 kSaveScenario = 3;
constexpr s32 kLoadScenario = 2;
constexpr s32 kSettingsScenario = 4;
// The notice and confirm kinds are indexes into the text tables of messages.cpp, so they must move
// together with the entries there.
constexpr s32 kNoticeNoUpdater = 1;
constexpr s32 kNoticePageFailed = 5;
constexpr s32 kNoticeNoHelp = 6;
constexpr s32 kNoticeHelpFailed = 7;
constexpr s32 kConfirmUpdateFound = 6;
constexpr s32 kConfirmOfficialSite = 7;
constexpr s32 kConfirmUpdateCheck = 8;
constexpr s32 kConfirmQuestionnaire = 9;
constexpr s32 kWarningCannotStart = 1;
// Three bits wide, enough for the kinds 1, 2, 3 and 5 that ReturnTo is given.
constexpr u32 kReturnKindMask = 0x1C0;  // bits 6 to 8 of word 249

// System buttons that mirror the three items.
constexpr s32 kSaveButtons[2] = {4, 16};
constexpr s32 kLoadButtons[2] = {5, 17};
constexpr s32 kSettingsButtons[2] = {6, 18};

s32 CurrentScenario() { return ScriptPosition.scenario; }

// ToggleMoviePause works both ways, so without the state test this would pause a movie that is
// playing.
void ResumePausedMovie() {
    if (GetMovieRunState() == 1) ToggleMoviePause();
}

// Only records the request: the target in ReturnTarget and the kind in variable 249, with
// EngineState 2 to have it acted on later. A return chosen inside the settings scenario also puts
// the volumes back.
void ReturnTo(s32 target, u32 kind) {
    EngineState = 2;
    ReturnTarget = target;
    SetVarBits(249, kReturnKindMask, kind);
    if (CurrentScenario() == kSettingsScenario) RestoreVolumes();
}

void OpenHelp(Hwnd hwnd) {
    char path[kPathSize];
    // A path that cannot be joined gets the same notice as a missing file.
    if (!JoinPath(path, sizeof path, DataFolder, "help\\index.htm") || !FileExists(path)) {
        ShowNotice(hwnd, kNoticeNoHelp);
        return;
    }
    if (OpenWithShell(path, "", DataFolder) == 0) {
        ShowNotice(hwnd, kNoticeHelpFailed);
        return;
    }
    // In full screen the game would cover the help that has just been opened.
    if (ScreenMode != 0) MinimiseGame(hwnd);
}

// Asks, checks, then asks again, stopping at the first answer other than 1, so no check is made
// before the player agrees. The updater is not started here: its path, folder and parameters are
// left in ExitLaunch and the engine is told to end.
void CheckUpdate(Hwnd hwnd) {
    char updater[kPathSize];
    char folder[kPathSize];
    if (!JoinPath(updater, sizeof updater, DataFolder, "Quorvex.exe") || !FileExists(updater) ||
        !JoinPath(folder, sizeof folder, DataFolder, "")) {
        ShowNotice(hwnd, kNoticeNoUpdater);
        return;
    }
    if (ConfirmAction(hwnd, kConfirmUpdateCheck) == 1 && CheckForUpdate(hwnd) == 1 &&
        ConfirmAction(hwnd, kConfirmUpdateFound) == 1) {
        MarkTextRead(hwnd, 1);
        CopyText(ExitLaunch.program, sizeof ExitLaunch.program, updater);
        CopyText(ExitLaunch.folder, sizeof ExitLaunch.folder, folder);
        CopyText(ExitLaunch.parameters, sizeof ExitLaunch.parameters, "/s");
        ExitLaunch.warning_kind = kWarningCannotStart;
        ExitLaunch.launch = 1;
        ExitLaunch.input_freeze = 1;
        // FatalError returns at once in state 3, so a failure while the game closes opens no
        // further box.
        EngineState = 3;
        ReturnTarget = 0;
        return;
    }
    // Reached after a refusal or when no update was found. A paused movie goes on only while
    // EngineState is still 0, not when a return or an exit has been requested meanwhile.
    if (EngineState == 0) ResumePausedMovie();
}

// The address of the maker's site, or of the questionnaire under it; false
// when none is set or it is not a plain web address.
bool WebPage(bool questionnaire, char* out, size_t size) {
    char site[kPathSize];
    if (ReadMachineString(kRegistrySubKey, kSiteAddressValue, site, sizeof site) == 0) return false;
    if (!IsSafeWebAddress(site)) return false;
    const size_t len = std::strlen(site);
    // Comparing the copied length with the full one turns an address cut short into a failure,
    // rather than opening a different page.
    if (!questionnaire) return CopyText(out, size, site) == len;
    // The last character can be read because IsSafeWebAddress has refused an empty address: at
    // least a scheme and one host character are present.
    const char* join = site[len - 1] == '/' ? "" : "/";
    // Counts the terminator as well: an 8-character address without a final slash needs 8 + 1 + 24
    // + 1 = 34 bytes.
    if (len + std::strlen(join) + std::strlen(kQuestionnairePath) + 1 > size) return false;
    FormatText(out, size, "%s%s%s", site, join, kQuestionnairePath);
    return true;
}

void OpenWebPage(Hwnd hwnd, s32 confirm_kind, bool questionnaire) {
    if (ConfirmAction(MainWindow, confirm_kind) == 1) {
        // The movie resumes before the page is opened. The call at the end serves a refused
        // question, and after a yes it acts only if the movie is paused again.
        ResumePausedMovie();
        char page[kPathSize];
        if (!WebPage(questionnaire, page, sizeof page) || OpenWithShell(page, "", "") == 0) {
            ShowNotice(hwnd, kNoticePageFailed);
        }
    }
    ResumePausedMovie();
}

void SetButtons(const s32 (&ids)[2], u8 state) {
    for (s32 id : ids) SystemButtonEnable[id] = state;
}

// Applies one of the three items when its state changes; true when it did.
bool ApplyItem(u32 id, bool enable, u8* last, const s32 (&buttons)[2]) {
    const u8 state = enable ? 1 : 0;
    // A repeated state touches neither the menu nor the buttons, which lets UpdateMenuItems redraw
    // only after a real change.
    if (*last == state) return false;
    EnableMenuItem(MainMenu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    *last = state;
    SetButtons(buttons, state);
    return true;
}

// Keeps no record of its own: EnableMenuItem returns the previous state, and that is compared with
// the wanted one. A popup that is not there reports -1, which also counts as a change and costs
// only a redraw.
bool ApplyPopup(s32 position, s32 argument) {
    if (argument == -1) return false;
    const u32 want = argument != 0 ? MF_ENABLED : MF_GRAYED;
    const u32 before = EnableMenuItem(MainMenu, static_cast<u32>(position), MF_BYPOSITION | want);
    return before != want;
}

}  // namespace

void OnMenuCommand(Hwnd hwnd, uptr id) {
    if (PopupState == 2) return;
    // Must come before the switch: the Settings case may set ClickRequest, and clearing afterwards
    // would lose it.
    ClearInputLatches();
    switch (static_cast<u32>(id)) {
        case kMenuSave: CallSystemScenario(hwnd, kSaveScenario); break;
        case kMenuLoad:
            // State 3 means the game is already ending, so no load is started then.
            if (EngineState != 3) CallSystemScenario(hwnd, kLoadScenario);
            break;
        case kMenuSettings:
            // A message still appearing is finished instead.
            if (MessageDrawing != 0) ClickRequest = 1;
            else CallSystemScenario(hwnd, kSettingsScenario);
            break;
        case kMenuContents: OpenHelp(hwnd); break;
        case kMenuUpdate: CheckUpdate(hwnd); break;
        case kMenuOfficialSite: OpenWebPage(hwnd, kConfirmOfficialSite, false); break;
        case kMenuQuestionnaire: OpenWebPage(hwnd, kConfirmQuestionnaire, true); break;
        case kMenuInformation: ShowSystemInfo(hwnd); break;
        case kMenuMainMenu: ReturnTo(1, 1); break;
        case kMenuQuit:
            // Target 0 ends the game instead of returning to a menu, so no return kind is written
            // to variable 249.
            EngineState = 2;
            ReturnTarget = 0;
            break;
        case kMenuFirstExtra: ReturnTo(2, 2); break;
        case kMenuSecondExtra:
            // One item serves two destinations, chosen by the replay mode: target 4 with kind 5 in
            // mode 3, otherwise target 3 with kind 3.
            if (SceneReplayMode == 3) ReturnTo(4, 5);
            else ReturnTo(3, 3);
            break;
        default: break;
    }
    RedrawMenuBar();
}

sptr MenuBarWndProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    switch (message) {
        case WM_NCHITTEST:
            // Menu tracking starts from a hit on the menu area, so answering with the border keeps
            // clicks from opening the menu during a transition, a sprite motion or a message box.
            if (IsTransitionRunning() != 0 || SpriteMotionRunning != 0 || MessageBoxOpen != 0) return HTBORDER;
            return DefWindowProc(hwnd, message, wparam, lparam);
        case WM_COMMAND:
            // A menu command carries 0 in lparam, while a control would pass its window handle.
            if (LoWord(static_cast<uptr>(lparam)) == 0) {
                // OnMenuCommand returns before clearing its latches when PopupState is 2, so for
                // these two mouse settings the click and cancel requests are dropped here in any
                // case.
                if (Settings.mouse == 2 || Settings.mouse == 5) {
                    CancelRequest = 0;
                    ClickRequest = 0;
                }
                // The strip goes first because a command can stay in a message box for as long as
                // the player takes to answer.
                ShowWindow(MenuBarWindow, SW_HIDE);
                RedrawMenuBar();
                MenuBarShown = 0;
                OnMenuCommand(MainWindow, wparam);
            }
            return 1;
        case WM_SYSCOMMAND:
            if (PopupState == 2) return 0;
            return DefWindowProc(hwnd, message, wparam, lparam);
        case WM_MENUSELECT:
            // Keys and clicks used to move through the menu must not be taken as input by the game
            // afterwards.
            ClearInputLatches();
            return DefWindowProc(hwnd, message, wparam, lparam);
        default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// Works as a toggle in full screen: a call while the strip is shown hides it wherever the pointer
// is, and the conditions further down apply only to showing it.
void UpdateFullScreenMenuBar(Hwnd) {
    if (ScreenMode == 0 || PopupState == 2) return;
    if (MenuBarShown != 0) {
        ShowWindow(MenuBarWindow, SW_HIDE);
        RedrawMenuBar();
        MenuBarShown = 0;
        return;
    }
    // The strip appears only when the pointer was at the top edge at the last message: y of 0, 1
    // or 2 passes, 3 does not.
    if (GetMessagePos().y > 2) return;
    if (DemoMode != 0 || MinimiseState != 0 || LaunchMode != 0 || ScreenEffectMode != 0) return;
    // With ChoiceBoxClosed at 0, neither skip mode nor a held button keeps the strip away.
    if (ChoiceBoxClosed != 0) {
        if (SkipMode != 0 && IsMoviePlaying() == 0) return;
        // A negative key state means the button is down, so the strip does not drop into the
        // middle of a press or drag.
        if (GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0) return;
    }
    SetMenu(MenuBarWindow, MainMenu);
    ShowWindow(MenuBarWindow, SW_SHOW);
    RedrawMenuBar();
    MenuBarShown = 1;
}

// Changes to items on the bar itself show only after DrawMenuBar, which must be given the window
// that carries the menu in the current screen mode.
void RedrawMenuBar() {
    if (DemoMode != 0) return;
    DrawMenuBar(ScreenMode != 0 ? MenuBarWindow : MainWindow);
}

// Calls do not nest. Greying an enabled item saves 0, but a second greying saves MF_GRAYED over
// it, and the restore then leaves the item grey.
void EnableGameMenus(s32 mode) {
    if (DemoMode != 0) return;
    struct Entry {
        u32 item;
        u32 by;
    };
    // The order fixes the meaning of SavedMenuStates: the restore reads entries 0, 1 and 2 as
    // Load, Save and Settings.
    static constexpr Entry kItems[kSavedMenuStateCount] = {
        {kMenuLoad, MF_BYCOMMAND},           {kMenuSave, MF_BYCOMMAND},
        {kMenuSettings, MF_BYCOMMAND},       {kHelpPopupPosition, MF_BYPOSITION},
        {kExitPopupPosition, MF_BYPOSITION}, {kMenuQuit, MF_BYCOMMAND},
    };
    if (mode == -1) {
        // Close has no saved state, so a restore enables it whatever it was before.
        EnableSystemMenuItem(MainWindow, SC_CLOSE, true);
        for (s32 i = 0; i < kSavedMenuStateCount; ++i) {
            // An item that was not there has nothing to get back.
            if (SavedMenuStates[i] == kMenuNotFound) continue;
            EnableMenuItem(MainMenu, kItems[i].item, kItems[i].by | SavedMenuStates[i]);
        }
        // The record has to follow the restored menu, or ApplyItem would compare with a stale
        // state and skip a needed change.
        MenuItemEnabled.load = SavedMenuStates[0] != MF_GRAYED ? 1 : 0;
        MenuItemEnabled.save = SavedMenuStates[1] != MF_GRAYED ? 1 : 0;
        MenuItemEnabled.settings = SavedMenuStates[2] != MF_GRAYED ? 1 : 0;
    } else {
        const bool enable = mode != 0;
        EnableSystemMenuItem(MainWindow, SC_CLOSE, enable);
        const u8 state = enable ? 1 : 0;
        MenuItemEnabled = MenuItemStates{state, state, state};
        for (s32 i = 0; i < kSavedMenuStateCount; ++i) {
            SavedMenuStates[i] = EnableMenuItem(MainMenu, kItems[i].item, kItems[i].by | (enable ? MF_ENABLED : MF_GRAYED));
        }
    }
    RedrawMenuBar();
}

// Saves no previous states, so EnableGameMenus(-1) cannot tell what was enabled before this call.
// UpdateMenuItems can enable the items again, as it finds 0 in the record.
void GrayStorageMenus() {
    if (DemoMode != 0) return;
    EnableMenuItem(MainMenu, kMenuLoad, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(MainMenu, kMenuSave, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(MainMenu, kMenuSettings, MF_BYCOMMAND | MF_GRAYED);
    MenuItemEnabled = MenuItemStates{0, 0, 0};
}

void GrayLoadAndSettingsMenus() {
    EnableMenuItem(MainMenu, kMenuLoad, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(MainMenu, kMenuSettings, MF_BYCOMMAND | MF_GRAYED);
    MenuItemEnabled.load = 0;
    MenuItemEnabled.settings = 0;
}

s32 UpdateMenuItems(Hwnd hwnd, s32 save, s32 load, s32 settings, s32, s32 help, s32 exit, s32, s32) {
    bool storage = false;
    if (load != -1) {
        const s32 scenario = CurrentScenario();
        // Load needs a save to exist and is refused inside the load and settings scenarios, even
        // when the caller asks for it.
        const bool on = load != 0 && scenario != kLoadScenario && scenario != kSettingsScenario && SaveExists != 0;
        storage |= ApplyItem(kMenuLoad, on, &MenuItemEnabled.load, kLoadButtons);
    }
    if (save != -1) storage |= ApplyItem(kMenuSave, save != 0 && CanSave(0) != 0, &MenuItemEnabled.save, kSaveButtons);
    if (settings != -1) {
        const bool on = settings != 0 && MessageBoxOpen == 0 && CurrentScenario() != kSettingsScenario;
        storage |= ApplyItem(kMenuSettings, on, &MenuItemEnabled.settings, kSettingsButtons);
    }
    bool popups = ApplyPopup(kHelpPopupPosition, help);
    // ApplyPopup stands left of the || so that the Exit popup is still updated when the Help popup
    // has changed.
    popups = ApplyPopup(kExitPopupPosition, exit) || popups;
    if (storage || popups) RedrawMenuBar();
    // Only the storage items have system buttons. One that changed under a resting pointer needs
    // its highlight worked out again, since no mouse move will do it.
    if (storage) {
        const s32 hover = HitTestSystemButtons(hwnd);
        DrawPanelHover(hwnd, hover);
        SystemButtonHover = hover;
    }
    return 1;
}

bool IsSafeWebAddress(const char* address) {
    if (address == nullptr) return false;
    size_t skip = 0;
    // The comparison is case-sensitive, so a scheme in capitals is refused.
    if (std::strncmp(address, "http://", 7) == 0) skip = 7;
    else if (std::strncmp(address, "https://", 8) == 0) skip = 8;
    if (skip == 0) return false;
    const char* host = address + skip;
    // Rules out an address without a host, and a host that starts with a dash.
    if (*host == '\0' || *host == '/' || *host == '-') return false;
    // Checks the whole address, not just the host. A space (0x20) is refused, while its escaped
    // form %20 passes.
    for (const char* p = address; *p != '\0'; ++p) {
        const u8 c = static_cast<u8>(*p);
        // Printable ASCII only, and none of the characters an address never
        // holds unescaped.
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"'<>\\^`{|}", c) != nullptr) return false;
    }
    return true;
}

// Only forgets the window handle; the window itself is not destroyed here.
void ResetMenuState() {
    MenuBarWindow = kNoWindow;
    MenuBarShown = 1;
    MenuItemEnabled = MenuItemStates{};
    for (u32& s : SavedMenuStates) s = 0;
}

}  // namespace velmora
