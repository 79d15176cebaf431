/*
 * Shows the engine's windows through SDL and turns SDL events into the engine's raw events. views_
 * holds the last state the engine gave for a window; top-level ones also get an entry in natives_
 * with an SDL window, a renderer and a canvas texture. Owned windows without one are kept as
 * pictures and drawn over their owner. Changes reach the screen through Present, which redraws the
 * whole native window from what is stored. An SDL window is taller than the engine's client area
 * by its menu strip, so coordinates are shifted by the strip height on the way in and out.
 */
#include "platform/sdl/sdl_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/input.h"
#include "platform/sdl/mounted_volumes.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/system.h"

namespace velmora::platform {

namespace {

// An empty or inverted client area counts as one pixel wide, and Height does the same, so windows
// and canvas textures get a size SDL accepts.
s32 Width(const Rect& r) { return std::max(r.right - r.left, 1); }
s32 Height(const Rect& r) { return std::max(r.bottom - r.top, 1); }

RawEvent Event(RawEvent::Kind kind, Hwnd hwnd) {
    RawEvent e;
    e.kind = kind;
    e.hwnd = hwnd;
    return e;
}

u32 ButtonKey(u8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return VK_LBUTTON;
        case SDL_BUTTON_RIGHT: return VK_RBUTTON;
        case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
        default: return 0;
    }
}

// posix_spawn does not search PATH.
std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty entry is passed over, so /usr/bin::/bin tries two folders. The loop also runs
        // when start equals the length, so a PATH ending in a colon just yields one more empty
        // entry.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

}  // namespace

SdlBackend::SdlBackend() {
    // SDL starts text input with video; typed text is wanted only for input
    // fields.
    SDL_StopTextInput();
}

SdlBackend::~SdlBackend() {
    movie_.Stop();
    for (auto& [hwnd, picture] : strips_) {
        if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
    }
    for (auto& [hwnd, picture] : owned_) {
        if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
    }
    if (popup_.texture != nullptr) SDL_DestroyTexture(popup_.texture);
    if (dialog_.texture != nullptr) SDL_DestroyTexture(dialog_.texture);
    for (auto& [hwnd, native] : natives_) DestroyNative(native);
    natives_.clear();
    if (arrow_ != nullptr) SDL_FreeCursor(arrow_);
    if (wait_ != nullptr) SDL_FreeCursor(wait_);
    audio_.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL also lets it free what it keeps for the whole
    // process (its session bus connection among them).
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

u32 SdlBackend::Milliseconds() { return SDL_GetTicks(); }

void SdlBackend::Sleep(u32 ms) { SDL_Delay(ms); }

// Gives kNoWindow for an id that is not in natives_, such as that of an event still queued for a
// destroyed window; the event then goes out without a window.
Hwnd SdlBackend::HwndOf(u32 window_id) const {
    for (const auto& [hwnd, native] : natives_) {
        if (SDL_GetWindowID(native.window) == window_id) return hwnd;
    }
    return kNoWindow;
}

SdlBackend::Native* SdlBackend::Find(Hwnd hwnd) {
    auto it = natives_.find(hwnd);
    return it != natives_.end() ? &it->second : nullptr;
}

SDL_Window* SdlBackend::NativeWindow(Hwnd hwnd) const {
    auto it = natives_.find(hwnd);
    return it != natives_.end() ? it->second.window : nullptr;
}

void SdlBackend::TranslateWindowEvent(const SDL_WindowEvent& e, std::vector<RawEvent>& out, bool* closed) {
    Hwnd hwnd = HwndOf(e.windowID);
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            *closed = true;
            out.push_back(Event(RawEvent::Kind::CloseRequest, hwnd));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(Event(RawEvent::Kind::FocusGained, hwnd)); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The modifiers are forgotten with the focus, so a press after it comes back is not
            // taken for one of a pair already down.
            modifiers_.Clear();
            out.push_back(Event(RawEvent::Kind::FocusLost, hwnd));
            break;
        case SDL_WINDOWEVENT_MINIMIZED: out.push_back(Event(RawEvent::Kind::Minimised, hwnd)); break;
        case SDL_WINDOWEVENT_RESTORED: out.push_back(Event(RawEvent::Kind::Restored, hwnd)); break;
        case SDL_WINDOWEVENT_MAXIMIZED: out.push_back(Event(RawEvent::Kind::Maximised, hwnd)); break;
        case SDL_WINDOWEVENT_MOVED: {
            RawEvent moved = Event(RawEvent::Kind::Moved, hwnd);
            moved.x = e.data1;
            // SDL gives the top of the window with its strip: at y 100 with a strip of 20 the
            // client area starts at 120.
            moved.y = e.data2 + StripHeight(hwnd);
            out.push_back(moved);
            break;
        }
        case SDL_WINDOWEVENT_LEAVE: {
            // The pointer left the client area: a move outside it lets a
            // pending mouse-leave request fire.
            RawEvent left = Event(RawEvent::Kind::MouseMove, hwnd);
            left.x = -1;
            left.y = -1;
            out.push_back(left);
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            // Put the last canvas back at once; the engine repaints what it wants.
            if (Native* n = Find(hwnd)) Present(*n);
            out.push_back(Event(RawEvent::Kind::Exposed, hwnd));
            break;
        default: break;
    }
}

// Adds to out without clearing it: first the movie picture is brought up to date, then the SDL
// queue is emptied, and last session_ is polled into the same list.
void SdlBackend::PollEvents(std::vector<RawEvent>& out) {
    // A new movie picture is shown over every native window it falls in.
    if (movie_.Refresh()) {
        for (auto& [hwnd, native] : natives_) Present(native);
    }
    bool closed = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
        switch (ev.type) {
            case SDL_QUIT:
                // Closing the last window also makes a quit; one close is one request.
                if (!closed) out.push_back(Event(RawEvent::Kind::Quit, kNoWindow));
                break;
            case SDL_WINDOWEVENT: TranslateWindowEvent(ev.window, out, &closed); break;
            case SDL_RENDER_DEVICE_RESET: device_reset_ = true; break;
            case SDL_KEYDOWN: {
                VirtualKey k = MapSdlKey(ev.key.keysym.scancode, ev.key.keysym.sym);
                if (k.vk == 0) break;
                bool pair_down = modifiers_.Press(ev.key.keysym.scancode);
                RawEvent e = Event(RawEvent::Kind::KeyDown, HwndOf(ev.key.windowID));
                e.vk = k.vk;
                e.extended = k.extended;
                // A press for which modifiers_ reports the pair as already down goes out as a
                // repeat, like SDL's own auto-repeat, so the second key of a pair does not look
                // like a fresh press.
                e.repeat = ev.key.repeat != 0 || pair_down;
                out.push_back(e);
                break;
            }
            case SDL_KEYUP: {
                VirtualKey k = MapSdlKey(ev.key.keysym.scancode, ev.key.keysym.sym);
                // Release is asked only about mapped keys, and when it answers false no KeyUp goes
                // out for this key.
                if (k.vk == 0 || !modifiers_.Release(ev.key.keysym.scancode)) break;
                RawEvent e = Event(RawEvent::Kind::KeyUp, HwndOf(ev.key.windowID));
                e.vk = k.vk;
                e.extended = k.extended;
                out.push_back(e);
                break;
            }
            case SDL_TEXTINPUT: {
                // Text still queued when input was switched off is dropped here, since
                // SetTextInput changes the flag at once.
                if (!text_input_) break;
                RawEvent e = Event(RawEvent::Kind::Text, HwndOf(ev.text.windowID));
                e.text = ev.text.text;
                out.push_back(e);
                break;
            }
            case SDL_TEXTEDITING: {
                if (!text_input_) break;
                RawEvent e = Event(RawEvent::Kind::Composition, HwndOf(ev.edit.windowID));
                e.text = ev.edit.text;
                out.push_back(e);
                break;
            }
            case SDL_MOUSEMOTION: {
                RawEvent e = Event(RawEvent::Kind::MouseMove, HwndOf(ev.motion.windowID));
                e.x = ev.motion.x;
                // A pointer over the strip gives a negative y: 10 with a strip of 20 becomes -10.
                e.y = ev.motion.y - StripHeight(e.hwnd);
                out.push_back(e);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                u32 vk = ButtonKey(ev.button.button);
                if (vk == 0) break;
                bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                RawEvent e = Event(down ? RawEvent::Kind::ButtonDown : RawEvent::Kind::ButtonUp,
                                   HwndOf(ev.button.windowID));
                e.vk = vk;
                e.x = ev.button.x;
                e.y = ev.button.y - StripHeight(e.hwnd);
                out.push_back(e);
                break;
            }
            case SDL_MOUSEWHEEL: {
                s32 notches = ev.wheel.y;
                if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                if (notches == 0) break;  // sideways scrolling
                RawEvent e = Event(RawEvent::Kind::Wheel, HwndOf(ev.wheel.windowID));
                e.delta = notches * 120;
                out.push_back(e);
                break;
            }
            default: break;
        }
    }
    session_.Poll(out);
}

// Replaces the canvas, so the old picture is lost and the new one starts black. The size is
// recorded even when the texture cannot be made; canvas is null then, which Present and
// UpdateCanvas check for. The renderer must exist before this is called.
bool SdlBackend::MakeCanvas(Native& native, s32 width, s32 height) {
    if (native.canvas != nullptr) SDL_DestroyTexture(native.canvas);
    native.width = width;
    native.height = height;
    native.canvas = SDL_CreateTexture(native.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (native.canvas == nullptr) return false;
    // The contents of a new texture are undefined, so it is filled with opaque black; a row is
    // width * 4 bytes, 3200 for 800 pixels.
    std::vector<u32> black(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    SDL_UpdateTexture(native.canvas, nullptr, black.data(), width * 4);
    return true;
}

// The window is made hidden so that Apply can set it up before showing it. If SDL cannot make one,
// nothing is stored in natives_, and the next WindowChanged of a top-level window tries again.
void SdlBackend::CreateNative(Hwnd hwnd, const WindowView& view) {
    Native native;
    s32 w = Width(view.client), h = Height(view.client);
    native.strip = view.menu_height;
    // The strip is added above the client area: a client top of 120 and a strip of 20 put the
    // window at 100.
    native.window = SDL_CreateWindow(view.title_utf8.c_str(), view.client.left, view.client.top - native.strip, w,
                                     h + native.strip, SDL_WINDOW_HIDDEN);
    if (native.window == nullptr) {
        std::fprintf(stderr, "velmora: cannot create the window: %s\n", SDL_GetError());
        return;
    }
    native.width = w;
    native.height = h;
    native.renderer = SDL_CreateRenderer(native.window, -1, 0);
    if (native.renderer == nullptr) native.renderer = SDL_CreateRenderer(native.window, -1, SDL_RENDERER_SOFTWARE);
    // The window is kept even when this fails; Present does nothing without a renderer, and
    // UpdateCanvas refuses without a canvas.
    if (native.renderer == nullptr || !MakeCanvas(native, w, h)) {
        std::fprintf(stderr, "velmora: cannot draw in the window: %s\n", SDL_GetError());
    }
    natives_[hwnd] = native;
    // Apply must get the stored entry, not the local copy, because Present finds the window's
    // handle by comparing addresses within natives_.
    Apply(natives_[hwnd], nullptr, view);
}

// The core's pictures outlive a native window: their pixels stay, and DrawPicture makes a new
// texture when it finds none. Their textures are released first, since destroying the renderer
// frees them too and would leave the pointers dangling.
void SdlBackend::DestroyNative(Native& native) {
    // Textures die with their renderer.
    auto forget = [&](MenuPicture& p) {
        if (p.renderer == native.renderer && p.texture != nullptr) {
            SDL_DestroyTexture(p.texture);
            p.texture = nullptr;
        }
    };
    for (auto& [hwnd, picture] : strips_) forget(picture);
    for (auto& [hwnd, picture] : owned_) forget(picture);
    forget(popup_);
    DestroyTiles(native);
    forget(dialog_);
    if (native.canvas != nullptr) SDL_DestroyTexture(native.canvas);
    if (native.renderer != nullptr) SDL_DestroyRenderer(native.renderer);
    if (native.window != nullptr) SDL_DestroyWindow(native.window);
    native = Native{};
}

// Carries out what the engine changed. Only changes are applied, so a window
// the player moved or minimised is not pulled back by an unrelated update.
void SdlBackend::Apply(Native& n, const WindowView* before, const WindowView& view) {
    if (before != nullptr && before->title_utf8 != view.title_utf8) SDL_SetWindowTitle(n.window, view.title_utf8.c_str());
    s32 w = Width(view.client), h = Height(view.client);
    // Worked out before n.strip takes the new value, because both the size and the position below
    // depend on it.
    const bool strip_changed = n.strip != view.menu_height;
    n.strip = view.menu_height;
    if (w != n.width || h != n.height || strip_changed) {
        SDL_SetWindowSize(n.window, w, h + n.strip);
        if (n.renderer != nullptr && (w != n.width || h != n.height)) MakeCanvas(n, w, h);
    }
    // A new strip moves the window as well, so the client area stays put: a strip going from 0 to
    // 20 makes the window 20 taller and places it 20 higher.
    if (strip_changed ||
        (before != nullptr && (before->client.left != view.client.left || before->client.top != view.client.top)))
        SDL_SetWindowPosition(n.window, view.client.left, view.client.top - n.strip);
    ApplyFullScreen(n, view);
    if (before == nullptr ? view.topmost : before->topmost != view.topmost)
        SDL_SetWindowAlwaysOnTop(n.window, view.topmost ? SDL_TRUE : SDL_FALSE);
    u32 flags = SDL_GetWindowFlags(n.window);
    // An iconified window counts as hidden to SDL on X11; showing it again
    // is a restore, which the engine asks for separately.
    bool minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    bool shown = (flags & SDL_WINDOW_SHOWN) != 0 || minimised;
    if (before == nullptr || before->visible != view.visible) {
        if (view.visible && !shown) {
            SDL_ShowWindow(n.window);
            Present(n);
        } else if (!view.visible && shown) {
            SDL_HideWindow(n.window);
        }
    }
    if (!view.visible) return;
    // The engine's own change decides, and the real state only prevents a needless call. If the
    // player minimised the window while the engine's view still says otherwise, was_minimised is
    // false, so a later change of title does not restore it.
    bool was_minimised = before != nullptr && before->minimised;
    if (view.minimised && !was_minimised && !minimised) SDL_MinimizeWindow(n.window);
    if (!view.minimised && was_minimised && minimised) SDL_RestoreWindow(n.window);
}

// A window that is not top level is only remembered: its place, visibility and owner are needed
// when pictures are drawn.
void SdlBackend::WindowCreated(Hwnd hwnd, const WindowView& view) {
    views_[hwnd] = view;
    if (view.top_level) CreateNative(hwnd, view);
}

void SdlBackend::WindowChanged(Hwnd hwnd, const WindowView& view) {
    auto it = views_.find(hwnd);
    // Copied before the entry is overwritten, since Apply works from the difference. A window not
    // seen before is compared with a default view.
    WindowView before = it != views_.end() ? it->second : WindowView{};
    views_[hwnd] = view;
    // A window keeps its native window once it has one, whatever its style
    // becomes (full screen drops the caption).
    if (Native* n = Find(hwnd)) {
        Apply(*n, &before, view);
    } else if (view.top_level) {
        CreateNative(hwnd, view);
    } else if (owned_.count(hwnd) != 0) {
        // Shown, hidden or moved over its owner.
        PresentFor(hwnd);
    }
}

void SdlBackend::WindowDestroyed(Hwnd hwnd) {
    // The order matters. The picture leaves owned_ before the redraw, or it would be drawn once
    // more, and the view is erased only after it, because PresentFor finds the owner through
    // views_. With the view gone first, the owner would keep showing the closed window.
    if (auto it = owned_.find(hwnd); it != owned_.end()) {
        if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
        owned_.erase(it);
        PresentFor(hwnd);
    }
    views_.erase(hwnd);
    if (Native* n = Find(hwnd)) {
        DestroyNative(*n);
        natives_.erase(hwnd);
    }
}

void SdlBackend::BringToFront(Hwnd hwnd) {
    if (Native* n = Find(hwnd)) SDL_RaiseWindow(n->window);
}

Rect SdlBackend::DesktopRect() {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0) return Backend::DesktopRect();
    return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
}

void SdlBackend::WarpCursor(Point screen) {
    // The engine's screen coordinates follow its own window records; place the
    // pointer at the same client point of the real window, wherever it is now.
    for (auto& [hwnd, native] : natives_) {
        auto view = views_.find(hwnd);
        if (view == views_.end()) continue;
        const Rect& c = view->second.client;
        if (screen.x >= c.left && screen.x < c.right && screen.y >= c.top && screen.y < c.bottom) {
            // For a client area at 100, 120 and a strip of 20, the screen point 150, 130 becomes
            // 50, 30 in the window.
            SDL_WarpMouseInWindow(native.window, screen.x - c.left, screen.y - c.top + native.strip);
            return;
        }
    }
    SDL_WarpMouseGlobal(screen.x, screen.y);
}

void SdlBackend::ShowCursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void SdlBackend::SetCursorShape(u32 id) {
    // The program's own cursors are not loaded yet: they show as the arrow.
    SDL_Cursor** slot = id == IDC_WAIT ? &wait_ : &arrow_;
    if (*slot == nullptr) *slot = SDL_CreateSystemCursor(id == IDC_WAIT ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    if (*slot != nullptr) SDL_SetCursor(*slot);
}

s32 SdlBackend::ShowMessageBox(const MessageBoxRequest& request) {
    // The box sits over the nearest window of its owner chain that has a
    // native window.
    SDL_Window* parent = nullptr;
    Hwnd h = request.owner;
    // At most 16 steps are taken, so owners that refer to each other in a ring cannot hang the
    // walk; parent stays null when no native window is found.
    for (int depth = 0; depth < 16 && h != kNoWindow && parent == nullptr; ++depth) {
        parent = NativeWindow(h);
        auto it = views_.find(h);
        h = it != views_.end() ? it->second.owner : kNoWindow;
    }
    return ShowSdlMessageBox(parent, request);
}

bool SdlBackend::ScreenSaverActive() { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

void SdlBackend::SetScreenSaverActive(bool active) {
    if (active) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

bool SdlBackend::StartProgram(const std::vector<std::string>& argv, const std::string& folder) {
    return SpawnDetached(argv, folder);
}

bool SdlBackend::OpenDocument(const std::string& target, const std::string& folder) {
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return false;
    return SpawnDetached({opener, target}, folder);
}

std::vector<Backend::Volume> SdlBackend::MountedVolumes() { return ReadMountedVolumes(); }

// SDL's own view of the keyboard, which it takes from the desktop when its
// video starts (a driver that cannot tell leaves it empty).
std::vector<u32> SdlBackend::HeldKeys() {
    // Brings SDL's key state up to date without taking events from the queue, so PollEvents still
    // reports them.
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    struct Pair {
        SDL_Scancode left, right;
        u32 vk;
    };
    static constexpr Pair kModifiers[] = {
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
        {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
        {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, VK_MENU},
    };
    std::vector<u32> held;
    for (const Pair& p : kModifiers) {
        if (keys != nullptr && (keys[p.left] != 0 || keys[p.right] != 0)) held.push_back(p.vk);
    }
    return held;
}

// False means the canvas was not updated: no native window or canvas, no pixels, nothing of rect
// inside the canvas, or an SDL error. The new pixels are not shown until the next present.
bool SdlBackend::UpdateCanvas(Hwnd hwnd, const Rect& rect, const u32* pixels, s32 pitch_bytes) {
    Native* n = Find(hwnd);
    if (n == nullptr || n->canvas == nullptr || pixels == nullptr) return false;
    // pixels starts at the corner of rect, not of the canvas, so clipping has to move the start
    // too. For a left edge of -10 the area begins at 0 and first skips 10 pixels, 40 bytes; the
    // pitch stays the same.
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, n->width), std::min(rect.bottom, n->height)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    const u8* first = reinterpret_cast<const u8*>(pixels) + static_cast<ptrdiff_t>(r.top - rect.top) * pitch_bytes +
                      static_cast<ptrdiff_t>(r.left - rect.left) * 4;
    SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
    return SDL_UpdateTexture(n->canvas, &area, first, pitch_bytes) == 0;
}

void SdlBackend::PresentCanvas(Hwnd hwnd) {
    if (Native* n = Find(hwnd)) Present(*n);
}

void SdlBackend::CanvasChanged(Hwnd hwnd, const Rect& rect, const u32* pixels, s32 pitch) {
    if (Native* n = Find(hwnd); n != nullptr) {
        if (!UpdateCanvas(hwnd, rect, pixels, pitch)) return;
        // Drawn straight into the window over a presented frame: it shows
        // there until the next present.
        if (n->presenting) NoteDrawnOverFrame(*n, rect);
        PresentCanvas(hwnd);
        return;
    }
    // An owned window's picture is kept whole and drawn over its owner.
    auto v = views_.find(hwnd);
    if (v == views_.end() || v->second.owner == kNoWindow || pixels == nullptr) return;
    const Rect& c = v->second.client;
    const s32 w = c.right - c.left, h = c.bottom - c.top;
    if (w <= 0 || h <= 0) return;
    MenuPicture& p = owned_[hwnd];
    // place still has the old size here. A different size starts again from black, while an equal
    // one keeps the earlier pixels, so a partial update adds to them.
    if (p.place.right - p.place.left != w || p.place.bottom - p.place.top != h) {
        p.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    }
    p.place = Rect{c.left, c.top, c.left + w, c.top + h};
    const Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, w), std::min(rect.bottom, h)};
    for (s32 y = r.top; y < r.bottom; ++y) {
        const u32* in = reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(pixels) +
                                                     static_cast<ptrdiff_t>(y - rect.top) * pitch) +
                        (r.left - rect.left);
        std::copy(in, in + (r.right - r.left), p.pixels.begin() + static_cast<ptrdiff_t>(y) * w + r.left);
    }
    p.dirty = true;
    PresentFor(hwnd);
}

// Draws from back to front: black, then the presented frame or the canvas, then the movie, then
// the core's pictures. Everything is redrawn each time because SDL leaves the back buffer
// undefined after SDL_RenderPresent. n must be the entry in natives_ itself, or the movie and the
// pictures are left out.
void SdlBackend::Present(Native& n) {
    if (n.renderer == nullptr) return;
    SDL_SetRenderDrawColor(n.renderer, 0, 0, 0, 255);
    SDL_RenderClear(n.renderer);
    if (n.presenting) {
        DrawPresented(n);
    } else if (n.canvas != nullptr) {
        SDL_Rect dst{0, n.strip, n.width, n.height};
        SDL_RenderCopy(n.renderer, n.canvas, nullptr, &dst);
    }
    for (const auto& [hwnd, native] : natives_) {
        auto view = views_.find(hwnd);
        if (&native == &n && view != views_.end()) movie_.Draw(n.renderer, view->second.client, n.strip);
    }
    DrawMenuPictures(n);
    SDL_RenderPresent(n.renderer);
}

s32 SdlBackend::StripHeight(Hwnd hwnd) const {
    auto it = natives_.find(hwnd);
    return it != natives_.end() ? it->second.strip : 0;
}

// The strips and the open popup are pictures the core painted: each is put
// where it lies on the screen, relative to the native window it falls in
// (its own strip, or an owned window's strip and a menu's popup over it).
void SdlBackend::DrawMenuPictures(Native& n) {
    Hwnd self = kNoWindow;
    for (const auto& [hwnd, native] : natives_) {
        if (&native == &n) self = hwnd;
    }
    auto view = views_.find(self);
    if (view == views_.end()) return;
    const Rect& client = view->second.client;
    auto draw = [&](MenuPicture& p) { DrawPicture(n, client, p); };
    // Owned windows over the canvas, the newest on top as the core orders
    // them for input; menus above all.
    for (auto& [hwnd, picture] : owned_) {
        auto v = views_.find(hwnd);
        if (v == views_.end() || !v->second.visible || v->second.minimised || v->second.owner != self) continue;
        const Rect& c = v->second.client;
        const s32 w = picture.place.right - picture.place.left, h = picture.place.bottom - picture.place.top;
        // Takes the window's current position but the picture's size, so a moved window is drawn
        // at its new place without being painted again.
        picture.place = Rect{c.left, c.top, c.left + w, c.top + h};
        draw(picture);
    }
    for (auto& [hwnd, picture] : strips_) {
        auto v = views_.find(hwnd);
        if (v == views_.end() || !v->second.visible) continue;
        if (hwnd == self || v->second.owner == self) draw(picture);
    }
    if (popup_owner_ != kNoWindow) {
        auto v = views_.find(popup_owner_);
        if (popup_owner_ == self || (v != views_.end() && v->second.owner == self)) draw(popup_);
    }
    if (dialog_shown_ && NativeOwnerOf(dialog_owner_) == self) draw(dialog_);
}

// A picture the core painted, put where it lies on the screen relative to
// the native window.
void SdlBackend::DrawPicture(Native& n, const Rect& client, MenuPicture& p) {
    const s32 w = p.place.right - p.place.left, h = p.place.bottom - p.place.top;
    // SDL_UpdateTexture reads w * h pixels, so a picture whose pixels do not match its place is
    // skipped. One emptied by KeepMenuPicture has no size and ends here as well.
    if (w <= 0 || h <= 0 || p.pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
    // A texture works only with the renderer that made it, and popup_ can move from one native
    // window to another, so a change of renderer forces a new texture just as a change of size
    // does.
    if (p.texture == nullptr || p.renderer != n.renderer || p.width != w || p.height != h) {
        if (p.texture != nullptr) SDL_DestroyTexture(p.texture);
        p.texture = SDL_CreateTexture(n.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        p.renderer = n.renderer;
        p.width = w;
        p.height = h;
        p.dirty = true;
    }
    if (p.texture == nullptr) return;
    if (p.dirty) SDL_UpdateTexture(p.texture, nullptr, p.pixels.data(), w * 4);
    p.dirty = false;
    // With a client top of 120 and a strip of 20, a picture at screen top 100 lands at 100 - 120 +
    // 20 = 0, the top edge of the window.
    SDL_Rect dst{p.place.left - client.left, p.place.top - client.top + n.strip, w, h};
    SDL_RenderCopy(n.renderer, p.texture, nullptr, &dst);
}

// Copies the picture, so the caller's buffer is not needed afterwards. The rows must follow each
// other without gaps: a place of 200 by 20 reads 4000 pixels. Null pixels clear the picture by
// giving it an empty place and a count of 0.
void SdlBackend::KeepMenuPicture(MenuPicture& p, const Rect& place, const u32* pixels) {
    p.place = pixels != nullptr ? place : Rect{};
    const size_t count = static_cast<size_t>(std::max(p.place.right - p.place.left, 0)) *
                         static_cast<size_t>(std::max(p.place.bottom - p.place.top, 0));
    p.pixels.assign(pixels, pixels + (pixels != nullptr ? count : 0));
    p.dirty = true;
}

void SdlBackend::MenuStripChanged(Hwnd hwnd, const Rect& place, const u32* pixels) {
    KeepMenuPicture(strips_[hwnd], place, pixels);
    PresentFor(hwnd);
}

void SdlBackend::MenuPopupChanged(Hwnd hwnd, const Rect& place, const u32* pixels) {
    KeepMenuPicture(popup_, place, pixels);
    // Set before the redraw, so closing the popup with null pixels uncovers what lay under it.
    popup_owner_ = pixels != nullptr ? hwnd : kNoWindow;
    PresentFor(hwnd);
}

// Shows again the native window a window's pictures fall in.
void SdlBackend::PresentFor(Hwnd hwnd) {
    // A window with a native window of its own is shown through that, any other through its direct
    // owner; with neither, nothing happens.
    if (Native* n = Find(hwnd)) {
        Present(*n);
        return;
    }
    auto v = views_.find(hwnd);
    if (v != views_.end()) {
        if (Native* owner = Find(v->second.owner)) Present(*owner);
    }
}

void SdlBackend::SetTextInput(bool on) {
    text_input_ = on;
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

std::unique_ptr<Backend> CreateSdlBackend() {
    // Leave the screen saver as the desktop has it until the engine switches
    // it off, so the engine can tell whether to switch it on again at the end.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A window close is the engine's to answer (it asks first).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Video must run before the object is made, as the constructor already calls SDL and the
    // destructor shuts video down again. On failure no object exists, so the caller gets null.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "velmora: SDL video cannot start: %s\n", SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlBackend>();
}

}  // namespace velmora::platform
