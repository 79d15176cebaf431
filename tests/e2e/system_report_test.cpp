// The sample game's Help menu: "情報" at the title asks, gathers this
// machine's report, shows it in its dialog, and the copy button puts it on
// the clipboard; the game then goes on and ends as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "frame/system_info.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/headless/headless.h"
#include "platform/menus.h"
#include "platform/windows.h"
#include "sample_player.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"
#include "text/buttons.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace platform;

Point Centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// At the title menu: Help, Information; in the dialog: copy, then close;
// back at the menu, the window's close button. Gives up after two minutes.
class Player : public testing::IdlePlayer {
public:
    s32 step = 0;

private:
    bool AtTheMenu() const { return testing::TitleWaits(); }
    void ClickOnScreen(u32 at, Rect screen_rect) {
        Point p = Centre(screen_rect);
        ScreenToClient(MainWindow, &p);
        ScheduleMove(at, p.x, p.y);
        ScheduleButton(at + 1, VK_LBUTTON, true, p.x, p.y);
        ScheduleButton(at + 2, VK_LBUTTON, false, p.x, p.y);
    }
    void Act() override {
        if (step == 0 && AtTheMenu()) {
            QueueBoxAnswer(IDYES);
            ClickOnScreen(Now() + 20, MenuStripItemRect(MainWindow, kHelpPopupPosition));
            ClickOnScreen(Now() + 60, MenuPopupItemRect(MainWindow, kHelpPopupPosition, 7));
            step = 1;
        } else if (step == 1 && ActiveDialog() != kNoWindow) {
            ScheduleDialogClick(Now() + 30, kCopyButtonId);
            ScheduleDialogClick(Now() + 80, IDOK);
            step = 2;
        } else if (step == 2 && ActiveDialog() == kNoWindow && AtTheMenu()) {
            Close(Now() + 20);
            step = 3;
        } else {
            GiveUpAfter(120000);
        }
    }
};

TEST(SystemReport, HelpInformationShowsAndCopiesTheReport) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Player player;
    testing::InGameBoxes boxes(player, env.game_folder());
    boxes.QueueAnswer(IDOK);
    player.Play(env);

    EXPECT_EQ(player.step, 3) << "the report's dialog never came and went";
    EXPECT_FALSE(player.gave_up);
    EXPECT_TRUE(player.LastDialogPicture().shown());
    // The question in the window system's box, then the copy's outcome.
    ASSERT_GE(player.Boxes().size(), 2u);
    EXPECT_EQ(player.Boxes()[0].request.text_utf8, "起動情報を取得します。よろしいですか。");
    EXPECT_EQ(player.Boxes()[1].request.text_utf8, "クリップボードへデータをセットしました。");
    ASSERT_EQ(player.ClipboardTexts().size(), 1u);
    const std::string report = player.ClipboardTexts()[0];
    EXPECT_EQ(report.rfind("使用OS\t\t", 0), 0u);
    EXPECT_NE(report.find("ゲームバージョン\t1.00（実行ファイル　1.00／シナリオ　20"), std::string::npos) << report;
    // The test backend offers a renderer, so the presenter is in use.
    EXPECT_NE(report.find("Direct3D \t\t0.0 使用中 テクスチャサイズ（"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\n\r\nサウンドデバイス"), std::string::npos);
    // The quit question came after, and the game ended cleanly.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Last().find("ゲームを終了します"), std::string::npos);
    EXPECT_EQ(ExitStatus, 0);
}

}  // namespace
}  // namespace velmora
