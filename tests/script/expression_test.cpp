/*
 * Runs reverse Polish expressions through the assembler and interpreter and checks what they leave
 * behind. A test installs a short scenario whose set command writes the expression's value to a
 * variable word, runs it, then reads that word or the fatal code. The cases cover signed 32-bit
 * operators, masked variable operands, the depth of the value stack, and how command operands and
 * set narrow a value differently.
 */
#include "script/expression.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/messages.h"
#include "script/command_table.h"
#include "script/script_env.h"
#include "script/variables.h"

namespace velmora {
namespace {

using testing::ScriptEnv;

// 2^31 wraps to INT_MIN; -1 has to be computed, immediates are unsigned.
#define INT_MIN_RPN "32768 65535 1 + *"
#define MINUS_ONE_RPN "0 1 -"

struct ExpressionCase {
    const char* rpn;
    u16 result;
    // -1 means the run must end without a fatal code. Rows that expect one give 0 as a filler
    // result, which is not compared.
    s32 fatal = -1;
};

TEST(Expression, OperatorTable) {
    const ExpressionCase cases[] = {
        {"7", 7},
        {"5 3 >", 1},
        {"3 5 >", 0},
        {"5 5 <=", 1},
        {"6 5 <=", 0},
        {"5 3 !=", 1},
        {"5 5 !=", 0},
        {"5 5 ==", 1},
        {"5 5 >=", 1},
        {"4 5 >=", 0},
        {"3 5 <", 1},
        {"5 3 <", 0},
        {"0 !", 1},
        {"7 !", 0},
        {"2 3 &&", 1},
        {"1 0 &&", 0},
        {"0 4 ||", 1},
        {"0 0 ||", 0},
        {"5 3 +", 8},
        {"5 3 -", 2},
        {"3 5 -", 0xFFFE},
        {"6 7 *", 42},
        {"7 2 /", 3},
        {"0 7 - 2 /", 0xFFFD},  // toward zero: -3
        {"7 0 /", 0},
        {"7 3 %", 1},
        {"0 7 - 2 %", 0xFFFF},  // the sign of a: -1
        {"7 0 %", 0, kFatalScenarioCode},
        // Comparisons are signed over the 32-bit values.
        {MINUS_ONE_RPN " 1 <", 1},
        {"65535 1 <", 0},
        // Ignored operator codes are read and skip nothing else.
        {"5 op(6) 3 op(19) op(25) + op(255)", 8},
        {"5 op(9) op(13)", 5},
        // 32-bit arithmetic wraps; the two overflowing divisions give INT_MIN and 0.
        {"65535 65535 *", 1},
        {INT_MIN_RPN " " MINUS_ONE_RPN " / " INT_MIN_RPN " ==", 1},
        {INT_MIN_RPN " " MINUS_ONE_RPN " % 1 +", 1},
        {INT_MIN_RPN " 1 - 0 >", 1},
        {INT_MIN_RPN " 1 - 1 + " INT_MIN_RPN " ==", 1},
        // The result is the bottom slot.
        {"4 9", 4},
        // Too few operands.
        {"5 +", 0, kFatalScenarioCode},
        {"!", 0, kFatalScenarioCode},
    };
    for (const ExpressionCase& c : cases) {
        SCOPED_TRACE(c.rpn);
        ScriptEnv env;
        // The full mask stores the low 16 bits of the value, so negative results read as two's
        // complement: 3 - 5 is -2 and arrives as 0xFFFE.
        env.Install({{0, std::string("label 0\nset 20, 0xFFFF, ") + c.rpn + "\nend\n"}});
        env.Run();
        EXPECT_EQ(env.FatalKind(), c.fatal);
        if (c.fatal < 0) {
            EXPECT_EQ(VariableWords[20], c.result);
        }
    }
}

TEST(Expression, ValueOperandsReadMaskedVariableFields) {
    ScriptEnv env;
    env.Install({{0, "label 0\nset 20, 0xFFFF, [10:0x0F00] [11] +\nend\n"}});
    // The mask selects the nibble 0xA of 0x1A2B and shifts it down to 10. With the unmasked 100
    // from word 11 the sum is 110.
    VariableWords[10] = 0x1A2B;
    VariableWords[11] = 100;
    env.Run();
    EXPECT_EQ(VariableWords[20], 0x0A + 100);
}

TEST(Expression, StackHolds256Values) {
    auto pushes = [](int n) {
        std::string rpn;
        for (int i = 0; i < n; ++i) rpn += "1 ";
        return rpn;
    };
    {
        ScriptEnv env;
        // The 9 and 255 ones fill exactly 256 places. The 9 lies at the bottom, so it is also the
        // value that set must store.
        env.Install({{0, "label 0\nset 20, 0xFFFF, 9 " + pushes(255) + "\nend\n"}});
        env.Run();
        EXPECT_EQ(env.FatalKind(), -1);
        EXPECT_EQ(VariableWords[20], 9);
    }
    {
        ScriptEnv env;
        // One push more makes 257 values, which must end in the fatal code.
        env.Install({{0, "label 0\nset 20, 0xFFFF, 9 " + pushes(256) + "\nend\n"}});
        env.Run();
        EXPECT_EQ(env.FatalKind(), kFatalScenarioCode);
    }
}

TEST(Expression, CommandOperandsAreSigned16BitAndSetSeesUnsigned) {
    ScriptEnv env;
    // The command only records what it was given.
    const CommandHandler shown = CommandTable[21].handler;
    // The table is shared by the whole program, so the real handler is kept above and put back at
    // the end.
    CommandTable[21].handler = [](platform::Hwnd, const CommandArgs& args) {
        RecordCommandCall(args);
        return 1;
    };
    env.Install({{0,
                  "label 0\n"
                  "cmd ShowBackground, 65535\n"
                  "cmd ShowBackground, 32767\n"
                  "set 20, 0xFFFF, 65535\n"
                  "set 21, 0x00F0, 65535\n"  // negative under a partial mask: 0
                  "set 22, 0x00F0, 32767\n"  // positive: clamped to the field
                  "end\n"}});
    env.Run();
    ASSERT_EQ(CommandLogCount, 2);
    // Recorded calls are counted back from the newest, so 1 is the first command. Its 65535
    // arrives as -1.
    EXPECT_EQ(RecentCommandCall(1)->values[0], -1);
    EXPECT_EQ(RecentCommandCall(0)->values[0], 32767);
    EXPECT_EQ(VariableWords[20], 0xFFFF);
    EXPECT_EQ(VariableWords[21], 0);
    // 32767 does not fit the four-bit field, which therefore takes its largest value, 15, seen in
    // place as 0x00F0.
    EXPECT_EQ(VariableWords[22], 0x00F0);
    CommandTable[21].handler = shown;
}

}  // namespace
}  // namespace velmora
