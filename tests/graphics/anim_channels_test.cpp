// Animation channels on the headless backend: entries from anim archives
// built in code, the cell placement in "anmbuf", the control frames and
// stops stepped by timer ticks, the three ways a cell reaches the scene,
// the refused entries and channels, and a blink under a real wait.
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "graphics/anim_channels.h"
#include "graphics/panning.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/win_defs.h"
#include "scene_fixture.h"
#include "script/waits.h"
#include "support/anim_entries.h"
#include "text/backlog_viewer.h"

namespace velmora::scene_test {
namespace {

using testing::AnimCellSpec;
using testing::AnimFrameSpec;
using testing::AnmEntryBytes;
using testing::CellFrame;
using testing::ControlFrame;
using testing::SolidCell;

constexpr u32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A cell whose every column has its own colour: 0x00RRGGBB = column << 8 | 0x40.
AnimCellSpec ColumnCell(u16 width, u16 height) {
    AnimCellSpec c{width, height, {}};
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) c.bgr.insert(c.bgr.end(), {0x40, static_cast<u8>(x), 0});
    return c;
}

class AnimChannels : public SceneTest {
protected:
    explicit AnimChannels(u32 read_quantum = 0, u32 start_ms = 0) : SceneTest(read_quantum, start_ms) {}

    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_EQ(CreateSurface(MainWindow, 800, 4800, 24, kSurfaceAnmBuf), 1);
        FillSurface(kSurfaceMainBuf, 0x202020);
        PresentRect(0, 0, 800, 600, 1);
        platform::ClearCanvasEvents();
    }

    s32 Load(s32 channel, const std::vector<u8>& entry) {
        return LoadAnimChannelEntry(channel, entry.data(), entry.size());
    }

    // Loads cells of the given colours and these frames into the channel,
    // mode 0, and sets it playing.
    void LoadAndPlay(s32 channel, const std::vector<AnimFrameSpec>& frames, const std::vector<u32>& colours,
                     u16 side = 10) {
        std::vector<AnimCellSpec> cells;
        for (u32 c : colours) cells.push_back(SolidCell(side, side, c));
        ASSERT_EQ(Load(channel, AnmEntryBytes(frames, cells)), 1);
        StoreAnimChannelParams(0, channel, 0, -1);
        Play(channel);
    }

    static void Play(s32 channel) {
        AnimChannelTable[channel].current = AnimChannelTable[channel].frame_count;
        AnimChannelTable[channel].stop_request = 0;
    }

    // The frame shown after each pass, the tick counter set to each value.
    static std::vector<s32> Run(s32 channel, const std::vector<s32>& ticks) {
        std::vector<s32> shown;
        for (s32 t : ticks) {
            TickCounter = t;
            TickAnimChannels();
            shown.push_back(AnimChannelTable[channel].current);
        }
        return shown;
    }

    static std::vector<s32> Ticks(s32 n, s32 from = 0) {
        std::vector<s32> t;
        for (s32 i = 0; i < n; ++i) t.push_back(from + i);
        return t;
    }

    static u32 Main(s32 x, s32 y) { return PixelAt(Surface(kSurfaceMainBuf), x, y); }
    static u32 Anm(s32 x, s32 y) { return PixelAt(Surface(kSurfaceAnmBuf), x, y); }
};

TEST_F(AnimChannels, ControlFramesLoopJumpAndPassOn) {
    // Frames 0, 1 and 3 are cells; frame 2 sends the play back to frame 1.
    auto looped = [](s16 loops) {
        return std::vector<AnimFrameSpec>{CellFrame(0, 1), CellFrame(1, 1), ControlFrame(1, loops), CellFrame(2, 1)};
    };
    struct Case {
        const char* name;
        std::vector<AnimFrameSpec> frames;
        std::vector<s32> ticks;
        std::vector<s32> shown;
    };
    const Case cases[] = {
        {"count 3 plays the section three times", looped(3), Ticks(10), {0, 1, 1, 1, 3, 0, 1, 1, 1, 3}},
        {"count 1 plays it once", looped(1), Ticks(6), {0, 1, 3, 0, 1, 3}},
        {"count 0 jumps until stopped", looped(0), Ticks(6), {0, 1, 1, 1, 1, 1}},
        {"target 0 is the last frame, then frame 0",
         {CellFrame(0, 1), ControlFrame(0, 0), CellFrame(1, 1)}, Ticks(5), {0, 2, 0, 2, 0}},
        {"a target past the frames is the last frame",
         {CellFrame(0, 1), ControlFrame(9, 0), CellFrame(1, 1)}, Ticks(5), {0, 2, 0, 2, 0}},
        {"duration 0 advances on every pass", {CellFrame(0, 0), CellFrame(1, 0)}, {5, 5, 5, 5}, {0, 1, 0, 1}},
        {"a frame stays for its ticks", {CellFrame(0, 2), CellFrame(1, 1)}, Ticks(6), {0, 0, 1, 0, 0, 1}},
        {"a jump onto a control frame shows it as it is",
         {CellFrame(0, 1), ControlFrame(3, 0), CellFrame(1, 1), ControlFrame(0, 0)}, Ticks(4), {0, 3, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAndPlay(0, c.frames, {kRed, kGreen, kBlue});
        EXPECT_EQ(Run(0, c.ticks), c.shown);
    }
}

TEST_F(AnimChannels, ARandomCountPlaysTheSectionOneToFourTimes) {
    RandomState[0] = kRandomSeed0;
    RandomState[1] = kRandomSeed1;
    LoadAndPlay(0, {CellFrame(0, 1), CellFrame(1, 1), ControlFrame(1, -1, 5), CellFrame(2, 1)}, {kRed, kGreen, kBlue});
    std::vector<s32> plays;
    s32 run = 0;
    for (s32 t = 0; t < 600; ++t) {
        screen.Advance(7);  // the generator is stirred with the clock
        TickCounter = t;
        TickAnimChannels();
        const s32 f = AnimChannelTable[0].current;
        if (f == 1) ++run;
        if (f == 3) plays.push_back(run), run = 0;
    }
    ASSERT_GT(plays.size(), 40u);
    EXPECT_EQ(std::set<s32>(plays.begin(), plays.end()), (std::set<s32>{1, 2, 3, 4}));
}

TEST_F(AnimChannels, AStopWaitsForAStopPointOrFrameZero) {
    const std::vector<AnimFrameSpec> frames = {CellFrame(0, 1), CellFrame(1, 1), CellFrame(2, 1, 0, 0, kAnimStopPoint),
                                               CellFrame(0, 1)};
    LoadAndPlay(0, frames, {kRed, kGreen, kBlue});
    EXPECT_EQ(Run(0, {0, 1}), (std::vector<s32>{0, 1}));
    RequestAnimStop(MainWindow, 0);
    EXPECT_EQ(Run(0, {2, 3}), (std::vector<s32>{-1, -1}));  // frame 2 is a stop point
    EXPECT_EQ(AnimChannelTable[0].stop_request, 0);
    EXPECT_EQ(Main(5, 5), kBlue);  // it was still drawn

    Play(0);
    EXPECT_EQ(Run(0, {10, 11, 12}), (std::vector<s32>{0, 1, 2}));
    RequestAnimStop(MainWindow, 0);
    EXPECT_EQ(Run(0, {13, 14, 15}), (std::vector<s32>{3, -1, -1}));  // frame 0 ends it too

    // On an idle channel a request is nothing, so a later play runs on.
    RequestAnimStop(MainWindow, 0);
    EXPECT_EQ(AnimChannelTable[0].stop_request, 0);
    Play(0);
    EXPECT_EQ(Run(0, Ticks(5, 20)), (std::vector<s32>{0, 1, 2, 3, 0}));
    // Channels outside the table are ignored.
    RequestAnimStop(MainWindow, 16);
    StopAnimChannel(MainWindow, -1);
    StopAnimChannelNow(MainWindow, 99);
}

TEST_F(AnimChannels, AStopInsideACountedLoopDoesNotShortenTheNextPlay) {
    LoadAndPlay(0, {CellFrame(0, 1), CellFrame(1, 1, 0, 0, kAnimStopPoint), ControlFrame(1, 3), CellFrame(2, 1)},
                {kRed, kGreen, kBlue});
    EXPECT_EQ(Run(0, Ticks(2)), (std::vector<s32>{0, 1}));
    EXPECT_EQ(Run(0, {2}), (std::vector<s32>{1}));  // the first jump back
    RequestAnimStop(MainWindow, 0);
    EXPECT_EQ(Run(0, {3}), (std::vector<s32>{-1}));  // the stop point, one jump still owed
    Play(0);
    EXPECT_EQ(Run(0, Ticks(5, 10)), (std::vector<s32>{0, 1, 1, 1, 3}));
}

TEST_F(AnimChannels, StopNowRestsOnFrameZerosCell) {
    LoadAndPlay(0, {CellFrame(0, 1, 100, 50), CellFrame(1, 1, 300, 50)}, {kRed, kGreen});
    EXPECT_EQ(Run(0, Ticks(2)), (std::vector<s32>{0, 1}));
    FillSurface(kSurfaceMainBuf, 0x202020);
    platform::ClearCanvasEvents();
    StopAnimChannelNow(MainWindow, 0);
    EXPECT_EQ(AnimChannelTable[0].current, -1);
    EXPECT_EQ(Main(105, 55), kRed);
    EXPECT_EQ(Shown(105, 55), kRed);
    EXPECT_EQ(Main(305, 55), 0x202020u);
    // Idle already: nothing is drawn.
    FillSurface(kSurfaceMainBuf, 0x202020);
    StopAnimChannelNow(MainWindow, 0);
    EXPECT_EQ(Main(105, 55), 0x202020u);
    // While the scene is hidden the channel only stops.
    Play(0);
    Run(0, {5});
    FillSurface(kSurfaceMainBuf, 0x202020);
    SceneHidden = 1;
    StopAnimChannelNow(MainWindow, 0);
    EXPECT_EQ(AnimChannelTable[0].current, -1);
    EXPECT_EQ(Main(105, 55), 0x202020u);
}

TEST_F(AnimChannels, ChannelsHoldWhileMinimisedLockedOrInTheBacklog) {
    LoadAndPlay(0, {CellFrame(0, 1), CellFrame(1, 1)}, {kRed, kGreen});
    for (s32* hold : {&WindowMinimised, &SessionLockCount, &BacklogOpen}) {
        *hold = 1;
        EXPECT_EQ(Run(0, {0, 1, 2}), (std::vector<s32>{2, 2, 2}));  // still waiting to play
        *hold = 0;
    }
    EXPECT_EQ(Run(0, {3}), (std::vector<s32>{0}));
}

TEST_F(AnimChannels, CellsPackInRowsAndChannelsStack) {
    struct Case {
        const char* name;
        std::vector<std::pair<u16, u16>> sizes;
        std::vector<Point> places;
    };
    const Case cases[] = {
        {"400 wide: two per row", {{400, 10}, {400, 10}, {400, 10}}, {{0, 0}, {400, 0}, {0, 10}}},
        {"401 wide: one per row", {{401, 10}, {401, 10}}, {{0, 0}, {0, 10}}},
        {"a taller cell keeps its row", {{300, 100}, {300, 50}, {300, 50}}, {{0, 0}, {300, 0}, {0, 100}}},
        {"a wider cell that does not fit starts a row", {{100, 10}, {750, 10}}, {{0, 0}, {0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AnimCellSpec> cells;
        u32 colour = 0x101010;
        for (auto [w, h] : c.sizes) cells.push_back(SolidCell(w, h, colour += 0x111111));
        ASSERT_EQ(Load(0, AnmEntryBytes({CellFrame(0, 1)}, cells)), 1);
        colour = 0x101010;
        for (size_t i = 0; i < c.places.size(); ++i) {
            const AnimCellPlace& p = AnimChannelTable[0].cells[i];
            EXPECT_EQ((Point{p.x, p.y}), c.places[i]) << "cell " << i;
            EXPECT_EQ(p.width, c.sizes[i].first);
            colour += 0x111111;
            EXPECT_EQ(Anm(p.x, p.y), colour) << "cell " << i;
            EXPECT_EQ(Anm(p.x + p.width - 1, p.y + p.height - 1), colour) << "cell " << i;
        }
    }
    // Channel 1 goes below what channel 0 loaded last; a reload of channel 0
    // leaves it where it is.
    ASSERT_EQ(Load(0, AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(400, 30, kRed), SolidCell(400, 30, kRed),
                                                        SolidCell(400, 30, kRed)})),
              1);
    ASSERT_EQ(Load(1, AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(20, 20, kGreen)})), 1);
    EXPECT_EQ(AnimChannelTable[1].cells[0].y, 60);
    EXPECT_EQ(Anm(0, 60), kGreen);
    ASSERT_EQ(Load(0, AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(10, 10, kBlue)})), 1);
    EXPECT_EQ(AnimChannelTable[1].cells[0].y, 60);
    // A channel of no cells ends where it starts.
    ASSERT_EQ(Load(2, AnmEntryBytes({CellFrame(0, 1)}, {})), 1);
    ASSERT_EQ(Load(3, AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(5, 5, kWhite)})), 1);
    EXPECT_EQ(AnimChannelTable[3].cells[0].y, 80);
}

TEST_F(AnimChannels, MalformedEntriesAreRefusedAndTheChannelKeepsItsAnimation) {
    const std::vector<u8> good = AnmEntryBytes({CellFrame(0, 1), CellFrame(0, 2)}, {SolidCell(10, 10, kRed)});
    std::vector<u8> frames_cut = AnmEntryBytes({CellFrame(0, 1), CellFrame(0, 1)}, {}, 3);
    std::vector<u8> pixels_cut = AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(10, 10, kGreen)});
    pixels_cut.pop_back();
    std::vector<AnimCellSpec> nine(9, SolidCell(2, 2, kGreen));
    const std::vector<std::pair<const char*, std::vector<u8>>> bad = {
        {"empty", {}},
        {"short head", std::vector<u8>(good.begin(), good.begin() + 5)},
        {"frames cut", frames_cut},
        {"cell head cut", std::vector<u8>(good.begin(), good.begin() + 6 + 16 + 3)},
        {"cell pixels cut", pixels_cut},
        {"nine cells", AnmEntryBytes({CellFrame(0, 1)}, nine)},
        {"no frames", AnmEntryBytes({}, {SolidCell(10, 10, kGreen)})},
        {"wider than anmbuf", AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(801, 1, kGreen)})},
        {"past row 4800", AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(1, 4791, kGreen)})},
    };
    ASSERT_EQ(Load(0, AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(800, 10, kBlue)})), 1);
    ASSERT_EQ(Load(1, good), 1);
    StoreAnimChannelParams(4, 1, 0, -1);
    Play(1);
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Load(1, bytes), 0);
        EXPECT_EQ(AnimChannelTable[1].frame_count, 2);
        EXPECT_EQ(AnimChannelTable[1].frames[1].duration, 2);
        EXPECT_EQ(AnimChannelTable[1].current, 2);  // still set to play
        EXPECT_EQ(Anm(0, 10), kRed);
    }
    // The largest that fits.
    EXPECT_EQ(Load(1, AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(1, 4790, kGreen)})), 1);
    EXPECT_EQ(Anm(0, 4799), kGreen);
}

TEST_F(AnimChannels, SixtyFourFramesAreKeptAndTheCellsFollowAllOfThem) {
    std::vector<AnimFrameSpec> frames;
    for (s32 i = 0; i < 70; ++i) frames.push_back(CellFrame(0, static_cast<u8>(i)));
    ASSERT_EQ(Load(0, AnmEntryBytes(frames, {SolidCell(4, 4, kGreen)})), 1);
    EXPECT_EQ(AnimChannelTable[0].frame_count, 64);
    EXPECT_EQ(AnimChannelTable[0].frames[63].duration, 63);
    EXPECT_EQ(Anm(3, 3), kGreen);
}

TEST_F(AnimChannels, CellsReachTheSceneByTheScrollState) {
    ASSERT_EQ(Load(0, AnmEntryBytes({CellFrame(0, 1, 150, 590), CellFrame(1, 1, 150, 590), CellFrame(5, 1, 150, 590)},
                                    {ColumnCell(100, 20), SolidCell(100, 20, kGreen)})),
              1);
    StoreAnimChannelParams(0, 0, 0, -1);
    FillSurface(kSurfaceCgBuf, 0x303030);

    // Nothing scrolled: into "mainbuf" at (x, y), shown at once.
    Play(0);
    Run(0, {0});
    EXPECT_EQ(Main(150, 590), 0x000040u);
    EXPECT_EQ(Main(249, 599), 0x006340u);
    EXPECT_EQ(Shown(249, 599), 0x006340u);
    EXPECT_EQ(Main(250, 590), 0x202020u);

    // A pan runs: into the panned picture, the scene left alone.
    ScrollState.fields.active = 1;
    ScreenEffectMode = 1;
    Run(0, {1});
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 150, 590), kGreen);
    EXPECT_EQ(Main(150, 590), 0x000040u);

    // A panned picture rests at its right end: moved left by the view start
    // (1000 - 800) and cut at the left edge of the canvas.
    ScreenEffectMode = 0;
    ScrollState.picture_width = 1000;
    ScrollState.picture_height = 900;
    ScrollState.fields.view_x = 200;
    ScrollState.fields.view_y = 0;
    FillSurface(kSurfaceMainBuf, 0x202020);
    Run(0, {2});  // frame 2: a cell past the entry's two draws nothing
    EXPECT_EQ(Main(0, 590), 0x202020u);
    Run(0, {3});
    EXPECT_EQ(Main(0, 590), 0x003240u);  // column 50 of the cell
    EXPECT_EQ(Main(49, 599), 0x006340u);
    EXPECT_EQ(Main(50, 590), 0x202020u);
    EXPECT_EQ(Shown(0, 590), 0x003240u);
    // At the bottom end as well: moved up by 900 - 600.
    ScrollState.fields.view_y = 300;
    FillSurface(kSurfaceMainBuf, 0x202020);
    Run(0, {4, 5, 6});
    EXPECT_EQ(Main(0, 290), 0x003240u);
    EXPECT_EQ(Main(0, 590), 0x202020u);
    // A view that starts past the cell: nothing is left to copy or show.
    ScrollState.picture_width = 1200;
    ScrollState.fields.view_y = 0;
    FillSurface(kSurfaceMainBuf, 0x202020);
    platform::ClearCanvasEvents();
    Run(0, {7, 8, 9});
    EXPECT_EQ(Main(0, 590), 0x202020u);
    EXPECT_TRUE(PaintRects().empty());

    // Hidden scene or another mode: the frames go on, nothing is drawn.
    ScrollState.fields.active = 0;
    FillSurface(kSurfaceMainBuf, 0x202020);
    SceneHidden = 1;
    Run(0, {10, 11, 12});
    EXPECT_EQ(AnimChannelTable[0].current, 0);
    EXPECT_EQ(Main(150, 590), 0x202020u);
    SceneHidden = 0;
    StoreAnimChannelParams(0, 0, 1, -1);
    const s32 before = AnimChannelTable[0].current;
    Run(0, {13});
    EXPECT_NE(AnimChannelTable[0].current, before);
    EXPECT_EQ(Main(150, 590), 0x202020u);
}

class AnimArchives : public AnimChannels {
protected:
    void SetUp() override {
        AnimChannels::SetUp();
        const std::vector<u8> red = AnmEntryBytes({CellFrame(0, 1, 10, 10)}, {SolidCell(4, 4, kRed)});
        const std::vector<u8> green = AnmEntryBytes({CellFrame(0, 1, 10, 10)}, {SolidCell(4, 4, kGreen)});
        // Animation 1024 + 1 and its alternate 1024 + 2, in the second file.
        ASSERT_TRUE(testing::WriteAnimArchive(Game("anim01.anm"), {red, red, green}, true));
        ASSERT_TRUE(testing::WriteAnimArchive(Game("anim00.anm"), {green}, false));
    }
};

TEST_F(AnimArchives, StartLoadsByNumberAndTheHairSetting) {
    Settings.hair = 1;
    ASSERT_EQ(StartAnimChannel(MainWindow, 1025, 3, 0, 1026), 1);
    EXPECT_EQ(Anm(0, 0), kRed);
    EXPECT_EQ(AnimChannelTable[3].current, -1);
    EXPECT_EQ(AnimChannelTable[3].last_cell, 0);
    Settings.hair = 0;
    ASSERT_EQ(StartAnimChannel(MainWindow, 1025, 3, 0, 1026), 1);
    EXPECT_EQ(Anm(0, 0), kGreen);
    // The main number is kept, so a replay chooses again.
    EXPECT_EQ(AnimChannelParams[3].animation, 1025);
    EXPECT_EQ(AnimChannelParams[3].channel, 3);
    EXPECT_EQ(AnimChannelParams[3].mode, 0);
    EXPECT_EQ(AnimChannelParams[3].alternate, 1026);
    // No such entry: 0, and the channel keeps what it had.
    EXPECT_EQ(StartAnimChannel(MainWindow, 1030, 3, 1, -1), 0);
    EXPECT_EQ(AnimChannelParams[3].mode, 0);
    EXPECT_EQ(Anm(0, 0), kGreen);
    // Before the installation is full the disc's folder is read.
    InstallMode = 0;
    const std::string disc = env.root() + "/disc";
    ASSERT_EQ(::mkdir(disc.c_str(), 0755), 0);
    ASSERT_TRUE(testing::WriteAnimArchive(disc + "/anim00.anm", {AnmEntryBytes({CellFrame(0, 1)}, {SolidCell(4, 4, kBlue)})},
                                          false));
    CopyText(DiscDataFolder, sizeof DiscDataFolder, disc.c_str());
    ASSERT_EQ(StartAnimChannel(MainWindow, 0, 3, 0, -1), 1);
    EXPECT_EQ(Anm(0, 0), kBlue);
    ResetAnimChannelTables();
    EXPECT_EQ(AnimChannelParams[3].animation, -1);
    EXPECT_EQ(AnimChannelParams[3].alternate, -1);
}

TEST_F(AnimArchives, AChannelOutsideTheTableShowsTheOverflowBox) {
    const std::string head = "\x83\x41\x83\x6a\x83\x81\x81\x5b\x83\x56\x83\x87\x83\x93\x83\x60\x83\x83\x83\x6c\x83\x8b"
                             "\x81\x45\x83\x49\x81\x5b\x83\x6f\x81\x5b\x83\x74\x83\x8d\x81\x5b[";
    for (s32 channel : {16, -1}) {
        SCOPED_TRACE(channel);
        const size_t before = screen.Boxes().size();
        EXPECT_EQ(StartAnimChannel(MainWindow, 0, channel, 0, -1), 0);
        ASSERT_EQ(screen.Boxes().size(), before + 1);
        const auto& box = screen.Boxes().back().request;
        EXPECT_EQ(Utf8ToSjis(box.text_utf8), head + std::to_string(channel) + "]");
        EXPECT_EQ(Utf8ToSjis(box.caption_utf8), std::string(ProductTitle()) + "\x81\x40\x8c\x78\x8d\x90");
        EXPECT_EQ(box.flags, platform::MB_TOPMOST);
    }
    for (const AnimChannelParamsRecord& p : AnimChannelParams) EXPECT_EQ(p.animation, -1);
}

// A blink under the real timed wait: eyes open for three ticks, shut for
// one, the clock crossing its wrap on the way.
class AnimBlink : public AnimChannels {
protected:
    AnimBlink() : AnimChannels(0, 0xFFFFFF00u) { with_timer_ = true; }
};

TEST_F(AnimBlink, TheWindowBlinksOnTheTicks) {
    LoadAndPlay(0, {CellFrame(0, 3, 400, 300), CellFrame(1, 1, 400, 300)}, {kWhite, 0x000000});
    screen.probes = {{405, 305}};
    const u32 start = platform::Milliseconds();
    ASSERT_EQ(TimedWait(MainWindow, 10, 0), 1);
    std::vector<std::pair<s32, u32>> changes;  // ms since the start, colour
    for (const auto& s : screen.samples) {
        if (changes.empty() || changes.back().second != s.pixels[0])
            changes.push_back({platform::ClockDiff(s.time, start), s.pixels[0]});
    }
    ASSERT_GE(changes.size(), 10u);
    EXPECT_EQ(changes[0].second, 0x202020u);
    // The first pass shows the open eyes; the first close comes on the third
    // tick after, then every change lands on its tick.
    EXPECT_EQ(changes[1].second, kWhite);
    EXPECT_LE(changes[1].first, 2);
    for (size_t i = 2; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].second, i % 2 == 0 ? 0u : kWhite);
        const s32 gap = changes[i].first - changes[i - 1].first;
        if (i == 2) {
            EXPECT_GT(gap, 100);
            EXPECT_LE(gap, 152);
        } else {
            EXPECT_NEAR(gap, i % 2 == 0 ? 150 : 50, 3);
        }
    }
    // Five blinks of 200 ms in the second.
    EXPECT_GE(changes.size(), 10u);
    EXPECT_LE(changes.size(), 12u);
}

}  // namespace
}  // namespace velmora::scene_test
