// The seam between the engine and the machine. A backend supplies raw events
// and raw output only; every window-system semantic (queue, timers, key state,
// windows, cursors) lives in the shared platform code that calls it.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/display.h"
#include "platform/presenter.h"
#include "platform/sound_device.h"
#include "platform/win_defs.h"

namespace velmora::platform {

class HttpClient;
enum class ClipboardStep : u8 { Alloc, Lock, Open, Empty, Set };

// One raw input or window event, as the machine reports it. Coordinates are
// client coordinates of `hwnd`.
struct RawEvent {
    enum class Kind : u8 {
        KeyDown,       // vk, repeat, extended
        KeyUp,         // vk, extended
        Text,          // text: UTF-8 from the text-input service
        MouseMove,     // x, y
        ButtonDown,    // vk (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON), x, y
        ButtonUp,      // vk, x, y
        Wheel,         // delta: positive away from the user, 120 per notch
        CloseRequest,  // the window manager's close button
        FocusGained,
        FocusLost,
        Minimised,
        Restored,
        Maximised,     // the window manager's maximise
        Exposed,       // the window's pixels need painting again
        Moved,         // x, y: the client area's new top-left corner on the screen
        Quit,          // the session asks the program to end
        Session,       // delta: a session change code (lock 7, unlock 8, ...)
        Composition,   // text: UTF-8 the input method is still composing ("" when it ends)
    };
    Kind kind = Kind::MouseMove;
    Hwnd hwnd = kNoWindow;
    u32 vk = 0;
    bool repeat = false;
    bool extended = false;
    s32 x = 0;
    s32 y = 0;
    s32 delta = 0;
    std::string text;
};

// What a window looks like to the machine.
struct WindowView {
    std::string title_utf8;
    Rect frame;  // outer rectangle in screen coordinates
    Rect client; // client rectangle in screen coordinates
    u32 style = 0;
    u32 ex_style = 0;
    Hwnd owner = kNoWindow;
    bool visible = false;
    bool minimised = false;
    bool topmost = false;
    bool top_level = false;  // the program's main (captioned) window
    s32 menu_height = 0;     // the menu strip just above the client area
};

struct MessageBoxRequest {
    Hwnd owner = kNoWindow;
    std::string text_utf8;
    std::string caption_utf8;
    u32 flags = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The millisecond clock (wraps at 2^32) and sleeping.
    virtual u32 Milliseconds() = 0;
    virtual void Sleep(u32 ms) = 0;
    // The calendar time, seconds since 1970 (UTC).
    virtual s64 CalendarSeconds();

    // Appends the raw events that arrived since the last call. Never blocks.
    virtual void PollEvents(std::vector<RawEvent>& out) = 0;

    // Window operations; the shared core keeps the records and tells the
    // backend what changed.
    virtual void WindowCreated(Hwnd, const WindowView&) {}
    virtual void WindowChanged(Hwnd, const WindowView&) {}
    virtual void WindowDestroyed(Hwnd) {}
    virtual void BringToFront(Hwnd) {}
    // The size of the primary display.
    virtual Rect DesktopRect() { return Rect{0, 0, 1920, 1080}; }
    // The monitors, the primary one first (the default: one monitor the size
    // of the desktop rectangle, 32 bits at 60 Hz, offering 800 x 600 too).
    virtual std::vector<MonitorDesc> Monitors();
    // Shows a monitor in a mode from its list; null: its desktop mode. False
    // when the machine refuses.
    virtual bool SetDisplayMode(s32 /*monitor*/, const DisplayMode* /*mode*/) { return true; }
    // Session change notifications (lock, unlock, ...) as RawEvent::Session:
    // false when the machine has none to give.
    virtual bool WatchSessionChanges(bool /*on*/) { return false; }

    // The texture presenter (presenter.h): whether a renderer exists, its
    // limits, the drawing of a draw list (by default rendered in software
    // into the window's picture), whether a lost device can be reset yet
    // (D3DERR_DEVICELOST while it cannot), the reset and the release.
    virtual bool RendererAvailable() { return false; }
    virtual bool RendererCaps(DeviceType, DeviceCaps*) { return false; }
    virtual s32 PresentDrawList(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures);
    virtual s32 RendererState() { return 0; }
    virtual bool RendererReset(Hwnd) { return true; }
    virtual void RendererReleased(Hwnd) {}
    virtual bool PresenterCallFails(PresenterCall) { return false; }

    // A rectangle of the window's picture changed (canvas.h); `pixels` is its
    // first pixel, 0xFFRRGGBB, rows `pitch` bytes apart.
    virtual void CanvasChanged(Hwnd, const Rect&, const u32* /*pixels*/, s32 /*pitch*/) {}

    // The menu strip of a window and the popup of a menu being tracked, both
    // painted by the shared core: `place` in screen coordinates, `pixels` its
    // rows top-down with no gap, 0xFFRRGGBB. An empty place takes it away.
    virtual void MenuStripChanged(Hwnd, const Rect& /*place*/, const u32* /*pixels*/) {}
    virtual void MenuPopupChanged(Hwnd, const Rect& /*place*/, const u32* /*pixels*/) {}
    // The dialog open over a window (dialogs.h), painted the same way; the
    // owner is kNoWindow for a dialog over the desktop.
    virtual void DialogChanged(Hwnd /*owner*/, const Rect& /*place*/, const u32* /*pixels*/) {}

    // Cursor: position in screen coordinates, visibility, shape (a resource
    // id or one of the system cursor ids).
    virtual void WarpCursor(Point) {}
    virtual void ShowCursor(bool) {}
    virtual void SetCursorShape(u32) {}

    // The text-input service (it carries the input method): on while the
    // program wants typed text.
    virtual void SetTextInputEnabled(bool) {}
    // Where the text being typed is shown (screen coordinates), so the input
    // method puts its candidate window beside it.
    virtual void SetTextInputRect(const Rect&) {}

    // A modal message box; returns the answer (IDOK, IDYES, ...).
    virtual s32 ShowMessageBox(const MessageBoxRequest&) = 0;

    // The screen saver switch.
    virtual bool ScreenSaverActive() { return false; }
    virtual void SetScreenSaverActive(bool) {}

    // Starts a program with an argument vector in a working folder, or opens a
    // document or web page with the desktop's handler. Never through a shell.
    virtual bool StartProgram(const std::vector<std::string>& argv, const std::string& folder) = 0;
    virtual bool OpenDocument(const std::string& target, const std::string& folder) = 0;

    // Mounted volumes, for finding the game disc.
    struct Volume {
        std::string root;   // mount point, native
        std::string label;  // volume label, UTF-8
        bool optical = false;
        bool removable = false;  // a stick or card that can be taken out
    };
    virtual std::vector<Volume> MountedVolumes() { return {}; }

    // The keys the desktop says are held now, before any window of the
    // program has had the keyboard (empty when it cannot say).
    virtual std::vector<u32> HeldKeys() { return {}; }

    // Audio output in the device format (sound_device.h): while open it pulls
    // frames through MixSound. False when the machine has no output.
    virtual bool OpenAudioOutput() { return false; }
    virtual void CloseAudioOutput() {}
    // The sound worker (sound_device.h).
    virtual bool StartSoundWorker(SoundWorkerRound) { return false; }
    virtual void JoinSoundWorker() {}
    // A failure scripted for a sound device call (the test backend).
    virtual bool SoundCallFails(SoundCall) { return false; }

    // What the system report names: the names of the sound output devices,
    // and the video and render drivers in use (UTF-8; empty when unknown).
    virtual std::vector<std::string> SoundOutputDevices() { return {}; }
    virtual std::string VideoDriverName() { return {}; }

    // The clipboard (clipboard.h keeps its steps): a failure scripted for a
    // step (the test backend), and the text put on it, UTF-8.
    virtual bool ClipboardStepFails(ClipboardStep) { return false; }
    virtual bool SetClipboardText(const std::string&) { return false; }

    // The HTTP client (http.h); none when the machine has no network.
    virtual HttpClient* Http() { return nullptr; }

    // The movie player (movie_service.h): `round` runs every few milliseconds
    // off the window thread (the test backend runs it as its clock moves)
    // while it answers true. Starting it again while it runs changes nothing.
    virtual void StartMoviePlayer(bool (*round)()) { (void)round; }
    // The clock as the player reads it: safe from the player's thread, and
    // on the test backend without moving the clock.
    virtual u32 PlayerMilliseconds() { return Milliseconds(); }
};

// The backend chosen at start-up (tests install a headless one).
void SetBackend(Backend* backend);
Backend& CurrentBackend();
bool HasBackend();

}  // namespace velmora::platform
