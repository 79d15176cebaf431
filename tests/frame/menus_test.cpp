// The game's menu on the headless backend: greying and restoring, the item
// updates with their system buttons and redraws, every command row reached by
// scripted clicks on the strip, the full-screen bar, Alt+S and the timer
// while a menu is open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "frame/startup.h"
#include "graphics/sprite_motions.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/system_scenarios.h"
#include "script/variables.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"
#include "support/scenario_assembler.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"

namespace velmora {
namespace {

using namespace platform;

Point Centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowPosition = WindowPositionState{100, 100, 100, 100};
        ASSERT_EQ(CreateMainWindows(), 1);
        ShowWindow(MainWindow, SW_SHOW);
        SetActiveWindow(MainWindow);
        MenuBarShown = 0;
        // The words of modules not written yet, which no reset reaches.
        SkipMode = AutoMode = BacklogOpen = MessageBoxOpen = PopupState = MenuWaitState = MessageDrawing = 0;
        MinimiseState = SpriteMotionRunning = 0;
        SystemButtonHover = -1;
        DemoMode = SceneReplayMode = 0;
        SaveExists = 1;
        RequestedSystemScenario = -1;
        LaunchMode = 0;
        ChoiceBoxClosed = 2;
        for (u8& b : SystemButtonEnable) b = 1;
        ScriptPosition.scenario = 5;
        std::string folder = EnginePathFromNative(env.game_folder());
        CopyText(DataFolder, sizeof DataFolder, folder.c_str());
        SetRegistryFile(RegistryRoot::LocalMachine, env.game_folder() + "/registry.txt");
        boxes = std::make_unique<testing::InGameBoxes>(env.backend(), env.game_folder());
    }

    void SetSite(const std::string& address) {
        std::ofstream(env.game_folder() + "/registry.txt")
            << "[Software\\Orlenk\\velmora]\n\"siteurl\"=\"" << address << "\"\n";
    }

    // The pump the waits use, one message a millisecond.
    void Pump(u32 ms) {
        const u32 end = Milliseconds() + ms;
        while (ClockDiff(Milliseconds(), end) < 0) {
            SleepFor(1);
            PumpOneMessage();
        }
    }

    // A click on a strip item, and on an item of its popup, in client
    // coordinates of the window that carries the menu.
    void ClickStrip(Hwnd hwnd, s32 position, s32 popup_item = -1) {
        u32 at = env->Now() + 1;
        auto click = [&](Point screen, bool move) {
            ScreenToClient(MainWindow, &screen);
            if (move) env->ScheduleMove(at++, screen.x, screen.y);
            env->ScheduleButton(at++, VK_LBUTTON, true, screen.x, screen.y);
            env->ScheduleButton(at++, VK_LBUTTON, false, screen.x, screen.y);
        };
        click(Centre(MenuStripItemRect(hwnd, position)), false);
        if (popup_item >= 0) click(Centre(MenuPopupItemRect(hwnd, position, popup_item)), true);
        Pump(at - env->Now() + 20);
    }

    // The text of the last box shown, empty when none.
    std::string LastBox() { return boxes->Last(); }

    bool Greyed(u32 item, u32 by = MF_BYCOMMAND) { return (GetMenuState(MainMenu, item, by) & MF_GRAYED) != 0; }

    testing::EngineEnv env;
    std::unique_ptr<testing::InGameBoxes> boxes;
};

TEST_F(MenusTest, GreyingTwiceAndRestoringOnceKeepsTheSecondSavedStates) {
    const u32 paints = MenuBarPaintCount(MainWindow);
    EnableGameMenus(0);
    EXPECT_TRUE(Greyed(kMenuLoad) && Greyed(kMenuSave) && Greyed(kMenuSettings) && Greyed(kMenuQuit));
    EXPECT_TRUE(Greyed(kHelpPopupPosition, MF_BYPOSITION) && Greyed(kExitPopupPosition, MF_BYPOSITION));
    EXPECT_FALSE(IsSystemMenuItemEnabled(MainWindow, SC_CLOSE));
    EXPECT_EQ(MenuItemEnabled.load + MenuItemEnabled.save + MenuItemEnabled.settings, 0);
    EnableGameMenus(0);
    EnableGameMenus(-1);
    EXPECT_TRUE(Greyed(kMenuLoad) && Greyed(kMenuQuit) && Greyed(kHelpPopupPosition, MF_BYPOSITION));
    EXPECT_TRUE(IsSystemMenuItemEnabled(MainWindow, SC_CLOSE));
    EXPECT_EQ(MenuItemEnabled.load, 0);
    EXPECT_EQ(MenuBarPaintCount(MainWindow), paints + 3);
    // Enabling keeps the greyed states for the restore.
    EnableGameMenus(1);
    EXPECT_FALSE(Greyed(kMenuSave) || Greyed(kExitPopupPosition, MF_BYPOSITION));
    EXPECT_EQ(MenuItemEnabled.save, 1);
    EnableGameMenus(-1);
    EXPECT_TRUE(Greyed(kMenuSave));
    // Only the three storage items; the saved states stay.
    EnableGameMenus(1);
    EnableGameMenus(1);
    GrayStorageMenus();
    EXPECT_TRUE(Greyed(kMenuLoad) && Greyed(kMenuSave) && Greyed(kMenuSettings));
    EXPECT_FALSE(Greyed(kMenuQuit));
    EnableGameMenus(-1);
    EXPECT_FALSE(Greyed(kMenuLoad));
    // In demo mode nothing is touched or redrawn.
    DemoMode = 1;
    const u32 before = MenuBarPaintCount(MainWindow);
    EnableGameMenus(0);
    GrayStorageMenus();
    EXPECT_FALSE(Greyed(kMenuLoad));
    EXPECT_EQ(MenuBarPaintCount(MainWindow), before);
}

struct UpdateCase {
    const char* name;
    s32 scenario = 5;
    s32 save_exists = 1;
    s32 box_open = 0;
    s32 save = -1, load = -1, settings = -1, help = -1, exit = -1;
    // Expected: 1 enabled, 0 greyed, for save, load, settings, help, exit.
    s32 expect[5];
    bool redraw;
};

TEST_F(MenusTest, UpdateMenuItemsAppliesChangesToItemsButtonsAndRedraws) {
    const UpdateCase cases[] = {
        {"nothing asked", 5, 1, 0, -1, -1, -1, -1, -1, {1, 1, 1, 1, 1}, false},
        {"enabling what is enabled", 5, 1, 0, 1, 1, 1, -1, -1, {1, 1, 1, 1, 1}, false},
        {"grey all three", 5, 1, 0, 0, 0, 0, -1, -1, {0, 0, 0, 1, 1}, true},
        {"load in the load screen", 2, 1, 0, 1, 1, 1, -1, -1, {1, 0, 1, 1, 1}, true},
        {"load without a save", 5, 0, 0, 1, 1, 1, -1, -1, {1, 0, 1, 1, 1}, true},
        // Nothing is saved from the settings screen either.
        {"settings in the settings screen", 4, 1, 0, 1, 1, 1, -1, -1, {0, 0, 0, 1, 1}, true},
        {"settings with a box open", 5, 1, 1, 1, 1, 1, -1, -1, {1, 1, 0, 1, 1}, true},
        {"help and exit popups", 5, 1, 0, -1, -1, -1, 0, 0, {1, 1, 1, 0, 0}, true},
        {"enabling enabled popups", 5, 1, 0, -1, -1, -1, 1, 1, {1, 1, 1, 1, 1}, false},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from everything enabled.
        ScriptPosition.scenario = 5;
        SaveExists = 1;
        MessageBoxOpen = 0;
        UpdateMenuItems(MainWindow, 1, 1, 1, -1, 1, 1, -1, -1);
        ScriptPosition.scenario = c.scenario;
        SaveExists = c.save_exists;
        MessageBoxOpen = c.box_open;
        SystemButtonHover = 7;
        const u32 paints = MenuBarPaintCount(MainWindow);
        EXPECT_EQ(UpdateMenuItems(MainWindow, c.save, c.load, c.settings, 0, c.help, c.exit, 0, 1), 1);
        EXPECT_EQ(Greyed(kMenuSave) ? 0 : 1, c.expect[0]);
        EXPECT_EQ(Greyed(kMenuLoad) ? 0 : 1, c.expect[1]);
        EXPECT_EQ(Greyed(kMenuSettings) ? 0 : 1, c.expect[2]);
        EXPECT_EQ(Greyed(kHelpPopupPosition, MF_BYPOSITION) ? 0 : 1, c.expect[3]);
        EXPECT_EQ(Greyed(kExitPopupPosition, MF_BYPOSITION) ? 0 : 1, c.expect[4]);
        EXPECT_EQ(MenuItemEnabled.save, c.expect[0]);
        EXPECT_EQ(MenuItemEnabled.load, c.expect[1]);
        EXPECT_EQ(MenuItemEnabled.settings, c.expect[2]);
        // Each action's two system buttons follow its item.
        EXPECT_EQ(SystemButtonEnable[4], c.expect[0]);
        EXPECT_EQ(SystemButtonEnable[16], c.expect[0]);
        EXPECT_EQ(SystemButtonEnable[5], c.expect[1]);
        EXPECT_EQ(SystemButtonEnable[17], c.expect[1]);
        EXPECT_EQ(SystemButtonEnable[6], c.expect[2]);
        EXPECT_EQ(SystemButtonEnable[18], c.expect[2]);
        EXPECT_EQ(MenuBarPaintCount(MainWindow) != paints, c.redraw);
        // The hover is taken again only when a storage item changed.
        const bool storage = c.expect[0] == 0 || c.expect[1] == 0 || c.expect[2] == 0;
        EXPECT_EQ(SystemButtonHover, storage ? -1 : 7);
        MessageBoxOpen = 0;
    }
}

TEST_F(MenusTest, StorageRowsFromTheStrip) {
    // Entering a screen greys the storage items; each click starts afresh.
    const auto again = [] {
        ScriptPosition.scenario = 5;
        ScriptCallStack.depth = 0;
        UpdateMenuItems(MainWindow, 1, 1, 1, -1, -1, -1, -1, -1);
    };
    const std::vector<u8> screen = testing::AssembleScenario("label 0\nend\n");
    ASSERT_TRUE(testing::WriteScenarioArchive(env.game_folder(), {{2, screen}, {3, screen}, {4, screen}, {5, screen}}, true));
    ClickStrip(MainWindow, 0);
    EXPECT_EQ(RequestedSystemScenario, 3);
    again();
    ClickStrip(MainWindow, 1);
    EXPECT_EQ(RequestedSystemScenario, 2);
    again();
    ClickStrip(MainWindow, 2);
    EXPECT_EQ(RequestedSystemScenario, 4);
    again();
    // Settings while a message appears finishes the message instead.
    RequestedSystemScenario = -1;
    MessageDrawing = 1;
    ClickStrip(MainWindow, 2);
    EXPECT_EQ(RequestedSystemScenario, -1);
    EXPECT_EQ(ClickRequest, 1);
    MessageDrawing = 0;
    ClickRequest = 0;
    // Load while the engine stops does nothing.
    EngineState = 3;
    SendMessage(MainWindow, WM_COMMAND, kMenuLoad, 0);
    EXPECT_EQ(RequestedSystemScenario, -1);
    EngineState = 0;
    // A command while the game-screen box is up is dropped without a redraw.
    PopupState = 2;
    const u32 paints = MenuBarPaintCount(MainWindow);
    SendMessage(MainWindow, WM_COMMAND, kMenuSave, 0);
    EXPECT_EQ(RequestedSystemScenario, -1);
    EXPECT_EQ(MenuBarPaintCount(MainWindow), paints);
    PopupState = 0;
    // Every dispatched command redraws, an unknown one too.
    SendMessage(MainWindow, WM_COMMAND, 12345, 0);
    EXPECT_EQ(MenuBarPaintCount(MainWindow), paints + 1);
    // While a box is open the strip is out of use.
    MessageBoxOpen = 1;
    ClickStrip(MainWindow, 0);
    EXPECT_EQ(RequestedSystemScenario, -1);
    MessageBoxOpen = 0;
}

TEST_F(MenusTest, ReturnRows) {
    struct Row {
        u32 id;
        s32 scenario, replay_mode;
        s32 state, target, kind;
    };
    const Row rows[] = {
        {kMenuMainMenu, 5, 0, 2, 1, 1},  {kMenuQuit, 5, 0, 2, 0, 0},       {kMenuFirstExtra, 5, 0, 2, 2, 2},
        {kMenuSecondExtra, 5, 0, 2, 3, 3}, {kMenuSecondExtra, 5, 3, 2, 4, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EngineState = ReturnTarget = 0;
        SetVarBits(249, 0x1C0, 0);
        SceneReplayMode = r.replay_mode;
        ScriptPosition.scenario = r.scenario;
        OnMenuCommand(MainWindow, r.id);
        EXPECT_EQ(EngineState, r.state);
        EXPECT_EQ(ReturnTarget, r.target);
        EXPECT_EQ(GetVarBits(249, 0x1C0), static_cast<u32>(r.kind));
    }
    // Through the strip: Exit, then Quit.
    EngineState = ReturnTarget = 0;
    ClickStrip(MainWindow, kExitPopupPosition, 1);
    EXPECT_EQ(ReturnTarget, 0);
    EXPECT_NE(EngineState, 0);
}

TEST_F(MenusTest, HelpAndUpdateRows) {
    // Contents without its file, then with it, then when the shell fails.
    ClickStrip(MainWindow, kHelpPopupPosition, 0);
    EXPECT_NE(LastBox().find("ヘルプが見つかりません"), std::string::npos);
    ASSERT_EQ(::mkdir((env.game_folder() + "/help").c_str(), 0700), 0);
    std::ofstream(env.game_folder() + "/help/index.htm") << "<html></html>";
    ClickStrip(MainWindow, kHelpPopupPosition, 0);
    ASSERT_EQ(env->Launches().size(), 1u);
    EXPECT_EQ(env->Launches()[0].argv[0], env.game_folder() + "/help/index.htm");
    env->set_launch_result(false);
    ClickStrip(MainWindow, kHelpPopupPosition, 0);
    EXPECT_NE(LastBox().find("ヘルプを開けません"), std::string::npos);
    env->set_launch_result(true);

    // Update without the updater; with it, the check is asked and finds nothing.
    ClickStrip(MainWindow, kHelpPopupPosition, 2);
    EXPECT_NE(LastBox().find("自動アップデーターが見つかりません"), std::string::npos);
    std::ofstream(env.game_folder() + "/Quorvex.exe") << "MZ";
    boxes->QueueAnswer(IDOK);
    ClickStrip(MainWindow, kHelpPopupPosition, 2);
    // This build names no server to ask, so the check cannot download.
    ASSERT_GE(boxes->Texts().size(), 2u);
    EXPECT_NE(boxes->Texts().end()[-2].find("チェックします"), std::string::npos);
    EXPECT_NE(LastBox().find("ダウンロードに失敗しました"), std::string::npos);
    EXPECT_EQ(ExitLaunch.launch, 0);
    EXPECT_EQ(EngineState, 0);
    EXPECT_EQ(env->Launches().size(), 2u);
    // The updater is a program of the other system: starting it at exit fails
    // (and the exit launch then warns), nothing is handed to the desktop.
    char updater[kPathSize];
    FormatText(updater, sizeof updater, "%s\\Quorvex.exe", DataFolder);
    EXPECT_EQ(OpenWithShell(updater, "/s", DataFolder), 0);
    EXPECT_EQ(env->Launches().size(), 2u);

    // Information asks first; No shows nothing more.
    const size_t shown = boxes->Texts().size();
    const size_t asked = env->Boxes().size();
    ClickStrip(MainWindow, kHelpPopupPosition, 7);
    EXPECT_EQ(boxes->Texts().size(), shown);
    ASSERT_EQ(env->Boxes().size(), asked + 1);
    EXPECT_EQ(env->Boxes().back().request.text_utf8, "起動情報を取得します。よろしいですか。");
    EXPECT_EQ(env->Launches().size(), 2u);
}

TEST_F(MenusTest, WebRowsOpenOnlyPlainWebAddresses) {
    struct Case {
        const char* site;  // nullptr: no setting
        s32 position;      // 4 the site, 5 the questionnaire
        const char* opened;  // nullptr: notice 5 instead
    };
    const Case cases[] = {
        {nullptr, 4, nullptr},
        {"https://www.example.com/", 4, "https://www.example.com/"},
        {"https://www.example.com/", 5, "https://www.example.com/que/velmora_que_form.htm"},
        {"http://www.example.com", 5, "http://www.example.com/que/velmora_que_form.htm"},
        {"file:///etc/passwd", 4, nullptr},
        {"/usr/bin/xterm", 4, nullptr},
        {"https://", 5, nullptr},
        {"https://x.example/a b", 4, nullptr},
        {"https://x.example/\\\"", 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site != nullptr ? c.site : "(none)");
        if (c.site != nullptr) SetSite(c.site);
        else std::remove((env.game_folder() + "/registry.txt").c_str());
        const size_t launches = env->Launches().size();
        boxes->QueueAnswer(IDOK);
        ClickStrip(MainWindow, kHelpPopupPosition, c.position);
        if (c.opened != nullptr) {
            ASSERT_EQ(env->Launches().size(), launches + 1);
            EXPECT_TRUE(env->Launches().back().document);
            EXPECT_EQ(env->Launches().back().argv[0], c.opened);
        } else {
            EXPECT_EQ(env->Launches().size(), launches);
            EXPECT_NE(LastBox().find("ページを開けません"), std::string::npos);
        }
    }
    // Cancelled, nothing opens and nothing more is said.
    SetSite("https://www.example.com/");
    const size_t shown = boxes->Texts().size();
    ClickStrip(MainWindow, kHelpPopupPosition, 4);
    EXPECT_EQ(boxes->Texts().size(), shown + 1);
    EXPECT_NE(LastBox().find("オフィシャルサイト"), std::string::npos);
}

TEST_F(MenusTest, AltSInAWindowSavesAndInFullScreenShowsTheBar) {
    u32 at = env->Now() + 1;
    env->ScheduleKey(at, VK_MENU, true);
    env->ScheduleKey(at + 1, 'S', true);
    env->ScheduleKey(at + 2, 'S', false);
    env->ScheduleKey(at + 3, VK_MENU, false);
    Pump(20);
    EXPECT_EQ(RequestedSystemScenario, 3);

    // In full screen the main window carries no menu: the bar shows it.
    RequestedSystemScenario = -1;
    ScreenMode = 1;
    SetMenu(MainWindow, kNoMenu);
    at = env->Now() + 1;
    env->ScheduleKey(at, VK_MENU, true);
    env->ScheduleKey(at + 1, 'S', true);
    Pump(10);
    EXPECT_EQ(MenuBarShown, 1);
    EXPECT_TRUE(IsWindowVisible(MenuBarWindow));
    EXPECT_EQ(GetMenu(MenuBarWindow), MainMenu);
    EXPECT_EQ(RequestedSystemScenario, -1);
}

TEST_F(MenusTest, FullScreenBarShowsAtTheTopEdgeAndCarriesTheCommands) {
    // The main window as full screen has it: no strip, the client at the
    // screen's top-left corner.
    ScreenMode = 1;
    SetMenu(MainWindow, kNoMenu);
    SetWindowPos(MainWindow, ZOrder::Keep, -kFrameBorder, -kFrameBorder - kCaptionHeight, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    auto move = [&](s32 x, s32 y) {
        env->ScheduleMove(env->Now() + 1, x, y);
        Pump(5);
    };
    move(400, 300);
    EXPECT_EQ(MenuBarShown, 0);
    move(400, 1);
    EXPECT_EQ(MenuBarShown, 1);
    EXPECT_TRUE(IsWindowVisible(MenuBarWindow));
    EXPECT_TRUE(env->MenuStrips().at(MenuBarWindow).shown());
    // Moves over the bar are the bar's; the next one over the game hides it.
    move(400, 10);
    EXPECT_EQ(MenuBarShown, 1);
    move(400, 300);
    EXPECT_EQ(MenuBarShown, 0);
    EXPECT_FALSE(IsWindowVisible(MenuBarWindow));

    // Not while a button is held, unless a choice box is open; not in skip mode.
    env->ScheduleButton(env->Now() + 1, VK_LBUTTON, true, 400, 300);
    Pump(3);
    move(400, 0);
    EXPECT_EQ(MenuBarShown, 0);
    ChoiceBoxClosed = 0;
    move(400, 1);
    EXPECT_EQ(MenuBarShown, 1);
    move(400, 300);
    ChoiceBoxClosed = 2;
    env->ScheduleButton(env->Now() + 1, VK_LBUTTON, false, 400, 300);
    Pump(3);
    SkipMode = 1;
    move(400, 1);
    EXPECT_EQ(MenuBarShown, 0);
    SkipMode = 0;
    move(400, 3);
    EXPECT_EQ(MenuBarShown, 0);

    // A command from the bar hides it and is carried out for the main window.
    move(400, 2);
    ASSERT_EQ(MenuBarShown, 1);
    ClickStrip(MenuBarWindow, 0);
    EXPECT_EQ(RequestedSystemScenario, 3);
    EXPECT_EQ(MenuBarShown, 0);
    EXPECT_FALSE(IsWindowVisible(MenuBarWindow));

    // In a window nothing of this happens.
    ScreenMode = 0;
    move(400, 1);
    EXPECT_EQ(MenuBarShown, 0);
}

TEST_F(MenusTest, TheBarWindowIsOutOfUseWhileTheSceneMovesOrABoxIsUp) {
    SetWindowPos(MenuBarWindow, ZOrder::Keep, 0, 0, 800, kMenuHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    const sptr on_bar = MakeLParam(20, 5);
    EXPECT_EQ(SendMessage(MenuBarWindow, WM_NCHITTEST, 0, on_bar), HTMENU);
    MessageBoxOpen = 1;
    EXPECT_EQ(SendMessage(MenuBarWindow, WM_NCHITTEST, 0, on_bar), HTBORDER);
    MessageBoxOpen = 0;
    SpriteMotionRunning = 1;
    EXPECT_EQ(SendMessage(MenuBarWindow, WM_NCHITTEST, 0, on_bar), HTBORDER);
    SpriteMotionRunning = 0;
    // A selection in its menu drops the latches; the box swallows its system
    // commands.
    ClickRequest = CancelRequest = 1;
    KeyLatches.space = 1;
    SendMessage(MenuBarWindow, WM_MENUSELECT, 0, 0);
    EXPECT_EQ(ClickRequest + CancelRequest + KeyLatches.space, 0);
    PopupState = 2;
    const size_t queued = QueuedMessageCount();
    EXPECT_EQ(SendMessage(MenuBarWindow, WM_SYSCOMMAND, SC_KEYMENU, 's'), 0);
    EXPECT_EQ(QueuedMessageCount(), queued) << "no command was chosen";
    PopupState = 0;
    SendMessage(MenuBarWindow, WM_SYSCOMMAND, SC_KEYMENU, 's');
    EXPECT_EQ(QueuedMessageCount(), queued + 1);
    Msg chosen;
    ASSERT_TRUE(PeekMessage(&chosen, MenuBarWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(chosen.wparam, kMenuSave);
    // With the "mouse" setting 2 a command also drops the pending click.
    Settings.mouse = 2;
    ClickRequest = 1;
    EXPECT_EQ(SendMessage(MenuBarWindow, WM_COMMAND, kMenuLoad, 0), 1);
    EXPECT_EQ(ClickRequest, 0);
    EXPECT_EQ(RequestedSystemScenario, 2);
    EXPECT_FALSE(IsWindowVisible(MenuBarWindow));
}

TEST_F(MenusTest, TheGameTimerTicksWhileAMenuIsOpen) {
    ASSERT_NE(SetTimer(MainWindow, 1, 50, &OnTimerTick), 0u);
    const s32 ticks = TickCounter;
    Point help = Centre(MenuStripItemRect(MainWindow, kHelpPopupPosition));
    ScreenToClient(MainWindow, &help);
    const u32 at = env->Now() + 1;
    env->ScheduleButton(at, VK_LBUTTON, true, help.x, help.y);
    env->ScheduleButton(at + 1, VK_LBUTTON, false, help.x, help.y);
    env->ScheduleKey(at + 1000, VK_ESCAPE, true);
    env->ScheduleKey(at + 1001, VK_ESCAPE, true);
    Pump(3);
    EXPECT_GE(env->Now(), at + 1001);
    EXPECT_GE(TickCounter - ticks, 19);
    EXPECT_EQ(MenuLoopActive, 0);
}

}  // namespace
}  // namespace velmora
