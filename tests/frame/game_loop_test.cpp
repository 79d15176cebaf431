// The game loop: how the state the interpreter leaves decides between a new
// run of the start scenario and the end of the game.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"
#include "support/scenario_assembler.h"

namespace velmora {
namespace {

enum class RunEnd {
    End,
    Quit,
    ReturnToMenu,
    FatalAfterMenuRequest,
    WindowSystemQuit,
    FatalWithCloseQueued,   // a close arrives while the fatal box is up
    CloseTwice,             // the player confirms the quit, then closes again
    CloseInLastPump,        // the close is seen in the pump before the end statement
    ShakeAndEnd,            // the timer shake is on when the run ends
};

std::vector<RunEnd> g_plan;
size_t g_runs = 0;
testing::InGameBoxes* g_boxes = nullptr;
// What each run found when its command ran.
std::vector<s32> g_depth_at_start;
std::vector<s32> g_shake_at_start;

// Stands in for a command of the start scenario: each run ends its own way.
s32 EndThisRun(platform::Hwnd hwnd, const CommandArgs&) {
    RunEnd how = g_runs < g_plan.size() ? g_plan[g_runs] : RunEnd::Quit;
    ++g_runs;
    g_depth_at_start.push_back(ScriptCallStack.depth);
    g_shake_at_start.push_back(ShakeMode);
    switch (how) {
        case RunEnd::End:
            break;  // the scenario's end statement follows
        case RunEnd::FatalWithCloseQueued:
            platform::PostMessage(MainWindow, platform::WM_CLOSE, 0, 0);
            FatalError(hwnd, 9, "");
            break;
        case RunEnd::CloseTwice:
            g_boxes->QueueAnswer(platform::IDOK);
            platform::PostMessage(MainWindow, platform::WM_CLOSE, 0, 0);
            PumpOnceAndCheckQuit(MainWindow);  // takes the close
            PumpOnceAndCheckQuit(MainWindow);  // asks; the player says OK
            platform::PostMessage(MainWindow, platform::WM_CLOSE, 0, 0);
            PumpOnceAndCheckQuit(MainWindow);
            break;
        case RunEnd::CloseInLastPump:
            g_boxes->QueueAnswer(platform::IDOK);
            platform::PostMessage(MainWindow, platform::WM_CLOSE, 0, 0);
            break;
        case RunEnd::ShakeAndEnd:
            ShakeMode = 3;
            ShakeStepTick = TickCounter;
            break;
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

// An opcode without operands or marks, whose entry the test takes over and
// puts back.
s32 FreeOpcode() {
    for (s32 op = 0; op < kCommandCount; ++op) {
        if (CommandTable[op].operands[0] == '\0' && CommandTable[op].marks == 0) return op;
    }
    return -1;
}

TEST(GameLoop, StateAfterTheInterpreterEndsOrRestarts) {
    struct Case {
        const char* what;
        std::vector<RunEnd> plan;
        size_t runs;
        bool inside_call = false;   // every run ends inside a CALL
        size_t questions = 0;       // quit questions asked (answered OK)
    };
    const std::vector<RunEnd> eleven_ends(11, RunEnd::End);
    const Case cases[] = {
        {"quit", {RunEnd::Quit}, 1},
        {"two ends, then quit", {RunEnd::End, RunEnd::End, RunEnd::Quit}, 3},
        {"return to the menu, then quit", {RunEnd::ReturnToMenu, RunEnd::Quit}, 2},
        {"fatal after a menu request", {RunEnd::FatalAfterMenuRequest}, 1},
        {"the window system quits", {RunEnd::WindowSystemQuit}, 1},
        {"a close during the fatal box", {RunEnd::FatalWithCloseQueued}, 1},
        {"a second close after the confirmed quit", {RunEnd::CloseTwice}, 1, false, 1},
        {"a close in the last pump is asked in the next run", {RunEnd::CloseInLastPump}, 1, false, 1},
        {"eleven runs that end inside a CALL", eleven_ends, 12, true},
        {"the shake stops with the run", {RunEnd::ShakeAndEnd, RunEnd::Quit}, 2},
    };
    const s32 op = FreeOpcode();
    ASSERT_GE(op, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::EngineEnv env;
        CommandEntry saved = CommandTable[op];
        CommandTable[op].handler = &EndThisRun;
        char source[64];
        FormatText(source, "label 0\ncmd %d\nend\n", op);
        std::map<s32, std::vector<u8>> blocks;
        if (c.inside_call) {
            blocks[5] = testing::AssembleScenario("label 0\ncall 6, 0, 1\nlabel 1\nend\n");
            blocks[6] = testing::AssembleScenario(source);
        } else {
            blocks[5] = testing::AssembleScenario(source);
        }
        ASSERT_TRUE(testing::WriteScenarioArchive(env.game_folder(), blocks));
        testing::InGameBoxes boxes(env.backend(), env.game_folder());
        g_boxes = &boxes;
        g_plan = c.plan;
        g_runs = 0;
        g_depth_at_start.clear();
        g_shake_at_start.clear();
        ASSERT_EQ(InitProcess(), 1);
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindowAndTimer(), 1);
        EXPECT_EQ(RunGame(MainWindow), 1);
        EXPECT_EQ(g_runs, c.runs);
        EXPECT_EQ(g_depth_at_start, std::vector<s32>(g_runs, c.inside_call ? 1 : 0));
        EXPECT_EQ(g_shake_at_start, std::vector<s32>(g_runs, 0));
        size_t asked = 0;
        for (const std::string& text : boxes.Texts())
            asked += text.find("ゲームを終了します。よろしいですか？") != std::string::npos ? 1 : 0;
        EXPECT_EQ(asked, c.questions);
        DestroyMainWindowAndTimer(MainWindow);
        CommandTable[op] = saved;
    }
}

std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scenario archive that is there but unusable ends the game with the fatal
// message naming it, and status 1; a game folder without one keeps the disc
// prompt and ends quietly when it is cancelled.
TEST(GameLoop, ADamagedScenarioArchiveIsNamed) {
    std::string valid;
    {
        testing::EngineEnv env;
        ASSERT_TRUE(testing::WriteScenarioArchive(env.game_folder(), {{5, testing::AssembleScenario("label 0\nend\n")}}));
        valid = ReadNative(env.game_folder() + "/sall.snl");
    }
    std::string no_start;
    {
        testing::EngineEnv env;
        ASSERT_TRUE(testing::WriteScenarioArchive(env.game_folder(), {{1, testing::AssembleScenario("label 0\nend\n")}}));
        no_start = ReadNative(env.game_folder() + "/sall.snl");
    }
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        bool fatal;
    };
    const Case cases[] = {
        {"empty", true, "", true},
        {"cut short", true, valid.substr(0, valid.size() - 3), true},
        {"a table longer than the file", true, valid.substr(0, 12), true},
        {"damaged", true, std::string(64, '\xA5'), true},
        {"no start scenario", true, no_start, true},
        {"missing", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::EngineEnv env;
        if (c.present) env.WriteGameFile("sall.snl", c.bytes);
        env->QueueBoxAnswer(platform::IDCANCEL);  // the disc prompt, when it comes
        EXPECT_EQ(WinMain(""), 1);
        size_t named = 0, prompts = 0;
        for (const auto& box : env->Boxes()) {
            if (box.request.text_utf8.find("致命的エラー") != std::string::npos &&
                box.request.text_utf8.find("sall.snl") != std::string::npos)
                ++named;
            if (box.request.text_utf8.find("ゲームディスクをセットしてください") != std::string::npos) ++prompts;
        }
        EXPECT_EQ(named, c.fatal ? 1u : 0u);
        EXPECT_EQ(prompts, c.present ? 0u : 1u);
        EXPECT_EQ(ExitStatus, c.fatal ? 1 : 0);
    }
}

}  // namespace
}  // namespace velmora
