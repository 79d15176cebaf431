// The environment of an interpreter test: the engine environment with the
// script tables reset, the game folder as the data folder, and scenarios
// assembled into its "sall.snl".
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/windows.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/script_state.h"
#include "support/engine_env.h"
#include "support/scenario_assembler.h"

namespace velmora::testing {

class ScriptEnv {
public:
    ScriptEnv() : ScriptEnv(platform::HeadlessBackend::Options{}) {}
    explicit ScriptEnv(const platform::HeadlessBackend::Options& options) : engine_(options) {
        ResetScriptState();
        std::string folder = Utf8ToSjis(engine_.game_folder());
        CopyText(DataFolder, sizeof DataFolder, folder.c_str());
    }
    ~ScriptEnv() { ResetScriptState(); }

    EngineEnv& engine() { return engine_; }

    void Install(const std::map<s32, std::string>& sources) {
        std::map<s32, std::vector<u8>> blocks;
        for (const auto& [n, source] : sources) blocks[n] = AssembleScenario(source);
        InstallBlocks(blocks);
    }
    void InstallBlocks(const std::map<s32, std::vector<u8>>& blocks, bool compress = true) {
        ASSERT_TRUE(WriteScenarioArchive(engine_.game_folder(), blocks, compress));
    }

    // Loads the scenario and runs it from label 0.
    void Run(s32 scenario = 0) {
        if (LoadScenario(platform::kNoWindow, scenario, 0) == 0) return;
        RunScript(platform::kNoWindow, 0);
    }

    // Installs the lines as scenario 0 (label 0 before, END after) and runs
    // it; returns the virtual milliseconds the run took.
    u32 RunLines(const std::string& lines) {
        Install({{0, "label 0\n" + lines + "end\n"}});
        ScriptPosition.scenario = -1;  // read the new block
        const u32 start = engine_->Now();
        Run();
        return engine_->Now() - start;
    }

    // The main window with its menu, shown and active, for commands that
    // reach the menu or wait for clicks.
    static bool OpenMainWindow() {
        WindowPosition = WindowPositionState{100, 100, 100, 100};
        if (CreateMainWindows() != 1) return false;
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::SetActiveWindow(MainWindow);
        return true;
    }

    // The kind of the first fatal error shown, or -1.
    s32 FatalKind() {
        const std::string heading = "致命的エラー[";
        for (const auto& box : engine_->Boxes()) {
            const std::string& text = box.request.text_utf8;
            size_t at = text.find(heading);
            if (at != std::string::npos) return std::atoi(text.c_str() + at + heading.size());
        }
        return -1;
    }

private:
    EngineEnv engine_;
};

}  // namespace velmora::testing
