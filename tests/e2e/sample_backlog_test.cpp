// The backlog in the sample game, played on the headless backend: once the
// story has shown a few pages, the wheel opens the log over the earlier
// pages and the right button closes it again, back to the page it left.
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
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/page_buffer.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using namespace platform;

struct Seen {
    bool opened = false;
    bool earlier = false;  // the view showed a page before the one left
    bool closed = false;
    s32 window_after = -1;
    s32 page_before = -2;
    s32 page_after = -3;
};

class Reader : public testing::SamplePlayer {
public:
    Seen seen;

private:
    void Act() override {
        const u32 now = Now();
        if (start_ == 0) start_ = now;
        if (seen.closed || now - start_ > 600000) return Quit(now);
        if (BacklogOpen != 0) {
            if (!seen.opened) {
                seen.opened = true;
                seen.earlier = TextWindowTable[kBacklogWindow].pageRingIndex != PageRingIndex;
                ScheduleButton(now + 30, VK_RBUTTON, true, 400, 300);
                ScheduleButton(now + 40, VK_RBUTTON, false, 400, 300);
            }
            return;
        }
        if (seen.opened) {
            seen.closed = true;
            seen.window_after = CurrentTextWindow;
            seen.page_after = TextWindowTable[CurrentTextWindow].pageRingIndex;
            return;
        }
        if (ClickWaitState != 2) return;
        // Two story pages logged: the wheel reads back.
        if (ScriptPosition.scenario == 48 && BacklogWriteIndex >= 4 && IsTextWindowShown(-1) != 0) {
            seen.page_before = TextWindowTable[CurrentTextWindow].pageRingIndex;
            ScheduleWheel(now + 30, 120);
            return;
        }
        Click(now + 30, Point{400, 560});
    }
    u32 start_ = 0;
};

TEST(SampleBacklog, TheWheelOpensTheLogAndTheRightButtonClosesIt) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    Reader reader;
    reader.Play(env);
    EXPECT_TRUE(reader.seen.opened);
    EXPECT_TRUE(reader.seen.earlier);
    EXPECT_TRUE(reader.seen.closed);
    EXPECT_EQ(reader.seen.window_after, 0);
    EXPECT_EQ(reader.seen.page_after, reader.seen.page_before);
}

}  // namespace
}  // namespace velmora
