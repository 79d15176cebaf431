/*
 * Runs small assembled scenarios through the interpreter and compares the variable words, the
 * fatal error and the interpreter state they leave behind. Most cases are rows of one table, each
 * run in a new ScriptEnv in a fixed order: the probe command is put in place, the sources are
 * installed, the row's setup changes globals, and the scenario runs. Setup has to come after the
 * probe, whose constructor zeroes the globals that setup may fill. Two further tests call
 * LoadScenario and RunScript directly, to resume at the program counter and to return from a
 * system scenario through a frame pushed by hand.
 */
#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/engine_state.h"
#include "frame/messages.h"
#include "script/command_table.h"
#include "script/script_env.h"
#include "script/variables.h"

namespace velmora {
namespace {

using testing::ScriptEnv;

// Opcode whose handler the cases below stand in (its own has no effect).
constexpr u8 kProbeOpcode = 209;
// The result and leave flag for the probe are globals because the command table holds a plain
// function pointer, which cannot carry state of its own. A row's setup writes them just before the
// run.
s32 g_probe_result = 0;
s32 g_probe_leave = 0;

s32 ProbeHandler(platform::Hwnd, const CommandArgs&) {
    // The flag is raised inside the handler, so the interpreter first sees it once the command is
    // under way. With g_probe_leave at 0 this line clears it instead.
    LeaveScriptFlag = g_probe_leave;
    return g_probe_result;
}

// Swaps the handler of one command table entry for its own lifetime. The whole entry is copied in
// the initializer, before the handler is overwritten, and the destructor writes it back so that
// later tests get the real command.
class ProbeCommand {
public:
    ProbeCommand(s32 result, s32 leave) : saved_(CommandTable[kProbeOpcode]) {
        g_probe_result = result;
        g_probe_leave = leave;
        CommandTable[kProbeOpcode].handler = &ProbeHandler;
    }
    ~ProbeCommand() { CommandTable[kProbeOpcode] = saved_; }

private:
    CommandEntry saved_;
};

// Recursion to depth n through GOSUB (or CALL of the same scenario); word 1
// is set once the outermost call has returned.
std::string Recursion(int n, bool call) {
    std::string push = call ? "call 0, 1, " : "gosub 1, ";
    // Word 0 counts the nested calls. For n = 9 it reaches 9 at depth 9, where "9 < 9" is 0 and IF
    // jumps to unwind; each return then lands on label 3, which falls into the next return. For n
    // = 10, "9 < 10" still holds at depth 9 and a tenth push is tried.
    return "label 0\n" + push + "2\nlabel 2\nset 1, 0xFFFF, 1\nend\n"
           "label 1\nset 0, 0xFFFF, [0] 1 +\nif [0] " + std::to_string(n) + " <, @unwind\n" + push +
           "3\nlabel 3\nunwind:\nreturn\n";
}

// Only the words listed are compared, and an empty setup or check is skipped. A fatal of -1 means
// that no fatal error may appear.
struct StatementCase {
    const char* what;
    std::map<s32, std::string> sources;
    std::function<void()> setup;
    std::vector<std::pair<int, u16>> words;
    s32 fatal = -1;
    std::function<void()> check = nullptr;
};

TEST(Statements, Table) {
    // The same three assignments serve two rows that block assignments in different ways. Word 10
    // must then keep its 0, while 15 and 247 are still written.
    const std::string assignments = "label 0\nset 10, 0xFFFF, 5\nset 15, 0xFFFF, 6\nset 247, 0x0001, 1\nend\n";
    // Some rows depend on their numbers. In the SWITCH without a match, 300 is 256 + 44, so case
    // 44 would match only if the mask cut off the high byte. In the GOTO LABEL row word 0 counts
    // passes: after the first it is 1 and label 99 sends the run back to offset 0, after the
    // second it is 2 and IF leaves.
    const StatementCase cases[] = {
        {"SET of -1 into a partial field stores 0, into the whole word 0xFFFF",
         {{0, "label 0\nset 10, 0x00F0, 65535\nset 11, 0xFFFF, 65535\nend\n"}},
         nullptr,
         {{10, 0}, {11, 0xFFFF}}},
        {"no-assignments bit: only words 15 and 247 are written",
         {{0, assignments}},
         [] { VariableWords[247] = 1u << 13; },
         {{10, 0}, {15, 6}, {247, (1u << 13) | 1}}},
        {"re-run: only words 15 and 247 are written",
         {{0, assignments}},
         [] { ResumeRerunFlag = 1; },
         {{10, 0}, {15, 6}, {247, 1}}},
        {"SETCMD stores a negative result, filling a partial field",
         {{0, "label 0\nsetcmd 10, 0xFFFF, 209, 0\nsetcmd 11, 0x0F00, 209, 0\nend\n"}},
         [] { g_probe_result = -3; },
         {{10, 0xFFFD}, {11, 0x0F00}}},
        {"SETCMD in the re-run runs the command and stores only into word 15",
         {{0, "label 0\nsetcmd 10, 0xFFFF, 209, 0\nsetcmd 15, 0xFFFF, 209, 0\nend\n"}},
         [] {
             g_probe_result = 4;
             ResumeRerunFlag = 1;
         },
         {{10, 0}, {15, 4}}},
        {"SWITCH: a wildcard before the matching case wins",
         {{0, "label 0\nset 10, 0xFFFF, 3\nswitch 10, 0xFFFF, @d, 1, @a, *, @b, 3, @c\n"
              "a:\nset 0, 0xFFFF, 1\nend\nb:\nset 0, 0xFFFF, 2\nend\nc:\nset 0, 0xFFFF, 3\nend\n"
              "d:\nset 0, 0xFFFF, 4\nend\n"}},
         nullptr,
         {{0, 2}}},
        {"SWITCH: the first of two matching cases wins",
         {{0, "label 0\nset 10, 0xFFFF, 3\nswitch 10, 0x00FF, @d, 3, @a, 3, @b\n"
              "a:\nset 0, 0xFFFF, 1\nend\nb:\nset 0, 0xFFFF, 2\nend\nd:\nset 0, 0xFFFF, 4\nend\n"}},
         nullptr,
         {{0, 1}}},
        {"SWITCH: no match, and no cases, go to the default",
         {{0, "label 0\nset 10, 0xFFFF, 300\nswitch 10, 0xFFFF, @d, 44, @a\na:\nend\n"
              "d:\nset 0, 0xFFFF, 4\nswitch 10, 0xFFFF, @e\nend\ne:\nset 1, 0xFFFF, 5\nend\n"}},
         nullptr,
         {{0, 4}, {1, 5}}},
        {"IF jumps on 0 and goes on otherwise",
         {{0, "label 0\nif 0, @x\nset 0, 0xFFFF, 1\nx:\nif 1, @y\nset 1, 0xFFFF, 1\ny:\nend\n"}},
         nullptr,
         {{0, 0}, {1, 1}}},
        {"GOTO LABEL to a missing label continues at offset 0",
         {{0, "label 0\nset 0, 0xFFFF, [0] 1 +\nif [0] 2 <, @done\ngotolabel 99\ndone:\nend\n"}},
         nullptr,
         {{0, 2}}},
        {"GOSUB inside CALL returns inside the called scenario, then to the caller",
         {{0, "label 0\ncall 1, 10, 20\nset 2, 0xFFFF, 9\nlabel 20\nset 3, 0xFFFF, 7\nend\n"},
          {1, "label 0\nend\nlabel 10\ngosub 30, 40\nlabel 40\nset 1, 0xFFFF, [1] 1 +\nreturn\n"
              "label 30\nset 0, 0xFFFF, 5\nreturn\n"}},
         nullptr,
         {{0, 5}, {1, 1}, {2, 0}, {3, 7}},
         -1,
         [] {
             // Both frames must be gone at the end. Word 2 staying 0 shows that the outer return
             // went to label 20 and not to the statement behind the CALL.
             EXPECT_EQ(ScriptPosition.scenario, 0);
             EXPECT_EQ(ScriptCallStack.depth, 0);
         }},
        {"GOSUB depth 9 works", {{0, Recursion(9, false)}}, nullptr, {{0, 9}, {1, 1}}},
        {"GOSUB depth 10 is fatal 9 before a frame is written",
         {{0, Recursion(10, false)}},
         [] { ScriptCallStack.frames[9].return_label = 77; },
         {{0, 9}, {1, 0}},
         kFatalScenarioCode,
         [] {
             // Nine pushes fill frames 0 to 8, so frame 9 is the one a tenth would write. The 77
             // that setup put there must survive the refused push.
             EXPECT_EQ(ScriptCallStack.depth, 9);
             EXPECT_EQ(ScriptCallStack.frames[9].return_label, 77);
         }},
        {"CALL depth 9 works", {{0, Recursion(9, true)}}, nullptr, {{0, 9}, {1, 1}}},
        {"CALL depth 10 is fatal 9",
         {{0, Recursion(10, true)}},
         nullptr,
         {{0, 9}, {1, 0}},
         kFatalScenarioCode,
         [] { EXPECT_EQ(ScriptCallStack.depth, 9); }},
        {"RETURN at depth 0 stops after fatal 8",
         {{0, "label 0\nreturn\nset 0, 0xFFFF, 1\nend\n"}},
         nullptr,
         {{0, 0}},
         kFatalScenarioReturn,
         [] { EXPECT_EQ(ScriptCallStack.depth, 0); }},
        {"running off the end of the code is fatal 9",
         {{0, "label 0\nset 0, 0xFFFF, 1\n"}},
         nullptr,
         {{0, 1}},
         kFatalScenarioCode},
        {"a statement cut off by the end of the code is fatal 9",
         {{0, "label 0\nbytes 04 00 FF"}},
         nullptr,
         {},
         kFatalScenarioCode},
        {"an unknown statement kind is fatal 9",
         {{0, "label 0\nbytes 01\nend\n"}},
         nullptr,
         {},
         kFatalScenarioCode},
        {"JUMP empties the stack and ends the re-run",
         {{0, "label 0\ngosub 1, 2\nlabel 2\nend\nlabel 1\njump 1\n"},
          {1, "label 0\nset 0, 0xFFFF, [0] 1 +\nreturn\n"}},
         [] { ResumeRerunFlag = 1; },
         {{0, 1}},
         kFatalScenarioReturn,
         [] {
             // If JUMP kept the GOSUB frame, the return in scenario 1 would go back to label 2 of
             // scenario 0; with the stack empty it is fatal instead. Word 0 reaching 1 shows that
             // the re-run had ended before the assignment.
             EXPECT_EQ(ScriptPosition.scenario, 1);
             EXPECT_EQ(ResumeRerunFlag, 0);
             EXPECT_EQ(GameStarted, 1);
         }},
        {"END sets the return kind 1",
         {{0, "label 0\nend\nset 0, 0xFFFF, 1\n"}},
         nullptr,
         {{0, 0}},
         -1,
         [] { EXPECT_EQ(GetVarBits(249, 0x01C0), 1u); }},
        {"a command raising the leave flag ends the run after it",
         {{0, "label 0\ncmd 209, 0\nset 0, 0xFFFF, 1\nend\n"}},
         [] { g_probe_leave = 1; },
         {{0, 0}},
         -1,
         [] { EXPECT_EQ(LeaveScriptFlag, 0); }},
        {"SETCMD stores, then leaves on the leave flag",
         {{0, "label 0\nsetcmd 5, 0xFFFF, 209, 0\nset 0, 0xFFFF, 1\nend\n"}},
         [] {
             // Word 5 must receive the 4 although the same command asks to leave, while word 0,
             // set by the next statement, stays 0.
             g_probe_leave = 1;
             g_probe_result = 4;
         },
         {{0, 0}, {5, 4}},
         -1,
         [] { EXPECT_EQ(LeaveScriptFlag, 0); }},
        {"word 255 names no variable",
         {{0, "label 0\nset 255, 0xFFFF, 1\nend\n"}},
         nullptr,
         {},
         kFatalScenarioCode},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new environment per row resets the script state, which the rows rely on when they
        // expect 0 in a word that was not assigned.
        ScriptEnv env;
        ProbeCommand probe(0, 0);
        env.Install(c.sources);
        if (c.setup) c.setup();
        env.Run();
        EXPECT_EQ(env.FatalKind(), c.fatal);
        for (const auto& [word, value] : c.words) EXPECT_EQ(VariableWords[word], value) << "word " << word;
        if (c.check) c.check();
    }
}

TEST(Statements, RunStartsAtLabelZeroOrResumesAtTheProgramCounter) {
    ScriptEnv env;
    // The first assignment stands before label 0, so word 0 tells the two ways of starting apart:
    // a start at the label skips it, a start at offset 0 executes it.
    env.Install({{0, "set 0, 0xFFFF, 1\nlabel 0\nset 1, 0xFFFF, 2\nend\n"}});
    env.Run();
    EXPECT_EQ(VariableWords[0], 0);
    EXPECT_EQ(VariableWords[1], 2);
    // Loading again puts the program counter back at the start of the code. RunScript with 1 then
    // goes on from there without looking for label 0.
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 1);
    RunScript(platform::kNoWindow, 1);
    EXPECT_EQ(VariableWords[0], 1);
}

TEST(Statements, SystemScenarioReturnStartsAfreshWhereThePartSays) {
    // (system scenario left, scenario returned to): scenarios 0 and 1 always
    // start afresh, and the settings screen returns to the load or save screen.
    const std::pair<s32, s32> cases[] = {{4, 0}, {2, 1}, {4, 3}, {4, 2}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        ScriptEnv env;
        // Label 8, named by the pushed frame, leads straight to an END, so continuing there would
        // leave word 15 at 0. Word 15 is used because it can be written even while the re-run flag
        // is set.
        std::map<s32, std::string> sources = {{from, "label 0\nreturn\n"},
                                              {to, "label 0\nset 15, 0xFFFF, 1\nend\nlabel 8\nend\n"}};
        env.Install(sources);
        ASSERT_EQ(LoadScenario(platform::kNoWindow, from, 0), 1);
        // The frame must be pushed after the load and before the run; without it the RETURN would
        // happen at depth 0 and be fatal.
        ASSERT_EQ(PushCallFrame(static_cast<s16>(to), -1, 8), 1);  // the resume frame
        ResumeRerunFlag = 1;
        RunScript(platform::kNoWindow, 0);
        EXPECT_EQ(env.FatalKind(), -1);
        EXPECT_EQ(ScriptPosition.scenario, to);
        EXPECT_EQ(VariableWords[15], 1);  // ran from label 0, not from the frame's label
        EXPECT_EQ(ResumeRerunFlag, 0);
    }
}

}  // namespace
}  // namespace velmora
