// Handlers of the sound, movie and system commands.
#include <cstring>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/screen_modes.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/transitions.h"
#include "media/movies.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/backlog_viewer.h"
#include "text/hover_hints.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

s32 CmdNoAction(platform::Hwnd, const CommandArgs&) { return 1; }

s32 CmdRandomBelow(platform::Hwnd, const CommandArgs& args) {
    return static_cast<s32>(RandomBelow(static_cast<u32>(args.E(0))));
}

s32 CmdClearViewerExit(platform::Hwnd, const CommandArgs&) {
    ViewerExitFlag = 0;
    return 1;
}

s32 CmdScriptError(platform::Hwnd hwnd, const CommandArgs&) {
    FatalError(hwnd, kFatalScenarioCode, "");
    return 0;
}

namespace {

// The menu items the scene replay adds; their titles name the menu they
// lead back to.
constexpr u32 kReplayItems[] = {kMenuFirstExtra, kMenuSecondExtra};
constexpr s32 kReturnKindWord = 249;
constexpr u32 kReturnKindMask = 0x01C0;
constexpr s32 kReplayRunningBit = 1 << 7;
constexpr s32 kCaptionBlockedBit = 1 << 13;
constexpr s32 kSettingsMusicBit = 1 << 11;
constexpr s32 kQuitQuestion = 0;
constexpr s32 kLauncherQuestion = 4;
constexpr s32 kBonusToolQuestion = 5;
constexpr s32 kNoticeOpenFailed = 5;
// Names from scripts that are put into paths: the longest the path buffers
// of the shell and the movie player take.
constexpr size_t kMaxScriptPath = 259;

void InsertReplayItem(u32 id, u32 before, const char* format_utf8, const char* menu_utf8) {
    char text[128];
    FormatText(text, Utf8ToSjis(format_utf8).c_str(), Utf8ToSjis(menu_utf8).c_str());
    platform::InsertMenu(MainMenu, before, platform::MF_BYCOMMAND | platform::MF_STRING, id, text);
}

void RemoveReplayItem(u32 id) { platform::DeleteMenu(MainMenu, id, platform::MF_BYCOMMAND); }

void EnableMainMenuItem(bool enable) {
    platform::EnableMenuItem(MainMenu, kMenuMainMenu,
                             platform::MF_BYCOMMAND | (enable ? platform::MF_ENABLED : platform::MF_GRAYED));
}

// What a movie command does before it starts: the hint and the screen
// effects go, the text windows hide, and a click made before is forgotten.
void ClearSceneForMovie(platform::Hwnd hwnd) {
    HideHint(hwnd, 0);
    ScreenEffectMode = 0;
    ResetScreenFilters();
    PrepareRedraw(hwnd, 1);
    ClickRequest = 0;
}

s32 MovieVolume() { return Settings.bgm != 0 ? ChannelVolumes[kMusicChannel] : 0; }

// One pass of a movie loop: the pump that asks a pending request (a skip
// from the video window, a quit) and lets a demo's click end the movie.
void MoviePass(platform::Hwnd hwnd) {
    platform::SleepFor(1);
    PumpOnceAndCheckQuit(hwnd);
}

// A confirmed movie skip leaves EngineState 4: the movie is over and the
// story goes on.
bool TakeMovieSkip() {
    if (EngineState != 4) return false;
    EngineState = 0;
    ReturnTarget = 0;
    return true;
}

// The disc folder without its trailing separator, so that the names below
// join with one.
void DiscFolder(char (&out)[sizeof DiscRoot]) {
    CopyText(out, sizeof out, DiscRoot);
    size_t n = std::strlen(out);
    while (n > 0 && (out[n - 1] == '\\' || out[n - 1] == '/')) out[--n] = '\0';
}

// Asks for the disc until it is found; false when the player declines.
bool FindDiscOrAsk(platform::Hwnd hwnd, s32 second_label, s32 question) {
    while (FindGameDisc(second_label) == 0) {
        if (ConfirmAction(hwnd, question) != 1) return false;
    }
    return true;
}

// Once the disc is there the game ends, and the program on it (a path
// under the disc's folder) is started after it in `folder` there.
void LaunchFromDisc(platform::Hwnd hwnd, s32 second_label, s32 question, bool wait, const char* program,
                    const char* folder) {
    if (!FindDiscOrAsk(hwnd, second_label, question)) return;
    if (wait) TimedWait(hwnd, 30, 0);
    MarkTextRead(hwnd, 1);
    char root[sizeof DiscRoot];
    DiscFolder(root);
    FormatText(ExitLaunch.program, "%s\\%s", root, program);
    FormatText(ExitLaunch.folder, "%s\\%s", root, folder);
    CopyText(ExitLaunch.parameters, sizeof ExitLaunch.parameters, "/s");
    ExitLaunch.warning_kind = kWarningInsertDisc;
    ExitLaunch.launch = 1;
    ExitLaunch.input_freeze = 1;
    EngineState = 3;
    ReturnTarget = 0;
}

}  // namespace

// The flags are stored during the re-run too; only the result tells.
s32 CmdSetSaveLoadAllowed(platform::Hwnd, const CommandArgs& args) {
    ScriptSaveAllowed = args.E(0);
    ScriptLoadAllowed = args.E(1);
    return ResumeRerunFlag != 0 ? 0 : 1;
}

s32 CmdSetSaveCaption(platform::Hwnd, const CommandArgs& args) {
    if (DemoAborted != 0 || GetVarBits(247, kCaptionBlockedBit) != 0) return 1;
    SetSaveCaption(args.S(0), args.E(1));
    return 1;
}

s32 CmdEnterSettingsScreen(platform::Hwnd, const CommandArgs&) {
    SaveVolumes();
    GrayStorageMenus();
    return 1;
}

s32 CmdLeaveSettingsScreen(platform::Hwnd hwnd, const CommandArgs&) {
    RestoreVolumes();
    // The settings screen lowered the music it was entered over: bring it back.
    if (GetVarBits(7, kSettingsMusicBit) != 0) {
        SetVarBits(7, kSettingsMusicBit, 0);
        FadeOutBgm(hwnd, 0);
    }
    SceneReplayMode = 0;
    ResumeRerunFlag = 1;
    ScriptLoadAllowed = 1;
    UnlockUiAfterEffect(hwnd);
    ClickWaitResultWanted = 0;
    ClickWaitResult = 0;
    return 1;
}

s32 CmdNewGame(platform::Hwnd, const CommandArgs&) {
    ClearLocalVars();
    std::memset(SaveCaption.title, 0, sizeof SaveCaption.title);
    EnableMainMenuItem(true);
    GameStarted = 1;
    ScriptLoadAllowed = 1;
    ScriptSaveAllowed = 1;
    return 1;
}

s32 CmdSetUpSceneReplay(platform::Hwnd hwnd, const CommandArgs& args) {
    SetVarBits(kReturnKindWord, kReturnKindMask, 2);
    // The replayed scene starts on an empty page with nothing logged.
    ResetPageBufferAndBacklog();
    RenderedLineCount = 0;
    SkipMode = 0;
    AutoMode = 0;
    BacklogOpen = 0;
    CurrentVoiceId = -1;

    const s32 mode = args.E(0);
    if (mode < 0 || mode > 5) return 1;
    if (mode == 3) {
        EnableMainMenuItem(true);
        DuckBgm(hwnd);
        return 1;
    }
    static constexpr s32 kReplayMode[] = {0, 1, 1, 0, 2, 3};
    static constexpr s32 kSaveBlocked[] = {0, 1, 1, 0, 0, 1};
    SceneReplayMode = kReplayMode[mode];
    SaveBlockedFlag = kSaveBlocked[mode];
    for (u32 id : kReplayItems) RemoveReplayItem(id);
    if (mode >= 2) InsertReplayItem(kMenuFirstExtra, kMenuMainMenu, "%sに戻る(&E)", "付録メニュー");
    EnableMainMenuItem(mode != 0);
    if (mode == 0) {
        SetVarBits(247, kReplayRunningBit, 0);
    } else {
        SetVarBits(247, kReplayRunningBit, 1);
        ReplayJumpPending = 1;
    }
    UnduckBgm(hwnd);
    RedrawMenuBar();
    LaunchMode = 0;
    return 1;
}

s32 CmdInsertReplayMenuItem(platform::Hwnd, const CommandArgs& args) {
    if (SceneReplayMode == 0) return 1;
    const s32 which = args.E(0);
    if (which != 0 && which != 1) return 1;
    InsertReplayItem(kMenuSecondExtra, kMenuFirstExtra, "%sに戻る(&S)",
                     which == 0 ? "シーン鑑賞メニュー" : "開発課メニュー");
    RedrawMenuBar();
    return 1;
}

s32 CmdRemoveReplayMenuItem(platform::Hwnd, const CommandArgs& args) {
    if (args.E(0) == 0) RemoveReplayItem(kMenuSecondExtra);
    return 1;
}

s32 CmdStartDemo(platform::Hwnd, const CommandArgs& args) {
    EnableGameMenus(0);
    RedrawMenuBar();
    CancelSkip();
    CancelAuto();
    DemoMode = 1;
    DemoAbortable = args.E(0) != 0 ? 1 : 0;
    DemoAborted = 0;
    platform::ShowCursor(false);
    HideTextWindow(-1, 1);
    ClearInputLatches();
    return 1;
}

s32 CmdEndDemo(platform::Hwnd, const CommandArgs&) {
    platform::ShowCursor(true);
    DemoAborted = 0;
    DemoAbortable = 0;
    DemoMode = 0;
    EnableGameMenus(-1);
    ClearInputLatches();
    return 1;
}

s32 CmdAskQuit(platform::Hwnd hwnd, const CommandArgs&) {
    if (ConfirmAction(hwnd, kQuitQuestion) == 1) {
        MarkTextRead(hwnd, 1);
        ReturnTarget = 0;
        ExitLaunch.input_freeze = 1;
        EngineState = 3;
    } else {
        CancelRequest = 0;
        KeyLatches.esc = 0;
        EngineState = 0;
        ReturnTarget = 0;
    }
    return 1;
}

s32 CmdLaunchBonusTool(platform::Hwnd hwnd, const CommandArgs&) {
    LaunchFromDisc(hwnd, 1, kBonusToolQuestion, true, "omake\\Tamsil.exe", "omake");
    return 1;
}

s32 CmdLaunchLauncher(platform::Hwnd hwnd, const CommandArgs&) {
    LaunchFromDisc(hwnd, 0, kLauncherQuestion, false, "orlenkLauncher.exe", "");
    return 1;
}

s32 CmdSetHoverMode(platform::Hwnd hwnd, const CommandArgs& args) {
    SetHoverMode(hwnd, args.E(0));
    return 1;
}

s32 CmdFindGameDisc(platform::Hwnd, const CommandArgs&) {
    UpdateDiscFlag();
    FindGameDisc(0);
    return 1;
}

s32 CmdOpenWithShell(platform::Hwnd hwnd, const CommandArgs& args) {
    const char* file = args.S(0);
    if (std::strlen(file) <= kMaxScriptPath && OpenWithShell(file, "", "") != 0) return 1;
    ShowNotice(hwnd, kNoticeOpenFailed);
    return 0;
}

s32 CmdPlayArchivedMovie(platform::Hwnd hwnd, const CommandArgs& args) {
    const s32 movie = args.E(0);
    ClearSceneForMovie(hwnd);
    CurrentMovie = movie;
    ResumeRerunFlag = 0;
    UpdateMenuItems(hwnd, CanSave(0), CanLoad(), CanOpenSettings(), -1, -1, 1, -1, -1);
    if (IsMoviePlaying() == 0 && movie >= 0) {
        MovieResumePosition = 0;
        PlayArchivedMovie(hwnd, movie, MovieVolume(), 0);
    }
    for (;;) {
        MoviePass(hwnd);
        if (EngineState == 3 || TakeMovieSkip() || IsMoviePlaying() == 0) break;
    }
    UpdateMenuItems(hwnd, 0, 0, 0, -1, -1, -1, -1, -1);
    return 1;
}

s32 CmdPlayMovieFile(platform::Hwnd hwnd, const CommandArgs& args) {
    const char* name = args.S(0);
    const char* folder = InstallMode == 0 ? DiscDataFolder : DataFolder;
    char path[kPathSize];
    if (std::strlen(name) > kMaxScriptPath ||
        FormatText(path, "%s\\%s.dat", folder, name) >= sizeof path - 1) {
        return 0;
    }
    ClearSceneForMovie(hwnd);
    PlayMovieFile(hwnd, path, MovieVolume(), 0);
    do {
        MoviePass(hwnd);
    } while (EngineState == 0 && IsMoviePlaying() != 0);
    // A confirmed skip must not be left for the next movie to see.
    TakeMovieSkip();
    return 1;
}

s32 CmdSetSceneFlag(platform::Hwnd hwnd, const CommandArgs& args) {
    SetSceneFlag(hwnd, args.E(0));
    return 1;
}

s32 CmdSettingsToVars(platform::Hwnd, const CommandArgs&) {
    SettingsToVars();
    return 1;
}

// The settings screen's words become the settings, reach the sound channels
// and take effect.
s32 CmdVarsToSettings(platform::Hwnd hwnd, const CommandArgs&) {
    VarsToSettings();
    SaveVolumes();
    ApplyConfigChanges(hwnd);
    return 1;
}

s32 CmdClearReadMarks(platform::Hwnd, const CommandArgs&) {
    ClearReadMarks();
    return 1;
}

void PreludePrepareRedraw(platform::Hwnd hwnd, u8) { PrepareRedraw(hwnd, 1); }

}  // namespace velmora
