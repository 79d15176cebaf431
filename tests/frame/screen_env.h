// The main windows on the headless backend with scripted monitors, for the
// screen modes, the presenter and the minimising tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/display.h"
#include "platform/windows.h"
#include "support/engine_env.h"
#include "text/buttons.h"
#include "text/message_box.h"
#include "text/system_buttons.h"

namespace velmora::testing {

// A monitor at (x, y) in a desktop mode of w x h, offering `extra` besides.
inline platform::MonitorDesc Monitor(s32 w, s32 h, std::vector<platform::DisplayMode> extra = {}, s32 x = 0,
                                     s32 y = 0, s32 bits = 32, s32 hz = 60) {
    platform::MonitorDesc m;
    m.rect = Rect{x, y, x + w, y + h};
    m.desktop = platform::DisplayMode{0, bits, w, h, hz};
    m.modes.push_back(m.desktop);
    for (const platform::DisplayMode& e : extra) m.modes.push_back(e);
    return m;
}

// The monitors named as the machine names them, in order.
inline std::vector<platform::MonitorDesc> Numbered(std::vector<platform::MonitorDesc> monitors) {
    for (size_t i = 0; i < monitors.size(); ++i) monitors[i].device_name = "\\\\.\\DISPLAY" + std::to_string(i + 1);
    return monitors;
}

inline platform::DisplayMode Mode(s32 w, s32 h, s32 hz, s32 bits = 32) { return platform::DisplayMode{0, bits, w, h, hz}; }

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowPosition = WindowPositionState{100, 100, 100, 100};
        ASSERT_EQ(CreateMainWindows(), 1);
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::SetActiveWindow(MainWindow);
        // The words of modules not written yet, which no reset reaches.
        SkipMode = AutoMode = PopupState = MenuWaitState = 0;
        SystemButtonHover = -1;
    }

    void SetMonitors(std::vector<platform::MonitorDesc> monitors) { env->set_monitors(Numbered(std::move(monitors))); }

    EngineEnv env;
};

}  // namespace velmora::testing
