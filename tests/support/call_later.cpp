/*
 * Runs one stored function from a timer on the main window.
 */
#include "support/call_later.h"

#include "frame/engine_state.h"
#include "platform/messages.h"

namespace velmora::testing {

namespace {

constexpr platform::uptr kLaterTimer = 77;
void (*g_later)() = nullptr;

void RunLater(platform::Hwnd hwnd, u32, platform::uptr id, u32) {
    // A timer repeats until killed; killing it first also lets the function arm a new one.
    platform::KillTimer(hwnd, id);
    if (g_later != nullptr) g_later();
}

}  // namespace

void Later(u32 ms, void (*what)()) {
    g_later = what;
    platform::SetTimer(MainWindow, kLaterTimer, ms, &RunLater);
}

}  // namespace velmora::testing
