// The game loop: how the state the interpreter leaves decides between a new
// run of the start scenario and the end of the game.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_table.h"
#include "support/engine_env.h"
#include "support/interface_parts.h"
#include "support/scenario_assembler.h"

namespace velmora {
namespace {

enum class RunEnd { End, Quit, ReturnToMenu, FatalAfterMenuRequest, WindowSystemQuit };

std::vector<RunEnd> g_plan;
size_t g_runs = 0;

// Stands in for a command of the start scenario: each run ends its own way.
s32 EndThisRun(platform::Hwnd hwnd, const CommandArgs&) {
    RunEnd how = g_runs < g_plan.size() ? g_plan[g_runs] : RunEnd::Quit;
    ++g_runs;
    switch (how) {
        case RunEnd::End:
            break;  // the scenario's end statement follows
        case RunEnd::Quit:
            EngineState = 3;
            ReturnTarget = 0;
            break;
        case RunEnd::ReturnToMenu:
            EngineState = 3;
            ReturnTarget = 1;
            break;
        case RunEnd::FatalAfterMenuRequest:
            ReturnTarget = 1;
            FatalError(hwnd, 9, "");
            break;
        case RunEnd::WindowSystemQuit:
            platform::PostQuitMessage(0);
            break;
    }
    return 1;
}

s32 FreeOpcode() {
    for (s32 op = 0; op < kCommandCount; ++op) {
        if (CommandTable[op].operands[0] == '\0' && CommandTable[op].marks == 0 && CommandTable[op].handler == nullptr)
            return op;
    }
    return -1;
}

TEST(GameLoop, StateAfterTheInterpreterEndsOrRestarts) {
    struct Case {
        std::vector<RunEnd> plan;
        size_t runs;
    };
    const Case cases[] = {
        {{RunEnd::Quit}, 1},
        {{RunEnd::End, RunEnd::End, RunEnd::Quit}, 3},
        {{RunEnd::ReturnToMenu, RunEnd::Quit}, 2},
        {{RunEnd::FatalAfterMenuRequest}, 1},
        {{RunEnd::WindowSystemQuit}, 1},
    };
    const s32 op = FreeOpcode();
    ASSERT_GE(op, 0);
    for (const Case& c : cases) {
        testing::EngineEnv env;
        CommandEntry saved = CommandTable[op];
        CommandTable[op].handler = &EndThisRun;
        char source[64];
        FormatText(source, "label 0\ncmd %d\nend\n", op);
        ASSERT_TRUE(testing::WriteScenarioArchive(env.game_folder(), {{5, testing::AssembleScenario(source)}}));
        ASSERT_TRUE(testing::WriteInterfaceParts(env.game_folder()));
        g_plan = c.plan;
        g_runs = 0;
        ASSERT_EQ(InitProcess(), 1);
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindowAndTimer(), 1);
        EXPECT_EQ(RunGame(MainWindow), 1);
        EXPECT_EQ(g_runs, c.runs);
        DestroyMainWindowAndTimer(MainWindow);
        CommandTable[op] = saved;
    }
}

}  // namespace
}  // namespace velmora
