// The text, choice, button and wait commands run by the interpreter on the
// headless backend with the real main window, scripted input and answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "frame/startup.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/command_table.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/script_env.h"
#include "script/variables.h"
#include "support/call_later.h"
#include "support/fake_glyphs.h"
#include "support/help_pictures.h"
#include "support/image_pixels.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/message_box.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using namespace platform;
using testing::Later;

// Fixture that plays short scripts against the real main window while key presses and state
// changes arrive at planned times on the backend's clock. Much of what the tests read is global
// state, so SetUp puts the shared flags back to known values before a script runs.
class TextCommands : public ::testing::Test {
protected:
    // The folder is copied first because PrepareEnvironment and the window creation follow from
    // it; a failed step ends the set-up through its ASSERT.
    void SetUp() override {
        CopyText(GameFolder, sizeof GameFolder, env_.engine().game_folder().c_str());
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindows(), 1);
        ShowWindow(MainWindow, SW_SHOW);
        SetActiveWindow(MainWindow);
        SetFocus(MainWindow);
        // An entry of -1 names no window, so the list starts out empty.
        for (s32& w : VisibleWindowList) w = -1;
        CurrentTextWindow = MessageWindowId = 0;
        SkipMode = AutoMode = BacklogOpen = MessageBoxOpen = MenuWaitState = 0;
        FaceLayer = FaceLayerState{};
        FaceHiddenByBacklog = 0;
        Settings.mouse = 0;
        Settings.hint = 1;
        // Lets messages left by creating, showing and focusing the window be handled now, so they
        // do not mix with the scripted input of a test.
        for (int i = 0; i < 3; ++i) {
            SleepFor(1);
            PumpOneMessage();
        }
    }
    // The skin is released here because SolidSkin creates it in a global that outlives the
    // fixture. MainWindow is reset after the destruction so that the next test does not start with
    // a dead handle.
    void TearDown() override {
        ResetChoiceBoxState();
        ReleaseImage(&ChoiceSkinImage);
        DestroyWindow(MainWindow);
        MainWindow = kNoWindow;
    }

    HeadlessBackend& backend() { return env_.engine().backend(); }
    // Turns a time relative to t0_ into backend time. Run sets t0_ just before the script starts,
    // so a test that schedules keys ahead of Run has to set t0_ itself first.
    u32 At(u32 ms) const { return t0_ + ms; }

    // Runs scenario n of the installed ones from label 0 on the main window.
    void Run(s32 n = 0, void (*after_load)() = nullptr) {
        ScriptPosition.scenario = -1;  // the installed block is read again
        ASSERT_EQ(LoadScenario(MainWindow, n, 0), 1);
        // The hook runs between loading and running, so the flags it sets are in force from the
        // first command and are not exposed to the load. It is a plain function pointer and can
        // therefore reach globals but not the locals of a test.
        if (after_load != nullptr) after_load();
        t0_ = backend().Now();
        RunScript(MainWindow, 0);
    }
    // Schedules a press and its release 20 ms later, both counted from the current t0_.
    void Key(u32 at, u32 vk) {
        backend().ScheduleKey(At(at), vk, true);
        backend().ScheduleKey(At(at + 20), vk, false);
    }
    // Sixteen labels share a word: label 37 is bit 5 of the scenario's third word, as 37 / 16 = 2
    // and 37 % 16 = 5.
    static bool LabelRead(s32 scenario, s32 label) {
        return (ReadLabelBits[scenario * kReadWordsPerScenario + label / 16] & (1u << (label % 16))) != 0;
    }

    testing::ScriptEnv env_;
    testing::FakeGlyphSource glyphs_;
    u32 t0_ = 0;
};

// Shows which command gives a line which kind. For 131 the first operand decides: 0 makes an
// alternate line and 5 a plain one, while 0, 1 and 214 have a fixed kind.
TEST_F(TextCommands, LineKinds) {
    env_.Install({{0,
                   "label 0\n"
                   "cmd 131, 0, \"k0\"\n"
                   "cmd 131, 5, \"k5\"\n"
                   "cmd 0, \"plain\"\n"
                   "cmd 1, \"alternate\"\n"
                   "cmd 214, \"marked\"\n"
                   "end\n"}});
    Run();
    const struct {
        const char* text;
        u8 kind;
    } expected[] = {{"k0", kLineAlternate}, {"k5", kLinePlain}, {"plain", kLinePlain},
                    {"alternate", kLineAlternate}, {"marked", kLineMarked}};
    ASSERT_EQ(MessageQueue.count, 5);
    for (s32 i = 0; i < 5; ++i) {
        EXPECT_STREQ(MessageLineText(i), expected[i].text);
        EXPECT_EQ(MessageQueue.kinds[i], expected[i].kind) << expected[i].text;
    }
    // An index equal to the count has no line and yields null, not an empty text.
    EXPECT_EQ(MessageLineText(5), nullptr);
}

// The script's kinds 0-3 open the OK, OK/Cancel, Yes/No and Yes/No/Cancel
// boxes; any other kind shows nothing.
TEST_F(TextCommands, MessageBoxKindsAndResults) {
    CopyText(DataFolder, sizeof DataFolder, env_.engine().game_folder().c_str());
    ASSERT_TRUE(testing::WriteHelpArchive(env_.engine().game_folder()));
    struct Case {
        s32 kind;
        u32 key;  // 0: no box
        s32 result;
    };
    // The result is the position of the chosen button counted from 0, so Yes, No and Cancel of
    // kind 3 give 0, 1 and 2. The single OK of kind 0 is the exception and gives 1, while OK
    // beside Cancel gives 0. Without a box the result is 0.
    const Case cases[] = {
        {7, 0, 0},     {-1, 0, 0},    {0, 'O', 1},   {1, 'O', 0},   {1, 'C', 1},
        {2, 'Y', 0},   {2, 'N', 1},   {3, 'Y', 0},   {3, 'N', 1},   {3, 'C', 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " key " + std::to_string(c.key));
        if (c.key != 0) {
            // The key has to be scheduled before Run, because the box holds the script until it is
            // answered.
            backend().ScheduleKey(backend().Now() + 50, c.key, true);
            backend().ScheduleKey(backend().Now() + 70, c.key, false);
        }
        // Script operands are 16-bit words, so kind -1 is written as 65535.
        env_.Install({{0, "label 0\nsetcmd 20, 0xFFFF, 235, \"本当に？\", " + std::to_string(c.kind & 0xFFFF) +
                              "\nend\n"}});
        Run();
        EXPECT_EQ(static_cast<s16>(VariableWords[20]), c.result);
        EXPECT_EQ(MessageBoxOpen, 0);
        EXPECT_EQ(PopupState, 0);
        // The key release may still be pending when the box closes; it is used up here so that it
        // cannot reach the box of the next case.
        while (backend().PendingEvents() != 0) {
            SleepFor(5);
            PumpOneMessage();
        }
    }
}

// Up during the rewind wait of a viewer steps back: to the label before the
// last one passed, or to the operand with fewer than two.
TEST_F(TextCommands, RewindWaitStepsBack) {
    struct Case {
        std::vector<s32> list;
        s32 target;
        s32 left;
    };
    // With 1, 2, 3, 4 the last label passed is 4, so the step back goes to 3. Both 3 and 4 leave
    // the list, which keeps two entries. A single entry is dropped as well, and the jump goes to
    // the operand 9.
    const Case cases[] = {{{}, 9, 0}, {{3}, 9, 0}, {{1, 2, 3, 4}, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list.size()) + " entries");
        // Word 20 records the path taken: 1 if the script went on past the wait, otherwise the
        // number of the label reached.
        env_.Install({{6,
                       "label 0\n"
                       "set 20, 0xFFFF, 0\n"
                       "cmd RewindWait, 9\n"
                       "set 20, 0xFFFF, 1\n"
                       "end\n"
                       "label 3\n"
                       "set 20, 0xFFFF, 3\n"
                       "end\n"
                       "label 9\n"
                       "set 20, 0xFFFF, 9\n"
                       "end\n"}});
        RewindList = RewindListState{};
        for (s32 label : c.list) RewindList.labels[RewindList.count++] = label;
        t0_ = backend().Now();
        Key(30, VK_UP);
        Run(6);
        EXPECT_EQ(VariableWords[20], c.target);
        EXPECT_EQ(RewindList.count, c.left);
        // The label holding the wait is marked read even though the script left it by jumping
        // back.
        EXPECT_TRUE(LabelRead(6, 0));
    }
    // Any other key goes on.
    env_.Install({{6, "label 0\ncmd RewindWait, 9\nset 20, 0xFFFF, 1\nend\nlabel 9\nset 20, 0xFFFF, 9\nend\n"}});
    t0_ = backend().Now();
    Key(30, VK_RETURN);
    Run(6);
    EXPECT_EQ(VariableWords[20], 1);
}

// Label 0 has no background command, so the first entry is label 1. The script passes 70 labels
// with one, more than the list can take, and entry 63 must still be label 64 at the end.
TEST_F(TextCommands, ViewerBackgroundsFillTheRewindList) {
    std::string source = "label 0\nset 30, 0xFFFF, 0\n";
    for (s32 i = 0; i < 70; ++i) source += "label " + std::to_string(i + 1) + "\ncmd 23, 1\n";
    source += "end\n";
    env_.Install({{6, source}, {8, "label 0\ncmd 23, 1\nend\n"}});
    Run(6);
    EXPECT_EQ(RewindList.count, kRewindListSize);  // a full list keeps what it has
    EXPECT_EQ(RewindList.labels[0], 1);
    EXPECT_EQ(RewindList.labels[63], 64);
    RewindList = RewindListState{};
    // Scenario 8 uses the same command 23, so the difference in the result comes from the scenario
    // number alone.
    Run(8);
    EXPECT_EQ(RewindList.count, 0);  // only the viewers keep one
}

TEST_F(TextCommands, ClickWait) {
    env_.Install({{0, "label 0\nsetcmd 20, 0xFFFF, ClickWait\nend\n"}});
    // The viewer's exit: 0 at once, no wait and no read mark.
    Run(0, +[] { ViewerExitFlag = 1; });
    EXPECT_EQ(VariableWords[20], 0);
    EXPECT_LE(backend().Now() - t0_, 2u);
    EXPECT_FALSE(LabelRead(0, 0));

    // The flag set by the hook above is global and would end this second wait at once as well.
    ViewerExitFlag = 0;
    t0_ = backend().Now();
    Key(200, VK_RETURN);
    Run();
    // The result tells the two endings apart: 1 for a player's key, 0 for the viewer's exit.
    EXPECT_EQ(VariableWords[20], 1);
    EXPECT_GE(backend().Now(), At(200));
    EXPECT_TRUE(LabelRead(0, 0));
}

TEST_F(TextCommands, FacesBelongToTheLowerWindows) {
    env_.Install({{0, "label 0\ncmd ShowFace, 0\nend\n"}});
    struct Case {
        s32 window;
        s32 face_mode;
        s32 hidden;
    };
    // Window 2 refuses the face: the mode stays 0 and the layer hidden. Windows 0 and 1 turn the
    // face mode on and show it.
    for (const Case& c : {Case{2, 0, 1}, Case{0, 1, 0}, Case{1, 1, 0}}) {
        SCOPED_TRACE("window " + std::to_string(c.window));
        MessageWindowId = c.window;
        FaceMode = 0;
        FaceLayer = FaceLayerState{};
        // Starts set so that the check after the run sees ShowFace clear it, also for the window
        // that refuses the face.
        FaceHiddenByBacklog = 1;
        Run();
        EXPECT_EQ(FaceHiddenByBacklog, 0);
        EXPECT_EQ(FaceMode, c.face_mode);
        EXPECT_EQ(FaceLayer.hidden, c.hidden);
    }
}

// 130 makes a window the message window, 224 only the current one; neither
// takes a window outside 0-15.
TEST_F(TextCommands, MessageAndCurrentWindows) {
    struct Case {
        const char* command;
        s32 current, message;
    };
    // 16 is the first index past the range and 65535 is the 16-bit form of -1, so both ends are
    // tried.
    const Case cases[] = {
        {"SelectMessageWindow, 2", 2, 2},   {"SetCurrentTextWindow, 3", 3, 1},
        {"SelectMessageWindow, 16", 1, 1},  {"SetCurrentTextWindow, 65535", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Both start at 1, a value that no command here asks for, so a 1 afterwards means the
        // window was left alone.
        CurrentTextWindow = MessageWindowId = 1;
        env_.Install({{0, std::string("label 0\ncmd ") + c.command + "\nend\n"}});
        Run();
        EXPECT_EQ(CurrentTextWindow, c.current);
        EXPECT_EQ(MessageWindowId, c.message);
    }
}

// Puts a face on the layer directly, without a script command, so that a test can see whether
// SetFaceMode removes it.
void ShowFaceTwelve() {
    FaceLayer.hidden = 0;
    FaceLayer.id = 12;
}

// Leaving the face mode takes the face away; entering it twice is once.
TEST_F(TextCommands, FaceMode) {
    env_.Install({{0, "label 0\ncmd SetFaceMode, 1\nend\n"}, {1, "label 0\ncmd SetFaceMode, 0\nend\n"}});
    ShowFaceTwelve();
    Run(0);
    EXPECT_EQ(FaceMode, 1);
    EXPECT_EQ(FaceLayer.hidden, 0);
    Run(1);
    EXPECT_EQ(FaceMode, 0);
    EXPECT_EQ(FaceLayer.hidden, 1);
    EXPECT_EQ(FaceLayer.id, -1);
    // The mode is still 0 from the run before, so running scenario 1 again is no change of mode
    // and must not clear this new face.
    ShowFaceTwelve();
    Run(1);  // already off: the face stays
    EXPECT_EQ(FaceLayer.hidden, 0);
}

TEST(SaveCaptionTest, KeptOutsideTheSaveScreens) {
    struct Case {
        s32 scenario;
        std::string text;
        std::string kept;
        s32 day_flag;
    };
    std::string sixty = "ab";
    for (int i = 0; i < 30; ++i) sixty += Utf8ToSjis("灯");  // 62 bytes; 59 would split a character
    // The long text is 2 + 30 * 2 = 62 bytes. The cut keeps "ab" and 28 whole characters, 2 + 56 =
    // 58 bytes, since byte 59 would be the first half of the next one.
    const Case cases[] = {
        {0, Utf8ToSjis("港"), Utf8ToSjis("港"), 3},
        {2, Utf8ToSjis("港"), "old", 9},  // the load screen
        {3, Utf8ToSjis("港"), "old", 9},  // the save screen
        {0, "", "old", 9},
        {48, sixty, sixty.substr(0, 58), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scenario) + " " + std::to_string(c.text.size()));
        // The old title and flag 9 are there to be overwritten; a refused caption must leave both,
        // not just the text.
        CopyText(SaveCaption.title, sizeof SaveCaption.title, "old");
        SaveCaption.day_flag = 9;
        ScriptPosition.scenario = static_cast<s16>(c.scenario);
        SetSaveCaption(c.text.c_str(), 3);
        EXPECT_EQ(std::string(SaveCaption.title), c.kept);
        EXPECT_EQ(SaveCaption.day_flag, c.day_flag);
    }
    // There is no fixture here to put the globals back, so the test does it for those that come
    // after.
    ResetTextCommandState();
    ScriptPosition.scenario = -1;
}

// The first button menu empties the viewers' rewind list; the second keeps it.
TEST_F(TextCommands, ButtonMenusAndTheRewindList) {
    struct Case {
        s32 scenario;
        const char* command;
        s32 left;
    };
    // Emptying takes both a viewer scenario, 6 or 7, and the plain RunButtonMenu; in scenario 0 or
    // with Layout1 the two entries stay.
    const Case cases[] = {{6, "RunButtonMenu", 0}, {7, "RunButtonMenu", 0}, {0, "RunButtonMenu", 2},
                          {6, "RunButtonMenuLayout1", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " in " + std::to_string(c.scenario));
        env_.Install({{c.scenario, std::string("label 0\nsetcmd 20, 0xFFFF, ") + c.command +
                                       ", 3, 0, 0, 7, \"設定\"\nend\n"}});
        RewindList = RewindListState{2, {4, 5}};
        // A system screen entered from the menu ends it with 0.
        Later(50, [] { WaitCancelFlag = 1; });
        Run(c.scenario);
        EXPECT_EQ(RewindList.count, c.left);
        EXPECT_EQ(VariableWords[20], 0);
        // Text and number of the menu command also reach the save caption, whatever happens to the
        // list.
        EXPECT_EQ(std::string(SaveCaption.title), Utf8ToSjis("設定"));
        EXPECT_EQ(SaveCaption.day_flag, 7);
    }
}

// Fills the choice box skin with one opaque colour, three bands high, so that a box can be drawn
// without picture files. TearDown releases the image.
void SolidSkin() {
    ASSERT_EQ(CreateImage(&ChoiceSkinImage, 188, 3 * kChoiceBandHeight, 4), 1);
    for (s32 y = 0; y < ChoiceSkinImage.height; ++y)
        for (s32 x = 0; x < 188; ++x) testing::SetPixelAt(ChoiceSkinImage, x, y, 0xFF336699);
}

// The re-run after a system screen draws nothing until the choice, which
// ends it and waits for the player.
TEST_F(TextCommands, AChoiceEndsTheRerunAndShows) {
    SolidSkin();
    env_.Install({{0,
                   "label 0\n"
                   "cmd ShowBackground, 3\n"
                   "cmd ShowSpriteAtPreset, 1, 2, 3\n"
                   "cmd 0, \"北へ\"\n"
                   "cmd 0, \"南へ\"\n"
                   "setcmd 20, 0xFFFF, 8, 2, 0, 0, 1, \"分かれ道\"\n"
                   "end\n"}});
    // Static because the callback is a captureless function and could not reach ordinary locals.
    // The -1 would remain if the callback did not run.
    static s32 open_box = -1, rerun = -1;
    // At 100 ms the first key is still 50 ms away, so the values show the box while it waits:
    // open, with the re-run already over.
    Later(100, +[] {
        open_box = ChoiceBoxClosed;
        rerun = ResumeRerunFlag;
    });
    t0_ = backend().Now();
    Key(150, VK_DOWN);
    Key(200, VK_DOWN);
    Key(250, VK_RETURN);
    Run(0, +[] { ResumeRerunFlag = 1; });
    EXPECT_EQ(CommandLogCount, 0) << "a command of the re-run acted";
    EXPECT_EQ(open_box, 0);
    EXPECT_EQ(rerun, 0);
    // Two Downs and Return give 1, the second choice counted from 0; the first Down therefore
    // selects the first line and the second moves on.
    EXPECT_EQ(VariableWords[20], 1);
    EXPECT_EQ(ChoiceBoxClosed, 2);
    EXPECT_EQ(std::string(SaveCaption.title), Utf8ToSjis("分かれ道"));
    EXPECT_EQ(SaveCaption.day_flag, 1);
    EXPECT_TRUE(LabelRead(0, 0));
}

// The caption slot is checked before anything is written: neither the text
// nor the queue slot of an index outside 0-99 changes.
TEST_F(TextCommands, ButtonCaptionsAndDefinitions) {
    // stored says whether the command takes the slot, queued whether its caption also becomes a
    // line of the message queue.
    struct Case {
        const char* command;
        s32 i;
        bool stored;
        bool queued;
    };
    const Case cases[] = {
        {"169, %d, 1, \"保存\", 10, 20, 0, 0, 96, 34", -1, false, false},
        {"169, %d, 1, \"保存\", 10, 20, 0, 0, 96, 34", 100, false, false},
        {"169, %d, 1, \"保存\", 10, 20, 0, 0, 96, 34", 99, true, true},
        {"210, %d, 1, \"\", 10, 20, 96, 34", 5, true, false},  // an empty label keeps its queue slot
        {"210, %d, 1, \"音量\", 10, 20, 96, 34", 5, true, true},
        {"208, %d, 1, 40, \"速さ\", 10, 20, 0, 0, 200, 10, 0, 100", 7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " at " + std::to_string(c.i));
        char command[128];
        std::snprintf(command, sizeof command, c.command, c.i & 0xFFFF);
        ResetMessageQueue();
        // Clears what the last case defined, so that a button found later comes from this command.
        for (ButtonEntry& b : ButtonTable) b = ButtonEntry{};
        env_.Install({{0, std::string("label 0\ncmd ") + command + "\nend\n"}});
        Run();
        // Counts over the whole table instead of looking at slot i, so a caption written to a
        // wrong slot is noticed too. It also means that the text of the case before must be gone
        // by now.
        s32 written = 0;
        for (const auto& slot : ButtonTextTable) written += slot[0] != '\0' ? 1 : 0;
        s32 lines = 0;
        for (const MessageLineRef& line : MessageQueue.lines) lines += line.source != LineSource::kNone ? 1 : 0;
        const bool empty_caption = std::strstr(c.command, "\"\"") != nullptr;
        EXPECT_EQ(written, c.stored && !empty_caption ? 1 : 0);
        EXPECT_EQ(lines, c.queued ? 1 : 0);
        if (c.queued) {
            // The queue line has the caption's own index and reads the same text as the caption
            // table.
            EXPECT_STREQ(MessageLineText(c.i), ButtonTextTable[c.i]);
        }
        // A cleared entry has the type kButtonHitRegion, as the demo case below relies on; a
        // different type shows that the button was defined.
        if (c.stored) {
            EXPECT_NE(ButtonTable[c.i].type, kButtonHitRegion);
            EXPECT_EQ(ButtonTable[c.i].destX, 10);
        }
    }
    // After a demo abort the caption is still stored, the button not defined.
    ResetMessageQueue();
    for (ButtonEntry& b : ButtonTable) b = ButtonEntry{};
    env_.Install({{0, "label 0\nsetcmd 20, 0xFFFF, 169, 3, 1, \"戻る\", 1, 2, 3, 4, 5, 6\n"
                      "setcmd 21, 0xFFFF, 209, 7\nend\n"}});
    // The demo flags are set after the load and before the first command, so command 169 already
    // sees the abort. It still reports 1.
    Run(0, +[] { DemoMode = DemoAbortable = DemoAborted = 1; });
    EXPECT_EQ(std::string(ButtonTextTable[3]), Utf8ToSjis("戻る"));
    EXPECT_EQ(ButtonTable[3].type, kButtonHitRegion);
    EXPECT_EQ(VariableWords[20], 1);
}

TEST_F(TextCommands, RegionsThumbnailsAndSliders) {
    env_.Install({{0,
                   "label 0\n"
                   "cmd 111, 4, 10, 20, 30, 40\n"
                   "setcmd 20, 0xFFFF, 156, 5, 1, 2, 3, 4\n"
                   "setcmd 21, 0xFFFF, 156, 100, 1, 2, 3, 4\n"
                   "cmd 111, 65535, 1, 2, 3, 4\n"
                   "cmd 191, 6, 3, 500, 60\n"
                   "cmd 228, 8, 2, 400, 70\n"
                   "cmd 208, 7, 1, 40, \"\", 10, 20, 0, 0, 200, 10, 0, 100\n"
                   "setcmd 22, 0xFFFF, 209, 7\n"
                   "setcmd 23, 0xFFFF, 209, 6\n"
                   "end\n"}});
    Run();
    // Commands 111 and 156 both define a region; 156 adds the hint-only flag and reports success,
    // 1 for index 5 and 0 for index 100, which is outside the table.
    EXPECT_EQ(ButtonTable[4].flags, 0u);
    EXPECT_EQ(ButtonTable[4].hitW, 30);
    EXPECT_EQ(ButtonTable[5].flags, kButtonHintOnly);
    EXPECT_EQ(VariableWords[20], 1);
    EXPECT_EQ(VariableWords[21], 0);
    EXPECT_EQ(ThumbnailButtonTable[6].slot, 3);
    EXPECT_EQ(ThumbnailButtonTable[6].x, 500);
    EXPECT_EQ(ThumbnailButtonTable[8].slot, 2);
    // Command 228 fills more than the entry it names: for entry 8 it also sets entry 99, with slot
    // -100 and the same y of 70.
    EXPECT_EQ(ThumbnailButtonTable[99].slot, -100);
    EXPECT_EQ(ThumbnailButtonTable[99].y, 70);
    // Command 209 reads back the value 40 that 208 gave to slider 7; entry 6 was set up as a
    // thumbnail and gives 0.
    EXPECT_EQ(VariableWords[22], 40);
    EXPECT_EQ(VariableWords[23], 0);  // no slider
}

// The preview ends on a pressed button of the settings screen; its wait for
// the right button to come up also ends when the engine stops.
TEST_F(TextCommands, PreviewEndsWithTheEngine) {
    env_.Install({{4, "label 0\ncmd PreviewMessage, \"はやさ\"\nset 20, 0xFFFF, 1\nend\n"}});
    Settings.speed = 7;
    Settings.autolong = 2;
    // All three are set in one callback: the pressed button ends the preview, and the engine state
    // releases the wait for the right button that follows.
    Later(300, +[] {
        ClickWaitResult = 2;
        CancelRequest = 1;
        EngineState = 3;
    });
    Run(4);
    // Speed and autolong must be the player's values again after the preview, also when it ends
    // this way.
    EXPECT_EQ(Settings.speed, 7);
    EXPECT_EQ(Settings.autolong, 2);
    EXPECT_EQ(ClickWaitResult, 0);
    EXPECT_EQ(AutoMode, 0);
    EXPECT_EQ(ClickWaitResultWanted, 1);
    // A wait that missed the engine's stop would run on; the bound on the clock turns that into a
    // failure.
    EXPECT_LT(backend().Now(), At(5000));
}

}  // namespace
}  // namespace velmora
