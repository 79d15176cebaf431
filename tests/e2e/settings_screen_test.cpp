// The sample game's settings screen, played on the headless backend: opened
// from the menu at the title, its music slider dragged with the mouse sets
// the music volume while it moves, and the back button keeps it after the
// screen has closed, back at the title as it was left.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "graphics/surfaces.h"
#include "media/sound_ids.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/win_defs.h"
#include "sample-game/pictures.h"
#include "script/scenario.h"
#include "sample_player.h"
#include "support/engine_env.h"
#include "support/image_pixels.h"
#include "text/buttons.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace testing;

constexpr s32 kSettingsScenario = 4;
constexpr s32 kMusicSlider = 2;
constexpr s32 kMusicCategory = 1;

struct Seen {
    bool opened = false;
    bool slider_shown = false;  // the filled slider picture on the canvas
    s32 volume_before = -1;
    s32 volume_dragging = -1;
    bool dragging = false;
    s32 slider_after = -1;
    s32 volume_after_drag = -1;
    bool left = false;
    s32 volume_after_leaving = -1;
    bool title_buttons = false;  // both title buttons shown again
};

class Player : public IdlePlayer {
public:
    Seen seen;

private:
    enum class Step { Title, Settings, Dragged, Leaving, Done };

    void Act() override {
        const u32 now = Now();
        if (step_ == Step::Done) return Quit(now);
        if (GiveUpAfter(600000)) return;
        const bool settings = ScriptPosition.scenario == kSettingsScenario && MenuWaitState == 2;
        const s32 y = kSampleSliderY[kMusicSlider - 1] + kSampleSliderH / 2;
        switch (step_) {
            case Step::Title:
                // The title's buttons wait: the Settings menu item.
                if (TitleWaits()) {
                    PostMessage(MainWindow, WM_COMMAND, kMenuSettings, 0);
                    step_ = Step::Settings;
                }
                return;
            case Step::Settings: {
                if (!settings) return;
                seen.opened = true;
                const Image& main = *SurfaceImage(kSurfaceMainBuf);
                seen.slider_shown = NearColour(PixelAt(main, kSampleSliderX + 20, y), kSampleSliderFill & 0xFFFFFF);
                seen.volume_before = GetCategoryVolume(kMusicCategory);
                // From the middle of the slider to four fifths of it: 80.
                const s32 from = kSampleSliderX + kSampleSliderW / 2;
                const s32 to = kSampleSliderX + kSampleSliderW * 4 / 5;
                ScheduleMove(now + 20, from, y);
                ScheduleButton(now + 60, VK_LBUTTON, true, from, y);
                ScheduleMove(now + 100, (from + to) / 2, y);
                ScheduleMove(now + 140, to, y);
                to_ = Point{to, y};
                moved_ = now + 160;
                step_ = Step::Dragged;
                return;
            }
            case Step::Dragged:
                if (!released_) {
                    // Held at four fifths: the volume already follows.
                    if (IsSliderDragging() == 0 || now < moved_) return;
                    seen.dragging = true;
                    seen.volume_dragging = GetCategoryVolume(kMusicCategory);
                    ScheduleButton(now + 20, VK_LBUTTON, false, to_.x, to_.y);
                    released_ = true;
                    return;
                }
                if (IsSliderDragging() != 0) return;
                // The script has read the slider and waits again.
                if (!settings) return;
                seen.slider_after = GetSliderValue(kMusicSlider);
                seen.volume_after_drag = GetCategoryVolume(kMusicCategory);
                ScheduleMove(now + 20, kSampleBackX + kSampleBackW / 2, kSampleBackY + kSampleBackH / 2);
                ScheduleButton(now + 60, VK_LBUTTON, true, kSampleBackX + 80, kSampleBackY + 20);
                ScheduleButton(now + 80, VK_LBUTTON, false, kSampleBackX + 80, kSampleBackY + 20);
                step_ = Step::Leaving;
                return;
            case Step::Leaving:
                if (!TitleWaits()) return;
                // Back at the title, its picture and buttons as they were.
                seen.left = true;
                seen.volume_after_leaving = GetCategoryVolume(kMusicCategory);
                // The pointer, left where the back button was, may rest on button 2.
                seen.title_buttons = TitleButtonShown(1) == 0 && TitleButtonShown(2) >= 0;
                step_ = Step::Done;
                return;
            case Step::Done: return;
        }
    }

    Step step_ = Step::Title;
    Point to_;
    bool released_ = false;
    u32 moved_ = 0;
};

TEST(SettingsScreen, TheMusicSliderSetsTheVolumeAndTheBackButtonKeepsIt) {
    EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Player player;
    player.Play(env);
    EXPECT_TRUE(player.seen.opened);
    EXPECT_TRUE(player.seen.slider_shown);
    EXPECT_NE(player.seen.volume_before, 80);
    EXPECT_TRUE(player.seen.dragging);
    EXPECT_EQ(player.seen.volume_dragging, 80);
    EXPECT_EQ(player.seen.slider_after, 80);
    EXPECT_EQ(player.seen.volume_after_drag, 80);
    EXPECT_TRUE(player.seen.left);
    EXPECT_EQ(player.seen.volume_after_leaving, 80);
    EXPECT_TRUE(player.seen.title_buttons);
}

}  // namespace
}  // namespace velmora
