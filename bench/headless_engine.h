// The headless engine the text and interface benchmarks run in: a game
// folder with the interface pictures, the main window shown over "mainbuf",
// "backbuf" and "virtualbuf", the clock without spin limit. A benchmark's
// own set-up builds on it.
#pragma once
#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/surfaces.h"
#include "platform/windows.h"
#include "support/engine_env.h"

namespace velmora::bench {

class HeadlessEngine {
public:
    HeadlessEngine() : env_(Options()) {
        CopyText(GameFolder, sizeof GameFolder, env_.game_folder().c_str());
        CopyText(DataFolder, sizeof DataFolder, env_.game_folder().c_str());
        ok_ = CreateMainWindows() != 0;
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf})
            ok_ = ok_ && CreateSurface(MainWindow, 800, 600, 24, index) != 0;
    }
    bool ok() const { return ok_; }

protected:
    bool ok_ = false;

private:
    static platform::HeadlessBackend::Options Options() {
        platform::HeadlessBackend::Options o;
        o.spin_limit = 0;
        return o;
    }
    testing::EngineEnv env_;
};

}  // namespace velmora::bench
