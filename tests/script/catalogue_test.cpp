// Every opcode under every run condition, from a transcription of the
// catalogue made apart from the command table: a wrong operand list moves
// the program counter, a wrong mark changes the result or the record.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/le.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "script/command_state.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/script_env.h"
#include "script/variables.h"

namespace velmora {
namespace {

using testing::ScriptEnv;

// One line of the transcription, shared by the opcodes that take the same operands and react to
// the run conditions in the same way. Rule letters combine freely, and an empty rules string means
// no condition skips the command by rule; opcode 127, "RD", answers 1 in a plain run, 0 in the
// re-run and 1 in an aborted demo.
struct Row {
    // Decimal numbers parted by blanks, read by Set.
    const char* opcodes;
    // One letter per operand in reading order: E an expression, S a string's pool offset, W a bare
    // word. The length of the string is the operand count the call record has to show.
    const char* operands;
    const char* rules;  // R re-run 0, D demo abort 1, Z demo abort 0, V viewer exit 0, C ends the re-run,
                        // A abortable demo abort 0
};

// Each number from 0 to 255 has to appear in exactly one row, which Transcription checks. The
// numbers index arrays of 256 directly, so none may lie outside that range.
const Row kRows[] = {
    // Text, choices, buttons and waits.
    {"0 1 214 125", "S", ""},
    {"131", "ES", ""},
    {"2 112 213 224 184 209", "E", ""},
    {"3 4 5 7 254 185", "", ""},
    {"6", "", "D"},
    {"130", "E", "D"},
    {"186", "E", "C"},
    {"8 9 182 183 108 157", "EEEES", "C"},
    {"127", "E", "RD"},
    {"111 156", "EEEEE", ""},
    {"169 200 205", "EESEEEEEE", "D"},
    {"208", "EEESEEEEEEEE", "D"},
    {"210", "EESEEEE", "D"},
    {"191 228", "EEEE", "D"},
    {"12", "E", "R"},
    {"235", "SE", ""},
    {"11", "", "CV"},
    {"166", "E", "CV"},
    {"16 177 18", "E", "RD"},
    {"17 147", "", "RD"},
    {"19", "", "RZ"},
    {"146", "", "R"},
    // Backgrounds, panning, scene preparation.
    {"21", "E", "RD"},
    {"23 24 78", "E", "RDV"},
    {"22 143 137", "EE", "RD"},
    {"25", "EEE", "RD"},
    {"47", "", "RD"},
    {"48 49", "EE", "RD"},
    {"26 27", "EEEEEEE", "RD"},
    {"28 109", "EEEEEEEEEEE", "RD"},
    {"29", "EEEEE", "RD"},
    {"41", "EEEEEEEEEEE", "R"},
    {"171", "EEEE", "R"},
    {"118", "", "RV"},
    {"119 120", "E", "RDV"},
    // Sprites.
    {"30 34", "EEE", "RD"},
    {"13 32 155 164 33 37 38", "EEEE", "RD"},
    {"31 40", "EE", "RD"},
    {"144 163 35 39 226", "EEEEE", "RD"},
    {"179", "EEEEEEEEE", "RD"},
    {"221 222 223", "EEEEEE", "RD"},
    {"10", "EE", "RZ"},
    {"242", "E", "D"},
    // Transitions.
    {"51 93 53 55 188 50 52 94 54 189 61 97 63 60 62 98 150 105 106 154 248 249 250 251", "E", "RD"},
    {"64 57 95 59 56 58 96 149 99 100 151 101 102 152 194 195 196 197 252 253", "EE", "RD"},
    {"103 104 153 234", "EEE", "RD"},
    {"198 192", "EEEE", "RD"},
    {"81", "EEEEE", "RD"},
    // Screen effects and animation channels.
    {"65 132 133 134 139 140 141 142 187 43 44 45 46", "E", "RD"},
    {"66 178 225", "", "D"},
    {"67", "", "RD"},
    {"160", "EE", "D"},
    {"135 136 190", "EEE", "RD"},
    {"239", "E", "D"},
    {"232 233", "", ""},
    {"220", "EEE", ""},
    {"42", "EE", "RD"},
    {"240", "EEEEEEEEEE", ""},
    // Sound and movies.
    {"14", "EEEE", ""},
    {"70", "EEE", ""},
    {"15 126 207 243", "EE", ""},
    {"71", "E", ""},
    {"121", "EEES", ""},
    {"72", "EE", "D"},
    {"68 145", "EE", "RD"},
    {"69 227", "E", "RD"},
    {"74", "", "D"},
    {"83", "E", "CA"},
    {"138", "S", "RA"},
    // System.
    {"174 201 202 203 204 206 165 89 167 170 181 193 238", "", ""},
    {"211 212 199 122 86", "EE", ""},
    {"110", "SE", ""},
    {"168 76 77", "E", ""},
    {"91", "E", "RD"},
    {"90", "E", "Z"},
    {"158", "E", "D"},
    {"75", "", "D"},
    {"82", "S", ""},
    {"88", "E", "R"},
    {"180", "EEEE", ""},
    // Without an action.
    {"20 92 117 123", "", "R"},
    {"84 124 162 176 217 218 219 229 215 216", "", ""},
    {"79 113 114 161 172 175 237 241 245 246 247 85 87", "E", ""},
    {"73", "EE", "R"},
    {"80 115 128", "EE", ""},
    {"244", "EEE", ""},
    {"107 129", "EEEE", ""},
    {"116", "EEEE", "R"},
    {"36 230 231", "EEEEE", ""},
    {"173", "EEEEE", "R"},
    {"236", "EEEEEE", ""},
    {"159", "EEEEEW", ""},
    {"148", "ES", ""},
    {"255", "S", ""},
};

// Reads numbers until the text ends or something else than a number comes up. A number repeated in
// the same list collapses into one entry.
std::set<int> Set(const char* list) {
    std::set<int> out;
    std::istringstream in(list);
    int op;
    while (in >> op) out.insert(op);
    return out;
}

struct Expected {
    std::string operands;
    std::string rules;
};

// Turns the rows round into a list indexed by opcode. A missing or doubly listed opcode is
// reported by number without ending the test, so one run shows all of them; a missing one keeps
// empty operands and rules.
std::vector<Expected> Transcription() {
    std::vector<Expected> all(256);
    std::vector<int> seen(256, 0);
    for (const Row& row : kRows) {
        for (int op : Set(row.opcodes)) {
            all[op] = {row.operands, row.rules};
            seen[op] += 1;
        }
    }
    for (int op = 0; op < 256; ++op) EXPECT_EQ(seen[op], 1) << "opcode " << op << " in the transcription";
    return all;
}

// The conditions are tried one at a time, never combined. With effects off the expectations are
// those of the plain run: the setting may change what is shown, but not the result, the operands
// read or the record.
enum class Condition { kPlain, kRerun, kDemoAborted, kViewerExit, kEffectsOff };
const char* Name(Condition c) {
    switch (c) {
        case Condition::kPlain: return "plain";
        case Condition::kRerun: return "re-run";
        case Condition::kDemoAborted: return "demo aborted";
        case Condition::kViewerExit: return "viewer exit";
        case Condition::kEffectsOff: return "effects off";
    }
    return "";
}

// E operand i is -(i + 1), S operand i the pool offset 2i, W 0x1234.
s32 OperandValue(char kind, int i) { return kind == 'E' ? -(i + 1) : kind == 'S' ? 2 * i : 0x1234; }

// SETCMD 15 0xFFFF op operands, then END: word 15 is stored even in the re-run.
std::vector<u8> CommandBlock(int op, const std::string& operands) {
    std::vector<u8> code = {kStatementSetCmd, 15, 0xFF, 0xFF, static_cast<u8>(op)};
    for (size_t i = 0; i < operands.size(); ++i) {
        // The cast keeps the two's complement bits, so the first expression, -1, becomes 0xFFFF
        // and the second, -2, becomes 0xFFFE, stored low byte first as FE FF.
        u16 v = static_cast<u16>(OperandValue(operands[i], static_cast<int>(i)));
        if (operands[i] == 'E') {
            // An expression takes five bytes, the other kinds two. Confusing the two kinds
            // therefore shifts the program counter by three. For "ES" the code is 5 + 5 + 2 bytes
            // and the END byte, 13 in all.
            code.insert(code.end(), {kTokenValue, kImmediateValue, static_cast<u8>(v), static_cast<u8>(v >> 8),
                                     kTokenEnd});
        } else {
            code.insert(code.end(), {static_cast<u8>(v), static_cast<u8>(v >> 8)});
        }
    }
    code.push_back(kStatementEnd);
    std::vector<u8> block(kScenarioHeadSize + 4, 0);
    WriteU16(block.data() + 4, 4);
    // The test reads this size back from the block to know where the program counter must stop.
    WriteU16(block.data() + 6, static_cast<u16>(code.size()));
    block.insert(block.end(), code.begin(), code.end());
    // The string pool: one letter and a zero for each operand position, two bytes apiece. That is
    // why the string operand at position i has offset 2i: position 3 gives offset 6, the string
    // "d".
    for (int i = 0; i < kMaxCommandOperands; ++i) block.insert(block.end(), {static_cast<u8>('a' + i), 0});
    return block;
}

// Commands that wait for the player stand in here for a record of the call:
// their own behaviour is the rows test's.
s32 RecordWaitingCommand(platform::Hwnd, const CommandArgs& args) {
    RecordCommandCall(args);
    // The result still comes from the command table, so a wrong one there is caught although the
    // command itself does not run.
    return CommandTable[args.opcode].result;
}

// Runs a scenario of one command for each pairing of condition and opcode. The expectations are
// worked out first from the transcription and the sets below, then the script runs, then the
// program counter, result, flags, message queue and call record are compared.
TEST(Catalogue, EveryOpcodeUnderEveryCondition) {
    const std::vector<Expected> rows = Transcription();
    const std::set<int> waiting = Set("3 4 5 6 112 213 8 9 182 183 108 157 11 166 125 12");
    for (int op : waiting) CommandTable[op].handler = &RecordWaitingCommand;
    // The save screen and slot commands need files and screens: their tests
    // are the save pages' and the system scenarios' own.
    for (int op : Set("174 199 211 212")) CommandTable[op].handler = &RecordWaitingCommand;
    // These run their own handlers and are expected to leave no call record. Their result, operand
    // reading and flags are checked all the same. An opcode that gets a real handler has to be
    // added here, or the test goes on expecting a record.
    const std::set<int> real = Set(
        "0 1 131 214 90 193 232 233 238 16 17 18 177 91 201 202 206 2 7 254 130 224 184 185 186 127 111 "
        "19 146 147 169 200 205 208 209 210 191 228 68 69 72 145 14 70 15 71 121 126 74 207 243 227 83 138 110 "
        "203 204 122 165 168 76 77 158 75 82 88 89 167 170 181 "
        // Pictures, sprites, transitions and effects.
        "21 22 23 24 78 143 25 47 48 49 26 27 28 109 137 29 41 171 118 119 120 30 13 31 32 144 179 155 163 164 "
        "33 34 35 37 38 39 40 221 222 223 226 10 242 51 93 53 55 188 64 50 52 94 54 189 57 95 59 56 58 96 149 "
        "61 97 63 60 62 98 150 99 100 151 101 102 152 103 104 153 105 106 154 194 195 196 197 198 192 234 81 "
        "248 249 250 251 252 253 65 66 67 160 132 133 134 135 136 139 140 141 142 187 178 225 239 42 190 43 44 "
        "45 46");
    const std::set<int> no_action = Set(
        "20 92 117 123 84 124 162 176 217 218 219 229 215 216 79 113 114 161 172 175 237 241 245 246 247 85 87 "
        "73 80 115 128 244 107 129 116 36 230 231 173 236 159 148 255 86 180 240");
    // Picture -1 is in no archive: a row that loads it stops on the picture error.
    const std::set<int> loads_picture = Set("21 22 23 24 78 143 25 26 27 28 109 137 171");
    // First operand -1 is no valid index, kind or slot for these.
    const std::set<int> refuse_operand = Set("156 220 235");
    // These answer 0 even in a plain run; among them are the three that refuse the operand -1.
    const std::set<int> result_zero = Set("8 9 182 183 108 157 209 220 156 235 238");
    // Each leaves one message queued under all the conditions, because their rows carry no rule
    // that would skip them.
    const std::set<int> queue = Set("0 1 131 214");

    for (Condition cond : {Condition::kPlain, Condition::kRerun, Condition::kDemoAborted, Condition::kViewerExit,
                           Condition::kEffectsOff}) {
        for (int op = 0; op < 256; ++op) {
            SCOPED_TRACE(std::string(Name(cond)) + ", opcode " + std::to_string(op));
            const Expected& row = rows[op];
            auto has = [&](char mark) { return row.rules.find(mark) != std::string::npos; };

            // What the row makes of the condition.
            bool acts = real.count(op) == 0 && no_action.count(op) == 0 && refuse_operand.count(op) == 0;
            bool runs = true;  // the handler is reached
            s32 result = result_zero.count(op) != 0 ? 0 : 1;
            std::vector<std::string> records;
            bool stopped = false;
            switch (cond) {
                case Condition::kPlain: break;
                case Condition::kRerun:
                    if (op == 122) result = 0;  // acts, but answers 0
                    // A skipped command still has its operands read, so the program counter check
                    // below holds for it as well.
                    if (has('R')) acts = runs = false, result = 0;
                    break;
                case Condition::kDemoAborted:
                    // The first matching letter decides. The run sets DemoAbortable together with
                    // the other two flags, so A and Z both come out as skipped with result 0,
                    // while D gives 1.
                    if (has('A')) {
                        acts = runs = false, result = 0;
                    } else if (has('D')) {
                        acts = runs = false, result = 1;
                    } else if (has('Z')) {
                        acts = runs = false, result = 0;
                    }
                    if (Set("108 157").count(op) != 0) result = 0;
                    // These two are skipped in an aborted demo although their rows have no D.
                    if (Set("171 110").count(op) != 0) acts = runs = false, result = 1;
                    break;
                case Condition::kViewerExit:
                    if (has('V')) acts = runs = false, result = 0;
                    break;
                case Condition::kEffectsOff: break;
            }
            if (acts) records.push_back(CommandTable[op].name);
            if (op == 238) stopped = true;
            // A skipped command never gets to load its picture. Opcode 21 stops on the error in a
            // plain run, but in the re-run it is passed over and its result 0 is checked instead.
            const bool picture_error = runs && loads_picture.count(op) != 0;

            // Transitions and pans pump without sleeping: the clock moves on its reads.
            platform::HeadlessBackend::Options clock;
            clock.read_quantum = 1;
            // A new environment for each opcode, as the checks count messages and records from
            // zero. The demo flags are set further down but not cleared there, so they too have to
            // start afresh here.
            ScriptEnv env(clock);
            std::vector<u8> block = CommandBlock(op, row.operands);
            ASSERT_EQ(AttachScenarioBlock(block.data(), block.size()), 1);
            ScriptPosition.scenario = 0;
            ResumeRerunFlag = cond == Condition::kRerun;
            if (cond == Condition::kDemoAborted) DemoMode = DemoAbortable = DemoAborted = 1;
            ViewerExitFlag = cond == Condition::kViewerExit;
            if (cond == Condition::kEffectsOff) Settings.bcgeffect = 0;
            RunScript(platform::kNoWindow, 0);
            // Put back before any of the checks, because some of them go on to the next opcode
            // early and would carry the setting along.
            Settings.bcgeffect = 1;

            const u16 code_size = ReadU16(block.data() + 6);
            if (picture_error) {
                EXPECT_EQ(env.FatalKind(), kFatalPicture);
                // One short of the end: the operands were read, but the END byte was not. For
                // opcode 21 the code is 5 + 5 + 1 = 11 bytes, so the script stops at 10.
                EXPECT_EQ(ScriptPosition.pc, code_size - 1);
                continue;
            }
            if (stopped) {
                EXPECT_EQ(env.FatalKind(), kFatalScenarioCode);
                EXPECT_EQ(ScriptPosition.pc, code_size - 1);
                continue;
            }
            EXPECT_EQ(env.FatalKind(), -1);
            EXPECT_EQ(ScriptPosition.pc, code_size) << "the command's operands were not read exactly";
            EXPECT_EQ(GetVarBits(249, 0x01C0), 1u) << "END was not reached";
            if (op != 90) {
                // Variable words are 16 bits wide, so the word is read as signed before it is
                // compared with the result.
                EXPECT_EQ(static_cast<s16>(VariableWords[15]), result);
            }
            // Leaving the settings screen starts the re-run.
            EXPECT_EQ(ResumeRerunFlag, (cond == Condition::kRerun && !has('C')) || op == 204 ? 1 : 0);
            EXPECT_EQ(MessageQueue.count, queue.count(op) != 0 ? 1 : 0);

            EXPECT_EQ(CommandLogCount, static_cast<s32>(records.size()));
            // Without the expected number of records the lookups below could ask for one that does
            // not exist.
            if (CommandLogCount != static_cast<s32>(records.size())) continue;
            for (size_t i = 0; i < records.size(); ++i) {
                // Records are fetched by age, 0 being the newest, so the index is turned round to
                // compare them in the order they were made.
                const CommandCall* call = RecentCommandCall(static_cast<s32>(records.size() - 1 - i));
                EXPECT_STREQ(call->action, records[i].c_str());
            }
            if (acts) {
                const CommandCall* call = RecentCommandCall(0);
                EXPECT_EQ(call->count, static_cast<s32>(row.operands.size()));
                // The record's count covers the whole operand list, but values are compared no
                // further than kMaxCommandOperands.
                for (size_t i = 0; i < row.operands.size() && i < kMaxCommandOperands; ++i) {
                    EXPECT_EQ(call->values[i], OperandValue(row.operands[i], static_cast<int>(i))) << "operand " << i;
                }
            }
        }
    }
}

TEST(Catalogue, AssemblerChecksOperandsAgainstTheTable) {
    // Opcode 14 takes four operands and gets three.
    EXPECT_THROW(testing::AssembleScenario("cmd 14, 1, 2, 3\n"), std::runtime_error);
    EXPECT_THROW(testing::AssembleScenario("cmd NoSuchCommand\n"), std::runtime_error);
    EXPECT_THROW(testing::AssembleScenario("cmd 0, 5\n"), std::runtime_error);  // S wants a string
    // A command may be given by name or by number. Opcode 159 ends in a bare word, which is
    // written as a plain number like the expressions before it.
    EXPECT_NO_THROW(testing::AssembleScenario("cmd PlaySoundChannel, 1, 2, 3, 4\ncmd 159, 1, 2, 3, 4, 5, 0x1234\n"));
}

}  // namespace
}  // namespace velmora
