// Monitors and their display modes, as the window system reports and changes
// them: which monitor a window is on, its rectangle, the modes it offers with
// depth and refresh rate, and a change of mode answered with the window
// system's result codes. The backend lists the monitors and carries out a
// change; which modes exist, what a change answers and where each monitor
// lies afterwards are decided here.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

using Hmonitor = u32;  // 0: none; otherwise the monitor's index + 1
constexpr u32 MONITOR_DEFAULTTONULL = 0;
constexpr u32 MONITOR_DEFAULTTOPRIMARY = 1;
constexpr u32 MONITOR_DEFAULTTONEAREST = 2;

constexpr s32 DISP_CHANGE_SUCCESSFUL = 0;
constexpr s32 DISP_CHANGE_RESTART = 1;
constexpr s32 DISP_CHANGE_FAILED = -1;
constexpr s32 DISP_CHANGE_BADMODE = -2;
constexpr s32 DISP_CHANGE_NOTUPDATED = -3;
constexpr s32 DISP_CHANGE_BADFLAGS = -4;
constexpr s32 DISP_CHANGE_BADPARAM = -5;
constexpr u32 CDS_FULLSCREEN = 0x00000004;

// Which fields of a requested mode count.
constexpr u32 DM_BITSPERPEL = 0x00040000;
constexpr u32 DM_PELSWIDTH = 0x00080000;
constexpr u32 DM_PELSHEIGHT = 0x00100000;
constexpr u32 DM_DISPLAYFREQUENCY = 0x00400000;
constexpr s32 ENUM_CURRENT_SETTINGS = -1;

struct DisplayMode {
    u32 fields = 0;
    s32 bits_per_pixel = 0;
    s32 width = 0;
    s32 height = 0;
    s32 frequency = 0;  // Hz; 0 when the machine cannot say
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// One monitor as the backend reports it: its place in the desktop's own
// mode, that mode, and every mode it offers.
struct MonitorDesc {
    std::string device_name;  // e.g. "\\.\DISPLAY1"
    Rect rect;
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
};

struct MonitorInfo {
    Rect monitor;
    Rect work;
    bool primary = false;
    std::string device_name;
};

// The monitors' rectangles in the current modes, in the backend's order.
std::vector<Rect> EnumDisplayMonitors();
// The monitor a window's frame lies on most; with none, by `flags`.
Hmonitor MonitorFromWindow(Hwnd hwnd, u32 flags);
Hmonitor MonitorFromRect(const Rect& rect, u32 flags);
bool GetMonitorInfo(Hmonitor monitor, MonitorInfo* out);
// ENUM_CURRENT_SETTINGS or an index into the mode list; false past its end
// or for an unknown device.
bool EnumDisplaySettings(const char* device_name, s32 index, DisplayMode* out);
// Null `mode`: back to the desktop mode. A mode not in the list answers
// DISP_CHANGE_BADMODE, one the machine refuses DISP_CHANGE_FAILED.
s32 ChangeDisplaySettingsEx(const char* device_name, const DisplayMode* mode, u32 flags);

// System metrics the frame and the screen modes read.
constexpr s32 SM_CXSCREEN = 0;
constexpr s32 SM_CYSCREEN = 1;
constexpr s32 SM_CYCAPTION = 4;
constexpr s32 SM_CXDLGFRAME = 7;
constexpr s32 SM_CYDLGFRAME = 8;
constexpr s32 SM_CYMENU = 15;
constexpr s32 SM_CYMENUSIZE = 55;
constexpr s32 SM_CMONITORS = 80;
s32 GetSystemMetrics(s32 index);

// Forgets every changed mode (tests).
void ResetDisplays();

}  // namespace velmora::platform
