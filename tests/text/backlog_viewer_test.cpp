// The backlog view over a ring filled by rendering pages in window 0 on the
// fake glyph source: opening at the newest position, stepping and paging by
// the fit rule, the scroll bar on the virtual clock, closing, and the rows'
// voices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/pump.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "graphics/scene_layers.h"
#include "media/sound_ids.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "script/commands.h"
#include "script/message_queue.h"
#include "support/test_sounds.h"
#include "text/backlog_viewer.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_env.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using testing::J;

// Fixture for the view. The constructor resets globals that outlive a test (current window,
// current voice, skip and auto modes, sound channels), so a result does not depend on what ran
// before. A test then fills the ring with Page or Pages, opens the view with an operation on
// MainWindow and reads its position with Shown.
class BacklogTest : public ::testing::Test {
protected:
    BacklogTest() {
        CurrentTextWindow = 0;
        MessageWindowId = 0;
        CurrentVoiceId = -1;
        SkipMode = AutoMode = 0;
        // A channel left playing by an earlier test could satisfy the IsSoundPlaying check in the
        // voice test.
        for (SoundChannelRecord& r : SoundChannelTable) r = SoundChannelRecord{};
        // env is a member, so it is fully built before this body runs and its engine can be used
        // here.
        EXPECT_TRUE(testing::ReadyTestSounds(env.engine()));
    }

    // Shows a page in window 0; with `log` it goes into the ring as the
    // next page does.
    void Page(const std::vector<std::string>& lines, bool log = true, s32 voice = -1) {
        // ShowPage takes the voice before the log flag, the reverse of this helper's own order.
        env.ShowPage(lines, voice, log);
    }
    // `count` logged pages of three one-row lines, then the current page.
    void Pages(s32 count) {
        // Three lines take three ring slots, so logged page i starts at slot 3 * i and the current
        // page at 3 * count: slot 18 for Pages(6), slot 120 for Pages(40).
        for (s32 i = 0; i < count; ++i) Page({J("あ"), J("い"), J("う")});
        Page({J("今"), J("の"), J("頁")}, false);
    }

    // The ring slot at which the view starts; the tests use it as the position.
    static s32 Shown() { return TextWindowTable[kBacklogWindow].pageRingIndex; }

    // Pumps the posted messages for `ms` of virtual time, noting every page
    // change with its time.
    std::vector<std::pair<u32, s32>> PumpFor(u32 ms) {
        std::vector<std::pair<u32, s32>> changes;
        const u32 end = platform::Milliseconds() + ms;
        s32 last = Shown();
        while (platform::ClockDiff(end, platform::Milliseconds()) > 0) {
            // The bar posts itself a message per step: one message a tick.
            PumpOneMessage();
            // Assigning last inside the call makes the new slot the reference for the next round,
            // so one page change is noted once.
            if (Shown() != last) changes.emplace_back(platform::Milliseconds(), last = Shown());
            // The virtual clock has to move for the loop to end; a step of 1 ms also keeps the
            // noted times fine enough for the 40 ms checks.
            platform::SleepFor(1);
        }
        return changes;
    }

    testing::TextEnv env;
};

// With the current page alone there is nothing earlier to show, so the step up must leave the view
// closed and window 0 current.
TEST_F(BacklogTest, OnePageDoesNotOpen) {
    Page({J("一頁だけ")}, false);
    BacklogStepUp(MainWindow);
    EXPECT_EQ(BacklogOpen, 0);
    EXPECT_EQ(CurrentTextWindow, 0);
}

TEST_F(BacklogTest, OpensAtTheNewestPositionAndPagesByTheFitRule) {
    // Pages start at 0, 3, ... 15; the current page and its separator take 4
    // rows, each earlier page 3 + 1: from 9 down everything fits in 15.
    Pages(6);
    // A value other than the reset -1, so that the saved copy checked below must come from here.
    CurrentVoiceId = 33;
    BacklogStepUp(MainWindow);
    ASSERT_EQ(BacklogOpen, 1);
    EXPECT_EQ(CurrentTextWindow, kBacklogWindow);
    EXPECT_EQ(SavedBacklogVoice, 33);
    EXPECT_EQ(BacklogOldest, 0);
    // From slot 9 the view holds the pages at 9, 12, 15 and 18: 12 lines and 3 separators, exactly
    // 15 rows. Starting at 6 would need 19.
    EXPECT_EQ(BacklogNewest, 9);
    EXPECT_EQ(Shown(), 9);
    EXPECT_EQ(ThumbOffset, 521);
    EXPECT_EQ(IsTextWindowShown(0), 0);
    // The row tables map screen rows to the ring: row 0 shows slot 9, the separator in row 3 has
    // -1, and a row's group is the row where its page begins, so row 4 is its own group.
    EXPECT_EQ(BacklogRowRing[0], 9);
    EXPECT_EQ(BacklogRowGroup[4], 4);  // the next page, after a separator
    EXPECT_EQ(BacklogRowRing[3], -1);

    struct Step {
        void (*op)(platform::Hwnd);
        s32 shown, thumb;
    };
    // The steps run in this order on one open view, each from where the last one ended, so
    // reordering them changes the expected values. The thumb follows the slot in proportion: slot
    // 6 of 9 gives 521 * 6 / 9 = 347. The repeated steps at 9 and at 0 check that both ends hold.
    for (const Step& s : {Step{BacklogStepUp, 6, 347}, Step{BacklogStepDown, 9, 521}, Step{BacklogStepDown, 9, 521},
                          Step{BacklogPageUp, 0, 0}, Step{BacklogStepUp, 0, 0}, Step{BacklogPageUp, 0, 0},
                          Step{BacklogPageDown, 9, 521}, Step{BacklogOldestPage, 0, 0},
                          Step{BacklogNewestPage, 9, 521}}) {
        s.op(MainWindow);
        EXPECT_EQ(Shown(), s.shown);
        EXPECT_EQ(ThumbOffset, s.thumb);
    }
}

TEST_F(BacklogTest, PageOfMoreThanThirteenLinesStopsPagingNotStepping) {
    // Raised before the first page is shown, so that a page of 14 lines can exist.
    TextStyleTable[0].linesPerPage = 20;
    Page({J("前")});
    std::vector<std::string> tall;
    for (s32 i = 0; i < 14; ++i) tall.push_back(J("長"));
    Page(tall);
    Page({J("今")}, false);
    BacklogStepUp(MainWindow);
    ASSERT_EQ(BacklogOpen, 1);
    // Slot 0 holds the first page, 1 to 14 the tall one and 15 the current one. Tall page,
    // separator and current line would need 14 + 1 + 1 = 16 rows, one too many. Paging up
    // therefore stays put below, while a single step still reaches slot 1.
    ASSERT_EQ(Shown(), 15);  // the current page alone is newest
    BacklogPageUp(MainWindow);
    EXPECT_EQ(Shown(), 15);
    BacklogStepUp(MainWindow);
    EXPECT_EQ(Shown(), 1);
    BacklogPageUp(MainWindow);  // one line: fits
    EXPECT_EQ(Shown(), 0);
}

TEST_F(BacklogTest, HeldTrackPagesAtOnceThenAfter600ThenEvery40) {
    Pages(40);
    BacklogStepUp(MainWindow);
    ASSERT_EQ(BacklogOpen, 1);
    // Starting from the oldest page leaves room for the repeats: the newest position is slot 111,
    // twelve moves of nine slots away.
    BacklogOldestPage(MainWindow);
    ASSERT_EQ(Shown(), 0);
    // Below the thumb at the top of the track; released after 800 ms.
    const u32 t0 = platform::Milliseconds();
    env.backend().ScheduleButton(t0 + 1, platform::VK_LBUTTON, true, 760, 300);
    env.backend().ScheduleButton(t0 + 800, platform::VK_LBUTTON, false, 760, 300);
    // Passes the time of the press, so that the one pump below delivers it before the scroll bar
    // code runs.
    platform::SleepFor(2);
    PumpOneMessage();
    const u32 pressed = platform::Milliseconds();
    RunBacklogScrollBar(MainWindow);
    EXPECT_EQ(Shown(), 9);  // three pages on: 9 slots + 3 + 1 within 15
    // State 2 is the repeat on the track, 1 in the drag test is a held thumb, and 0 means neither.
    EXPECT_EQ(ScrollDragState.state, 2);
    const std::vector<std::pair<u32, s32>> changes = PumpFor(1000);
    // Between the 600 ms wait and the release at 800 ms there is time for about five repeats of 40
    // ms; three suffice to measure two gaps.
    ASSERT_GE(changes.size(), 3u);
    EXPECT_GE(changes[0].first - pressed, 600u);
    EXPECT_LT(changes[0].first - pressed, 620u);
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_GE(changes[i].first - changes[i - 1].first, 40u);
        EXPECT_LT(changes[i].first - changes[i - 1].first, 50u);
        EXPECT_LT(changes[i].first, t0 + 800);
    }
    EXPECT_EQ(ScrollDragState.state, 0);
    // The repeat lives on messages it posts to itself, so a leftover one would show that it had
    // not really ended.
    platform::Msg m;
    EXPECT_FALSE(platform::PeekMessage(&m, platform::kNoWindow, BacklogScrollMessage, BacklogScrollMessage, 0));
}

TEST_F(BacklogTest, LeavingTheTrackEndsTheRepeat) {
    Pages(40);
    BacklogStepUp(MainWindow);
    BacklogOldestPage(MainWindow);
    const u32 t0 = platform::Milliseconds();
    env.backend().ScheduleButton(t0 + 1, platform::VK_LBUTTON, true, 760, 300);
    // The pointer leaves the track at 300 ms, inside the 600 ms wait. Only the immediate page move
    // happens, and no release is scheduled, so leaving alone must end the state.
    env.backend().ScheduleMove(t0 + 300, 400, 300);
    platform::SleepFor(2);
    PumpOneMessage();
    RunBacklogScrollBar(MainWindow);
    EXPECT_EQ(Shown(), 9);
    EXPECT_TRUE(PumpFor(1000).empty());
    EXPECT_EQ(ScrollDragState.state, 0);
}

TEST_F(BacklogTest, ThumbDragStopsAtTheEndsAndZeroShowsTheOldest) {
    Pages(40);
    BacklogStepUp(MainWindow);
    ASSERT_EQ(ThumbOffset, 521);
    const s32 newest = BacklogNewest;
    const u32 t0 = platform::Milliseconds();
    // With the thumb at its lowest offset, y = 560 lies on it, so this press starts a drag and not
    // a page move.
    env.backend().ScheduleButton(t0 + 1, platform::VK_LBUTTON, true, 760, 560);
    env.backend().ScheduleMove(t0 + 100, 760, 0);
    env.backend().ScheduleMove(t0 + 200, 760, 300);
    env.backend().ScheduleMove(t0 + 300, 760, 2000);
    env.backend().ScheduleButton(t0 + 400, platform::VK_LBUTTON, false, 760, 2000);
    platform::SleepFor(2);
    PumpOneMessage();
    RunBacklogScrollBar(MainWindow);
    ASSERT_EQ(ScrollDragState.state, 1);
    // The three pumps end near 152, 252 and 502 ms after t0, so each one sees its own part of the
    // schedule: first the move to the top, then the middle, then the move far below the screen and
    // the release.
    PumpFor(150);
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(ThumbOffset, 0);
    PumpFor(100);
    EXPECT_GT(ThumbOffset, 0);
    EXPECT_LT(ThumbOffset, 521);
    PumpFor(250);
    EXPECT_EQ(Shown(), newest);
    EXPECT_EQ(ThumbOffset, 521);
    EXPECT_EQ(ScrollDragState.state, 0);
}

// Each page shown is on the screen as composed, text included, with a
// scene behind the translucent window.
TEST_F(BacklogTest, EveryPageChangeIsPresented) {
    // The grey level changes with x + y, so a wrong or misplaced background behind the translucent
    // window changes pixels.
    const Image& scene = *SurfaceImage(kSurfaceMainBuf);
    for (s32 y = 0; y < 600; ++y)
        for (s32 x = 0; x < 800; ++x) std::memset(ImageRow(scene, y) + 3 * x, (x + y) & 0xFF, 3);
    // Pages of different lengths, so that each page change shows other text.
    std::string line;
    for (s32 i = 0; i < 8; ++i) Page({line += J("あ"), J("い"), J("う")});
    Page({J("今"), J("の"), J("頁")}, false);
    Image composed;
    ASSERT_EQ(CreateImage(&composed, 800, 600, 3), 1);
    const auto differing = [&] {
        const platform::WindowPicture* shown = platform::GetWindowPicture(MainWindow);
        // -1 cannot be mistaken for a match, and leaving here keeps the loop from indexing a
        // picture of another size.
        if (shown == nullptr || shown->width != 800 || shown->height != 600) return -1;
        ComposeFrame(composed, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
        s32 n = 0;
        for (s32 y = 0; y < 600; ++y) {
            // Image rows store blue, green, red in three bytes, while the window picture holds
            // 0x00RRGGBB words; its top byte is masked off.
            const u8* p = ImageRow(composed, y);
            for (s32 x = 0; x < 800; ++x, p += 3)
                n += (shown->pixels[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) !=
                     (u32{p[2]} << 16 | u32{p[1]} << 8 | p[0]);
        }
        return n;
    };
    BacklogStepUp(MainWindow);
    ASSERT_EQ(BacklogOpen, 1);
    EXPECT_EQ(differing(), 0);
    for (void (*op)(platform::Hwnd) : {BacklogStepUp, BacklogPageUp, BacklogStepDown, BacklogNewestPage}) {
        const s32 before = Shown();
        op(MainWindow);
        // Without a real page change, equal pixels would say nothing about presenting the new
        // page.
        EXPECT_NE(Shown(), before);
        EXPECT_EQ(differing(), 0);
    }
    ReleaseImage(&composed);
}

TEST_F(BacklogTest, ClosingBringsBackTheWindowsTheirPagesAndTheFace) {
    Pages(2);
    const s32 page = TextWindowTable[0].pageRingIndex;
    // Copied before opening, because the view changes which windows are shown; the list must come
    // back entry for entry.
    std::vector<s32> visible(VisibleWindowList, VisibleWindowList + kTextWindowCount);
    FaceMode = 1;
    FaceLayer.hidden = 0;
    FaceLayer.id = 12;
    CurrentVoiceId = 7;
    BacklogStepUp(MainWindow);
    ASSERT_EQ(BacklogOpen, 1);
    EXPECT_EQ(FaceLayer.hidden, 1);
    EXPECT_EQ(FaceHiddenByBacklog, 1);
    // Changed while the view is open, so the 7 expected after closing can only come from the saved
    // voice.
    CurrentVoiceId = 99;
    CloseBacklog(MainWindow);
    EXPECT_EQ(BacklogOpen, 0);
    EXPECT_EQ(CurrentTextWindow, 0);
    EXPECT_EQ(std::vector<s32>(VisibleWindowList, VisibleWindowList + kTextWindowCount), visible);
    EXPECT_EQ(TextWindowTable[0].pageRingIndex, page);
    EXPECT_EQ(IsTextWindowShown(kBacklogWindow), 0);
    EXPECT_EQ(FaceLayer.hidden, 0);
    EXPECT_EQ(CurrentVoiceId, 7);
    EXPECT_EQ(ThumbOffset, -1);
    EXPECT_EQ(BacklogRowRing[0], -1);
    // The face layer is global and the fixture does not reset it, so the test puts it back itself.
    FaceLayer = FaceLayerState{};
}

TEST_F(BacklogTest, VoicedRowsReplayTheirRingVoice) {
    Page({J("声なし")});
    Page({J("声"), J("続き")}, true, 17);
    Page({J("今")}, false);
    BacklogStepUp(MainWindow);
    ASSERT_EQ(BacklogOpen, 1);
    ASSERT_EQ(Shown(), 0);
    // Rows: 0 silent, 1 separator, 2-3 the voiced page (each line logs the
    // voice), 4 separator, 5 now.
    struct Case {
        s32 row, n;
        s32 voice, entry, group;
    };
    // The search covers n rows from the given row but stays within its page: 15 rows from the
    // silent row 0 do not reach the voice in row 2. The entry is the ring slot of the first voiced
    // line found, and the group is 1000 plus the page's first row, so rows 2 and 3 both give 1002.
    for (const Case& c : {Case{0, 1, -1, -1, -1}, Case{0, 15, -1, -1, -1}, Case{2, 2, 17, 1, 1002},
                          Case{3, 1, 17, 2, 1002}, Case{2, 1, 17, 1, 1002}}) {
        SCOPED_TRACE(c.row * 100 + c.n);
        EXPECT_EQ(FindBacklogLineVoice(c.row, c.n), c.voice);
        EXPECT_EQ(FindBacklogLineVoiceEntry(c.row, c.n), c.entry);
        EXPECT_EQ(BacklogRowGroupAt(c.row), c.group);
    }
    EXPECT_EQ(BacklogGroupRowCount, 2);
    // Stands in for the pointer resting on the voiced page; the replay key then plays that page's
    // voice on channel 1.
    SystemButtonHover = 1002;
    ReplayVoiceKey(MainWindow);
    EXPECT_EQ(IsSoundPlaying(MainWindow, 1), 1);
    EXPECT_EQ(SoundChannelTable[1].soundId, 17);
}

// Ruby in brackets goes, as do @, # and > together with the character after them. A lone closing
// bracket stays, and an unclosed opening one drops the rest of the text.
TEST(BacklogText, CleaningDropsRubyAndCodesOnCharacterBoundaries) {
    testing::EngineEnv engine;
    struct Case {
        std::string in, out;
    };
    // "ー" is 0x81 0x5B: its trail byte is no ruby bracket.
    for (const Case& c : {Case{J("今日[きょう]は"), J("今日は")}, Case{J("@3色#2大>x字"), J("色大字")},
                          Case{J("ー]ー"), J("ー]ー")}, Case{J("[閉じない"), ""}}) {
        EXPECT_EQ(CleanBacklogText(c.in.c_str()), c.out) << c.in;
    }
}

TEST(BacklogRange, RingOrderAcrossTheWrapAndASingleStart) {
    struct Case {
        s32 oldest, newest;
        s32 index;
        bool in;
        s32 distance_from_oldest;
    };
    // The ring has 1024 slots, so from 1000 to 3 it is 24 + 3 = 27. A slot outside the range gives
    // distance 0, the same as the start itself, so the distance alone does not tell whether a slot
    // is in range.
    for (const Case& c : {Case{10, 20, 15, true, 5}, Case{10, 20, 21, false, 0}, Case{10, 20, -1, false, 0},
                          Case{1000, 5, 1023, true, 23}, Case{1000, 5, 3, true, 27}, Case{1000, 5, 500, false, 0},
                          // One page start alone: nothing else is in range.
                          Case{7, 7, 7, true, 0}, Case{7, 7, 8, false, 0}, Case{7, 7, 6, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.oldest) + " " + std::to_string(c.newest) + " " + std::to_string(c.index));
        BacklogOldest = c.oldest;
        BacklogNewest = c.newest;
        EXPECT_EQ(InBacklogRange(c.index), c.in);
        EXPECT_EQ(BacklogDistance(c.oldest, c.index), c.distance_from_oldest);
        EXPECT_EQ(BacklogDistance(c.newest, c.oldest), 0);  // backwards
    }
}

}  // namespace
}  // namespace velmora
