// Script commands that reach the variable words and the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/os_services.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "media/movies.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/menus.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/variables.h"
#include "script_env.h"
#include "support/help_pictures.h"
#include "text/backlog_viewer.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

TEST(SystemCommands, SceneFlagSettingsAndReadMarks) {
    testing::ScriptEnv env;
    Settings.speed = 7;
    // Each scenario has 128 entries in this array, so those of scenario 7 begin at 7 * 128 = 896.
    ReadLabelBits[7 * 128] = 0xFFFF;  // marks of scenario 7
    // The speed makes a round trip: 7 goes from the settings into a field of word 253 and is
    // copied to word 31, then the script writes 4 into that field and VarsToSettings carries it
    // back.
    env.Install({{0,
                  "label 0\n"
                  "cmd SetSceneFlag, 161\n"
                  "set 30, 0x0007, [249:0x01C0]\n"  // the return kind the flag left
                  "cmd SettingsToVars\n"
                  "set 31, 0x000F, [253:0x00F0]\n"  // speed as the settings screen sees it
                  "set 253, 0x00F0, 4\n"           // and picks 4
                  "cmd VarsToSettings\n"
                  "cmd ClearReadMarks\n"
                  "end\n"}});
    env.Run();
    // Scene flags are packed 16 to a word from word 216 on: flag 161 is in word 216 + 10 = 226,
    // bit 161 - 160 = 1.
    EXPECT_EQ(GetVarBits(216 + 161 / 16, 1u << (161 % 16)), 1u);
    // The script copies the return kind at once because its closing END overwrites that field with
    // 1.
    EXPECT_EQ(VariableWords[30], 3);
    EXPECT_EQ(VariableWords[31], 7);
    EXPECT_EQ(Settings.speed, 4);
    EXPECT_EQ(ReadLabelBits[7 * 128], 0);
}


using namespace platform;

// The scripts run with the main window and its menu.
class SystemCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::ScriptEnv::OpenMainWindow());  // the window the clicks and menu belong to
        // The skip modes, open viewers and sound ids are globals, so they are brought to a known
        // idle state before each test.
        SkipMode = AutoMode = BacklogOpen = MessageBoxOpen = PopupState = 0;
        CurrentVoiceId = CurrentBgmTrack = -1;
    }

    u32 Run(const std::string& lines) { return env_.RunLines(lines); }

    bool HasItem(u32 id) { return GetMenuState(MainMenu, id, MF_BYCOMMAND) != kMenuNotFound; }
    // Meant for items that are present: the not-found value of GetMenuState is not filtered out
    // here, so pair it with HasItem when the item may be missing.
    bool Greyed(u32 id) { return (GetMenuState(MainMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
    // Menu titles are stored in Shift-JIS and the expected texts are UTF-8, hence the conversion.
    std::string ItemText(u32 id) { return SjisToUtf8(GetMenuString(MainMenu, id, MF_BYCOMMAND)); }
    std::string LastBox() {
        const auto& boxes = env_.engine()->Boxes();
        return boxes.empty() ? std::string() : boxes.back().request.text_utf8;
    }

    testing::ScriptEnv env_;
};

TEST_F(SystemCommandsTest, SceneReplaySetUpByMode) {
    // The number 9 marks a field the command must not touch, since the loop stores 9 there
    // beforehand. launch_mode uses 3 in the same way: modes 3 and 7 leave it, the others set it to
    // 0.
    struct Case {
        s32 mode;
        s32 replay_mode;     // 9: left as it was
        bool first_item;     // 40205 present, with the bonus menu's title
        bool main_greyed;
        s32 save_blocked;    // 9: left as it was
        bool replay_bit, jump_pending;
        bool ducked;
        s32 launch_mode;
    };
    const Case cases[] = {
        {0, 0, false, true, 0, false, false, false, 0}, {1, 1, false, false, 1, true, true, false, 0},
        {2, 1, true, false, 1, true, true, false, 0},   {3, 9, true, false, 9, true, false, true, 3},
        {4, 2, true, false, 0, true, true, false, 0},   {5, 3, true, false, 1, true, true, false, 0},
        {7, 9, true, true, 9, true, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A replay already set up (items present, bit set), the main-menu
        // item greyed, and a story logged and being skipped.
        DeleteMenu(MainMenu, kMenuFirstExtra, MF_BYCOMMAND);
        // Both extra items are deleted first because a previous mode may have left one behind, and
        // inserting it again would give two items with one id.
        DeleteMenu(MainMenu, kMenuSecondExtra, MF_BYCOMMAND);
        InsertMenu(MainMenu, kMenuMainMenu, MF_BYCOMMAND | MF_STRING, kMenuFirstExtra,
                   Utf8ToSjis("付録メニューに戻る(&E)").c_str());
        // The second extra item is placed in front of the first, so the first has to be inserted
        // before it.
        InsertMenu(MainMenu, kMenuFirstExtra, MF_BYCOMMAND | MF_STRING, kMenuSecondExtra, "x");
        EnableMenuItem(MainMenu, kMenuMainMenu, MF_BYCOMMAND | MF_GRAYED);
        SceneReplayMode = 9;
        SaveBlockedFlag = 9;
        SetVarBits(247, 1u << 7, 1);
        ReplayJumpPending = 0;
        LaunchMode = 3;
        SystemScreenActive = 0;
        SkipMode = AutoMode = BacklogOpen = 1;
        CurrentVoiceId = 12;
        BacklogRing.lines[3] = BacklogRing.text[3];
        BacklogRing.voices[3] = 13;
        BacklogWriteIndex = 4;
        PageBuffer.currentLine = 2;
        PageLineCount = RenderedLineCount = 3;
        // Taken after the menu edits above, so that only repaints made during the run count.
        const u32 paints = MenuBarPaintCount(MainWindow);

        // The return kind is copied to word 21 inside the script, before the END that RunLines
        // appends replaces it with 1.
        Run("cmd SetUpSceneReplay, " + std::to_string(c.mode) +
            "\n"
            "set 21, 0x0007, [249:0x01C0]\n");

        EXPECT_EQ(VariableWords[21], 2) << "return kind";
        EXPECT_EQ(BacklogRing.lines[3], nullptr);
        EXPECT_EQ(BacklogRing.voices[3], 0) << "no voice";
        EXPECT_EQ(BacklogWriteIndex, 0);
        EXPECT_EQ(PageBuffer.currentLine, 0);
        EXPECT_EQ(PageLineCount + RenderedLineCount, 0);
        EXPECT_EQ(SkipMode + AutoMode + BacklogOpen, 0);
        EXPECT_EQ(CurrentVoiceId, -1);

        EXPECT_EQ(SceneReplayMode, c.replay_mode);
        EXPECT_EQ(HasItem(kMenuFirstExtra), c.first_item);
        if (c.first_item) {
            EXPECT_EQ(ItemText(kMenuFirstExtra), "付録メニューに戻る(&E)");
        }
        // Modes 3 and 7 keep the second extra item that was inserted above; all other modes in the
        // table remove it.
        EXPECT_EQ(HasItem(kMenuSecondExtra), c.mode == 3 || c.mode == 7);
        EXPECT_EQ(Greyed(kMenuMainMenu), c.main_greyed);
        EXPECT_EQ(SaveBlockedFlag, c.save_blocked);
        EXPECT_EQ(GetVarBits(247, 1u << 7) != 0, c.replay_bit);
        EXPECT_EQ(ReplayJumpPending != 0, c.jump_pending);
        EXPECT_EQ(SystemScreenActive != 0, c.ducked);
        EXPECT_EQ(LaunchMode, c.launch_mode);
        // The two sides are compared as truth values: a repaint is required in the modes that set
        // the launch mode to 0 and forbidden in modes 3 and 7.
        EXPECT_EQ(MenuBarPaintCount(MainWindow) > paints, c.launch_mode == 0) << "menu bar redrawn";
    }
}

TEST_F(SystemCommandsTest, ReplayMenuItemOnlyInReplayMode) {
    // No replay has been set up yet, so the insertion must do nothing. The replay mode set by the
    // next run is a global and stays in force for the later ones.
    Run("cmd InsertReplayMenuItem, 0\n");
    EXPECT_FALSE(HasItem(kMenuSecondExtra));

    Run("cmd SetUpSceneReplay, 2\ncmd InsertReplayMenuItem, 0\n");
    EXPECT_EQ(ItemText(kMenuSecondExtra), "シーン鑑賞メニューに戻る(&S)");
    // An operand of 1 leaves the item in place, and 0 takes it out.
    Run("cmd RemoveReplayMenuItem, 1\n");
    EXPECT_TRUE(HasItem(kMenuSecondExtra));
    // The old item is removed first, since both titles use the same id and the lookup by id has to
    // find the new one. Operand 1 selects the other title, and operand 2 below inserts nothing.
    Run("cmd RemoveReplayMenuItem, 0\ncmd InsertReplayMenuItem, 1\n");
    EXPECT_EQ(ItemText(kMenuSecondExtra), "開発課メニューに戻る(&S)");
    Run("cmd RemoveReplayMenuItem, 0\ncmd InsertReplayMenuItem, 2\n");
    EXPECT_FALSE(HasItem(kMenuSecondExtra));
}

TEST_F(SystemCommandsTest, DemoModeOnAndOff) {
    // The list is emptied with -1 and window 0 entered in its first slot, so that the command has
    // exactly one visible window to take away.
    for (s32& w : VisibleWindowList) w = -1;
    VisibleWindowList[0] = 0;
    // Input left over from before the demo is simulated here. StartDemo must drop all of it, or a
    // stale click could count as the viewer's.
    ClickRequest = CancelRequest = CtrlSkipFlag = KeyLatches.esc = KeyLatches.space = 1;
    Run("cmd StartDemo, 1\n");
    EXPECT_EQ(DemoMode, 1);
    EXPECT_EQ(DemoAbortable, 1);
    EXPECT_EQ(DemoAborted, 0);
    EXPECT_TRUE(Greyed(kMenuSave));
    EXPECT_TRUE(Greyed(kMenuLoad));
    EXPECT_FALSE(env_.engine()->cursor_shown());
    EXPECT_EQ(VisibleWindowList[0], -1);
    EXPECT_EQ(ClickRequest + CancelRequest + CtrlSkipFlag + KeyLatches.esc + KeyLatches.space, 0);

    // The abort is faked by hand to show that EndDemo clears the flag itself, along with a click
    // and an enter key that arrived during the demo.
    DemoAborted = 1;
    ClickRequest = KeyLatches.enter = 1;
    Run("cmd EndDemo\n");
    EXPECT_EQ(DemoMode + DemoAbortable + DemoAborted, 0);
    EXPECT_FALSE(Greyed(kMenuSave));
    EXPECT_FALSE(Greyed(kMenuLoad));
    EXPECT_TRUE(env_.engine()->cursor_shown());
    EXPECT_EQ(ClickRequest + KeyLatches.enter, 0);

    Run("cmd StartDemo, 0\n");
    EXPECT_EQ(DemoAbortable, 0);
}

TEST_F(SystemCommandsTest, QuitQuestion) {
    // The question comes in the game's own box.
    testing::InGameBoxes boxes(env_.engine().backend(), env_.engine().game_folder());
    // The answer is queued before the run because the script blocks on the question until it gets
    // one.
    boxes.QueueAnswer(IDCANCEL);
    CancelRequest = KeyLatches.esc = 1;
    ReturnTarget = 4;
    Run("cmd AskQuit\n");
    // After a cancel the game goes on: the state stays 0, the return target of 4 is dropped and
    // the pending cancel input is used up, so it cannot raise the question again.
    EXPECT_EQ(EngineState, 0);
    EXPECT_EQ(ReturnTarget, 0);
    EXPECT_EQ(CancelRequest + KeyLatches.esc, 0);
    EXPECT_EQ(ExitLaunch.input_freeze, 0);

    boxes.QueueAnswer(IDOK);
    // Word 22 is assigned right behind the command. It stays 0 because confirming sets the engine
    // state to 3 and the script gets no further.
    Run("cmd AskQuit\nset 22, 0xFFFF, 1\n");
    EXPECT_EQ(EngineState, 3);
    EXPECT_EQ(ExitLaunch.input_freeze, 1);
    EXPECT_EQ(VariableWords[22], 0) << "the game ended at the command";
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST_F(SystemCommandsTest, BonusToolAndLauncherStartFromTheDisc) {
    using Volume = HeadlessBackend::Volume;
    struct Case {
        const char* name;
        const char* command;
        bool disc;
        bool launch;
        const char* program;
        const char* folder;
        bool waited;
    };
    const Case cases[] = {
        {"bonus tool", "LaunchBonusTool", true, true, "/media/cd\\omake\\Tamsil.exe", "/media/cd\\omake", true},
        {"bonus tool, no disc, declined", "LaunchBonusTool", false, false, "", "", false},
        {"launcher", "LaunchLauncher", true, true, "/media/cd\\orlenkLauncher.exe", "/media/cd\\", false},
        {"launcher, no disc, declined", "LaunchLauncher", false, false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that launches leaves a filled record and engine state 3, while the next row
        // expects empty strings and 0, so both are reset each time.
        ExitLaunch = ExitLaunchRecord{};
        EngineState = 0;
        // The list of boxes grows over the whole test, so each case compares against the count it
        // started with: one more without a disc, none with it.
        const size_t boxes = env_.engine()->Boxes().size();
        env_.engine()->set_volumes(c.disc ? std::vector<Volume>{{"/media/cd", "VELMORA", true, false}}
                                          : std::vector<Volume>{});
        const u32 elapsed = Run(std::string("cmd ") + c.command + "\n");
        EXPECT_EQ(ExitLaunch.launch, c.launch ? 1 : 0);
        EXPECT_STREQ(ExitLaunch.program, c.program);
        // The two commands build the folder differently: the bonus tool's has no trailing
        // backslash, the launcher's keeps it.
        EXPECT_STREQ(ExitLaunch.folder, c.folder);
        EXPECT_EQ(EngineState, c.launch ? 3 : 0);
        EXPECT_EQ(env_.engine()->Boxes().size(), boxes + (c.disc ? 0 : 1)) << "the insert-disc question";
        if (c.launch) {
            EXPECT_STREQ(ExitLaunch.parameters, "/s");
            EXPECT_EQ(ExitLaunch.input_freeze, 1);
        }
        // The time is virtual, so the three-second wait of the bonus tool costs the test nothing;
        // the launcher must return sooner.
        EXPECT_EQ(elapsed >= 3000, c.waited);
    }
}

TEST_F(SystemCommandsTest, MoviesEndOnASkipAndLeaveNoSkipBehind) {
    // No movie archive and no movie file here: the players start nothing and
    // the commands go on without a movie.
    ChannelVolumes[kMusicChannel] = 70;
    InstallMode = 2;
    ASSERT_EQ(InitMovieSystem(), 1);
    // A confirmed skip before each loop's first pass.
    EngineState = 4;
    ReturnTarget = 5;
    Run("setcmd 20, 0xFFFF, PlayMovieFile, \"op\"\n");
    EXPECT_EQ(EngineState, 0) << "the skip is left for the next movie";
    EXPECT_EQ(ReturnTarget, 0);
    // The command reports 1 although no movie was started.
    EXPECT_EQ(VariableWords[20], 1);
    EXPECT_EQ(IsMoviePlaying(), 0);

    // The first command used up the skip, so it has to be set again for the archived movie.
    EngineState = 4;
    ReturnTarget = 5;
    // The music is switched off for this run alone and switched on again before the checks.
    Settings.bgm = 0;
    Run("setcmd 20, 0xFFFF, PlayArchivedMovie, 3\n");
    Settings.bgm = 1;
    EXPECT_EQ(EngineState, 0);
    EXPECT_EQ(ReturnTarget, 0);
    EXPECT_EQ(VariableWords[20], 1);
    EXPECT_EQ(IsMoviePlaying(), 0);

    // What starts nothing.
    Run("cmd PlayArchivedMovie, 65535\n"
        "setcmd 20, 0xFFFF, PlayMovieFile, \"" + std::string(300, 'm') + "\"\n");
    // Word 20 still held 1 from the run before, so the 0 was stored by this one: a name of 300
    // characters is refused.
    EXPECT_EQ(VariableWords[20], 0);
    ResumeRerunFlag = 1;
    Run("setcmd 20, 0xFFFF, PlayMovieFile, \"op\"\n");
    EXPECT_EQ(VariableWords[20], 0);
}

TEST_F(SystemCommandsTest, SaveFlagsCaptionNewGameAndSettingsScreen) {
    ResumeRerunFlag = 1;
    Run("setcmd 20, 0xFFFF, SetSaveLoadAllowed, 0, 1\n");
    // In the re-run SETCMD stores only into word 15, so word 20 keeps its 0. The command itself
    // still runs and sets both flags.
    EXPECT_EQ(VariableWords[20], 0);
    EXPECT_EQ(ScriptSaveAllowed, 0);
    EXPECT_EQ(ScriptLoadAllowed, 1);
    ResumeRerunFlag = 0;

    Run("cmd SetSaveCaption, \"二日目\", 1\n");
    EXPECT_EQ(SjisToUtf8(SaveCaption.title), "二日目");
    EXPECT_EQ(SaveCaption.day_flag, 1);
    // Bit 13 of word 247 is the no-assignments bit. While it is set a new caption is ignored, so
    // the title of the second day must remain.
    SetVarBits(247, 1u << 13, 1);
    Run("cmd SetSaveCaption, \"三日目\", 0\n");
    EXPECT_EQ(SjisToUtf8(SaveCaption.title), "二日目");
    SetVarBits(247, 1u << 13, 0);

    // The menu item, the two flags and a local word are set to the opposite of what a new game
    // needs, so that each check below shows a change.
    EnableMenuItem(MainMenu, kMenuMainMenu, MF_BYCOMMAND | MF_GRAYED);
    ScriptSaveAllowed = ScriptLoadAllowed = 0;
    VariableWords[0] = 5;  // a local word
    Run("cmd NewGame\n");
    EXPECT_EQ(SaveCaption.title[0], '\0');
    EXPECT_EQ(ScriptSaveAllowed + ScriptLoadAllowed, 2);
    EXPECT_EQ(GameStarted, 1);
    EXPECT_FALSE(Greyed(kMenuMainMenu));
    EXPECT_EQ(VariableWords[0], 0);

    // The settings screen: the volumes changed on it are put back on leaving,
    // and the music it lowered comes back.
    ChannelVolumes[2] = 80;
    SceneReplayMode = 2;
    ScriptLoadAllowed = 0;
    ClickWaitResultWanted = ClickWaitResult = 1;
    // Entering keeps the volume of 80, the script lowers it to 20, and leaving brings back 80. The
    // mask 0x0800 is bit 11 of word 7, which leaving must clear again.
    Run("cmd EnterSettingsScreen\n"
        "cmd SetCategoryVolume, 2, 20\n"
        "set 7, 0x0800, 1\n"
        "cmd LeaveSettingsScreen\n");
    EXPECT_EQ(ChannelVolumes[2], 80);
    EXPECT_EQ(GetVarBits(7, 1u << 11), 0u);
    EXPECT_EQ(SceneReplayMode, 0);
    // The flag was 0 before this script, so the settings screen has left it set, and loading is
    // allowed again although it was switched off above.
    EXPECT_EQ(ResumeRerunFlag, 1);
    EXPECT_EQ(ScriptLoadAllowed, 1);
    EXPECT_EQ(ClickWaitResultWanted + ClickWaitResult, 0);
}

TEST_F(SystemCommandsTest, OpenWithShellFailureShowsTheNotice) {
    Run("setcmd 20, 0xFFFF, OpenWithShell, \"manual.html\"\n");
    EXPECT_EQ(VariableWords[20], 1);
    ASSERT_FALSE(env_.engine()->Launches().empty());
    // Counted after the successful launch, so that the one additional box belongs to the failed
    // one.
    const size_t boxes = env_.engine()->Boxes().size();
    env_.engine()->set_launch_result(false);
    Run("setcmd 20, 0xFFFF, OpenWithShell, \"manual.html\"\n");
    EXPECT_EQ(VariableWords[20], 0);
    EXPECT_EQ(env_.engine()->Boxes().size(), boxes + 1);
}

}  // namespace
}  // namespace velmora
