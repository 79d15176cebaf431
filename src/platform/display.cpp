/*
 * Answers monitor queries by asking the backend for its list and laying over it the modes recorded
 * in g_changed. The record and the monitor handles go by position in that list, so both hold only
 * while the backend keeps its order. A change of mode is matched against the monitor's list,
 * handed to the backend and recorded only once that succeeds; rectangles, current settings and
 * screen metrics then follow the record. With no backend the list is empty and queries give their
 * "no monitor" answers.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/backend.h"
#include "platform/windows.h"

namespace velmora::platform {

namespace {

// The mode each monitor was changed to; empty while it shows its desktop mode.
std::vector<std::optional<DisplayMode>> g_changed;

std::vector<MonitorDesc> Monitors() {
    if (!HasBackend()) return {};
    return CurrentBackend().Monitors();
}

// Grows the record on demand, so a monitor never changed reads as empty. The reference holds until
// a larger index grows the vector or ResetDisplays clears it.
std::optional<DisplayMode>& ChangedOf(size_t index) {
    if (g_changed.size() <= index) g_changed.resize(index + 1);
    return g_changed[index];
}

// The top left corner stays and only the size follows the mode: a monitor at left 1920 changed to
// 640 across spans 1920 to 2560. Its neighbours do not move.
Rect CurrentRect(const MonitorDesc& m, size_t index) {
    const std::optional<DisplayMode>& c = ChangedOf(index);
    if (!c) return m.rect;
    return Rect{m.rect.left, m.rect.top, m.rect.left + c->width, m.rect.top + c->height};
}

// -1 when no monitor has that name; null or empty names the primary one.
s32 IndexOf(const std::vector<MonitorDesc>& monitors, const char* device_name) {
    if (monitors.empty()) return -1;
    if (device_name == nullptr || device_name[0] == '\0') return 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].device_name == device_name) return static_cast<s32>(i);
    }
    return -1;
}

s64 Overlap(const Rect& a, const Rect& b) {
    s64 w = std::min(a.right, b.right) - std::max(a.left, b.left);
    s64 h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides must be positive: two negative ones would multiply to a false overlap. Rectangles
    // that only touch count as 0.
    return w > 0 && h > 0 ? w * h : 0;
}

s64 DistanceSquared(const Rect& r, const Rect& m) {
    // The gap between two spans on one axis, 0 where they touch or overlap: 0..100 and 150..300
    // are 50 apart.
    auto gap = [](s64 a0, s64 a1, s64 b0, s64 b1) -> s64 {
        if (a1 <= b0) return b0 - a1;
        if (b1 <= a0) return a0 - b1;
        return 0;
    };
    s64 dx = gap(r.left, r.right, m.left, m.right), dy = gap(r.top, r.bottom, m.top, m.bottom);
    return dx * dx + dy * dy;
}

// Fields whose bit is not set are ignored, so a request with no bits set matches every mode.
bool Matches(const DisplayMode& listed, const DisplayMode& wanted) {
    if ((wanted.fields & DM_BITSPERPEL) && listed.bits_per_pixel != wanted.bits_per_pixel) return false;
    if ((wanted.fields & DM_PELSWIDTH) && listed.width != wanted.width) return false;
    if ((wanted.fields & DM_PELSHEIGHT) && listed.height != wanted.height) return false;
    if ((wanted.fields & DM_DISPLAYFREQUENCY) && listed.frequency != wanted.frequency) return false;
    return true;
}

}  // namespace

std::vector<Rect> EnumDisplayMonitors() {
    std::vector<MonitorDesc> monitors = Monitors();
    std::vector<Rect> out;
    for (size_t i = 0; i < monitors.size(); ++i) out.push_back(CurrentRect(monitors[i], i));
    return out;
}

Hmonitor MonitorFromRect(const Rect& rect, u32 flags) {
    std::vector<Rect> monitors = EnumDisplayMonitors();
    if (monitors.empty()) return 0;
    s64 best_overlap = 0;
    size_t best = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        s64 o = Overlap(rect, monitors[i]);
        // Strictly greater, so on a tie the earlier monitor wins.
        if (o > best_overlap) {
            best_overlap = o;
            best = i;
        }
    }
    if (best_overlap > 0) return static_cast<Hmonitor>(best + 1);
    if (flags == MONITOR_DEFAULTTOPRIMARY) return 1;
    if (flags != MONITOR_DEFAULTTONEAREST) return 0;
    // Negative means no distance measured yet, so the first monitor is always taken.
    s64 best_distance = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
        s64 d = DistanceSquared(rect, monitors[i]);
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<Hmonitor>(best + 1);
}

Hmonitor MonitorFromWindow(Hwnd hwnd, u32 flags) {
    Rect frame;
    // With no window rectangle to go by, the flags still decide.
    if (!GetWindowRect(hwnd, &frame)) return flags == MONITOR_DEFAULTTONULL ? 0 : MonitorFromRect(Rect{}, flags);
    return MonitorFromRect(frame, flags);
}

bool GetMonitorInfo(Hmonitor monitor, MonitorInfo* out) {
    std::vector<MonitorDesc> monitors = Monitors();
    if (monitor == 0 || monitor > monitors.size()) return false;
    size_t i = monitor - 1;
    out->monitor = CurrentRect(monitors[i], i);
    out->work = out->monitor;
    out->primary = i == 0;
    out->device_name = monitors[i].device_name;
    return true;
}

bool EnumDisplaySettings(const char* device_name, s32 index, DisplayMode* out) {
    std::vector<MonitorDesc> monitors = Monitors();
    s32 m = IndexOf(monitors, device_name);
    if (m < 0) return false;
    const MonitorDesc& d = monitors[static_cast<size_t>(m)];
    DisplayMode mode;
    if (index == ENUM_CURRENT_SETTINGS) {
        const std::optional<DisplayMode>& c = ChangedOf(static_cast<size_t>(m));
        mode = c ? *c : d.desktop;
    } else if (index >= 0 && static_cast<size_t>(index) < d.modes.size()) {
        mode = d.modes[static_cast<size_t>(index)];
    } else {
        return false;
    }
    // All four bits are set, so a mode read here and passed to ChangeDisplaySettingsEx is matched
    // on every field.
    mode.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    *out = mode;
    return true;
}

s32 ChangeDisplaySettingsEx(const char* device_name, const DisplayMode* mode, u32) {
    std::vector<MonitorDesc> monitors = Monitors();
    s32 m = IndexOf(monitors, device_name);
    if (m < 0) return DISP_CHANGE_BADPARAM;
    size_t i = static_cast<size_t>(m);
    std::optional<DisplayMode>& changed = ChangedOf(i);
    if (mode == nullptr) {
        // Already in the desktop mode: nothing to do.
        if (!changed) return DISP_CHANGE_SUCCESSFUL;
        if (!CurrentBackend().SetDisplayMode(m, nullptr)) return DISP_CHANGE_FAILED;
        changed.reset();
        return DISP_CHANGE_SUCCESSFUL;
    }
    const std::vector<DisplayMode>& list = monitors[i].modes;
    // The first match wins: a request for 640 x 480 alone takes depth and frequency from the first
    // listed mode of that size.
    auto found = std::find_if(list.begin(), list.end(), [&](const DisplayMode& l) { return Matches(l, *mode); });
    if (found == list.end()) return DISP_CHANGE_BADMODE;
    DisplayMode chosen = *found;
    // The comparison with the desktop mode includes fields, so both sides are cleared first.
    chosen.fields = 0;
    DisplayMode desktop = monitors[i].desktop;
    desktop.fields = 0;
    if (chosen == desktop) {
        // The desktop mode is recorded as no change, and the backend is called only if another
        // mode was set.
        if (changed && !CurrentBackend().SetDisplayMode(m, nullptr)) return DISP_CHANGE_FAILED;
        changed.reset();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!CurrentBackend().SetDisplayMode(m, &chosen)) return DISP_CHANGE_FAILED;
    changed = chosen;
    return DISP_CHANGE_SUCCESSFUL;
}

s32 GetSystemMetrics(s32 index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            std::vector<Rect> monitors = EnumDisplayMonitors();
            Rect r = monitors.empty() ? DesktopRect() : monitors[0];
            return index == SM_CXSCREEN ? r.right - r.left : r.bottom - r.top;
        }
        case SM_CYCAPTION: return kCaptionHeight;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return kFrameBorder;
        case SM_CYMENU:
        case SM_CYMENUSIZE: return kMenuHeight;
        case SM_CMONITORS: return static_cast<s32>(Monitors().size());
        default: return 0;
    }
}

// Drops the record only; the backend is not told to restore anything.
void ResetDisplays() { g_changed.clear(); }

}  // namespace velmora::platform
