/*
 * Takes the program from its first check to its last release. WinMain runs InitProcess, reads the
 * command line, prepares folders and settings, creates the windows and the timer, and hands over
 * to RunGame. RunGame builds the engine once, then resets the game state, loads the start scenario
 * and runs the script in a loop until a quit. Each stage returns 0 to stop the ones after it.
 * Teardown is written to work after a partial start, and a program named in ExitLaunch is started
 * only after the instance lock is released.
 */
#include "frame/presenter.h"
#include "frame/screen_modes.h"
#include "frame/startup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/archive.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/system_info.h"
#include "frame/window_state.h"
#include "graphics/alpha_runs.h"
#include "graphics/image_cache.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "media/movies.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "script/system_save.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/backlog_viewer.h"
#include "text/button_screen.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"
#include "text/hover_hints.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {


namespace {

constexpr const char* kInstanceName = "velmora-single-instance";
constexpr u32 kMainIcon = 144;
constexpr u32 kMainMenuId = 101;
constexpr u32 kMainWindowStyle = 0xCB0000;  // caption, system menu, minimise and maximise boxes
constexpr size_t kSbufferSize = 200000;
constexpr s32 kRowCount = 600;

// Set only once SetTimer has succeeded, so teardown does not kill a timer that was never made.
bool g_timer_set = false;
// Remembers that InitEngine turned the screen saver off, so ShutdownEngine turns it on again only
// in that case.
bool g_screen_saver_was_active = false;


std::string WarningCaption() { return std::string(ProductTitle()) + Utf8ToSjis("　警告"); }

// A lone "/" is kept because the loop stops at length 1. A final backslash byte may be the second
// half of a Shift-JIS character, as in 0x95 0x5C, and then it belongs to the name. "/" needs no
// such test, since its code is below the range of second bytes.
void StripTrailingSeparator(char* path) {
    size_t len = std::strlen(path);
    while (len > 1 && (path[len - 1] == '/' || (path[len - 1] == '\\' && !SjisIsLeadAt(path, len - 2)))) {
        path[--len] = '\0';
    }
}

platform::sptr MenuBarProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    return MenuBarWndProc(hwnd, message, wparam, lparam);
}

platform::sptr ModalProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    return ModalPopupWndProc(hwnd, message, wparam, lparam);
}

}  // namespace


// Returns 0 only when InitProcess fails, in which case no window exists yet. After that the
// teardown runs whether or not the game started, and the result is 1.
s32 WinMain(const std::string& command_line) {
    if (InitProcess() == 0) return 0;
    ParseCommandLine(command_line.c_str());
    if (PrepareEnvironment() != 0 && CreateMainWindowAndTimer() != 0) RunGame(MainWindow);
    DestroyMainWindowAndTimer(MainWindow);
    if (ExitLaunch.launch != 0) {
        // Released before the launch so that the lock is free when the other program starts.
        ReleaseInstanceMutex();
        if (OpenWithShell(ExitLaunch.program, ExitLaunch.parameters, ExitLaunch.folder) == 0) {
            ShowWarning(platform::kNoWindow, ExitLaunch.warning_kind, "");
        }
    }
    return 1;
}

// Takes the instance lock first, so a second copy leaves before touching anything else. Then it
// fills GameFolder and SystemFolder, which later stages read, and puts the tables and state words
// into their starting values.
s32 InitProcess() {
    if (AcquireInstanceMutex() == 0) return 0;  // a second copy ends silently
    DeleteInstallerLeftovers();
    if (CheckCpuSupport() == 0) return 0;
    ScriptPosition.scenario = -1;

    std::string folder;
    if (!platform::GetCurrentFolder(&folder)) {
        FatalError(platform::kNoWindow, 15, "");
        return 0;
    }
    if (folder.size() + kPathNameRoom > sizeof GameFolder) {
        // The refusal comes from the length check and not from a failed system call, so the error
        // code is set by hand before the message.
        platform::SetLastError(ENAMETOOLONG);
        FatalError(platform::kNoWindow, 15, "");
        return 0;
    }
    CopyText(GameFolder, sizeof GameFolder, folder.c_str());
    StripTrailingSeparator(GameFolder);
    if (!platform::GetSystemFolder(&folder)) {
        FatalError(platform::kNoWindow, 15, "");
        return 0;
    }
    CopyText(SystemFolder, sizeof SystemFolder, folder.c_str());
    StripTrailingSeparator(SystemFolder);

    if (InitMovieSystem() == 0) return 0;

    ClearSurfaceHandles();
    ClearButtonTable();
    ClearMessageQueue();
    ClearThumbnailButtonTable();
    DemoMode = 0;
    GameStarted = 0;
    MessageWindowId = 0;
    MenuWaitState = 0;
    BacklogWriteIndex = 0;
    ChoiceSkinPicture = 0;
    ExitLaunch.launch = 0;
    CurrentVoiceId = -1;
    HoveredPopupItem = -1;
    ForgetSystemPartPictures();
    ForgetTextPanelPictures();
    ShownSlotThumbnail = -100;
    return 1;
}

// The lock lives in the save folder, so two copies that share saves (two
// logins with one documents folder included) cannot both run; a save folder
// that cannot hold it gives way to the program's private folder.
s32 AcquireInstanceMutex() {
    platform::SleepFor(1);
    const std::string name = std::string(kInstanceName) + ".lock";
    platform::InstanceLock lock = platform::InstanceLock::Unavailable;
    // When the save folder cannot be made, the lock stays Unavailable and the private folder below
    // is tried. A lock held elsewhere does not lead there, or a second copy could start with a
    // lock of its own.
    if (MakeSaveFolder() != 0) lock = platform::AcquireInstanceLock(platform::ResolvePath(SaveFolder), name, 1000);
    if (lock == platform::InstanceLock::Unavailable) {
        // Kept because the PrivateFolder call may change the last error. With no private folder
        // either, the first reason is restored for the message.
        s32 error = platform::LastError();
        std::string own = platform::PrivateFolder(true);
        if (!own.empty()) lock = platform::AcquireInstanceLock(own, name, 1000);
        else platform::SetLastError(error);
    }
    if (lock == platform::InstanceLock::Acquired) return 1;
    if (lock == platform::InstanceLock::HeldElsewhere) return 0;  // a second copy ends silently
    // Ending without a word would look like a second copy.
    s32 code = platform::LastError();
    std::string text = Utf8ToSjis("多重起動を確認するファイルが作成できませんでした。\n起動を中止します。");
    platform::MessageBox(platform::kNoWindow, text.c_str(), WarningCaption().c_str(), platform::MB_OK);
    ShowSystemError(platform::kNoWindow, code, SaveFolder);
    // Marks a real failure; a second copy ends without setting it.
    ExitStatus = 1;
    return 0;
}

void ReleaseInstanceMutex() { platform::ReleaseInstanceLock(); }

// Only in the program's own folder: the shared temporary folder holds files
// of every program, and a "setup.lst" there is not ours to delete.
void DeleteInstallerLeftovers() {
    std::string own = platform::PrivateFolder(false);
    if (own.empty()) return;
    std::string folder = platform::EnginePathFromNative(own);
    char path[kPathSize];
    // A path that does not fit the buffer is skipped, so a cut name is never deleted.
    if (JoinPath(path, sizeof path, folder.c_str(), "setup.lst")) platform::DeleteFileAt(path);
    if (JoinPath(path, sizeof path, folder.c_str(), "orlenkCopy.exe")) platform::DeleteFileAt(path);
}

// Only bit 0 of the probe result is required.
s32 CheckCpuSupport() {
    if (ProbeCpuFeatures() & 1u) return 1;
    std::string text = Utf8ToSjis("ＣＰＵの機能が基準を満たしません。\n起動を中止します。");
    platform::MessageBox(platform::kNoWindow, text.c_str(), ProductTitle(), platform::MB_TOPMOST);
    return 0;
}

// Only the arguments are searched: a program path on this system may well
// contain "/s" or "/b".
void ParseCommandLine(const char* command_line) {
    LaunchMode = 1;
    if (command_line == nullptr) return;
    if (SjisFind(command_line, "/s") != nullptr) {
        LaunchMode = 2;
    } else if (SjisFind(command_line, "/b") != nullptr) {
        LaunchMode = 3;
    }
}

// A 0 means the game must not start: either ExitLaunch now names a program for WinMain to open, or
// a warning has been shown.
s32 PrepareEnvironment() {
    if (PrepareSaveFolder() == 0) {
        if (FindGameDisc(0) != 0) {
            size_t len = std::strlen(DiscRoot);
            bool has_sep = len > 0 && (DiscRoot[len - 1] == '\\' || DiscRoot[len - 1] == '/');
            // The separator is added only when the root lacks one: "D:\" and "D:" both give a
            // single backslash before the file name.
            FormatText(ExitLaunch.program, has_sep ? "%s%s" : "%s\\%s", DiscRoot, "orlenkLauncher.exe");
            CopyText(ExitLaunch.folder, sizeof ExitLaunch.folder, DiscRoot);
            ExitLaunch.parameters[0] = '\0';
            ExitLaunch.warning_kind = 0;
            ExitLaunch.launch = 1;
        } else {
            ShowWarning(platform::kNoWindow, 0, " ");
        }
        return 0;
    }
    SetVarBits(247, 1u << 5, 0);
    // PrepareSaveFolder has already named the machine's registry file, which this call reads.
    LoadRegistrySettings();
    // The desktop's key state as well: a Ctrl held since before the start
    // need not have reached the program as a key message.
    if (platform::GetAsyncKeyState(platform::VK_CONTROL) != 0 || platform::IsKeyHeldOnDesktop(platform::VK_CONTROL)) {
        std::string text = Utf8ToSjis("DirectXを使用しますか。");
        std::string caption = WarningCaption();
        s32 answer = platform::MessageBox(platform::GetDesktopWindow(), text.c_str(), caption.c_str(), platform::MB_YESNO);
        if (answer == platform::IDYES) {
            Settings.nodx = 0;
        } else {
            Settings.nodx = 1;
            if (ScreenMode == 2) ScreenMode = 1;
        }
    }
    return 1;
}

// When the timer fails, the windows are left standing for WinMain, which calls
// DestroyMainWindowAndTimer in either case.
s32 CreateMainWindowAndTimer() {
    g_timer_set = false;
    LoadSystemSave(platform::kNoWindow);
    if (CreateMainWindows() == 0) {
        FatalError(platform::kNoWindow, 5, "");
        return 0;
    }
    // Timer 1 asks for a call to OnTimerTick every 50 milliseconds.
    if (platform::SetTimer(MainWindow, 1, 50, &OnTimerTick) == 0) {
        FatalError(MainWindow, 6, "");
        return 0;
    }
    g_timer_set = true;
    return 1;
}

// Creates the main window first, since it is passed as the owner of the menu bar and modal
// windows. The main and modal windows are required; a missing menu bar window does not stop the
// start.
s32 CreateMainWindows() {
    using namespace platform;
    MainMenu = LoadMenuResource(kMainMenuId);
    MenuBarShown = 1;

    WindowClassDesc main_class;
    main_class.name = kProductShortName;
    main_class.proc = &MainWndProc;
    main_class.style = CS_HREDRAW | CS_VREDRAW;
    main_class.icon = kMainIcon;
    main_class.menu = kMainMenuId;
    main_class.brush = 0x000000;
    main_class.has_brush = true;
    if (!RegisterWindowClass(main_class)) return 0;

    Rect frame{0, 0, 800, 600};
    // Grows the 800 x 600 client rectangle by frame, caption and menu. Its left and top become
    // negative, so the size is taken as differences.
    AdjustWindowRect(&frame, kMainWindowStyle, true);
    // The style has no WS_VISIBLE bit: the window stays hidden until ShowMainWindow or a
    // screen-mode switch shows it.
    MainWindow = CreateWindowRecord(0, kProductShortName, ProductTitle(), kMainWindowStyle, WindowPosition.x,
                                    WindowPosition.y, frame.right - frame.left, frame.bottom - frame.top, kNoWindow,
                                    MainMenu);

    WindowClassDesc menu_class;
    menu_class.name = "MENU";
    menu_class.proc = &MenuBarProc;
    menu_class.menu = kMainMenuId;
    menu_class.brush = 0xFFFFFF;
    menu_class.has_brush = true;
    RegisterWindowClass(menu_class);
    if (MainWindow != kNoWindow) {
        MenuBarWindow = CreateWindowRecord(0, "MENU", "MENU", WS_POPUP, 0, 0, 800, kMenuHeight, MainWindow, 0);
    }

    WindowClassDesc modal_class;
    modal_class.name = "Modal";
    modal_class.proc = &ModalProc;
    RegisterWindowClass(modal_class);
    if (MainWindow != kNoWindow) {
        ModalWindow = CreateWindowRecord(WS_EX_TOOLWINDOW, "Modal", "Modal", WS_POPUP, 200, 0, 100, 100, MainWindow, 0);
    }

    if (MainWindow == kNoWindow) return 0;
    if (ModalWindow == kNoWindow) {
        // The main window is of no use without the modal one. Clearing the handle keeps the later
        // teardown from using a destroyed window.
        DestroyWindow(MainWindow);
        MainWindow = kNoWindow;
        return 0;
    }
    HideTextWindow(-1, 1);
    ChoiceBoxClosed = 2;
    FaceLayer.hidden = 1;
    ScreenBlanked = 1;
    return 1;
}

// Each pass of the loop is one run of scenario 5. A return to a menu also stops the script with
// EngineState 3, but its ReturnTarget is not 0, so the loop goes round again.
s32 RunGame(platform::Hwnd hwnd) {
    if (InitEngine(hwnd) == 0) {
        ShutdownEngine(hwnd);
        return 0;
    }
    for (;;) {
        platform::SleepFor(1);
        ResetGameState(hwnd);
        if (LoadScenario(hwnd, 5, 0) == 0) {
            // A scenario archive that is there but damaged, empty or cut short
            // ends the game with a message naming it; only a missing one (the
            // disc prompt was cancelled) ends it quietly.
            if (EngineState != 3 && platform::FileExists(PathBuffer)) FatalError(hwnd, kFatalFileOpen, PathBuffer);
            break;
        }
        RunScript(hwnd, 0);
        // A confirmed quit, a fatal error or the window system's quit ends the
        // game; every other return starts a fresh run of the start scenario.
        if (EngineState == 3 && ReturnTarget == 0) break;
        if (QuitReceived != 0) break;
        // An Enter latched in the run that just ended must not act in the next one.
        KeyLatches.enter = 0;
    }
    // Written while the engine buffers still exist; ShutdownEngine frees them below.
    WriteSystemSave(hwnd);
    GameStarted = 0;
    platform::ShowWindow(hwnd, platform::SW_HIDE);
    // The display goes back to its own mode after the window is hidden.
    if (ScreenMode != 0) ChangeDisplayForMode(hwnd, 0);
    ShutdownEngine(hwnd);
    return 1;
}

// Builds the engine in dependency order: sound, buffers and surfaces, interface images, then the
// display. On 0 the caller runs ShutdownEngine, which releases whatever was made before the
// failure.
s32 InitEngine(platform::Hwnd hwnd) {
    RegisterSessionNotification(hwnd);
    ReadExeVersion();
    if (InitSound(hwnd) == 0) {
        FatalError(hwnd, 17, "");
        return 0;
    }
    if (CreateEngineBuffers(hwnd) == 0) {
        // RunGame's ShutdownEngine will free the same buffers again, which FreeEngineBuffers
        // permits.
        FreeEngineBuffers(hwnd);
        return 0;
    }
    g_screen_saver_was_active = platform::ScreenSaverActive();
    if (g_screen_saver_was_active) platform::SetScreenSaverActive(false);

    SetVarBits(247, 1u << 2, Settings.hair != 0 ? 1 : 0);
    MinimiseState = 0;
    SetVarBits(15, 1u, 0);
    ClickRequest = 0;
    CancelRequest = 0;
    KeyLatches = KeyLatchSet{};
    CtrlSkipFlag = 0;
    WindowMinimised = 0;
    ScreenEffectMode = 0;
    ClearLocalVars();

    ScriptPosition.scenario = -1;
    PageLineCount = 0;
    BackgroundId = 0;
    PreviousBackgroundId = 0;
    LeaveScriptFlag = 0;
    ScenePreparing = 0;
    SceneHidden = 0;
    BlankColour = 0;

    // The zero position and size are ignored because of the two flags; only the stacking order
    // changes.
    platform::SetWindowPos(MainWindow, ScreenMode != 0 ? platform::ZOrder::Topmost : platform::ZOrder::Top, 0, 0, 0,
                           0, platform::SWP_NOMOVE | platform::SWP_NOSIZE);
    for (s32& w : VisibleWindowList) w = -1;
    CurrentTextWindow = 0;

    if (LoadInterfaceImages(hwnd) == 0) return 0;

    SetGlyphAntialias(Settings.chranti);
    HoveredPopupItem = -1;
    FindNewestSave(hwnd);
    SceneReplayMode = 0;

    if (InitVirtualFullScreen() == 0) RestoreDeviceState();
    // This also enters the stored full-screen mode. It reports a refusal only through EngineState
    // 3, which is tested after the window has been shown.
    CheckColourDepth(hwnd);
    ShowMainWindow();
    if (EngineState == 3) return 0;
    RandomBelow(1);  // stirs the generator once before the first run
    return 1;
}

// Stops at the first failure and leaves the earlier allocations in place; InitEngine frees them.
s32 CreateEngineBuffers(platform::Hwnd hwnd) {
    TimeMark = platform::Milliseconds();
    sbuffer = static_cast<u8*>(AllocOrDie(hwnd, kSbufferSize));
    if (sbuffer == nullptr) {
        FatalError(hwnd, 0, "sbuffer");
        return 0;
    }
    SbufferSize = kSbufferSize;
    struct SurfaceSpec {
        const char* name;
        s32 index;
        s32 width;
        s32 height;
    };
    // Each entry gives a name for the error message, the surface index and the size. The 4800 rows
    // of "anmbuf" equal eight screens of 600, and the 1600 columns of "svlistbuf" equal ten widths
    // of "svbuf".
    static constexpr SurfaceSpec kSurfaces[] = {
        {"mainbuf", 0, 800, 600},   {"backbuf", 1, 800, 600}, {"virtualbuf", 23, 800, 600},
        {"anmbuf", 2, 800, 4800},   {"cgbuf", 8, 800, 600},   {"cgbuf3", 10, 800, 600},
        {"svlistbuf", 30, 1600, 120}, {"svbuf", 32, 160, 120},
    };
    for (const SurfaceSpec& s : kSurfaces) {
        if (CreateSurface(hwnd, s.width, s.height, 24, s.index) == 0) {
            FatalError(hwnd, 0, s.name);
            return 0;
        }
    }
    if (AllocArchiveBuffers(hwnd) == 0) return 0;
    SavePageWorkBuffer = static_cast<u8*>(AllocOrDie(hwnd, kSavePageFileSize));
    if (SavePageWorkBuffer == nullptr) return 0;
    // One row pointer for each of the 600 rows, sized for this machine's pointers.
    RowPointerArray = static_cast<void**>(AllocOrDie(hwnd, kRowCount * sizeof(void*)));
    if (RowPointerArray == nullptr) return 0;
    return 1;
}

// Stops at the first part that fails. InitEngine calls it after CreateEngineBuffers, so the
// surfaces exist by then.
s32 LoadInterfaceImages(platform::Hwnd hwnd) {
    if (LoadSystemParts(hwnd) == 0) return 0;
    if (LoadTextWindowPanels(hwnd, 0, 0) == 0) return 0;
    if (LoadChoiceSkin(hwnd) == 0) return 0;
    if (BuildWipeTile(hwnd) == 0) return 0;
    return 1;
}

// Turns the launch mode into the script's bits: "/b" gives 2, "/s" gives 1 and a plain start 0.
// Afterwards only mode 3 is kept, and the others become 0.
void ShowMainWindow() {
    ForceForeground(MainWindow);
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
    MenuBarShown = 0;
    u32 kind = 0;
    if (LaunchMode == 3) kind = 2;
    else if (LaunchMode == 2) kind = 1;
    SetVarBits(249, 0x1C0, kind);
    if (LaunchMode != 3) LaunchMode = 0;
}

// Brings the game back to its state before a run: it saves the system data, drops the scene,
// clears the page and backlog, blanks the screen, silences the sound and enables the buttons
// again. It runs before every pass, the first one included, so it must also work when there is
// nothing to drop.
void ResetGameState(platform::Hwnd hwnd) {
    SetVarBits(247, 1u << 6, 0);
    UpdateSystemButtons(hwnd, -1, 0, -1, -1, -1);
    // Stays at 1 while the scene is torn down and returns to 0 after the blank frame has been
    // shown.
    MinimiseState = 1;
    WriteSystemSave(hwnd);
    ResetSceneObjects(hwnd);
    FreeButtonScreen();

    BackgroundId = 0;
    LeaveScriptFlag = 0;
    ScenePreparing = 0;
    SceneHidden = 0;
    BlankColour = 0;
    // A request the player made in the last pump of the run is asked in the
    // next run's first pump; dropping it here would make a start scenario
    // that ends at once impossible to close.
    if (EngineState != 2) {
        ReturnTarget = 0;
        EngineState = 0;
    }
    IndicatorBlinkTick = 0;
    TickCounter = 0;
    ShakeMode = 0;
    ShakeStepTick = 0;
    // A run that ended inside a call leaves no frame behind.
    ScriptCallStack.depth = 0;
    PageLineCount = 0;
    ScreenEffectMode = 0;
    ScriptPosition.scenario = -1;

    ResetPageBufferAndBacklog();
    SetVarBits(15, 1u, 0);

    ChoiceBoxClosed = 2;
    FaceLayer.hidden = 1;
    FaceLayer.id = -1;
    CloseCurrentTextWindow(hwnd, 1);
    ClearSurface(hwnd, 0);
    CurrentTextWindow = 0;
    HideTextWindow(-1, 0);
    // Uploads the frame, marks the whole window for repainting and has it painted at once, so the
    // last picture is gone before the next scenario loads.
    UploadFrameToTextures(MainWindow, SurfaceImage(23), nullptr);
    platform::InvalidateRect(MainWindow, nullptr);
    platform::UpdateWindow(MainWindow);

    CurrentVoiceId = -1;
    StopAllChannels(hwnd);
    CurrentBgmTrack = -1;
    CurrentMovie = -1;

    MinimiseState = 0;
    AutoMode = 0;
    SkipMode = 0;
    BacklogOpen = 0;
    UpdateCursor(hwnd, platform::kNoCursor);
    SetVarBits(247, 1u << 13, 0);
    DemoAbortable = 0;
    DemoMode = 0;

    // Full screen may have left the cursor hidden or confined, so it is shown and its clipping
    // rectangle removed.
    if (ScreenMode != 0) {
        ForceCursorVisible(1);
        platform::ClipCursor(nullptr);
    }

    UpdateSystemButtons(hwnd, -1, 1, -1, -1, -1);
    ScriptSaveAllowed = 1;
    SystemButtonEnable[4] = 1;
    ClickWaitState = 0;
    UnduckBgm(hwnd);
}

// Also called after a failed InitEngine, so it must cope with an engine that was only partly
// built.
void ShutdownEngine(platform::Hwnd hwnd) {
    DeleteTextFonts();
    FreeEngineBuffers(hwnd);
    ShutdownSound(hwnd);
    if (g_screen_saver_was_active) {
        platform::SetScreenSaverActive(true);
        // Cleared so that a second shutdown does not switch the screen saver on again.
        g_screen_saver_was_active = false;
    }
    RestoreMenuAnimation();
    ReleaseDirect3D();
}

// Every release tolerates what was never made or was freed already, so a
// second call is harmless.
void FreeEngineBuffers(platform::Hwnd hwnd) {
    ReleaseSceneImages(hwnd);
    FreeButtonScreen();
    ReleaseTextWindowImages();
    FreeArchiveBuffers(hwnd);
    FreeGlyphBuffers();
    FreeMem(hwnd, sbuffer);
    // Each pointer is cleared after its release, so a repeated call does not free the same block
    // twice.
    sbuffer = nullptr;
    SbufferSize = 0;
    FreeMem(hwnd, SavePageWorkBuffer);
    SavePageWorkBuffer = nullptr;
    FreeMem(hwnd, RowPointerArray);
    RowPointerArray = nullptr;
    FreeSoundDecoderBuffers();
    DestroyAllSurfaces(hwnd);
    ClearImageCache();
    FreeAllImages();
    ClearGlyphCache();
    FreeImageRunCache();
    UnregisterSessionNotification(hwnd);
}

// Called even when no window was made. The flag guards the timer and IsWindow guards the window;
// the timer is stopped first, while its window still exists.
s32 DestroyMainWindowAndTimer(platform::Hwnd hwnd) {
    if (g_timer_set) {
        platform::KillTimer(hwnd, 1);
        g_timer_set = false;
    }
    ExitMovieSystem();
    if (platform::IsWindow(hwnd)) platform::DestroyWindow(hwnd);
    if (hwnd == MainWindow) MainWindow = platform::kNoWindow;
    return 1;
}

// Puts the start-up variables back to their values before WinMain. It releases nothing, so the
// windows, the timer and the engine must be gone already.
void ResetStartupState() {
    LaunchMode = 1;
    GameFolder[0] = '\0';
    SystemFolder[0] = '\0';
    ExitLaunch = ExitLaunchRecord{};
    ExitLaunch.program[0] = ExitLaunch.folder[0] = ExitLaunch.parameters[0] = '\0';
    MainWindow = platform::kNoWindow;
    ModalWindow = platform::kNoWindow;
    MainMenu = 0;
    GameStarted = 0;
    ExitStatus = 0;
    g_timer_set = false;
    g_screen_saver_was_active = false;
}

}  // namespace velmora
