// The real backend on SDL2: a native window for the program's main window,
// SDL events turned into raw events, SDL message boxes, the screen saver
// switch, cursors, and the canvas texture the window shows.
#pragma once
#include <SDL.h>

#include <map>
#include <memory>

#include "platform/backend.h"
#include "platform/sdl/curl_http.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_movie.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_session.h"

namespace velmora::platform {

class SdlBackend : public Backend {
public:
    // SDL video must be up; CreateSdlBackend does that.
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    u32 Milliseconds() override;
    void Sleep(u32 ms) override;
    void PollEvents(std::vector<RawEvent>& out) override;

    void WindowCreated(Hwnd hwnd, const WindowView& view) override;
    void WindowChanged(Hwnd hwnd, const WindowView& view) override;
    void WindowDestroyed(Hwnd hwnd) override;
    void BringToFront(Hwnd hwnd) override;
    Rect DesktopRect() override;

    void WarpCursor(Point screen) override;
    void ShowCursor(bool shown) override;
    void SetCursorShape(u32 id) override;

    s32 ShowMessageBox(const MessageBoxRequest& request) override;

    bool ScreenSaverActive() override;
    void SetScreenSaverActive(bool active) override;

    bool StartProgram(const std::vector<std::string>& argv, const std::string& folder) override;
    bool OpenDocument(const std::string& target, const std::string& folder) override;
    std::vector<Volume> MountedVolumes() override;
    std::vector<u32> HeldKeys() override;

    // The movie player's thread; its picture goes over the canvas.
    void StartMoviePlayer(bool (*round)()) override { movie_.Start(round); }

    bool OpenAudioOutput() override { return audio_.Open(); }
    void CloseAudioOutput() override { audio_.Close(); }
    bool StartSoundWorker(SoundWorkerRound round) override { return audio_.StartWorker(round); }
    void JoinSoundWorker() override { audio_.JoinWorker(); }

    // Displays (sdl_display.cpp): SDL's displays and modes; a popup window
    // over a monitor whose mode was changed is shown in exclusive full
    // screen, one over a monitor in its own mode as a borderless window.
    std::vector<MonitorDesc> Monitors() override;
    bool SetDisplayMode(s32 monitor, const DisplayMode* mode) override;
    // The login session's lock (sdl_session.cpp), polled with the events.
    bool WatchSessionChanges(bool on) override;

    // The presenter (sdl_presenter.cpp): one streaming texture per tile,
    // drawn with the window's renderer.
    bool RendererAvailable() override;
    bool RendererCaps(DeviceType type, DeviceCaps* out) override;
    s32 PresentDrawList(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures) override;
    s32 RendererState() override { return D3D_OK; }
    bool RendererReset(Hwnd hwnd) override;
    void RendererReleased(Hwnd hwnd) override;

    // The canvas: a texture the size of the client area, 0xAARRGGBB pixels,
    // black until something is drawn. `pixels` holds the rows of `rect`.
    bool UpdateCanvas(Hwnd hwnd, const Rect& rect, const u32* pixels, s32 pitch_bytes);
    void PresentCanvas(Hwnd hwnd);
    // The shared window picture changed: show the rectangle at once.
    void CanvasChanged(Hwnd hwnd, const Rect& rect, const u32* pixels, s32 pitch) override;

    // For the system report, the clipboard and the update check
    // (sdl_system_info.cpp).
    std::vector<std::string> SoundOutputDevices() override;
    std::string VideoDriverName() override;
    bool SetClipboardText(const std::string& utf8) override;
    HttpClient* Http() override;

    // The native window of a window, or null (popups have none).
    SDL_Window* NativeWindow(Hwnd hwnd) const;

    // Text input (off until something needs typed text), and where the
    // input method's candidates go (sdl_text_input.cpp).
    void SetTextInput(bool on);
    void SetTextInputEnabled(bool on) override { SetTextInput(on); }
    void SetTextInputRect(const Rect& screen) override;
    // The dialog panel the core painted, shown over its owner's canvas.
    void DialogChanged(Hwnd owner, const Rect& place, const u32* pixels) override;

    // Menu strips above the canvas (and owned bars over it), and the popup of
    // a menu being tracked.
    void MenuStripChanged(Hwnd hwnd, const Rect& place, const u32* pixels) override;
    void MenuPopupChanged(Hwnd hwnd, const Rect& place, const u32* pixels) override;

private:
    struct Native {
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* canvas = nullptr;
        s32 width = 0;
        s32 height = 0;
        s32 strip = 0;  // the menu strip above the canvas: client y = native y - strip
        // The presenter's tiles and the draw list last shown; while
        // `presenting` the window shows the list instead of the canvas.
        std::vector<SDL_Texture*> tiles;
        DrawList list;
        bool presenting = false;
        // Parts of the canvas drawn straight into the window since the last
        // present, shown over it at their own place.
        std::vector<Rect> over_frame;
        bool exclusive = false;   // exclusive full screen in a changed mode
        bool borderless = false;  // a popup over its monitor
    };
    struct MenuPicture {
        Rect place;  // screen coordinates
        std::vector<u32> pixels;
        SDL_Texture* texture = nullptr;
        SDL_Renderer* renderer = nullptr;
        s32 width = 0;
        s32 height = 0;
        bool dirty = false;
    };

    void CreateNative(Hwnd hwnd, const WindowView& view);
    void DestroyNative(Native& native);
    bool MakeCanvas(Native& native, s32 width, s32 height);
    void Apply(Native& native, const WindowView* before, const WindowView& view);
    void Present(Native& native);
    Hwnd HwndOf(u32 window_id) const;
    Native* Find(Hwnd hwnd);
    void TranslateWindowEvent(const SDL_WindowEvent& e, std::vector<RawEvent>& out, bool* closed);
    s32 StripHeight(Hwnd hwnd) const;
    void DrawMenuPictures(Native& native);
    void PresentFor(Hwnd hwnd);
    static void KeepMenuPicture(MenuPicture& p, const Rect& place, const u32* pixels);
    void ApplyFullScreen(Native& native, const WindowView& view);
    void DrawPresented(Native& native);
    static void DestroyTiles(Native& native);
    static void NoteDrawnOverFrame(Native& native, const Rect& rect);
    Native* MainNative();
    // The native window a window's pictures fall in (its own, or its
    // owner's); the first one for a window of none.
    Hwnd NativeOwnerOf(Hwnd hwnd) const;
    void DrawPicture(Native& native, const Rect& client, MenuPicture& p);

    std::map<Hwnd, WindowView> views_;  // every window, for owner chains
    std::map<Hwnd, Native> natives_;
    std::map<Hwnd, MenuPicture> strips_;
    // Owned windows without a native window of their own (the message box's
    // "Modal" popup): their pictures, drawn over the owner's canvas.
    std::map<Hwnd, MenuPicture> owned_;
    MenuPicture popup_;
    Hwnd popup_owner_ = kNoWindow;
    MenuPicture dialog_;
    Hwnd dialog_owner_ = kNoWindow;
    bool dialog_shown_ = false;
    ModifierPairs modifiers_;
    bool text_input_ = false;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* wait_ = nullptr;
    SdlAudio audio_;
    std::unique_ptr<CurlHttp> http_;
    SdlMoviePlayer movie_;
    std::map<s32, SDL_DisplayMode> display_modes_;  // changed modes, by display
    SessionWatch session_;
    bool device_reset_ = false;  // the renderer lost its textures
};

// Starts SDL video and returns the backend, or nullptr when video cannot start.
std::unique_ptr<Backend> CreateSdlBackend();

}  // namespace velmora::platform
