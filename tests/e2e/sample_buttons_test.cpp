// The system buttons of the sample game's message window, played on the
// headless backend: in the story's first click wait (unread text, so skip is
// greyed) the pointer rests on the auto button, which lights, and leaves it,
// which dims it; a click switches
// auto mode on (the button stays lit as on) and the story reads on by
// itself; a second click switches it off. Resting on the auto button brings
// its hint from the help archive after a second, and it goes when the
// pointer leaves.
#include <gtest/gtest.h>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "sample_player.h"
#include "script/scenario.h"
#include "script/waits.h"
#include "support/engine_env.h"
#include "support/image_pixels.h"
#include "support/interface_parts.h"
#include "text/buttons.h"
#include "text/hover_hints.h"
#include "text/message_box.h"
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
                if (!story_waits) return;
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
};

TEST(SampleButtons, ThePanelButtonsLightUnderThePointerAndSwitchAuto) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Pointer pointer;
    pointer.Play(env);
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

// The popup frame's rim (the sample help archive's skin) along its top edge.
constexpr u32 kHintRim = 0xB8C8E8;
// The auto button's help entry.
constexpr s32 kAutoHint = 45;

struct HintSeen {
    s32 hover_start = -1;    // TickCounter as the pointer came to rest
    s32 last_unshown = -1;   // the last TickCounter seen with no hint
    s32 shown_tick = -1;
    u32 shown_after_ms = 0;  // from the move to the hint
    s32 item = -1;
    PopupSurfaceState popup;
    bool rim_shown = false;  // the window showed the popup's rim
    bool gone = false;
    bool rim_after = true;   // the rim still there after the pointer left
};

u32 PopupRimPixel(const PopupSurfaceState& popup) { return Shown(Point{popup.x + popup.w / 2, popup.y}); }

// On the story's first click wait the pointer rests on the auto button and,
// once the hint is up, moves away.
class Rester : public testing::SamplePlayer {
public:
    HintSeen seen;

private:
    void Act() override {
        const u32 now = Now();
        if (start_ == 0) start_ = now;
        if (now - start_ > 600000) return Quit(now);
        switch (step_) {
            case 0:
                if (ScriptPosition.scenario != 48 || ClickWaitState != 2 || IsTextWindowShown(0) == 0) return;
                moved_at_ = now + 30;
                ScheduleMove(moved_at_, kAutoButton.x, kAutoButton.y);
                step_ = 1;
                return;
            case 1:
                // The move reaches the window once the pump takes it.
                if (HintHoverStart == -1) {
                    if (ClockDiff(now, moved_at_) > 3000) return Quit(now);
                    return;
                }
                seen.hover_start = HintHoverStart;
                step_ = 2;
                return;
            case 2:
                if (PopupState != 1) {
                    seen.last_unshown = TickCounter;
                    if (now - moved_at_ > 5000) return Quit(now);
                    return;
                }
                seen.shown_tick = HintShownTick;
                seen.shown_after_ms = now - moved_at_;
                seen.item = HoveredPopupItem;
                seen.popup = PopupSurface;
                seen.rim_shown = testing::NearColour(PopupRimPixel(seen.popup), kHintRim);
                left_at_ = now + 30;
                ScheduleMove(left_at_, kAway.x, kAway.y);
                step_ = 3;
                return;
            case 3:
                if (PopupState != 0) {
                    if (now - left_at_ > 2000) return Quit(now);
                    return;
                }
                seen.gone = true;
                seen.rim_after = testing::NearColour(PopupRimPixel(seen.popup), kHintRim);
                return Quit(now);
            default: return;
        }
    }

    u32 start_ = 0;
    u32 moved_at_ = 0;
    u32 left_at_ = 0;
    s32 step_ = 0;
};

TEST(SampleButtons, AHintShowsOverTheAutoButtonAfterASecondAndGoesWithThePointer) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Rester rester;
    rester.Play(env);
    const HintSeen& s = rester.seen;
    ASSERT_GE(s.hover_start, 0) << "the pointer never came to rest on the auto button";
    ASSERT_GE(s.shown_tick, 0) << "no hint appeared";
    // Nothing for 19 ticks; at the 20th (a second of the 50 ms timer) the hint.
    EXPECT_EQ(s.last_unshown, s.hover_start + 19);
    EXPECT_EQ(s.shown_tick, s.hover_start + 20);
    EXPECT_NEAR(static_cast<double>(s.shown_after_ms), 1000.0, 60.0);
    EXPECT_EQ(s.item, kAutoHint);
    // 32 pixels below the pointer, beside it and on the canvas.
    EXPECT_EQ(s.popup.y, kAutoButton.y + 32);
    EXPECT_TRUE(s.popup.x == kAutoButton.x || s.popup.x + s.popup.w == kAutoButton.x) << s.popup.x;
    EXPECT_LE(s.popup.x + s.popup.w, 800);
    EXPECT_TRUE(s.rim_shown) << "the window does not show the hint";
    EXPECT_TRUE(s.gone) << "the hint stayed after the pointer left";
    EXPECT_FALSE(s.rim_after) << "the hint is still on the window";
}

}  // namespace
}  // namespace velmora
