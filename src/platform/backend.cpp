/*
 * Keeps the one installed backend as a borrowed pointer and sends the free clock and sleep calls
 * to it, so SetBackend has to come first: CurrentBackend aborts the process while none is
 * installed.
 */
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace velmora::platform {

namespace {
Backend* g_backend = nullptr;
}

void SetBackend(Backend* backend) { g_backend = backend; }

bool HasBackend() { return g_backend != nullptr; }

Backend& CurrentBackend() {
    if (g_backend == nullptr) {
        std::fprintf(stderr, "velmora: no platform backend installed\n");
        std::abort();
    }
    return *g_backend;
}

u32 Milliseconds() { return CurrentBackend().Milliseconds(); }

void SleepFor(u32 ms) { CurrentBackend().Sleep(ms); }

s64 Backend::CalendarSeconds() { return static_cast<s64>(std::time(nullptr)); }

// The default list is derived from DesktopRect alone. A 1920 x 1080 desktop offers that mode and
// 800 x 600; an 800 x 600 desktop offers one mode, so that it is not listed twice.
std::vector<MonitorDesc> Backend::Monitors() {
    Rect d = DesktopRect();
    DisplayMode desktop{0, 32, d.right - d.left, d.bottom - d.top, 60};
    MonitorDesc m{"\\\\.\\DISPLAY1", d, desktop, {desktop}};
    if (!(desktop.width == 800 && desktop.height == 600)) m.modes.push_back(DisplayMode{0, 32, 800, 600, 60});
    return {m};
}

s32 Backend::PresentDrawList(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures) {
    return RenderDrawListToWindow(hwnd, list, textures);
}

s64 CalendarSeconds() { return CurrentBackend().CalendarSeconds(); }

}  // namespace velmora::platform
