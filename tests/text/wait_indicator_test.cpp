// The wait indicator: its image per style, showing and hiding, and the
// blinking that timer 1 drives while a click wait polls, on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "frame/pump.h"
#include "graphics/script_colours.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "text/fonts.h"
#include "text/message_box.h"
#include "text/text_env.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

using testing::J;

class WaitIndicatorTest : public ::testing::Test {
protected:
    WaitIndicatorTest() {
        for (s32 id : {0, 2, 15}) EXPECT_EQ(LoadTextWindowPanels(MainWindow, TextWindowTable[id].style, id), 1);
        PopupState = 0;
    }
    ~WaitIndicatorTest() override { PopupState = 0; }

    void Prepare(s32 window) {
        CurrentTextWindow = window;
        platform::DeleteFont(MessageFont);
        CellAdvance = GetMainFontSize(window);
        MessageFont = CreateMessageFont(window, -1);
        ASSERT_EQ(PrepareWaitIndicator(MainWindow), 1);
    }

    // The ticks at which the shown flag changed while a click wait polled
    // for `ms` of virtual time.
    std::vector<s32> BlinkTicks(u32 ms) {
        TickCounter = 0;
        IndicatorBlinkTick = 0;
        ClickWaitState = 2;
        platform::SetTimer(MainWindow, 1, 50, &OnTimerTick);
        std::vector<s32> ticks;
        s32 shown = WaitIndicatorShown;
        const u32 end = env.backend().Now() + ms;
        while (env.backend().Now() < end) {
            platform::SleepFor(1);
            PumpOneMessage();
            if (WaitIndicatorShown != shown) {
                shown = WaitIndicatorShown;
                ticks.push_back(TickCounter);
            }
        }
        platform::KillTimer(MainWindow, 1);
        ClickWaitState = 0;
        return ticks;
    }

    testing::TextEnv env;
};

TEST_F(WaitIndicatorTest, ImageIsMadeOncePerStyle) {
    testing::TextRecorder recorder;
    Prepare(0);
    EXPECT_EQ(WaitIndicatorImage.width, 26);
    EXPECT_EQ(WaitIndicatorImage.height, 26);
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].text, J("▼"));
    EXPECT_EQ(recorder.draws[0].target, &WaitIndicatorImage);
    EXPECT_EQ(recorder.draws[0].colour, ScriptColour(20));
    Prepare(1);  // window 1 has style 0 too: kept
    EXPECT_EQ(recorder.draws.size(), 1u);
    Prepare(2);
    EXPECT_EQ(WaitIndicatorImage.width, 20);
    EXPECT_EQ(WaitIndicatorStyle, 1);
    Prepare(15);  // the backlog view has no indicator
    EXPECT_EQ(WaitIndicatorStyle, 1);
    EXPECT_EQ(recorder.draws.size(), 2u);
}

TEST_F(WaitIndicatorTest, ShowAndHideOnlyWhereTheStyleHasAPlace) {
    Prepare(0);
    ShowWaitIndicator(MainWindow, 1);
    EXPECT_EQ(WaitIndicatorShown, 1);
    ToggleWaitIndicator(MainWindow, 1);
    EXPECT_EQ(WaitIndicatorShown, 0);
    ToggleWaitIndicator(MainWindow, 1);
    EXPECT_EQ(WaitIndicatorShown, 1);
    ClearWaitIndicatorFlag();
    EXPECT_EQ(WaitIndicatorShown, 0);
    CurrentTextWindow = 15;
    ShowWaitIndicator(MainWindow, 1);
    EXPECT_EQ(WaitIndicatorShown, 0);
}

TEST_F(WaitIndicatorTest, BlinksEveryElevenTicksWhileTheClickWaitPolls) {
    Prepare(0);
    EXPECT_EQ(BlinkTicks(1700), (std::vector<s32>{11, 22, 33}));
    ClearWaitIndicatorFlag();
    Prepare(15);
    EXPECT_TRUE(BlinkTicks(1200).empty());
    Prepare(0);
    PopupState = 1;  // a hint or box is shown: the steps pass without a toggle
    EXPECT_TRUE(BlinkTicks(1200).empty());
}

}  // namespace
}  // namespace velmora
