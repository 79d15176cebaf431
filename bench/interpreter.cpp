// Statements per second of a tight SET/IF/GOTO loop, beside the bare pump
// that the loop calls before every statement: the interpreter's own share is
// the difference.
#include <benchmark/benchmark.h>

#include <string>

#include "base/format.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/script_state.h"
#include "support/engine_env.h"
#include "support/scenario_assembler.h"

namespace velmora {
namespace {

// Passes of the scenario loop in one RunScript call; the number is written into the scenario's IF
// as text, so script and counters change together.
constexpr int kLoops = 20000;
constexpr int kStatementsPerLoop = 3;

// The statement loop never sleeps, so the backend's spin check is off.
platform::HeadlessBackend::Options NoSpinCheck() {
    platform::HeadlessBackend::Options options;
    options.spin_limit = 0;
    return options;
}

// The scenario is loaded once, outside the timed loop. Its leading SET puts variable 0 back to 0,
// so a run from the top counts to 20000 again although the run before left it there.
void BM_SetIfGotoLoop(benchmark::State& state) {
    testing::EngineEnv env(NoSpinCheck());
    ResetScriptState();
    CopyText(DataFolder, sizeof DataFolder, env.game_folder().c_str());
    testing::WriteScenarioArchive(env.game_folder(),
                                  {{0, testing::AssembleScenario("label 0\n"
                                                                 "set 0, 0xFFFF, 0\n"
                                                                 "top:\n"
                                                                 "set 0, 0xFFFF, [0] 1 +\n"
                                                                 "if [0] " + std::to_string(kLoops) + " <, @done\n"
                                                                 "goto @top\n"
                                                                 "done:\n"
                                                                 "end\n")}});
    LoadScenario(platform::kNoWindow, 0, 0);
    for (auto _ : state) {
        RunScript(platform::kNoWindow, 0);
        benchmark::DoNotOptimize(ScriptPosition.pc);
    }
    // 20000 passes of 3 statements make 60000 a run. The last pass leaves at its IF without a
    // GOTO, and the opening SET makes up for that one. A statement added to the loop body needs
    // kStatementsPerLoop raised too.
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLoops * kStatementsPerLoop,
                           benchmark::Counter::kIsRate);
    // Script state is global and outlives env, so it is cleared before the next benchmark runs.
    ResetScriptState();
}
BENCHMARK(BM_SetIfGotoLoop)->Unit(benchmark::kMillisecond);

void BM_PumpAlone(benchmark::State& state) {
    testing::EngineEnv env(NoSpinCheck());
    for (auto _ : state) {
        // As many pumps as BM_SetIfGotoLoop counts statements, 60000, so the times of one
        // iteration can be subtracted directly.
        for (int i = 0; i < kLoops * kStatementsPerLoop; ++i) PumpOnceAndCheckQuit(platform::kNoWindow);
    }
    state.counters["pumps/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLoops *
                                                       kStatementsPerLoop,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PumpAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
