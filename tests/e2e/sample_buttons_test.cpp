// The system buttons of the sample game's message window, played on the
// headless backend: in the story's first click wait (unread text, so skip is
// greyed) the pointer rests on the auto button, which lights, and leaves it,
// which dims it; a click switches
// auto mode on (the button stays lit as on) and the story reads on by
// itself; a second click switches it off.
#include <gtest/gtest.h>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "sample_player.h"
#include "script/scenario.h"
#include "script/waits.h"
#include "support/engine_env.h"
#include "support/image_pixels.h"
#include "support/interface_parts.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using namespace platform;

// Window 0 stands at y 449; the auto button at x 515-544, y 7-32 of it.
constexpr Point kAutoButton{529, 449 + 19};
constexpr Point kAway{300, 300};
// Inside the skip button's face.
constexpr Point kSkipFace{500, 449 + 13};

struct Seen {
    u32 resting = 0;  // the face where the pointer rests, 0x00RRGGBB
    u32 left = 0;     // after the pointer left
    u32 on = 0;       // after the click, auto mode on
    u32 off = 0;      // after the second click
    u32 skip = 0;     // the skip button on the story's unread first page
    s32 hover_resting = -2;
    s32 auto_after_click = -1;
    s32 auto_after_second = -1;
    s32 pages_read_alone = 0;  // pages that went by in auto mode
};

u32 Shown(Point p) {
    const WindowPicture* picture = GetWindowPicture(MainWindow);
    if (picture == nullptr || picture->width != 800 || picture->height != 600) return 0xFFFFFFFF;
    return picture->pixels[static_cast<size_t>(p.y) * picture->width + p.x] & 0xFFFFFF;
}

class Pointer : public testing::SamplePlayer {
public:
    Seen seen;

private:
    void Act() override {
        const u32 now = Now();
        if (start_ == 0) start_ = now;
        if (now - start_ > 600000) return Quit(now);
        if (MenuWaitState == 1 && ChoiceBoxClosed == 0 && !answered_) {
            answered_ = true;  // the title: start the story
            Key(now + 50, VK_DOWN);
            Key(now + 110, VK_RETURN);
            return;
        }
        const bool story_waits = ScriptPosition.scenario == 48 && ClickWaitState == 2 && IsTextWindowShown(0) != 0;
        // Each step waits until the game has acted on the last input (or a
        // while has passed), notes what it shows and gives the next input.
        const u32 face = Shown(Point{kAutoButton.x - 8, kAutoButton.y - 6});
        const bool waited = now - step_start_ > 3000;
        auto next = [&](s32 step) {
            step_ = step;
            step_start_ = now;
        };
        switch (step_) {
            case 0:
                if (!story_waits) {
                    // The title page: read on.
                    if (ClickWaitState == 2) Click(now + 30, Point{400, 560});
                    return;
                }
                MoveTo(now + 30, kAutoButton);
                return next(1);
            case 1:
                if (SystemButtonHover != 1 && !waited) return Tick(now);
                seen.hover_resting = SystemButtonHover;
                seen.resting = face;
                seen.skip = Shown(kSkipFace);
                MoveTo(now + 30, kAway);
                return next(2);
            case 2:
                if (SystemButtonHover != -1 && !waited) return Tick(now);
                seen.left = face;
                MoveTo(now + 30, kAutoButton);
                Click(now + 60, kAutoButton);
                return next(3);
            case 3:
                if (!(AutoMode == 1 && testing::NearColour(face, testing::kSheetFaces[2] & 0xFFFFFF)) && !waited)
                    return Tick(now);
                seen.auto_after_click = AutoMode;
                seen.on = face;
                page_ = TextWindowTable[0].pageRingIndex;
                return next(4);
            case 4:
                // Auto mode turns the pages; a little later the player stops it.
                if (TextWindowTable[0].pageRingIndex != page_) {
                    page_ = TextWindowTable[0].pageRingIndex;
                    ++seen.pages_read_alone;
                }
                if ((seen.pages_read_alone < 1 || !story_waits) && now - step_start_ < 30000) return Tick(now);
                Click(now + 30, kAutoButton);
                return next(5);
            case 5:
                if (!(AutoMode == 0 && testing::NearColour(face, testing::kSheetFaces[1] & 0xFFFFFF)) && !waited)
                    return Tick(now);
                seen.auto_after_second = AutoMode;
                seen.off = face;
                return Quit(now);
            default: return;
        }
    }
    // Keeps the clock going while the game works.
    void Tick(u32 now) { ScheduleMove(now + 20, at_.x, at_.y); }
    void MoveTo(u32 at, Point p) {
        ScheduleMove(at, p.x, p.y);
        at_ = p;
    }

    u32 start_ = 0;
    u32 step_start_ = 0;
    s32 step_ = 0;
    s32 page_ = -1;
    Point at_ = kAway;
    bool answered_ = false;
};

TEST(SampleButtons, ThePanelButtonsLightUnderThePointerAndSwitchAuto) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Pointer pointer;
    SetBackend(&pointer);
    WinMain("");
    SetBackend(&env.backend());
    ResetCanvas();
    const Seen& s = pointer.seen;
    EXPECT_EQ(s.hover_resting, 1);
    // Opaque faces blended over the scene may lose a unit per channel.
    EXPECT_TRUE(testing::NearColour(s.resting, testing::kSheetFaces[1] & 0xFFFFFF));
    EXPECT_TRUE(testing::NearColour(s.left, testing::kSheetFaces[0] & 0xFFFFFF));
    // Skip mode skips read text only, and the story is read for the first time.
    EXPECT_TRUE(testing::NearColour(s.skip, testing::kSheetFaces[3] & 0xFFFFFF));
    EXPECT_EQ(s.auto_after_click, 1);
    EXPECT_TRUE(testing::NearColour(s.on, testing::kSheetFaces[2] & 0xFFFFFF));
    EXPECT_GE(s.pages_read_alone, 1);
    EXPECT_EQ(s.auto_after_second, 0);
    // Under the pointer again once auto mode is off: the hover face.
    EXPECT_TRUE(testing::NearColour(s.off, testing::kSheetFaces[1] & 0xFFFFFF));
}

}  // namespace
}  // namespace velmora
