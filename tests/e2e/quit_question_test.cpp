// The sample game asks in its own box before it ends: the window's close
// button at the title brings the question, and a Yes (OK) ends the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/pump.h"
#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "sample_player.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"
#include "text/buttons.h"
#include "text/message_box.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace platform;

// Closes the window once the title's buttons wait; gives up after two
// minutes of the clock.
class Closer : public testing::IdlePlayer {
public:
    bool closed = false;
    bool box_drawn = false;

private:
    void Act() override {
        if (PopupState == 2) box_drawn = true;
        if (!closed && testing::TitleWaits()) {
            Close(Now() + 20);
            closed = true;
        } else {
            GiveUpAfter(120000);
        }
    }
};

TEST(QuitQuestion, ClosingAsksInTheGamesBoxAndOkEndsTheGame) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Closer closer;
    testing::InGameBoxes boxes(closer, env.game_folder());
    boxes.QueueAnswer(IDOK);
    closer.Play(env);

    EXPECT_TRUE(closer.closed) << "the title menu never waited";
    EXPECT_FALSE(closer.gave_up) << "the game did not end after the answer";
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Last().find("ゲームを終了します。よろしいですか？"), std::string::npos);
    EXPECT_TRUE(closer.box_drawn);
    EXPECT_EQ(ExitStatus, 0);
}

}  // namespace
}  // namespace velmora
