/*
 * Moves the program between its window and its two full-screen modes. EnterFullScreen and
 * LeaveFullScreen hide the window, let ChangeDisplayForMode set the display, change the window's
 * style and menu, reset the drawing device and show the window again. For a full-screen mode
 * ChangeDisplayForMode hands over to PlaceWindowOnMonitor, which works out the scale and letterbox
 * kept in the shared screen state. CheckColourDepth enters the stored mode at engine start, and
 * ApplyConfigChanges switches to a mode picked on the settings screen.
 */
#include "frame/screen_modes.h"

#include "base/format.h"
#include "base/sjis.h"
#include "frame/dialog_items.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/presenter.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/window_state.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "platform/message_box.h"
#include "platform/windows.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "text/buttons.h"
#include "text/system_buttons.h"

namespace velmora {

namespace {

using namespace platform;

constexpr s32 kSettingsScenario = 4;

// The text must already be Shift-JIS. MB_TOPMOST keeps the box above the main window, which full
// screen makes topmost.
void ShowFailureBox(const std::string& text_sjis) {
    MessageBox(MainWindow, text_sjis.c_str(), WarningBoxCaption().c_str(), MB_OK | MB_TOPMOST);
}

// The outer size that leaves a client area of 800 x 600. With a frame of 3 and a caption and menu
// of 19 each, it is 806 x 644.
Size WindowModeOuterSize() {
    return Size{800 + 2 * GetSystemMetrics(SM_CXDLGFRAME),
                600 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU)};
}

// Hides the window: its style loses WS_VISIBLE.
void HideForSwitch(Hwnd hwnd) { SetWindowStyle(hwnd, GetWindowStyle(hwnd) & ~(WS_VISIBLE | WS_MINIMIZE)); }

void ShowAgain(Hwnd hwnd) {
    ShowWindow(hwnd, SW_SHOW);
    MinimiseState = 0;
}

// The window gets its caption and menu back, at `WindowPosition`.
void BackToWindowStyle(Hwnd hwnd) {
    // This style holds no WS_VISIBLE bit, so the window stays hidden until the caller has placed
    // it and calls ShowWindow.
    SetWindowStyle(hwnd, kWindowModeStyle);
    ShowWindow(MenuBarWindow, SW_HIDE);
    SetMenu(MenuBarWindow, 0);
    SetMenu(hwnd, MainMenu);
}

// NoTopmost takes back the topmost place that PlaceWindowOnMonitor gave the window. The position
// is read from WindowPosition, so a caller coming from full screen must restore that first.
void PlaceInWindowMode(Hwnd hwnd) {
    Size outer = WindowModeOuterSize();
    SetWindowPos(hwnd, ZOrder::NoTopmost, WindowPosition.x, WindowPosition.y, outer.width, outer.height, 0);
}

// Only the scenario with this number has its button wait ended by a switch; elsewhere a switch
// leaves the wait alone.
void TellSettingsScenario() {
    if (ScriptPosition.scenario == kSettingsScenario) EndButtonWaitForScreenMode();
}

// An unlisted code gives an empty name, so the message then ends in "[]".
const char* DisplayChangeName(s32 code) {
    switch (code) {
        case DISP_CHANGE_RESTART: return "DISP_CHANGE_RESTART";
        case DISP_CHANGE_FAILED: return "DISP_CHANGE_FAILED";
        case DISP_CHANGE_BADMODE: return "DISP_CHANGE_BADMODE";
        case DISP_CHANGE_NOTUPDATED: return "DISP_CHANGE_NOTUPDATED";
        case DISP_CHANGE_BADFLAGS: return "DISP_CHANGE_BADFLAGS";
        case DISP_CHANGE_BADPARAM: return "DISP_CHANGE_BADPARAM";
        default: return "";
    }
}

}  // namespace

s32 EnterFullScreen(Hwnd hwnd, s32 new_mode, s32 old_mode) {
    HideForSwitch(hwnd);
    // Saved only when coming from window mode. Between modes 1 and 2 the window covers the
    // monitor, and the earlier place must survive for LeaveFullScreen.
    if (old_mode == 0) WindowedPosition = Point{WindowPosition.x, WindowPosition.y};
    if (ChangeDisplayForMode(hwnd, new_mode) == 0) {
        ScreenMode = 0;
        ShowAgain(hwnd);
        return 0;
    }
    SetWindowStyle(hwnd, WS_POPUP);
    SetMenu(hwnd, 0);
    MenuBarShown = 0;
    MinimiseState = 0;
    // Set before ResetDevice so that the new mode is in force during the reset; the failure path
    // below puts it back to 0.
    ScreenMode = new_mode;
    if (ResetDevice() == 0) {
        // The fallback gives up Direct3D too. The display, style, menu and place are restored
        // before the window is shown, and the message comes last, over a normal window.
        Direct3DActive = 0;
        Settings.nodx = 1;
        ChangeDisplayForMode(hwnd, 0);
        BackToWindowStyle(hwnd);
        PlaceInWindowMode(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        ScreenMode = 0;
        ShowFailureBox(Utf8ToSjis("スクリーンモードの変更に失敗しました。環境が対応していない可能性があります。"));
        MinimiseState = 0;
        return 0;
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    // A hidden text window goes with a hidden cursor in full screen; LeaveFullScreen shows the
    // cursor again under the same condition.
    if (TextWindowHidden != 0) ForceCursorVisible(0);
    SetForegroundWindow(hwnd);
    CentreCursorInWindow(hwnd);
    ScreenMode = new_mode;
    // Keeps the full-screen kind last entered, since ScreenMode itself returns to 0 in window
    // mode.
    Settings.fsmodedef = new_mode;
    TellSettingsScenario();
    return 1;
}

s32 LeaveFullScreen(Hwnd hwnd) {
    HideForSwitch(hwnd);
    if (ChangeDisplayForMode(hwnd, 0) == 0) {
        ShowAgain(hwnd);
        return 0;
    }
    BackToWindowStyle(hwnd);
    RedrawMenuBar();
    // The values come from the point EnterFullScreen saved, and must be in place before
    // PlaceInWindowMode reads them.
    WindowPosition = WindowPositionState{WindowedPosition.x, WindowedPosition.y, WindowedPosition.x, WindowedPosition.y};
    MenuBarShown = 1;
    PlaceInWindowMode(hwnd);
    CentreCursorInWindow(hwnd);
    ScreenMode = 0;
    if (ResetDevice() == 0) {
        ShowAgain(hwnd);
        return 0;
    }
    ShowWindow(hwnd, SW_SHOW);
    // The display came back to its own mode: every window repaints.
    InvalidateEveryWindow();
    UpdateWindow(hwnd);
    if (TextWindowHidden != 0) ForceCursorVisible(1);
    SetForegroundWindow(hwnd);
    TellSettingsScenario();
    return 1;
}

// Mode 0 returns the display to its own mode, 1 asks for 800 x 600, and any other value keeps the
// desktop's resolution. The full-screen modes end by placing the window. The result is 0 on
// failure.
s32 ChangeDisplayForMode(Hwnd hwnd, s32 mode) {
    Hmonitor monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MonitorInfo info;
    if (!GetMonitorInfo(monitor, &info)) return 0;
    s32 result = DISP_CHANGE_SUCCESSFUL;
    if (mode == 0) {
        result = ChangeDisplaySettingsEx(info.device_name.c_str(), nullptr, 0);
        LetterboxOffset = Point{0, 0};
        DisplayScale = 1.0f;
    } else if (mode == 1) {
        // A monitor that already runs at 800 x 600 needs no display change, only the placing.
        if (info.monitor.right - info.monitor.left == 800 && info.monitor.bottom - info.monitor.top == 600)
            return PlaceWindowOnMonitor(hwnd, monitor);
        DisplayMode found;
        s32 kind = FindFullScreenMode(info.device_name.c_str(), &found);
        if (kind == 0) return 0;
        // The refresh rate is requested only for kind 1, where it equals the current one;
        // otherwise the system chooses it.
        found.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | (kind == 1 ? DM_DISPLAYFREQUENCY : 0);
        // CDS_FULLSCREEN makes the change temporary, so the stored desktop mode remains for mode 0
        // to return to.
        result = ChangeDisplaySettingsEx(info.device_name.c_str(), &found, CDS_FULLSCREEN);
    } else {
        // Coming from mode 1 the display may still be at 800 x 600, so the desktop mode is
        // restored before the window is stretched over it.
        result = ChangeDisplaySettingsEx(info.device_name.c_str(), nullptr, 0);
    }
    if (result != DISP_CHANGE_SUCCESSFUL) {
        char text[64];
        FormatText(text, Utf8ToSjis("解像度の変更に失敗しました[%s]").c_str(), DisplayChangeName(result));
        ShowFailureBox(text);
        return 0;
    }
    if (mode == 0) return 1;
    // The monitor is looked up afresh, because the handle above was taken before the display
    // changed.
    return PlaceWindowOnMonitor(hwnd, MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
}

// Covers the monitor and fits the canvas inside it. On 1920 x 1080 the scale is 1.8, the picture
// 1440 x 1080 and each side bar 240 pixels, so LetterboxOffset.x is 240 / 1.8, cut to 133.
s32 PlaceWindowOnMonitor(Hwnd hwnd, Hmonitor monitor) {
    MonitorInfo info;
    if (!GetMonitorInfo(monitor, &info)) return 0;
    const Rect& m = info.monitor;
    const s32 mw = m.right - m.left, mh = m.bottom - m.top;
    SetWindowPos(MainWindow, ZOrder::Topmost, m.left, m.top, mw, mh, 0);
    SetWindowPos(MenuBarWindow, ZOrder::Topmost, m.left, m.top, mw, GetSystemMetrics(SM_CYMENUSIZE), 0);
    // ComputeFullScreenScale reads MonitorSize and sets HeightLimitsScale, so it must run between
    // this line and the branch below.
    MonitorSize = Size{mw, mh};
    float s = ComputeFullScreenScale();
    DisplayScale = s;
    if (HeightLimitsScale == 1) {
        PictureSize = Size{800 * mh / 600, mh};
        LetterboxOffset = Point{static_cast<s32>(static_cast<float>((mw - PictureSize.width) / 2) / s), 0};
    } else {
        PictureSize = Size{mw, 600 * mw / 800};
        LetterboxOffset = Point{0, static_cast<s32>(static_cast<float>((mh - PictureSize.height) / 2) / s)};
    }
    (void)hwnd;
    return 1;
}

// Takes the smaller ratio so that the whole canvas fits. Equal ratios take the first branch: 1600
// x 1200 gives 2.0 with the flag at 0 and no bars.
float ComputeFullScreenScale() {
    float sx = static_cast<float>(MonitorSize.width) / 800.0f;
    float sy = static_cast<float>(MonitorSize.height) / 600.0f;
    if (sx <= sy) {
        HeightLimitsScale = 0;
        return sx;
    }
    HeightLimitsScale = 1;
    return sy;
}

// Looks for 800 x 600 at the current colour depth and returns 1 for the current refresh rate, 2
// for 60 Hz, 3 for the last match and 0 for none. With modes at 60 and 75 Hz, a desktop at 75 gets
// 1 and a desktop at 144 gets 2.
s32 FindFullScreenMode(const char* device_name, DisplayMode* mode) {
    *mode = DisplayMode{};
    DisplayMode current;
    if (!EnumDisplaySettings(device_name, ENUM_CURRENT_SETTINGS, &current)) return 0;
    const bool nt = GetOsKind() >= 10;
    bool have_same = false, have_60 = false, have_last = false;
    DisplayMode same, at_60, last;
    DisplayMode m;
    for (s32 i = 0; EnumDisplaySettings(device_name, i, &m); ++i) {
        if (m.width != 800 || m.height != 600 || m.bits_per_pixel != current.bits_per_pixel) continue;
        last = m;
        have_last = true;
        // Below that system kind refresh rates are not compared, so only the last match can be
        // returned.
        if (!nt) continue;
        if (m.frequency == current.frequency) {
            same = m;
            have_same = true;
        }
        if (m.frequency == 60) {
            at_60 = m;
            have_60 = true;
        }
    }
    if (have_same) {
        *mode = same;
        return 1;
    }
    if (have_60) {
        *mode = at_60;
        return 2;
    }
    if (have_last) {
        *mode = last;
        return 3;
    }
    return 0;
}

DisplayMode GetCurrentDisplayMode(const char* device_name) {
    DisplayMode m;
    if (!EnumDisplaySettings(device_name, ENUM_CURRENT_SETTINGS, &m)) return DisplayMode{};
    return m;
}

DisplayMode GetWindowMonitorMode(Hwnd hwnd) {
    MonitorInfo info;
    if (!GetMonitorInfo(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) return DisplayMode{};
    return GetCurrentDisplayMode(info.device_name.c_str());
}

namespace {

constexpr u32 kColourDepthDialog = 160;
constexpr u32 kDontWarnAgain = 1123;
constexpr u32 kYesButton = 1;
constexpr u32 kNoButton = 2;

sptr ColourDepthDialogProc(Hwnd dialog, u32 message, uptr wparam, sptr) {
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, kDontWarnAgain, Settings.nfcolor != 0 ? BST_CHECKED : BST_UNCHECKED);
        FocusDialogItem(dialog, kNoButton);
        // By the Win32 convention, 0 here says the focus has already been set, so the dialog keeps
        // it on the No button.
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    switch (LoWord(wparam)) {
        case kDontWarnAgain:
            // The setting changes as soon as the box is clicked and stays changed whichever button
            // then closes the dialog.
            Settings.nfcolor = Settings.nfcolor != 0 ? 0 : 1;
            CheckDlgButton(dialog, kDontWarnAgain, Settings.nfcolor != 0 ? BST_CHECKED : BST_UNCHECKED);
            return 1;
        case kYesButton: EndDialog(dialog, IDYES); return 1;
        case kNoButton: EndDialog(dialog, IDNO); return 1;
        default: return 0;
    }
}

}  // namespace

s32 ShowColourDepthDialog(Hwnd owner) {
    if (Settings.nfcolor != 0) return IDNO;
    return static_cast<s32>(DialogBoxParam(kColourDepthDialog, owner, &ColourDepthDialogProc, 0));
}

// Depths of 8 bits or less stop the engine, and 9 to 23 bits ask first. At 24 or more nfcolor is
// cleared, so the question returns if the depth later drops. A depth of 0 means it could not be
// read, and the checks are skipped.
void CheckColourDepth(Hwnd hwnd) {
    s32 bits = GetWindowMonitorMode(hwnd).bits_per_pixel;
    if (bits != 0) {
        if (bits >= 24) Settings.nfcolor = 0;
        if (bits <= 8) {
            ShowWarning(hwnd, 2, "");
            EngineState = 3;
            return;
        }
        // nfcolor is tested before the call because ShowColourDepthDialog answers IDNO when the
        // warning is turned off, which would stop the engine here.
        if (bits < 24 && Settings.nfcolor == 0 && LaunchMode != 3 && ShowColourDepthDialog(kNoWindow) != IDYES) {
            EngineState = 3;
            return;
        }
    }
    if (ScreenMode != 0) {
        // Passing the mode as its own predecessor keeps EnterFullScreen from saving a window
        // position.
        EnterFullScreen(hwnd, ScreenMode, ScreenMode);
    } else {
        SetMenu(MainWindow, MainMenu);
        RedrawMenuBar();
        MenuBarShown = 1;
    }
}

void ApplyConfigChanges(Hwnd hwnd) {
    if (Settings.se == 0) StopSoundEffects(hwnd);
    if (Settings.bgm != 0) {
        PlayBgm(hwnd, CurrentBgmTrack, CurrentBgmLoop, 0);
    } else {
        StopBgm(hwnd);
    }
    if (Settings.hint >= 0 && Settings.hint <= 2) SetVarBits(247, 0x18, static_cast<u32>(Settings.hint));
    UpdateSystemButtons(hwnd, -1, -1, -1, -1, 1);
    // The settings screen has already written its choice to ScreenMode. The old value is put back
    // so that the switch starts from the mode really in force and records the new one itself. For
    // 0 to 2 the call is EnterFullScreen(hwnd, 2, 0).
    if (PreviousScreenMode != ScreenMode) {
        s32 wanted = ScreenMode;
        ScreenMode = PreviousScreenMode;
        if (wanted == 0) {
            LeaveFullScreen(hwnd);
        } else {
            EnterFullScreen(hwnd, wanted, PreviousScreenMode);
        }
    }
}

void ResetScreenModes() {
    PreviousScreenMode = 0;
    MonitorSize = Size{};
    DisplayScale = 1.0f;
    HeightLimitsScale = 0;
    PictureSize = Size{800, 600};
    LetterboxOffset = Point{};
    Direct3DActive = 0;
}

}  // namespace velmora
