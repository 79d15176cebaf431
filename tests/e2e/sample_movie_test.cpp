// The sample game's movie, played on the headless backend: the dawn ending
// plays it, a right click over the picture asks in the game's own box
// whether to skip it, and a Yes ends it, the story going on with its next
// page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sjis.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "media/movies.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "sample_player.h"
#include "script/scenario.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"
#include "support/movie_maker.h"
#include "support/text_recorder.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/message_box.h"

namespace velmora {
namespace {

using namespace platform;

constexpr s32 kSampleMovieFrames = 25;
// Frames shown before the right click.
constexpr size_t kFramesBeforeClick = 5;

// Takes the dawn ending and right-clicks the movie once a few of its frames
// have shown; quits once the page after the movie waits.
class Skipper : public testing::SamplePlayer {
public:
    void PollEvents(std::vector<RawEvent>& out) override {
        // The box is up while a movie still plays: how the movie stands then.
        if (MessageBoxOpen != 0 && IsMoviePlaying() != 0) run_state_in_box = GetMovieRunState();
        SamplePlayer::PollEvents(out);
    }

    bool clicked = false;
    size_t frames_at_click = 0;
    s32 run_state_in_box = -1;
    bool page_after = false;  // a page waited in the story after the movie
    std::string drawn;        // the message text drawn from the click to then
    testing::TextRecorder* recorder = nullptr;

private:
    void Act() override {
        const u32 now = Now();
        if (start_ == 0) start_ = now;
        if (page_after || now - start_ > 600000) return Quit(now);
        if (IsMoviePlaying() != 0) {
            if (!clicked && MovieFrames().size() >= kFramesBeforeClick) {
                clicked = true;
                frames_at_click = MovieFrames().size();
                if (recorder != nullptr) recorder->Clear();
                ScheduleButton(now + 5, VK_RBUTTON, true, 400, 300);
                ScheduleButton(now + 15, VK_RBUTTON, false, 400, 300);
            }
            return;
        }
        if (MenuWaitState == 1 && ChoiceBoxClosed == 0 && answered_ != ScriptPosition.scenario) {
            // The title's first row starts the story; the story's second keeps the light.
            answered_ = ScriptPosition.scenario;
            const s32 row = ScriptPosition.scenario == 48 ? 1 : 0;
            u32 t = now + 50;
            for (s32 i = 0; i <= row; ++i, t += 60) Key(t, VK_DOWN);
            Key(t + 60, VK_RETURN);
            return;
        }
        if (ClickWaitState != 2) return;
        if (clicked && ScriptPosition.scenario == 48) {
            page_after = true;
            if (recorder != nullptr) drawn = recorder->MessageText();
            return;
        }
        Click(now + 30, Point{400, 560});
    }
    u32 start_ = 0;
    s32 answered_ = -1;
};

TEST(SampleMovie, ARightClickAsksToSkipTheMovieAndYesGoesOnWithTheStory) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Skipper skipper;
    testing::TextRecorder recorder;
    skipper.recorder = &recorder;
    testing::InGameBoxes boxes(skipper, env.game_folder());
    boxes.QueueAnswer(IDOK);
    SetBackend(&skipper);
    WinMain("");
    SetBackend(&env.backend());
    ResetCanvas();

    ASSERT_TRUE(skipper.clicked) << "the movie never played";
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Last().find("ムービーをスキップしますか？"), std::string::npos) << boxes.Last();
    EXPECT_EQ(skipper.run_state_in_box, 1) << "the box holds the movie";
    // The frames up to the answer, in order, and none after it.
    const auto& frames = skipper.MovieFrames();
    ASSERT_GE(frames.size(), skipper.frames_at_click);
    EXPECT_LT(frames.size(), static_cast<size_t>(kSampleMovieFrames));
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(testing::FrameOfColour(frames[i].centre), static_cast<s32>(i));

    ASSERT_TRUE(skipper.page_after) << "the story did not go on after the movie";
    const std::string first = Utf8ToSjis("ふたりは油をつぎ足し、朝まで灯りを見守った。");
    const std::string second = Utf8ToSjis("水平線に、小さな帆がひとつ見えた。");
    EXPECT_EQ(skipper.drawn, first + second) << SjisToUtf8(skipper.drawn);
}

}  // namespace
}  // namespace velmora
