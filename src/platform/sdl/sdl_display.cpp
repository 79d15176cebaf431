/*
 * Describes SDL's displays as monitors and decides how a popup window covers one of them.
 * SetDisplayMode does not switch the screen when given a mode: it only stores SDL's match in
 * display_modes_ under the display index. The switch happens in ApplyFullScreen, once a popup's
 * frame has its top-left corner on that display. Clearing a mode works at once, taking exclusive
 * windows there out of full screen.
 */
#include <cstdio>

#include "platform/sdl/sdl_backend.h"

namespace velmora::platform {

namespace {

DisplayMode ModeOf(const SDL_DisplayMode& m) {
    // A 24-bit format still takes 4 bytes a pixel: the depth the desktop has.
    return DisplayMode{0, static_cast<s32>(SDL_BYTESPERPIXEL(m.format)) * 8, m.w, m.h, m.refresh_rate};
}

// The display whose bounds hold the rectangle's top-left corner, or -1.
int DisplayOf(const Rect& r) {
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        // Right and bottom edges are exclusive, so with displays at x 0..1919 and 1920..3839 a
        // left of 1920 matches only the second.
        if (r.left >= b.x && r.left < b.x + b.w && r.top >= b.y && r.top < b.y + b.h) return i;
    }
    return -1;
}

}  // namespace

std::vector<MonitorDesc> SdlBackend::Monitors() {
    std::vector<MonitorDesc> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b;
        SDL_DisplayMode desktop;
        if (SDL_GetDisplayBounds(i, &b) != 0 || SDL_GetDesktopDisplayMode(i, &desktop) != 0) continue;
        MonitorDesc m;
        char name[32];
        std::snprintf(name, sizeof name, "\\\\.\\DISPLAY%d", i + 1);
        m.device_name = name;
        // The size comes from the desktop mode, so it stays the same while an exclusive window
        // runs the display in another mode.
        m.rect = Rect{b.x, b.y, b.x + desktop.w, b.y + desktop.h};
        m.desktop = ModeOf(desktop);
        int count = SDL_GetNumDisplayModes(i);
        for (int j = 0; j < count; ++j) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(i, j, &mode) == 0) m.modes.push_back(ModeOf(mode));
        }
        // Keeps the mode list from being empty when SDL reports none.
        if (m.modes.empty()) m.modes.push_back(m.desktop);
        out.push_back(m);
    }
    if (out.empty()) return Backend::Monitors();
    return out;
}

bool SdlBackend::SetDisplayMode(s32 monitor, const DisplayMode* mode) {
    if (mode == nullptr) {
        display_modes_.erase(monitor);
        // A window in exclusive full screen there gives the mode back at once.
        for (auto& [hwnd, native] : natives_) {
            if (native.exclusive && SDL_GetWindowDisplayIndex(native.window) == monitor) {
                SDL_SetWindowFullscreen(native.window, 0);
                native.exclusive = false;
            }
        }
        return true;
    }
    SDL_DisplayMode wanted{};
    wanted.w = mode->width;
    wanted.h = mode->height;
    wanted.refresh_rate = mode->frequency;
    SDL_DisplayMode closest;
    if (SDL_GetClosestDisplayMode(monitor, &wanted, &closest) == nullptr) return false;
    // SDL may answer with a larger mode: a request for 800x600 met by 1024x768 is refused. A
    // different refresh rate is accepted.
    if (closest.w != mode->width || closest.h != mode->height) return false;
    display_modes_[monitor] = closest;
    return true;
}

void SdlBackend::ApplyFullScreen(Native& n, const WindowView& view) {
    const bool popup = (view.style & WS_POPUP) != 0;
    const int display = popup ? DisplayOf(view.frame) : -1;
    // A display of -1 finds nothing, because SetDisplayMode stores only indexes for which SDL
    // returned a mode.
    auto changed = display_modes_.find(display);
    const bool exclusive = popup && changed != display_modes_.end();
    const bool borderless = popup && !exclusive;
    if (borderless != n.borderless) {
        SDL_SetWindowBordered(n.window, borderless ? SDL_FALSE : SDL_TRUE);
        n.borderless = borderless;
        if (borderless) SDL_SetWindowPosition(n.window, view.client.left, view.client.top);
    }
    if (exclusive != n.exclusive) {
        if (exclusive) {
            // The mode must be set first, since SDL_WINDOW_FULLSCREEN switches the display to the
            // window's stored mode.
            SDL_SetWindowDisplayMode(n.window, &changed->second);
            SDL_SetWindowFullscreen(n.window, SDL_WINDOW_FULLSCREEN);
        } else {
            SDL_SetWindowFullscreen(n.window, 0);
        }
        n.exclusive = exclusive;
    }
}

bool SdlBackend::WatchSessionChanges(bool on) {
    if (!on) {
        session_.Stop();
        return true;
    }
    return session_.Start();
}

}  // namespace velmora::platform
