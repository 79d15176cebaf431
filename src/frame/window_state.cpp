/*
 * Suspends and resumes the game as its window is minimised, restored, deactivated or cut off by a
 * session lock. SuspendSound and ResumeSuspendedSound are the two halves used by both the minimise
 * and the lock paths. Full-screen changes are not made at once: StampAndPost notes the time and
 * posts a message, and OnFullScreenModeMessage keeps reposting it until the settle delay is over.
 * MinimiseState ties the handlers together, since each looks at it before asking for another
 * change.
 */
#include "frame/window_state.h"

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/screen_modes.h"
#include "frame/settings.h"
#include "media/movies.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/waits.h"
#include "text/hover_hints.h"
#include "text/message_box.h"
#include "text/system_buttons.h"

namespace velmora {

s32 MinimiseState = 0;
s32 WindowMinimised = 0;
s32 SessionLockCount = 0;
u32 ModeChangeStamp = 0;

namespace {

using namespace platform;

constexpr s32 kEffectChannels[] = {2, 3};
constexpr s32 kBackgroundVoiceChannels[] = {4, 5, 6};
constexpr s32 kLastEffectChannel = 7;
constexpr u32 WM_MBUTTONDBLCLK = 0x0209;
constexpr u32 kSessionConsoleConnect = 1;
constexpr u32 kSessionConsoleDisconnect = 2;
constexpr u32 kSessionLock = 7;
constexpr u32 kSessionUnlock = 8;

// The stamp is shared, so a new post also restarts the delay of a mode-change message still
// waiting in the queue.
void StampAndPost(u32 message, uptr wparam) {
    ModeChangeStamp = platform::Milliseconds();
    PostMessage(MainWindow, message, wparam, 0);
}

// Music paused; the last effect channel and the voice stopped; looping
// effects paused, the others stopped; background voices paused.
void SuspendSound(Hwnd hwnd) {
    PauseBgm();
    StopSound(hwnd, kLastEffectChannel, 0);
    for (s32 ch : kEffectChannels) {
        // Only a looping effect is worth pausing. One with restoreLoop of 0 or less is stopped,
        // and ResumeSuspendedSound does not start it again.
        if (SoundChannelTable[ch].restoreLoop > 0) PauseSound(hwnd, ch);
        else StopSound(hwnd, ch, 0);
    }
    for (s32 ch : kBackgroundVoiceChannels) PauseSound(hwnd, ch);
    StopSound(hwnd, kVoiceChannel, 0);
}

// The music and the looping channels go on where they were; a channel that
// was not paused (its sound ended or was stopped) starts its sound again.
void ResumeSuspendedSound() {
    // A result of 0 means that nothing was resumed; the track is then started anew, unless
    // CurrentBgmTrack is -1 for none.
    if (ResumeBgm(MainWindow) == 0 && CurrentBgmTrack != -1)
        PlayBgm(MainWindow, CurrentBgmTrack, CurrentBgmLoop, 0);
    for (s32 ch : kEffectChannels) {
        const SoundChannelRecord& r = SoundChannelTable[ch];
        if (ResumeSound(MainWindow, ch) == 0 && r.restoreLoop > 0)
            PlaySoundById(MainWindow, r.soundId, r.restoreLoop, 0, ch);
    }
    for (s32 ch : kBackgroundVoiceChannels) {
        // Here a recorded sound id of 0 or more is enough for a restart; restoreLoop is not
        // consulted as it is for the effects.
        if (ResumeSound(MainWindow, ch) == 0 && SoundChannelTable[ch].soundId >= 0)
            PlaySoundById(MainWindow, SoundChannelTable[ch].soundId, 1, 0, ch);
    }
}

void DropPendingMouseMessages(Hwnd hwnd) {
    Msg m;
    // The message range runs from mouse moves through the left, right and middle button messages;
    // each one found is removed until none is left.
    while (PeekMessage(&m, hwnd, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
    }
}

}  // namespace

sptr OnWindowSize(Hwnd hwnd, uptr kind, sptr size) {
    switch (kind) {
        case SIZE_MINIMIZED:
            // ToggleMoviePause flips the state, so the run state is tested first: 2 is paused here
            // and 1 is set going again on restore. A blind toggle could start a movie that was
            // already paused.
            if (GetMovieRunState() == 2) ToggleMoviePause();
            HideHint(hwnd, 0);
            WindowMinimised = 1;
            SkipMode = 0;
            SuspendSound(hwnd);
            UpdateHover(hwnd);
            return DefWindowProc(hwnd, WM_SIZE, kind, size);
        case SIZE_MAXIMIZED:
            IgnoreNextLeftRelease = 1;
            // Maximising serves as the way into full screen: the window is first put back to its
            // normal size, then the mode is switched.
            ShowWindow(MainWindow, SW_RESTORE);
            EnterFullScreen(hwnd, Settings.fsmodedef, ScreenMode);
            // Requests and mouse messages left over from the window are dropped, so that they do
            // not act on the game in full screen.
            CancelRequest = 0;
            ClickRequest = 0;
            DropPendingMouseMessages(hwnd);
            MoveModalPopup();
            return DefWindowProc(hwnd, WM_SIZE, kind, size);
        case SIZE_RESTORED:
            // While a popup is open the movie stays paused.
            if (GetMovieRunState() == 1 && PopupState == 0) ToggleMoviePause();
            return DefWindowProc(hwnd, WM_SIZE, kind, size);
        default: return 1;
    }
}

void OnQueryOpen(Hwnd) {
    WindowMinimised = 0;
    ForgetHoveredPanel();
    // Counted afresh from now, since the old deadline may have passed while the window was
    // minimised.
    AutoModeDeadline = TickCounter + GetAutoModeDelay(Settings.autolong);
    ResumeSuspendedSound();
    // The restore that follows resumes it.
    if (GetMovieRunState() == 2) ToggleMoviePause();
}

sptr OnFullScreenModeMessage(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    // While the message waits, 2 keeps OnActivateApp (which needs 0) and OnActivate (which needs
    // 1) from posting another change.
    MinimiseState = 2;
    // With a stamp of 1000 the message goes round the queue until the clock reaches 1256, and only
    // then is acted on.
    if (ElapsedSince(ModeChangeStamp + kModeChangeSettleMs) < 0) {
        PostMessage(hwnd, message, wparam, lparam);
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    if (message == MinimiseFullScreenMessage) {
        // During a session lock the display mode is left alone and the window is only minimised.
        if (SessionLockCount == 0) ChangeDisplayForMode(hwnd, 0);
        ShowWindow(MainWindow, SW_MINIMIZE);
        MinimiseState = 1;
    } else {
        HideHint(hwnd, 0);
        ShowWindow(MainWindow, SW_RESTORE);
        ChangeDisplayForMode(hwnd, Settings.fsmodedef);
        ShowWindow(hwnd, SW_SHOW);
        // Cleared before the focus is set, so an activation arising from that finds no suspended
        // state and posts no second restore.
        MinimiseState = 0;
        SetFocus(MainWindow);
    }
    return 0;
}

void OnActivateApp(Hwnd, uptr active, sptr) {
    ApplyImeState(active != 0 ? 1 : 0);
    // Only a running full-screen game on a single monitor gives way to another program; with more
    // monitors it stays up. A change already under way or a demo also rules it out.
    if (active == 0 && ScreenMode != 0 && GetSystemMetrics(SM_CMONITORS) == 1 && GameStarted != 0 &&
        EngineState == 0 && MinimiseState == 0 && DemoMode == 0)
        StampAndPost(MinimiseFullScreenMessage, 0);
}

void OnActivate(Hwnd hwnd, uptr wparam, sptr) {
    // The low word holds the activation kind; the high word tells whether the window is minimised
    // and must not enter the comparison.
    if (LoWord(wparam) == WA_INACTIVE) {
        HideHint(hwnd, 0);
        return;
    }
    if (MinimiseState == 1 && ScreenMode != 0) StampAndPost(RestoreFullScreenMessage, 1);
    if (ScreenMode != 0) SetWindowPos(MainWindow, ZOrder::Topmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawMenuBar();
}

void OnSessionChange(Hwnd hwnd, uptr code) {
    if (code == kSessionConsoleDisconnect || code == kSessionLock) {
        // Locks and disconnects nest: a lock followed by a disconnect counts 1, 2, and the two
        // returns count 1, 0. Only the first step up suspends and only the last step down resumes.
        if (++SessionLockCount != 1) return;
        if (IsMoviePlaying() != 0) StopMovie();
        if (DemoMode != 0 && DemoAbortable != 0) DemoAborted = 1;
        if (ScreenMode != 0) {
            // Set before the window is minimised, so that losing activation does not make
            // OnActivateApp post a minimise as well. The sound is suspended by OnWindowSize.
            MinimiseState = 1;
            ShowWindow(hwnd, SW_MINIMIZE);
        } else {
            HideHint(hwnd, 0);
            MinimiseState = 1;
            SkipMode = 0;
            // The window stays open in this case and gets no minimise message, so the sound has to
            // be suspended here.
            SuspendSound(hwnd);
        }
        return;
    }
    if (code == kSessionConsoleConnect || code == kSessionUnlock) {
        // An unlock without its lock (the program started while locked) is
        // no reason to resume anything.
        if (SessionLockCount == 0) return;
        if (--SessionLockCount != 0) return;
        if (ScreenMode != 0) {
            StampAndPost(RestoreFullScreenMessage, 0);
        } else if (!IsIconic(hwnd)) {
            // A window that is still minimised does not get here; its sound comes back through
            // OnQueryOpen when it is opened.
            MinimiseState = 0;
            AutoModeDeadline = TickCounter + GetAutoModeDelay(Settings.autolong);
            ResumeSuspendedSound();
        }
    }
}

s32 KeepRestoredWindowOnScreen(Hwnd hwnd, sptr window_pos) {
    // Only a window that touches no monitor is moved. The result 1 tells the caller that the
    // position was rewritten.
    if (MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL) != 0 || window_pos == 0) return 0;
    WindowPos* pos = reinterpret_cast<WindowPos*>(window_pos);
    const s32 cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    if (ScreenMode != 0) {
        pos->x = (cx - 2 * GetSystemMetrics(SM_CXDLGFRAME) - 800) / 2;
        pos->y = (cy - 2 * GetSystemMetrics(SM_CYDLGFRAME) - 600 - GetSystemMetrics(SM_CYCAPTION) -
                  GetSystemMetrics(SM_CYMENU)) /
                 2;
    } else {
        // On a 1920 by 1080 screen this gives x = (1920 - 800) / 2 = 560 and y = (1080 - 600) / 2
        // = 240.
        pos->x = (cx - 800) / 2;
        pos->y = (cy - 600) / 2;
    }
    return 1;
}

void MinimiseGame(Hwnd) {
    SkipMode = 0;
    AutoMode = 0;
    if (ScreenMode != 0) {
        StampAndPost(MinimiseFullScreenMessage, 0);
        CancelRequest = 0;
        ClickRequest = 0;
        KeyLatches.end = 0;
        // Set without waiting for the posted message, so a deactivation in the meantime does not
        // post a second one.
        MinimiseState = 1;
    } else {
        ShowWindow(MainWindow, SW_MINIMIZE);
        CancelRequest = 0;
        ClickRequest = 0;
        KeyLatches.end = 0;
    }
}

// The platform has no foreground lock to get round: nothing to attach.
void ForceForeground(Hwnd hwnd) { SetForegroundWindow(hwnd); }

s32 RegisterSessionNotification(Hwnd) {
    // Without notifications there is nothing to register for: as a success.
    if (HasBackend()) CurrentBackend().WatchSessionChanges(true);
    return 1;
}

s32 UnregisterSessionNotification(Hwnd) {
    if (HasBackend()) CurrentBackend().WatchSessionChanges(false);
    return 1;
}

void ResetWindowState() {
    MinimiseState = 0;
    WindowMinimised = 0;
    SessionLockCount = 0;
    ModeChangeStamp = 0;
}

}  // namespace velmora
