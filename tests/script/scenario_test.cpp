/*
 * Builds scenario blocks, by hand or from assembler text, and checks how they are attached,
 * searched for labels and run. Block lays out head, label table, code and pool for tests that call
 * AttachScenarioBlock, LookupLabel and PassLabel directly, while ScriptEnv installs scenarios for
 * LoadScenario and the interpreter. These work on the globals ScenarioBlock, ScriptPosition and
 * ViewerExitFlag, so what one call leaves there is what the next one meets. Failure shows as a
 * return of 0, as the fatal kind the environment recorded, where -1 means none, or as both.
 */
#include "script/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/le.h"
#include "frame/messages.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/script_env.h"
#include "script/variables.h"

namespace velmora {
namespace {

using testing::AssembleScenario;
using testing::ScriptEnv;

// A block with the given label pairs and `code_size` bytes of code.
std::vector<u8> Block(const std::vector<std::pair<u16, u16>>& labels, u16 code_size, size_t pool_size = 0) {
    // The vector starts zeroed, so code and pool bytes that a test does not fill read as 0. A
    // label takes 4 bytes, its number and then its code offset; three labels store 12 as the table
    // size.
    std::vector<u8> b(kScenarioHeadSize + labels.size() * 4 + code_size + pool_size, 0);
    WriteU16(b.data() + 4, static_cast<u16>(labels.size() * 4));
    WriteU16(b.data() + 6, code_size);
    for (size_t i = 0; i < labels.size(); ++i) {
        WriteU16(b.data() + kScenarioHeadSize + 4 * i, labels[i].first);
        WriteU16(b.data() + kScenarioHeadSize + 4 * i + 2, labels[i].second);
    }
    return b;
}

struct PassCase {
    const char* what;
    std::vector<std::pair<u16, u16>> labels;
    std::vector<u16> pcs;
    std::vector<int> current;  // label reported at each pc, -1 none
};

TEST(PassLabel, ReportsLabelsAlongProgramCounterSequences) {
    // With labels 7 and 8 both at offset 4 the first one is reported, and the search must still
    // get past 8 to find 9 at pc 6.
    const PassCase cases[] = {
        {"forward", {{0, 0}, {1, 5}, {2, 9}}, {0, 2, 5, 7, 9, 12}, {0, -1, 1, -1, 2, -1}},
        {"several labels skipped", {{0, 0}, {1, 3}, {2, 6}, {3, 9}}, {0, 7, 9}, {0, -1, 3}},
        {"backward goto wraps", {{0, 0}, {1, 4}, {2, 8}}, {0, 4, 8, 10, 4, 6, 8}, {0, 1, 2, -1, 1, -1, 2}},
        {"back before every label", {{1, 2}, {2, 6}}, {6, 0, 2}, {2, -1, 1}},
        {"two labels at one offset", {{7, 4}, {8, 4}, {9, 6}}, {0, 4, 5, 6}, {-1, 7, -1, 9}},
        {"past the last label", {{0, 0}, {1, 2}}, {0, 9, 2}, {0, -1, 1}},
        {"empty table", {}, {0, 3}, {-1, -1}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScenarioState();
        std::vector<u8> block = Block(c.labels, 16);
        ASSERT_EQ(AttachScenarioBlock(block.data(), block.size()), 1);
        // The cursor counts 16-bit words of the label table and rests on the offset half of a
        // pair, which is odd, so cursor - 1 is the number half. It carries over between steps,
        // which is why the order of the pcs matters.
        s32 cursor = 1;
        for (size_t i = 0; i < c.pcs.size(); ++i) {
            ScriptPosition.pc = c.pcs[i];
            int got = PassLabel(&cursor) != 0 ? LabelWord(static_cast<u32>(cursor - 1)) : -1;
            EXPECT_EQ(got, c.current[i]) << "at step " << i;
            EXPECT_EQ(cursor % 2, 1);
        }
    }
}

TEST(LookupLabel, FirstMatchOrStartOfCodeAndAlwaysCurrent) {
    ResetScenarioState();
    // The doubled 3 must resolve to its first entry, offset 4 and not 8. An unknown number gives
    // 0, yet still becomes the current label.
    std::vector<u8> block = Block({{3, 4}, {3, 8}, {65535, 10}}, 16);
    ASSERT_EQ(AttachScenarioBlock(block.data(), block.size()), 1);
    EXPECT_EQ(LookupLabel(3), 4);
    EXPECT_EQ(ScriptPosition.label, 3);
    EXPECT_EQ(LookupLabel(42), 0);
    EXPECT_EQ(ScriptPosition.label, 42);
    EXPECT_EQ(LookupLabel(-1), 10);  // compared as u16
}

TEST(LoadScenario, ReloadingTheCurrentScenarioOnlyMovesTheProgramCounter) {
    ScriptEnv env;
    env.Install({{0, "label 0\nend\n"}, {1, "label 0\nend\n"}});
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 1);
    const u8* code = ScenarioBlock.code;
    // With the archive gone a second read could not succeed, so a return of 1 shows that the block
    // in memory was kept.
    ASSERT_EQ(std::remove((env.engine().game_folder() + "/sall.snl").c_str()), 0);
    ViewerExitFlag = 1;
    EXPECT_EQ(LoadScenario(platform::kNoWindow, 0, 1), 1);
    EXPECT_EQ(ScriptPosition.pc, 1);
    EXPECT_EQ(ScenarioBlock.code, code);
    EXPECT_EQ(ViewerExitFlag, 1);  // only a new scenario clears it
    EXPECT_TRUE(env.engine()->Boxes().empty());
}

TEST(LoadScenario, NewScenarioClearsViewerExitAndReadsTheArchive) {
    ScriptEnv env;
    env.Install({{0, "label 0\nend\n"}, {1, "label 0\nset 3, 0xFFFF, 1\nend\n"}});
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 1);
    ViewerExitFlag = 1;
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 1, 2), 1);
    EXPECT_EQ(ScriptPosition.scenario, 1);
    EXPECT_EQ(ScriptPosition.pc, 2);
    EXPECT_EQ(ViewerExitFlag, 0);
    // SET takes 9 bytes and END 1; the label line adds a table entry but no code.
    EXPECT_EQ(ScenarioBlock.code_size, 10u);
}

TEST(LoadScenario, FailedLoadLeavesNoBlockButKeepsTheNumberAskedFor) {
    ScriptEnv env;
    env.Install({{0, "label 0\nend\n"}});
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 1);
    EXPECT_EQ(LoadScenario(platform::kNoWindow, 7, 0), 0);  // no such entry
    EXPECT_EQ(ScriptPosition.scenario, 7);
    // The block of scenario 0 must not survive here, or its code would run under the number 7.
    EXPECT_EQ(ScenarioBlock.code, nullptr);
    EXPECT_EQ(ScenarioBlock.code_size, 0u);
    // Without a block the same number is read again, not taken as loaded.
    EXPECT_EQ(LoadScenario(platform::kNoWindow, 7, 0), 0);
    EXPECT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 1);
    EXPECT_EQ(ScenarioBlock.code_size, 1u);
}

TEST(LoadScenario, StatementsIntoAScenarioThatCannotBeLoadedStopWithFatal13) {
    const char* const cases[] = {
        "label 0\njump 7\n",
        "label 0\ncall 7, 0, 1\nlabel 1\nend\n",
    };
    for (const char* source : cases) {
        SCOPED_TRACE(source);
        ScriptEnv env;
        env.Install({{0, source}});
        env.Run();
        EXPECT_EQ(env.FatalKind(), kFatalFileRead);
        EXPECT_EQ(ScriptPosition.scenario, 7);
        // The message names the scenario that could not be loaded.
        ASSERT_FALSE(env.engine()->Boxes().empty());
        EXPECT_NE(env.engine()->Boxes().back().request.text_utf8.find("シナリオNo.7 "), std::string::npos);
    }
    // RETURN into a caller that is gone.
    ScriptEnv env;
    env.Install({{0, "label 0\nreturn\n"}});
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 1);
    // The frame names scenario 9, which is not installed, so RETURN fails when it tries to load
    // its caller.
    ASSERT_EQ(PushCallFrame(9, 1, 0), 1);
    RunScript(platform::kNoWindow, 0);
    EXPECT_EQ(env.FatalKind(), kFatalFileRead);
}

TEST(LoadScenario, MalformedBlocksAreRefusedWithFatalError13) {
    std::vector<u8> tiny(5, 0);
    std::vector<u8> overlong = Block({{0, 0}}, 10);
    overlong.resize(overlong.size() - 5);  // code runs past the end
    std::vector<u8> table_too_long = Block({}, 0);
    WriteU16(table_too_long.data() + 4, 8);
    // Offset 4 lies beyond 3 bytes of code, whereas an offset equal to the size is still accepted
    // below.
    std::vector<u8> label_past_code = Block({{0, 0}, {1, 4}}, 3);
    const std::pair<const char*, std::vector<u8>> cases[] = {
        {"shorter than the head", tiny},
        {"code past the end", overlong},
        {"label table past the end", table_too_long},
        {"label offset past the code", label_past_code},
    };
    for (const auto& [what, block] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(AttachScenarioBlock(block.data(), block.size()), 0);
        ScriptEnv env;
        env.InstallBlocks({{0, block}}, /*compress=*/false);
        EXPECT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 0);
        EXPECT_EQ(env.FatalKind(), kFatalFileRead);
        EXPECT_EQ(ScenarioBlock.code, nullptr);
    }
    // A label at the very end of the code is sound.
    std::vector<u8> at_end = Block({{0, 3}}, 3);
    EXPECT_EQ(AttachScenarioBlock(at_end.data(), at_end.size()), 1);
}

TEST(Operands, MayRunIntoThePoolButNotPastTheBlock) {
    // Entry at 1: SET word 0 to 1, then a GOTO whose offset's high byte is the
    // pool's first byte; it goes to the END at 0.
    const u8 code[] = {0x11, 0x04, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x01, 0x00, 0xFF, 0x08, 0x00};
    for (size_t pool : {1u, 0u}) {
        SCOPED_TRACE(pool != 0 ? "into the pool" : "past the block");
        // Label 0 points at offset 1, behind the END byte. The GOTO opcode is at 10 and its low
        // offset byte at 11, so the high byte at 12 falls just outside the 12 bytes of code. A
        // pool of one zero byte makes the offset 0; without it the read would leave the block.
        std::vector<u8> block = Block({{0, 1}}, sizeof code, pool);
        std::copy(std::begin(code), std::end(code), block.begin() + kScenarioHeadSize + 4);
        ScriptEnv env;
        env.InstallBlocks({{0, block}}, /*compress=*/false);
        env.Run();
        // SET is complete before the GOTO operand is read, so word 0 is 1 even in the run that
        // ends in a fatal error.
        EXPECT_EQ(VariableWords[0], 1);
        EXPECT_EQ(env.FatalKind(), pool != 0 ? -1 : kFatalScenarioCode);
    }
}

TEST(Operands, StringOutsideThePoolIsRefusedWhereItsTextIsRead) {
    {
        // A command that never reads its text takes any offset.
        ScriptEnv env;
        env.Install({{0, "label 0\ncmd 255, #300\nend\n"}});
        env.Run();
        EXPECT_EQ(env.FatalKind(), -1);
    }
    {
        ScriptEnv env;
        env.Install({{0, "label 0\ncmd QueueLine, #3\nend\n"}});
        env.Run();
        // Queueing alone raises nothing. The error comes when MessageLineText resolves the offset,
        // so this check has to stand before that call.
        EXPECT_EQ(env.FatalKind(), -1);
        EXPECT_STREQ(MessageLineText(0), "");
        EXPECT_EQ(env.FatalKind(), kFatalScenarioOperand);
    }
}

TEST(LoadScenario, UnterminatedPoolEndsAtGuard) {
    {
        ScriptEnv env;
        std::vector<u8> block = AssembleScenario("label 0\ncmd QueueLine, \"AB\"\nend\n");
        ASSERT_EQ(block.back(), 0);
        block.pop_back();  // the pool's last text loses its terminator
        env.InstallBlocks({{0, block}}, /*compress=*/false);
        env.Run();
        EXPECT_EQ(env.FatalKind(), -1);
        EXPECT_STREQ(MessageLineText(0), "AB");
    }
}

}  // namespace
}  // namespace velmora
