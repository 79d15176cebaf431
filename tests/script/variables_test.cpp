/*
 * Checks the script's variable words and the state packed into them: bit fields, read marks,
 * visited and scene flags, the mirror of the player's settings, and the local words kept in a
 * snapshot. Fields are reached through a word number and a mask, while marks and flags turn a
 * number into a word and a bit. Words, marks and settings are shared globals, so the fixture
 * resets the script state around its tests, and many of them also preset a word to show which bits
 * a call leaves alone.
 */
#include "script/variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "frame/archive.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/script_env.h"
#include "script/script_state.h"
#include "support/engine_env.h"
#include "support/scenario_assembler.h"
#include "text/hover_hints.h"

namespace velmora {
namespace {

// Fixture with a headless engine and a reset of the script state before and after a test, so that
// marks and words do not leak into the next one.
class VariablesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetScriptState(); }
    void TearDown() override { ResetScriptState(); }

    static bool NoReadMarks() {
        return std::all_of(std::begin(ReadLabelBits), std::end(ReadLabelBits), [](u16 w) { return w == 0; });
    }
    // Sets the position without loading a scenario. The casts matter for large labels: 40000 is
    // held as 40000 - 65536 = -25536.
    static void At(s32 scenario, s32 label) {
        ScriptPosition.scenario = static_cast<s16>(scenario);
        ScriptPosition.label = static_cast<s16>(label);
    }

    // A replay's end fades on the clock, which then has to move.
    static platform::HeadlessBackend::Options MovingClock() {
        platform::HeadlessBackend::Options options;
        options.read_quantum = 1;
        return options;
    }
    testing::EngineEnv env_{MovingClock()};
};

TEST_F(VariablesTest, FieldsClampAndKeepTheirNeighbours) {
    struct Case {
        u32 mask;
        u32 value;
        u32 stored;  // what reading the field gives back
        u16 word;    // the whole word after writing into 0xAAAA
    };
    // The mask's lowest run of bits is the field. For 0x0F0F that is bits 0 to 3, so 20 is clamped
    // to 15 and the upper run keeps its 0xA. For 0x01FF the word keeps 0xAA00 and gains 511, which
    // makes 0xABFF.
    const Case cases[] = {
        {0x0F0F, 0x5, 0x5, 0xAAA5},           // only the first run of bits counts
        {0x0F0F, 20, 15, 0xAAAF},             // clamped to the field's maximum
        {0xFFFF, 0x1234, 0x1234, 0x1234},
        {0x01FF, 0xFFFF, 511, 0xABFF},        // 9-bit field
        {0x0070, 0xFFFFFFFFu, 7, 0xAAFA},     // a negative value fills the field
        {0x8000, 1, 1, 0xAAAA},
        {0x8000, 0, 0, 0x2AAA},
        {0x000F, 0x10005, 5, 0xAAA5},         // taken as a 16-bit number first
        {0x10000, 1, 0, 0xAAAA},              // no low bits: nothing
        {0, 3, 0, 0xAAAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "mask " << c.mask << " value " << c.value);
        // Alternating bits make a neighbour that was wrongly set or cleared visible.
        VariableWords[40] = 0xAAAA;
        SetVarBits(40, c.mask, c.value);
        EXPECT_EQ(VariableWords[40], c.word);
        EXPECT_EQ(GetVarBits(40, c.mask), c.stored);
    }
}

// The table has words 0 to 254. Reading or writing 255 or -1 gives 0 and touches nothing, while
// 254 is still a real word.
TEST_F(VariablesTest, WordsOutsideTheTableAreIgnored) {
    EXPECT_EQ(SetVarBits(255, 0xFFFF, 1), 0u);
    EXPECT_EQ(SetVarBits(-1, 0xFFFF, 1), 0u);
    EXPECT_EQ(GetVarBits(255, 0xFFFF), 0u);
    EXPECT_EQ(GetVarBits(-1, 0xFFFF), 0u);
    VariableWords[254] = 0x1234;
    EXPECT_EQ(GetVarBits(254, 0xFFFF), 0x1234u);
}

// A field of n bits holds at most 2^n - 1, so nine bits give 511.
TEST_F(VariablesTest, FieldMax) {
    EXPECT_EQ(FieldMax(0), 0u);
    EXPECT_EQ(FieldMax(1), 1u);
    EXPECT_EQ(FieldMax(9), 511u);
    EXPECT_EQ(FieldMax(16), 0xFFFFu);
}

TEST_F(VariablesTest, ReadMarksSitOneBitPerLabel) {
    struct Case {
        s32 scenario;
        s32 label;
        s32 word;
        u16 bit;
    };
    // A scenario owns 128 words of 16 labels. Label 37 is 2 * 16 + 5, so for scenario 5 the mark
    // is bit 5, 0x0020, of word 5 * 128 + 2. The last case is the highest bit of the highest
    // scenario.
    const Case cases[] = {
        {0, 0, 0, 0x0001}, {0, 15, 0, 0x8000}, {0, 16, 1, 0x0001}, {1, 0, 128, 0x0001},
        {5, 37, 5 * 128 + 2, 0x0020}, {1023, 2047, 1023 * 128 + 127, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scenario " << c.scenario << " label " << c.label);
        ClearReadMarks();
        At(c.scenario, c.label);
        // Despite its name the call returns the state of the mark: 0 while the label is unread, 1
        // once it is marked.
        EXPECT_EQ(StopSkipAtUnread(platform::kNoWindow), 0);
        MarkTextRead(platform::kNoWindow, 1);
        EXPECT_EQ(ReadLabelBits[c.word], c.bit);
        EXPECT_EQ(IsTextRead(platform::kNoWindow), 1);
        EXPECT_EQ(StopSkipAtUnread(platform::kNoWindow), 1);
        MarkTextRead(platform::kNoWindow, 0);
        EXPECT_TRUE(NoReadMarks());
    }
}

TEST_F(VariablesTest, PositionsWithoutAMarkMarkNothing) {
    // No scenario loaded and labels past 2047 (a label above 32767 is held as
    // a negative number) are unread; scenarios past the table count as read.
    const s32 cases[][3] = {{-1, 0, 0}, {1024, 0, 1}, {32767, 5, 1}, {1024, 3000, 1},
                            {0, 2048, 0}, {3, 40000, 0}, {1023, -1, 0}};
    // The third column is the expected read state. Scenario 1024 with label 3000 breaks both
    // limits and still counts as read, so the scenario's limit decides first.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scenario " << c[0] << " label " << c[1]);
        At(c[0], c[1]);
        MarkTextRead(platform::kNoWindow, 1);
        EXPECT_TRUE(NoReadMarks());
        EXPECT_EQ(IsTextRead(platform::kNoWindow), c[2]);
        EXPECT_EQ(StopSkipAtUnread(platform::kNoWindow), c[2]);
        MarkTextRead(platform::kNoWindow, 0);
        EXPECT_EQ(StopSkipAtUnread(platform::kNoWindow), c[2]);
    }
}

TEST_F(VariablesTest, SkipRuleAndSceneReplay) {
    // Label 3 of scenario 7 has no mark yet, so a 1 from IsTextRead can come from the skip setting
    // alone.
    At(7, 3);
    Settings.m_skip = 0;
    EXPECT_EQ(IsTextRead(platform::kNoWindow), 1);  // all text may be skipped
    EXPECT_EQ(StopSkipAtUnread(platform::kNoWindow), 0);  // but the real mark shows
    Settings.m_skip = 1;
    EXPECT_EQ(IsTextRead(platform::kNoWindow), 0);

    // A replay leaves the marks as they are: it neither adds one here nor, further down, removes
    // one that was set outside it.
    SceneReplayMode = 1;
    MarkTextRead(platform::kNoWindow, 1);
    EXPECT_TRUE(NoReadMarks());
    SceneReplayMode = 0;
    MarkTextRead(platform::kNoWindow, 1);
    SceneReplayMode = 1;
    MarkTextRead(platform::kNoWindow, 0);
    EXPECT_EQ(StopSkipAtUnread(platform::kNoWindow), 1);
}

TEST_F(VariablesTest, VisitedMarks) {
    // Scenario 624 shares its bit with the CG-seen mark of pictures 2000/2001.
    MarkScenarioVisited(624);
    EXPECT_EQ(VariableWords[100], 0x0001);
    // Cleared so that the bit found next was set by the picture call and not left over from the
    // visit.
    VariableWords[100] = 0;
    FormatCgArchivePath(platform::kNoWindow, 2001, 1);
    EXPECT_EQ(VariableWords[100], 0x0001);

    ResetVariables();
    MarkScenarioVisited(48);
    MarkScenarioVisited(63);
    MarkScenarioVisited(64);
    // Counting starts with scenario 48 at bit 0 of word 64, so 63 is bit 15 of that word and 64
    // opens word 65.
    EXPECT_EQ(VariableWords[64], 0x8001);
    EXPECT_EQ(VariableWords[65], 0x0001);
    std::vector<u16> before(VariableWords, VariableWords + kVariableWordCount);
    // 47 and 625 lie just outside the range 48 to 624; the whole table is compared, so a stray bit
    // in another word would show too.
    MarkScenarioVisited(47);
    MarkScenarioVisited(625);
    MarkScenarioVisited(-1);
    EXPECT_EQ(std::vector<u16>(VariableWords, VariableWords + kVariableWordCount), before);

    // The silent re-run of a no-assignments stretch marks nothing; either
    // alone does not stop it.
    SetVarBits(247, 1u << 13, 1);
    // With bit 13 of word 247 set as well, both conditions hold and the visit is not recorded.
    ResumeRerunFlag = 1;
    MarkScenarioVisited(100);
    EXPECT_EQ(VariableWords[67], 0);
    ResumeRerunFlag = 0;
    MarkScenarioVisited(100);
    // Scenario 100 is 52 past the first: 52 / 16 = 3 gives word 67, and 52 % 16 = 4 gives bit 4,
    // 0x0010.
    EXPECT_EQ(VariableWords[67], 0x0010);
}

TEST_F(VariablesTest, SceneFlags) {
    struct Case {
        s32 flag;
        s32 word;
        u16 bit;
        u32 return_kind;
    };
    // Flags start at word 216 with 16 to a word, so 159 is bit 15 of word 225 and 160 opens word
    // 226. The same border changes the return kind in bits 6 to 8 of word 249 from 4 to 3.
    const Case cases[] = {
        {0, 216, 0x0001, 4}, {159, 225, 0x8000, 4}, {160, 226, 0x0001, 3}, {255, 231, 0x8000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        ResetVariables();
        Settings.hint = 0;
        // Two bits are set so that the check sees bit 0 cleared and bit 1 kept.
        VariableWords[15] = 0x0003;
        SetSceneFlag(platform::kNoWindow, c.flag);
        EXPECT_EQ(VariableWords[c.word], c.bit);
        EXPECT_EQ(GetVarBits(249, 0x01C0), c.return_kind);
        EXPECT_EQ(VariableWords[15], 0x0002);
        // Any flag from 160 on turns the hints on while word 226 is still empty.
        EXPECT_EQ(Settings.hint, c.flag >= 160 ? 1 : 0);
    }
    EXPECT_TRUE(env_->Boxes().empty());
}

TEST_F(VariablesTest, SceneFlagsOutsideTheTableSetNothingButTheCommandGoesOn) {
    // -15 is here because -15 / 16 is 0 in C++: by division alone it would land in word 216, so it
    // takes a range check to keep it out.
    for (s32 flag : {256, -1, -15, 1000}) {
        SCOPED_TRACE(flag);
        ResetVariables();
        Settings.hint = 0;
        VariableWords[15] = 1;
        // Starts at 1, which is neither of the expected kinds, so a 3 or 4 must have been written
        // in spite of the bad flag.
        SetVarBits(249, 0x01C0, 1);
        // The boxes pile up over the loop, so the count before the call is needed to see that
        // exactly one was added.
        size_t boxes = env_->Boxes().size();
        SetSceneFlag(platform::kNoWindow, flag);
        for (s32 w = kSceneFlagFirstWord; w < kSceneFlagFirstWord + kSceneFlagCount / 16; ++w) {
            EXPECT_EQ(VariableWords[w], 0) << "word " << w;
        }
        EXPECT_EQ(VariableWords[15], 0);
        EXPECT_EQ(GetVarBits(249, 0x01C0), flag >= 160 ? 3u : 4u);
        EXPECT_EQ(Settings.hint, flag >= 160 ? 1 : 0);
        ASSERT_EQ(env_->Boxes().size(), boxes + 1);
        EXPECT_EQ(env_->Boxes().back().request.text_utf8, "シーンフラグエラー");
        EXPECT_EQ(env_->Boxes().back().request.caption_utf8, "");
        EXPECT_EQ(env_->Boxes().back().request.flags, platform::MB_TOPMOST);
    }
}

// Flag 165 sets bit 5 of word 226. When 166 comes the word is no longer empty, so the player's
// choice to turn the hints off stands.
TEST_F(VariablesTest, OnlyTheFirstHintFlagTurnsTheHintsOn) {
    Settings.hint = 0;
    SetSceneFlag(platform::kNoWindow, 165);
    EXPECT_EQ(Settings.hint, 1);
    Settings.hint = 0;  // the player turns them off again
    SetSceneFlag(platform::kNoWindow, 166);
    EXPECT_EQ(Settings.hint, 0);
}

TEST_F(VariablesTest, ASceneFlagEndsAReplayOnceItsJumpIsDone) {
    SceneReplayMode = 1;
    // While the jump into the replayed scene is pending, a flag met on the way is stored but does
    // not end the replay.
    ReplayJumpPending = 1;
    SetSceneFlag(platform::kNoWindow, 3);
    EXPECT_EQ(LeaveScriptFlag, 0);
    ReplayJumpPending = 0;
    SetSceneFlag(platform::kNoWindow, 4);
    EXPECT_EQ(LeaveScriptFlag, 1);
    // Flags 3 and 4 are both set, 0x0008 + 0x0010, so ending the replay does not prevent the flag
    // from being stored.
    EXPECT_EQ(VariableWords[216], 0x0018);
    EXPECT_EQ(GetVarBits(249, 0x01C0), 4u);
    // A flag outside the table still ends the replay.
    LeaveScriptFlag = 0;
    SetSceneFlag(platform::kNoWindow, 300);
    EXPECT_EQ(LeaveScriptFlag, 1);
    EXPECT_EQ(VariableWords[216], 0x0018);
    // The kind follows the number even for a flag without a bit: 300 is 160 or more and gives 3.
    EXPECT_EQ(GetVarBits(249, 0x01C0), 3u);
}

TEST_F(VariablesTest, SettingsMirrorRoundTrip) {
    SettingValues& s = Settings;
    s.hair = 1, s.hint = 2, s.logo = 1;
    s.bgv = 1, s.namecolour = 1, s.mcolkidoku = 0, s.m_skip = 1, s.wwait = 1, s.vcancelstop = 1, s.bcgeffect = 0;
    s.messwa = 4, s.voicechr = 0x0155;
    s.mastervol = 90, s.mouseauto = 1, s.mouse = 9, s.speed = 7, s.autolong = 5;
    s.bgm = 1, s.se = 0, s.voice2 = 1, s.voice = 0;
    // The values all differ, so a volume read from the wrong channel cannot pass unnoticed.
    const s32 volumes[kSoundChannelCount] = {30, 70, 45, 11, 12, 13, 14, 15};
    std::copy(std::begin(volumes), std::end(volumes), ChannelVolumes);
    ScreenMode = 2;
    HoverHintsEnabled = 1;
    Direct3DActive = 1;
    // Bits that are not settings stay as they are.
    VariableWords[247] = (1u << 13) | (1u << 5);
    // Bits 6 to 8 of word 249 hold the scene's return kind, not a setting; the 5 must survive the
    // packing.
    SetVarBits(249, 0x01C0, 5);

    SettingsToVars();
    // The first two terms are the bits preset above. Hair is bit 2, and the hint value 2 fills the
    // two bits from bit 3.
    EXPECT_EQ(VariableWords[247], (1u << 13) | (1u << 5) | (1u << 2) | (2u << 3) | (1u << 8));
    EXPECT_EQ(VariableWords[248], 12 | (1u << 14) | (1u << 15));
    EXPECT_EQ(VariableWords[249], (1u << 0) | (1u << 2) | (1u << 3) | (5u << 6) | (1u << 9));
    EXPECT_EQ(VariableWords[250], 4 | (0x155u << 7));
    // The volumes 70 and 45 take seven bits each, from bit 0 and bit 7, and the screen mode 2 sits
    // in the top two bits.
    EXPECT_EQ(VariableWords[251], 70 | (45u << 7) | (2u << 14));
    EXPECT_EQ(VariableWords[252], 90 | (30u << 7) | (1u << 14) | (1u << 15));
    // Mouse 9, speed 7 and autolong 5 take four bits each from the bottom up; the other two terms
    // are single-bit settings.
    EXPECT_EQ(VariableWords[253], 9 | (7u << 4) | (5u << 8) | (1u << 12) | (1u << 14));

    const SettingValues expected = s;
    s = SettingValues{};
    // These four are expected to come back as 0, so they start at 1 here; after the wipe alone a
    // field that was not read would look right.
    s.mcolkidoku = 1, s.bcgeffect = 1, s.voice = 1, s.se = 1;
    std::fill(std::begin(ChannelVolumes), std::end(ChannelVolumes), 99);
    HoverHintsEnabled = 0;
    Direct3DActive = 0;
    // Differs from the mirrored mode 2, so the load has to change the mode and keep 1 as the
    // previous one.
    ScreenMode = 1;

    VarsToSettings();
    EXPECT_EQ(PreviousScreenMode, 1);
    EXPECT_EQ(ScreenMode, 2);
    EXPECT_EQ(HoverHintsEnabled, 1);
    EXPECT_EQ(Direct3DActive, 0);  // shown to the scripts only
    for (auto field : {&SettingValues::hair, &SettingValues::hint, &SettingValues::logo, &SettingValues::bgv,
                       &SettingValues::namecolour, &SettingValues::mcolkidoku, &SettingValues::m_skip,
                       &SettingValues::wwait, &SettingValues::vcancelstop, &SettingValues::bcgeffect,
                       &SettingValues::messwa, &SettingValues::voicechr, &SettingValues::mastervol,
                       &SettingValues::mouseauto, &SettingValues::mouse, &SettingValues::speed,
                       &SettingValues::autolong, &SettingValues::bgm, &SettingValues::se, &SettingValues::voice2,
                       &SettingValues::voice}) {
        EXPECT_EQ(s.*field, expected.*field);
    }
    // Each volume group fans out from its one field.
    const s32 fanned[kSoundChannelCount] = {30, 70, 45, 45, 12, 12, 12, 45};
    EXPECT_TRUE(std::equal(std::begin(fanned), std::end(fanned), ChannelVolumes));
}

// A setting too large for its field is cut when it is written and comes back smaller: voicechr
// 0xFFFF becomes 511 in nine bits, and speed 20 becomes 15 in four.
TEST_F(VariablesTest, MirrorFieldsClampTheirSettings) {
    Settings.voicechr = 0xFFFF;
    Settings.speed = 20;
    SettingsToVars();
    EXPECT_EQ(GetVarBits(250, 0xFF80), 0x01FFu);
    VarsToSettings();
    EXPECT_EQ(Settings.voicechr, 0x01FF);
    EXPECT_EQ(Settings.speed, 15);

    VariableWords[253] = 0x0030;  // speed 3 only
    Settings.speed = 0;
    Settings.mouse = 6;
    // Mouse shares this word, and its four bits are 0 here. It stays 6 because this narrower load
    // takes the speed from the word but not the mouse.
    VarsToTextSettings();
    EXPECT_EQ(Settings.speed, 3);
    EXPECT_EQ(Settings.mouse, 6);
}

TEST_F(VariablesTest, LocalWordsTravelInTheSnapshot) {
    std::vector<u8> block = testing::AssembleScenario("label 0\ncmd NoAction\ncmd NoAction\nlabel 9\nend\n");
    ASSERT_EQ(AttachScenarioBlock(block.data(), block.size()), 1);
    // Gives the words different values, with both bytes in use, so shifted or swapped words are
    // caught; 254 * 0x0101 + 1 still fits 16 bits.
    for (s32 w = 0; w < kVariableWordCount; ++w) VariableWords[w] = static_cast<u16>(w * 0x0101 + 1);

    std::vector<u8> snapshot(400, 0xEE);
    // The 100 local words take 200 bytes from offset 182 on, so bytes 181 and 382 on either side
    // must keep their filler.
    SaveLocalVars(snapshot.data());
    EXPECT_EQ(snapshot[181], 0xEE);
    EXPECT_EQ(snapshot[382], 0xEE);
    EXPECT_EQ(ReadU16(&snapshot[182]), 0x0001);
    EXPECT_EQ(ReadU16(&snapshot[182 + 2 * 99]), 99 * 0x0101 + 1);

    ClearLocalVars();
    Settings.hair = 0;
    // Hair is off while its mirror bit is on, so loading has to clear bit 2 and turn 0xFFFF into
    // 0xFFFB.
    VariableWords[247] = 0xFFFF;
    ScriptPosition.label = 9;
    // A wrong position on purpose: the load has to find label 9 again and set pc from it.
    ScriptPosition.pc = 0;
    LoadLocalVars(snapshot.data());
    for (s32 w = 0; w < kLocalWordCount; ++w) EXPECT_EQ(VariableWords[w], w * 0x0101 + 1) << w;
    EXPECT_EQ(VariableWords[247], 0xFFFB);  // the hair bit follows the setting
    EXPECT_NE(ScriptPosition.pc, 0);
    EXPECT_EQ(ScriptPosition.pc, LookupLabel(9));
}

// Separates the two clears. The local one empties words 0 to 99, refreshes the hair bit and keeps
// the read marks. The other empties words 100 to 239 and the marks, but leaves the local words and
// those from 240 on.
TEST_F(VariablesTest, Clears) {
    auto fill = [] {
        std::fill(std::begin(VariableWords), std::end(VariableWords), 0xFFFF);
        std::fill(std::begin(ReadLabelBits), std::end(ReadLabelBits), 0x5555);
    };
    fill();
    Settings.hair = 0;
    ClearLocalVars();
    for (s32 w = 0; w < kVariableWordCount; ++w) {
        u16 expected = w < 100 ? 0 : (w == 247 ? 0xFFFB : 0xFFFF);
        EXPECT_EQ(VariableWords[w], expected) << w;
    }
    EXPECT_EQ(ReadLabelBits[0], 0x5555);

    fill();
    ClearAllFlags();
    for (s32 w = 0; w < kVariableWordCount; ++w) {
        EXPECT_EQ(VariableWords[w], (w >= 100 && w <= 239) ? 0 : 0xFFFF) << w;
    }
    EXPECT_TRUE(NoReadMarks());
}

// Word byte 255 only means "immediate" inside a value operand.
TEST(VariableWordStatements, Word255IsFatal) {
    // Covers the three statements that name a word directly, outside a value operand: set, setcmd
    // and switch.
    const char* sources[] = {
        "label 0\nset 255, 0xFFFF, 1\nend\n",
        "label 0\nsetcmd 255, 0xFFFF, NoAction\nend\n",
        "label 0\nswitch 255, 0xFFFF, @out, 0, @out\nout:\nend\n",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        // A new environment for each source, so that a fatal error recorded by one script cannot
        // pass for that of the next.
        testing::ScriptEnv env;
        env.Install({{0, source}});
        env.Run();
        EXPECT_EQ(env.FatalKind(), kFatalScenarioCode);
    }
}

}  // namespace
}  // namespace velmora
