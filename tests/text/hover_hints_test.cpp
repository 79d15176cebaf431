// Hover hints on the timer's tick count: the rest before a hint shows, its
// place by the pointer or the button with the flips at the canvas edges,
// and what hides it.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/message_queue.h"
#include "support/archive_writer.h"
#include "support/scene_pictures.h"
#include "text/buttons.h"
#include "text/hover_hints.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/text_env.h"

namespace velmora {
namespace {

using testing::J;

// Drives hover hints on a tick count moved by hand, so each rest and timeout can be checked to the
// tick. A test fills button slots, puts the cursor in place, calls HideHintIfItemChanged to stand
// for the move message, then steps TickHint and reads the result from the popup globals. Other
// tests call ShowHint or ShowHintAtButton directly and so skip the rest. The state is global, so
// the fixture sets it before each test and resets part of it afterwards.
class HintTest : public ::testing::Test {
protected:
    // The env member is built before this body runs, so the game folder can already be asked for
    // here.
    HintTest() {
        // Entry 0 the frame skin, the others texts.
        testing::ArchiveWriter w;
        w.Add(testing::PictureEntry(testing::SolidPicture(24, 24, true, 0xFF808080)));
        // Entries are numbered in the order they are added, so text i lands on entry i; 50 is the
        // highest entry the help table below expects.
        for (s32 i = 1; i <= 50; ++i) w.Add(testing::StoredEntry(testing::Bytes("hint " + std::to_string(i))));
        EXPECT_TRUE(w.WriteTo(env.engine().game_folder() + "/thelp.dat"));
        MenuWaitState = 2;
        PointerZone = 0;
        TickCounter = 1000;
    }
    // These globals outlive the fixture: a test that stops at a failed ASSERT would otherwise hand
    // its open hint to the next one.
    ~HintTest() override {
        MenuWaitState = 0;
        PopupState = 0;
    }

    // Takes canvas coordinates. It only places the cursor; the hover timing changes when
    // HideHintIfItemChanged is called.
    static void PointAt(s32 x, s32 y) {
        Point p{x, y};
        platform::ClientToScreen(MainWindow, &p);
        platform::SetCursorPos(p.x, p.y);
    }
    // Turns edges into a position and size: 300 to 400 across becomes hitX 300 and hitW 100. A
    // caption that is too long is cut to the slot.
    static void Button(s32 i, Rect r, const std::string& caption) {
        ButtonTable[i].type = kButtonFourStates;
        ButtonTable[i].hitX = r.left;
        ButtonTable[i].hitY = r.top;
        ButtonTable[i].hitW = r.right - r.left;
        ButtonTable[i].hitH = r.bottom - r.top;
        std::snprintf(ButtonTextTable[i], kButtonTextSize, "%s", caption.c_str());
    }
    // Ticks until the hint shows, at most `limit`; the count taken.
    static s32 TicksUntilShown(s32 limit) {
        // The count moves before TickHint looks at it, so n is the time passed since the call.
        // Start with no hint up, or the first tick may already report one.
        for (s32 n = 1; n <= limit; ++n) {
            ++TickCounter;
            TickHint(MainWindow);
            if (PopupState == 1) return n;
        }
        return -1;
    }

    testing::TextEnv env;
};

TEST_F(HintTest, RestOfTwentyTicksShowsTheCaptionAboveItsButtonForAHundred) {
    Button(3, Rect{300, 300, 400, 340}, "caption");
    PointAt(320, 310);
    HideHintIfItemChanged(MainWindow);  // the move starts the timing
    // Timing starts at 1000, so the hint appears at 1020.
    EXPECT_EQ(TicksUntilShown(30), 20);
    EXPECT_EQ(HoveredPopupItem, 3);
    // 7 bytes: 84 wide, one line: 30 high, in the frame's margins.
    EXPECT_EQ(PopupSurface.w, 8 * 11 + 40);
    // Text sizes round up to whole 8-pixel cells, 84 to 88 and 30 to 32, which makes the popup 128
    // x 42.
    EXPECT_EQ(PopupSurface.h, 8 * 4 + 10);
    // The popup is wider than the button, so the offset is negative: 300 - 14 = 286.
    EXPECT_EQ(PopupSurface.x, 300 + (100 - PopupSurface.w) / 2);
    EXPECT_EQ(PopupSurface.y, 300 - PopupSurface.h);
    // Moving on the same button keeps it; 100 ticks end it.
    PointAt(330, 320);
    HideHintIfItemChanged(MainWindow);
    EXPECT_EQ(PopupState, 1);
    // Shown at 1020, the hint is still up after 99 ticks and goes at 1120; the move in between did
    // not extend it.
    for (s32 n = 1; n < 100; ++n) {
        ++TickCounter;
        TickHint(MainWindow);
    }
    EXPECT_EQ(PopupState, 1);
    ++TickCounter;
    TickHint(MainWindow);
    EXPECT_EQ(PopupState, 0);
    EXPECT_EQ(HoveredPopupItem, -1);
}

TEST_F(HintTest, AnotherItemHidesItAndTheTimingRestarts) {
    Button(3, Rect{300, 300, 400, 340}, "one");
    Button(4, Rect{500, 300, 600, 340}, "two");
    PointAt(320, 310);
    HideHintIfItemChanged(MainWindow);
    ASSERT_EQ(TicksUntilShown(30), 20);
    PointAt(520, 310);
    HideHintIfItemChanged(MainWindow);
    EXPECT_EQ(PopupState, 0);
    // The start moves to 1020, so the second hint needs its own full rest and comes at 1040.
    EXPECT_EQ(HintHoverStart, TickCounter);
    EXPECT_EQ(TicksUntilShown(30), 20);
    EXPECT_EQ(HoveredPopupItem, 4);
}

TEST_F(HintTest, NothingWhileTextDrawsOrOffEveryButton) {
    Button(3, Rect{300, 300, 400, 340}, "caption");
    PointAt(320, 310);
    HideHintIfItemChanged(MainWindow);
    MessageDrawing = 1;
    EXPECT_EQ(TicksUntilShown(40), -1);
    // Cleared before the move, so that the pointer's place alone keeps the hint away in the second
    // half.
    MessageDrawing = 0;
    PointAt(10, 10);
    HideHintIfItemChanged(MainWindow);
    EXPECT_EQ(TicksUntilShown(40), -1);
    EXPECT_EQ(HintHoverStart, TickCounter);  // nothing to show: timed again
}

TEST_F(HintTest, PointerHintsGoBelowThePointerAndFlipAtTheEdges) {
    // "ab": 64 x 42.
    struct Case {
        Point pointer;
        Point at;
    };
    // At x 790 the right edge would be 854, past 800, so the popup ends at the pointer instead. At
    // y 590 the 32-pixel drop leaves no room for 42 more, so it stands above, at 548.
    for (const Case& c : {Case{{100, 100}, {100, 132}}, Case{{790, 100}, {790 - 64, 132}},
                          Case{{100, 590}, {100, 590 - 42}}, Case{{40, 100}, {40, 132}},
                          Case{{30, 580}, {30, 580 - 42}}}) {
        SCOPED_TRACE(std::to_string(c.pointer.x) + "," + std::to_string(c.pointer.y));
        PointAt(c.pointer.x, c.pointer.y);
        ASSERT_EQ(ShowHint(MainWindow, 41, 0, "ab", 0), 1);
        EXPECT_EQ(PopupSurface.w, 64);
        EXPECT_EQ(PopupSurface.h, 42);
        EXPECT_EQ(PopupSurface.x, c.at.x);
        EXPECT_EQ(PopupSurface.y, c.at.y);
        HideHint(MainWindow, 0);
    }
    // Wider than the room on either side: against the edge it is nearer.
    struct Fit {
        s32 x, y, w, h, offset;
        s32 fx, fy;
    };
    // At x 500 a width of 600 fits neither way, so it ends at the right edge: 800 - 600 = 200.
    // From 300 it starts at 0. Heights work alike: 600 - 500 = 100, or 0.
    for (const Fit& f : {Fit{500, 10, 600, 40, 32, 200, 10}, Fit{300, 10, 600, 40, 32, 0, 10},
                         Fit{10, 400, 40, 500, 32, 10, 100}, Fit{10, 250, 40, 400, 32, 10, 0}}) {
        // The popup already stands `offset` below the point it was asked at.
        const Point at = FitPopupOnCanvas(Point{f.x, f.y - f.offset}, Size{f.w, f.h}, f.offset);
        EXPECT_EQ(at.x, f.fx);
        EXPECT_EQ(at.y, f.fy);
    }
}

TEST_F(HintTest, SliderLabelFollowsTheValue) {
    Button(6, Rect{200, 400, 400, 420}, "");
    ShowHintAtButton(MainWindow, 6, "5");
    ASSERT_EQ(PopupState, 1);
    const s32 narrow = PopupSurface.w;
    EXPECT_EQ(PopupSurface.x, 200 + (200 - narrow) / 2);
    ShowHintAtButton(MainWindow, 6, J("１００パーセント").c_str());
    EXPECT_EQ(PopupState, 1);
    EXPECT_EQ(HoveredPopupItem, 6);
    EXPECT_GT(PopupSurface.w, narrow);
    // The place is worked out again from the new width, so a label wider than its button hangs
    // over both sides equally.
    EXPECT_EQ(PopupSurface.x, 200 + (200 - PopupSurface.w) / 2);
    HideHint(MainWindow, 0);
    EXPECT_EQ(PopupState, 0);
}

TEST(HintEntries, SystemButtonsHaveTheirHelpTexts) {
    struct Case {
        s32 button, m_skip, entry;
    };
    for (const Case& c : {Case{0, 1, 41}, Case{10, 0, 42}, Case{1, 1, 45}, Case{12, 1, 47}, Case{13, 1, 46},
                          Case{4, 1, 50}, Case{5, 1, 4}, Case{6, 1, 7}, Case{14, 1, 40}, Case{8, 1, -1},
                          Case{21, 1, -1}}) {
        // Set before each lookup because the entry may depend on it; only button 10 is asked with
        // 0.
        Settings.m_skip = c.m_skip;
        EXPECT_EQ(HintHelpEntry(c.button), c.entry) << c.button;
    }
    // Settings is shared by the whole test program, so 1 is left behind whatever the last row
    // used.
    Settings.m_skip = 1;
}

}  // namespace
}  // namespace velmora
