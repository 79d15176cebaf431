// The picture, sprite, transition and effect commands run by the
// interpreter on the headless backend, over the real scene surfaces and
// picture archives written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/anim_channels.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_fixture.h"
#include "graphics/scene_layers.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/windows.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "support/anim_entries.h"
#include "support/archive_writer.h"
#include "support/engine_env.h"
#include "support/scenario_assembler.h"
#include "support/scene_pictures.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using namespace platform;

constexpr u32 kRed = 0xC02020;
constexpr u32 kBlue = 0x2040C0;
constexpr u32 kGreen = 0x20C040;
// Pictures from 1000 on live in gall1.dat and pall1.dat.
constexpr s32 kRedCg = 1000, kBlueCg = 1001;
constexpr s32 kGreenSprite = 1000;

u32 PixelOf(s32 surface, s32 x, s32 y) { return scene_test::PixelAt(*SurfaceImage(surface), x, y) & 0xFFFFFF; }
u32 ShownAt(s32 x, s32 y) { return scene_test::Shown(x, y); }

class PictureCommands : public ::testing::Test {
protected:
    // The transitions pump without sleeping, so the clock moves on its reads.
    static HeadlessBackend::Options Clock() {
        HeadlessBackend::Options o;
        o.read_quantum = 1;
        return o;
    }
    PictureCommands() : engine_(Clock()) {
        ResetScriptState();
        const std::string folder = Utf8ToSjis(engine_.game_folder());
        CopyText(DataFolder, sizeof DataFolder, folder.c_str());
    }

    void SetUp() override {
        const std::string game = engine_.game_folder();
        ASSERT_TRUE(testing::WriteInterfacePictures(game));
        ASSERT_TRUE(testing::WritePictureArchive(
            game + "/gall1.dat", {testing::SolidPicture(800, 600, false, kRed),
                                  testing::SolidPicture(800, 600, false, kBlue)}));
        ASSERT_TRUE(testing::WritePictureArchive(game + "/pall1.dat",
                                                 {testing::SolidPicture(100, 200, true, 0xFF000000u | kGreen)}));
        ASSERT_TRUE(testing::WriteAnimArchive(
            game + "/anim00.anm",
            {testing::AnmEntryBytes({testing::CellFrame(0, 2, 10, 10), testing::CellFrame(1, 2, 10, 10)},
                                    {testing::SolidCell(8, 8, 0xFF0000), testing::SolidCell(8, 8, 0x00FF00)})},
            false));
        CopyText(GameFolder, sizeof GameFolder, game.c_str());
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindowAndTimer(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf, kSurfaceCgBuf})
            ASSERT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        ASSERT_EQ(CreateSurface(MainWindow, 800, 4800, 24, kSurfaceAnmBuf), 1);
        ASSERT_EQ(CreateSurface(MainWindow, 1600, 120, 24, kSurfaceSaveListBuf), 1);
        for (s32& id : VisibleWindowList) id = -1;
        ShowWindow(MainWindow, SW_SHOW);
        UpdateWindow(MainWindow);
        for (u8& f : SlotFilledFlags) f = 0;
    }
    void TearDown() override {
        for (u8& f : SlotFilledFlags) f = 0;
        DestroyAllSurfaces(MainWindow);
        DestroyWindow(MainWindow);
        MainWindow = kNoWindow;
    }

    HeadlessBackend& backend() { return engine_.backend(); }

    // Runs the lines as scenario 0 from label 0 on the main window.
    void Run(const std::string& lines, s32 scenario = 0) {
        Load(lines, scenario);
        RunScript(MainWindow, 0);
        ASSERT_EQ(backend().Boxes().size(), boxes_) << backend().Boxes().back().request.text_utf8;
    }
    void Load(const std::string& lines, s32 scenario = 0) {
        ASSERT_TRUE(testing::WriteScenarioArchive(
            engine_.game_folder(), {{scenario, testing::AssembleScenario("label 0\n" + lines + "end\n")}}, true));
        ScriptPosition.scenario = -1;
        ASSERT_EQ(LoadScenario(MainWindow, scenario, 0), 1);
    }
    // Boxes the test expects the commands to have shown.
    size_t boxes_ = 0;
    static s32 Word(s32 i) { return static_cast<s16>(VariableWords[i]); }

    testing::EngineEnv engine_;
};

// What each background row leaves: ids, tags, the blank flag and the scene.
TEST_F(PictureCommands, BackgroundRows) {
    struct Case {
        const char* lines;
        s32 id, previous, tag;
        s32 blanked;
        u32 pixel;
    };
    const std::string red = std::to_string(kRedCg);
    const Case cases[] = {
        {"cmd 21, 1000\n", 20 + kRedCg, -2, 0, 0, kRed},
        {"cmd 22, 1000, 1\n", 20 + kBlueCg, -2, 0, 0, kBlue},
        {"cmd 143, 1000, 1\n", 20 + kBlueCg, -2, 0, 0, kBlue},
        {"cmd 78, 1001\n", 20 + kBlueCg, -2, 1, 0, kBlue},
        {"cmd 25, 1000, 0, 0\n", 20 + kRedCg, -2, 0, 0, kRed},  // drawn, shown by the next present
        {"cmd 21, 1000\ncmd 47\n", 0, -2, -2, 1, 0x000000},
        {"cmd 78, 1000\ncmd 48, 0, 0\n", 0, 20 + kRedCg, 0, 1, 0x000000},
        {"cmd 78, 1000\ncmd 49, 15, 0\n", 15, 20 + kRedCg, 0, 0, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ScreenBlanked = 0;
        SceneFilterFlags.grey = 1;
        Run(c.lines);
        EXPECT_EQ(BackgroundId, c.id);
        if (c.previous != -2) {
            EXPECT_EQ(PreviousBackgroundId, c.previous);
        }
        if (c.tag != -2) {
            EXPECT_EQ(BackgroundTag, c.tag);
        }
        EXPECT_EQ(ScreenBlanked, c.blanked);
        EXPECT_EQ(SceneFilterFlags.grey, 0) << "the filters go off with every background";
        EXPECT_EQ(PixelOf(kSurfaceMainBuf, 400, 300), c.pixel);
        if (std::string(c.lines).rfind("cmd 25", 0) != 0) {
            EXPECT_EQ(ShownAt(400, 300), c.pixel);
        }
    }
}

// The viewer scenarios keep the labels of the backgrounds they show, as
// long as the list has room.
TEST_F(PictureCommands, ViewerBackgroundsFillTheRewindList) {
    Run("cmd 23, 1000\ncmd 78, 1001\n", 6);
    EXPECT_EQ(RewindList.count, 2);
    EXPECT_EQ(BackgroundTag, 1);
    RewindList.count = kRewindListSize;
    RewindList.labels[kRewindListSize - 1] = 77;
    Run("cmd 24, 1000\n", 6);
    EXPECT_EQ(RewindList.count, kRewindListSize);
    EXPECT_EQ(RewindList.labels[kRewindListSize - 1], 77);
    EXPECT_EQ(BackgroundId, 20 + kRedCg);
}

// The storage menus stay grey after a pan over a rectangle (the next wait
// enables them); the whole-screen pan gives them back.
TEST_F(PictureCommands, RectanglePanLeavesTheStorageMenusGrey) {
    Run("cmd 26, 1000, 1, 0, 0, 0, 0, 0\n");
    EXPECT_EQ(MenuItemEnabled.save + MenuItemEnabled.load + MenuItemEnabled.settings, 3);
    Run("cmd 28, 1000, 0, 0, 800, 600, 1, 0, 0, 0, 0, 0\n");
    EXPECT_EQ(MenuItemEnabled.save + MenuItemEnabled.load + MenuItemEnabled.settings, 0);
    EXPECT_EQ(ShownAt(400, 300), kRed);
}

// A colour outside the script colours is refused and changes nothing.
TEST_F(PictureCommands, ColourOutsideTheTableIsRefused) {
    for (const char* op : {"48", "49", "65"}) {
        for (const char* colour : {"-1", "28"}) {
            SCOPED_TRACE(std::string(op) + " colour " + colour);
            const std::string second = std::string(op) == "65" ? "" : ", 0";
            Run("cmd 21, 1000\nsetcmd 20, 0xFFFF, " + std::string(op) + ", " + colour + second + "\n");
            EXPECT_EQ(Word(20), 1);
            EXPECT_EQ(BackgroundId, 20 + kRedCg);
            EXPECT_EQ(PixelOf(kSurfaceMainBuf, 400, 300), kRed);
        }
    }
    Run("cmd 21, 1000\nsetcmd 20, 0xFFFF, 64, 0, 28\n");
    EXPECT_EQ(Word(20), 1);
    EXPECT_EQ(ShownAt(400, 300), kRed);
}

TEST_F(PictureCommands, SpriteShowsAndRemoval) {
    Run("cmd 21, 1000\ncmd 32, 1000, 50, 60, 7\n");
    ASSERT_EQ(SpriteTable.count, 1);
    EXPECT_EQ(SpriteTable.records[0].key, 7);
    EXPECT_EQ(SpriteTable.records[0].x, 50);
    EXPECT_EQ(SpriteTable.records[0].y, 60);
    EXPECT_EQ(ShownAt(100, 100), kGreen);
    EXPECT_EQ(ShownAt(300, 100), kRed);

    // Replace keeps the keyed sprite's place; 179 takes its ninth operand as key.
    Run("cmd 31, 1000, 7\ncmd 179, 1000, 300, 10, 0, 0, 0, 0, 0, 9\n");
    ASSERT_EQ(SpriteTable.count, 2);
    EXPECT_EQ(SpriteTable.records[0].x, 50);
    EXPECT_EQ(SpriteTable.records[1].key, 9);
    EXPECT_EQ(ShownAt(350, 100), kGreen);

    Run("cmd 40, 7, 0\n");
    ASSERT_EQ(SpriteTable.count, 1);
    EXPECT_EQ(ShownAt(100, 100), kRed);
    Run("cmd 40, 0, 0\n");
    EXPECT_EQ(SpriteTable.count, 0);
    EXPECT_EQ(ShownAt(350, 100), kRed);
}

// During the re-run 32 still resets the channel tables, then does nothing.
TEST_F(PictureCommands, ShowDuringRerunResetsChannels) {
    AnimChannelTable[3].current = 5;
    AnimChannelParams[3].animation = 1;
    Load("set 15, 0xFFFF, 9\nsetcmd 15, 0xFFFF, 32, 1000, 0, 0, 7\n");
    ResumeRerunFlag = 1;
    RunScript(MainWindow, 0);
    EXPECT_EQ(Word(15), 0);
    EXPECT_EQ(AnimChannelTable[3].current, -1);
    EXPECT_EQ(AnimChannelParams[3].animation, -1);
    EXPECT_EQ(SpriteTable.count, 0);
}

// With effects off the motion lands at once; a negative fade leaves the
// sprite invisible at the target the relative move computed.
TEST_F(PictureCommands, MotionsWithEffectsOff) {
    Settings.bcgeffect = 0;
    Run("cmd 21, 1000\ncmd 32, 1000, 50, 60, 7\ncmd 223, 1000, 7, 100, 20, 0, -1\n");
    ASSERT_EQ(SpriteTable.count, 1);
    EXPECT_EQ(SpriteTable.records[0].x, 150);
    EXPECT_EQ(SpriteTable.records[0].y, 80);
    EXPECT_EQ(SpriteTable.records[0].alpha, 0);
    EXPECT_EQ(SpriteTable.records[0].motion_speed, -1);

    Run("cmd 222, 1000, 7, 400, 100, 0, 0\n");
    EXPECT_EQ(SpriteTable.records[0].x, 400);
    EXPECT_EQ(SpriteTable.records[0].alpha, 255);
    EXPECT_EQ(ShownAt(450, 150), kGreen);

    // From off the left edge (preset 5) to the left third (preset 0), shown there at once.
    Run("cmd 40, 0, 0\ncmd 221, 1000, 5, 8, 0, 0, 0\n");
    ASSERT_EQ(SpriteTable.count, 1);
    EXPECT_EQ(ShownAt(200, 500), kGreen);
    // The hop shows nothing with effects off.
    Run("cmd 226, 1000, 9, 0, -30, 0\n");
    EXPECT_EQ(SpriteTable.count, 1);
    Settings.bcgeffect = 1;
}

TEST_F(PictureCommands, MotionsRunToTheirTargets) {
    Run("cmd 21, 1000\ncmd 32, 1000, 50, 60, 7\ncmd 222, 1000, 7, 400, 100, 0, 0\n");
    ASSERT_EQ(SpriteTable.count, 1);
    EXPECT_EQ(SpriteTable.records[0].motion_speed, -1);
    EXPECT_EQ(ShownAt(450, 150), kGreen);
    EXPECT_EQ(ShownAt(60, 70), kRed);
    // The hop goes up and comes back down to where it started.
    Run("cmd 226, 1000, 7, 0, -50, 3\n");
    EXPECT_EQ(SpriteTable.records[0].x, 400);
    EXPECT_EQ(SpriteTable.records[0].y, 100);
    EXPECT_EQ(ShownAt(450, 290), kGreen);
    EXPECT_EQ(ShownAt(450, 60), kRed);
}

TEST_F(PictureCommands, Filters) {
    // 239 with which 1 prepares the redraw only.
    Run("cmd 21, 1000\ncmd 239, 1\n");
    EXPECT_EQ(SceneFilterFlags.multiply, 0);
    Run("cmd 225\n");
    EXPECT_EQ(SceneFilterFlags.negative, 1);
    EXPECT_EQ(ShownAt(400, 300), 0xFFFFFF ^ kRed);
    Run("cmd 21, 1000\n");
    EXPECT_EQ(SceneFilterFlags.negative, 0);
}

TEST_F(PictureCommands, SlotThumbnail) {
    const Image& list = *SurfaceImage(kSurfaceSaveListBuf);
    FillImageRect(list, Rect{480, 0, 640, 120}, 0xFF000000u | kBlue, BlendMode::Copy);
    Run("cmd 21, 1000\nsetcmd 20, 0xFFFF, 220, 3, 10, 10\nsetcmd 21, 0xFFFF, 220, 12, 10, 10\n");
    EXPECT_EQ(Word(20), 0) << "an empty slot";
    EXPECT_EQ(Word(21), 0) << "a slot outside the page";
    EXPECT_EQ(ShownAt(20, 20), kRed);
    SlotFilledFlags[3] = 7;
    Run("setcmd 20, 0xFFFF, 220, 3, 10, 10\n");
    EXPECT_EQ(Word(20), 1);
    EXPECT_EQ(ShownAt(20, 20), kBlue);
    EXPECT_EQ(ShownAt(175, 20), kRed);
}

// Nothing of a prepared scene shows until the crossfade, which ends on it.
TEST_F(PictureCommands, ScenePreparationShowsAtTheCrossfade) {
    Run("cmd 21, 1000\n");
    std::vector<u32> during;
    Run("cmd 118\ncmd 21, 1001\ncmd 32, 1000, 0, 0, 1\ncmd 32, 1000, 600, 0, 2\n");
    EXPECT_EQ(ShownAt(400, 300), kRed);
    EXPECT_EQ(ShownAt(50, 50), kRed);
    EXPECT_EQ(ScenePreparing, 1);
    Run("cmd 119, 1\n");
    EXPECT_EQ(ScenePreparing, 0);
    EXPECT_EQ(SceneHidden, 0);
    EXPECT_EQ(ShownAt(400, 300), kBlue);
    EXPECT_EQ(ShownAt(50, 50), kGreen);
    EXPECT_EQ(ShownAt(650, 50), kGreen);
}

// With effects off a patterned out-row is a quick fade to its colour and an
// in-row a quick crossfade.
TEST_F(PictureCommands, PatternedTransitionsWithEffectsOff) {
    Settings.bcgeffect = 0;
    struct Case {
        const char* lines;
        u32 end;
    };
    const Case cases[] = {
        {"cmd 57, 3, 0\n", 0x000000}, {"cmd 59, 3, 0\n", 0xFFFFFF}, {"cmd 105, 4\n", 0x000000},
        {"cmd 63, 2\n", 0xFFFFFF},   {"cmd 248, 2\n", 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Run("cmd 21, 1000\n");
        const u32 start = backend().Now();
        Run(c.lines);
        EXPECT_EQ(ShownAt(400, 300), c.end);
        EXPECT_GE(backend().Now() - start, 100u) << backend().Now() - start;
        EXPECT_LT(backend().Now() - start, 400u);
    }
    Run("cmd 21, 1000\ncmd 51, 0\ncmd 118\ncmd 21, 1001\n");
    const u32 start = backend().Now();
    Run("cmd 106, 5\n");  // a quick crossfade, not the blocks' seconds
    EXPECT_EQ(ShownAt(400, 300), kBlue);
    EXPECT_LT(backend().Now() - start, 400u);
    Settings.bcgeffect = 1;
}

TEST_F(PictureCommands, AnimationChannels) {
    Run("cmd 21, 1000\ncmd 42, 2, 0\n");
    EXPECT_EQ(AnimChannelTable[2].frame_count, 2);
    const u32 start = backend().Now();
    Run("cmd 46, 2\n");
    EXPECT_EQ(AnimChannelTable[2].current, -1);
    EXPECT_GT(backend().Now(), start);
    EXPECT_EQ(ShownAt(12, 12), 0x00FF00) << "the last cell stays on the scene";

    // Channels outside the table and an empty channel are let through at once.
    for (const char* op : {"42", "43", "44", "45", "46"}) {
        for (const char* channel : {"-1", "16", "5"}) {
            SCOPED_TRACE(std::string(op) + " channel " + channel);
            const bool start = std::string(op) == "42";
            const std::string rest = start ? ", 0" : "";
            // Starting on a channel outside the table tells the player so.
            if (start && std::string(channel) != "5") boxes_ += 1;
            Run("setcmd 20, 0xFFFF, " + std::string(op) + ", " + channel + rest + "\n");
            EXPECT_EQ(Word(20), 1);
        }
    }
}

// During the re-run only word 15 takes a command's result.
TEST_F(PictureCommands, ShakesAndTheRerun) {
    Run("cmd 21, 1000\n");
    struct Case {
        const char* op;
        s32 result;
        bool shakes;
    };
    for (const Case& c : {Case{"66", 1, true}, Case{"67", 0, false}}) {
        SCOPED_TRACE(c.op);
        Load("setcmd 15, 0xFFFF, " + std::string(c.op) + "\n");
        ResumeRerunFlag = 1;
        const size_t before = CanvasEvents().size();
        RunScript(MainWindow, 0);
        ResumeRerunFlag = 0;
        EXPECT_EQ(Word(15), c.result);
        EXPECT_EQ(CanvasEvents().size() > before, c.shakes);
    }
}

}  // namespace
}  // namespace velmora
