// The choice box on the headless backend with the real main window: its
// geometry, the rows drawn from a generated skin, the box as an overlay of
// the composed canvas, and the menu's input on the virtual clock with
// scripted keys and clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "frame/startup.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "support/call_later.h"
#include "support/engine_env.h"
#include "support/fake_glyphs.h"
#include "support/image_pixels.h"
#include "support/png_writer.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/message_box.h"
#include "text/message_renderer.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using namespace platform;

using testing::Later;
using testing::PixelAt;
using testing::SetPixelAt;
constexpr auto Pattern = testing::PatternColour;
constexpr auto Near = testing::NearColour;

// The generated skin: band s, part k (0 left cap, 1 tile, 2 right cap) is
// red 0x40 + 0x40 s, green 0x30 + 0x30 k, blue the column within the part;
// 3 x 3 corners of every band are transparent.
u32 SkinColour(s32 band, s32 part, s32 column) {
    return 0xFF000000u | static_cast<u32>(0x40 + 0x40 * band) << 16 | static_cast<u32>(0x30 + 0x30 * part) << 8 |
           static_cast<u32>(column);
}

void MakeSkin() {
    ASSERT_EQ(CreateImage(&ChoiceSkinImage, 188, 3 * kChoiceBandHeight, 4), 1);
    for (s32 y = 0; y < ChoiceSkinImage.height; ++y) {
        for (s32 x = 0; x < 188; ++x) {
            const s32 band = y / kChoiceBandHeight, in_band = y % kChoiceBandHeight;
            const s32 part = x < 75 ? 0 : x < 113 ? 1 : 2;
            const s32 column = x - (part == 0 ? 0 : part == 1 ? 75 : 113);
            const bool corner = (x < 3 || x >= 185) && (in_band < 3 || in_band >= kChoiceBandHeight - 3);
            SetPixelAt(ChoiceSkinImage, x, y, corner ? 0 : SkinColour(band, part, column));
        }
    }
}

struct Row {
    u8 kind;
    std::string text;
};

class ChoiceTest : public ::testing::Test {
protected:
    static HeadlessBackend::Options Options() {
        HeadlessBackend::Options o;
        o.start_ms = 5000;
        o.spin_limit = 1000;  // a wait that never sleeps fails the test
        o.read_quantum = 1;   // the soft wipe that opens the box runs on reads
        return o;
    }

    void SetUp() override {
        CopyText(GameFolder, sizeof GameFolder, env_.game_folder().c_str());
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindows(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf})
            ASSERT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        for (s32 y = 0; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x) {
                SetPixelAt(*SurfaceImage(kSurfaceMainBuf), x, y, Pattern(x, y));
                SetPixelAt(*SurfaceImage(kSurfaceBackBuf), x, y, 0x204060);
            }
        for (s32& id : VisibleWindowList) id = -1;
        CurrentTextWindow = 0;
        MinimiseState = WindowMinimised = SessionLockCount = 0;
        BacklogOpen = MessageBoxOpen = MenuWaitState = 0;
        Settings.mouse = 0;
        Settings.mouseauto = 0;
        Settings.hint = 1;
        MakeSkin();
        ShowWindow(MainWindow, SW_SHOW);
        SetActiveWindow(MainWindow);
        SetFocus(MainWindow);
        UpdateWindow(MainWindow);
        // The pointer starts off every box.
        MoveCursor(Point{5, 590});
    }

    void TearDown() override {
        ResetChoiceBoxState();
        ReleaseImage(&ChoiceSkinImage);
        DestroyAllSurfaces(MainWindow);
        DestroyWindow(MainWindow);
        ResetCanvas();
    }

    HeadlessBackend& backend() { return env_.backend(); }
    u32 At(u32 ms) { return t0_ + ms; }

    // Queues the rows and notes the time the script starts from: the moment
    // the box has been revealed (its soft wipe at speed 1 takes 700 ms).
    void Queue(const std::vector<Row>& rows) {
        texts_.clear();
        for (const Row& r : rows) texts_.push_back(r.text);
        ClearMessageQueue();
        for (size_t i = 0; i < rows.size(); ++i)
            QueueMessageLine(rows[i].kind, MessageLineRef::Engine(texts_[i].c_str()));
        t0_ = backend().Now() + kBoxRevealMs;
    }
    static constexpr u32 kBoxRevealMs = 750;

    void Key(u32 at, u32 vk) {
        backend().ScheduleKey(At(at), vk, true);
        backend().ScheduleKey(At(at + 20), vk, false);
    }
    void Click(u32 at, Point canvas) {
        backend().ScheduleButton(At(at), VK_LBUTTON, true, canvas.x, canvas.y);
        backend().ScheduleButton(At(at + 10), VK_LBUTTON, false, canvas.x, canvas.y);
    }
    void RightClick(u32 at) {
        backend().ScheduleButton(At(at), VK_RBUTTON, true, 5, 590);
        backend().ScheduleButton(At(at + 10), VK_RBUTTON, false, 5, 590);
    }
    static void MoveCursor(Point canvas) {
        Point p = canvas;
        ClientToScreen(MainWindow, &p);
        SetCursorPos(p.x, p.y);
    }
    static Point ScreenOf(Point canvas) {
        ClientToScreen(MainWindow, &canvas);
        return canvas;
    }

    // The middle of row r of a box of n rows whose widest text is `widest`.
    static Point RowCentre(s32 n, s32 widest, s32 r) {
        const ChoiceBoxGeometry g = ChoiceBoxSizeFor(n, widest);
        const Point at = ChoiceBoxPositionFor(g.width, g.height);
        return Point{at.x + g.width / 2, at.y + 49 * r + 23};
    }

    testing::EngineEnv env_{Options()};
    testing::FakeGlyphSource glyphs_;
    std::vector<std::string> texts_;
    u32 t0_ = 0;
};

// Geometry ---------------------------------------------------------------

TEST(ChoiceGeometry, SizeAndPlace) {
    struct Case {
        s32 rows, widest;
        s32 tiles, width, height;
        Point at;
    };
    const Case cases[] = {
        {3, 6, 2, 226, 147, {287, 127}},  // t = 75: 1 tile and 37 of 38, rounded up
        {1, 0, 0, 150, 49, {325, 176}},
        {2, 3, 1, 188, 98, {306, 151}},   // t = 37: one tile
        {1, 1, 0, 150, 49, {325, 176}},   // t = 12: below half a tile
        {8, 20, 7, 416, 392, {192, 4}},   // y = 200 - 196
        {10, 6, 2, 226, 490, {287, 0}},   // 200 - 245 held at 0
        {12, 6, 2, 226, 588, {287, -8}},  // pulled up to keep 20 pixels below
        {16, 6, 2, 226, 784, {287, -204}},
        // A 130-byte row: t = 1625 gives 43 tiles, and the box stays wide.
        {1, 130, 43, 1784, 49, {-492, 176}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, widest " + std::to_string(c.widest));
        const ChoiceBoxGeometry g = ChoiceBoxSizeFor(c.rows, c.widest);
        EXPECT_EQ(g.tiles, c.tiles);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(ChoiceBoxPositionFor(g.width, g.height), c.at);
    }
}

// A menu begun while the engine stops opens and closes its box and gives
// the row count; the count is what the set could hold.
TEST_F(ChoiceTest, RowCountHeldToTheSet) {
    struct Case {
        s32 queued, count, extra, hint;
        s32 rows;
    };
    const Case cases[] = {
        {17, 17, 0, 1, 16}, {17, 17, 1, 1, 16},  // 15 lines and the hint row
        {17, 17, 1, 0, 16}, {3, 5, 0, 1, 3},     {3, -3, 0, 1, 0}, {3, -3, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.queued) + " queued, count " + std::to_string(c.count) +
                     (c.extra ? " with the hint row" : ""));
        Settings.hint = c.hint;
        std::vector<Row> rows;
        for (s32 i = 0; i < c.queued; ++i) rows.push_back(Row{0, "row " + std::to_string(i)});
        Queue(rows);
        EngineState = 3;
        EXPECT_EQ(RunChoiceMenu(MainWindow, c.count, 1, c.extra), c.rows);
        EngineState = 0;
        EXPECT_EQ(ChoiceSet.count, c.rows);
        EXPECT_EQ(MessageQueue.count, 0);
        EXPECT_EQ(ChoiceBoxClosed, 2);
        EXPECT_EQ(MenuWaitState, 0);
        if (c.extra && c.hint) {
            EXPECT_EQ(ChoiceSet.flags[c.rows - 1], kChoiceRowExtra);
            EXPECT_STREQ(ChoiceSet.texts[c.rows - 1], "\x82\x64\x82\x63\x83\x69\x83\x72");  // ＥＤナビ
        }
    }
}

TEST_F(ChoiceTest, ALongRowKeepsTheBoxWide) {
    Queue({{0, std::string(130, 'W')}, {0, "short"}});
    EngineState = 3;
    EXPECT_EQ(RunChoiceMenu(MainWindow, 2, 0, 0), 2);
    EngineState = 0;
    EXPECT_EQ(ChoiceSet.widest, 130);
    EXPECT_EQ(ChoiceBoxSize.width, 1784);
    EXPECT_EQ(ChoiceBoxSize.height, 98);
}

// Rows and the overlay ---------------------------------------------------

class ChoiceBoxPicture : public ChoiceTest {
protected:
    // Rows: normal, disabled, normal, the hint row; widest 6.
    void Open() {
        Queue({{0, "ABCDEF"}, {1, "GHIJ"}, {0, "KL"}});
        ChoiceSet = ChoiceSetRecord{};
        const char* extra = "\x82\x64\x82\x63";  // two full-width letters
        for (s32 i = 0; i < 3; ++i) {
            ChoiceSet.texts[i] = texts_[static_cast<size_t>(i)].c_str();
            ChoiceSet.flags[i] = i == 1 ? kChoiceRowDisabled : kChoiceRowNormal;
        }
        ChoiceSet.texts[3] = extra;
        ChoiceSet.flags[3] = kChoiceRowExtra;
        ChoiceSet.count = 4;
        ChoiceSet.widest = 6;
        OpenChoiceBox(MainWindow, &ChoiceSet);
    }
    static u32 Box(s32 x, s32 y) { return PixelAt(ChoiceBoxImage, x, y); }
};

TEST_F(ChoiceBoxPicture, RowsInTheirStates) {
    Open();
    ASSERT_EQ(ChoiceBoxClosed, 0);
    ASSERT_NE(ChoiceBoxImage.bits, nullptr);
    EXPECT_EQ(ChoiceBoxSize.width, 226);
    EXPECT_EQ(ChoiceBoxPosition, (Point{287, 102}));  // 200 - 196 / 2

    DrawChoiceRow(MainWindow, ChoiceBoxImage, ChoiceSet, 1, kChoiceRowHover, 0);
    DrawChoiceRow(MainWindow, ChoiceBoxImage, ChoiceSet, 2, kChoiceRowPressed, 0);
    DrawChoiceRow(MainWindow, ChoiceBoxImage, ChoiceSet, 3, kChoiceRowHover, 0);

    struct Case {
        s32 row;
        s32 band;  // the skin band shown
        s32 down;  // 1 when drawn a line lower
        u32 text;  // RGB
    };
    const Case cases[] = {
        {0, 0, 0, 0xFFFFFF},
        {1, 0, 0, 0x808080},  // disabled: idle and grey whatever is asked
        {2, 2, 1, 0xFFFFFF},
        {3, 1, 0, 0xFFFF00},  // the hint row in yellow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        const s32 top = 49 * c.row + c.down;
        // The caps, both tiles and the right cap from the band, column by
        // column; the corners stay transparent.
        EXPECT_EQ(Box(10, top + 5), SkinColour(c.band, 0, 10));
        EXPECT_EQ(Box(75 + 5, top + 5), SkinColour(c.band, 1, 5));
        EXPECT_EQ(Box(113 + 37, top + 5), SkinColour(c.band, 1, 37));
        EXPECT_EQ(Box(151 + 74, top + 5), SkinColour(c.band, 2, 74));
        EXPECT_EQ(Box(0, top) >> 24, 0u);
        EXPECT_EQ(Box(225, top + 45) >> 24, 0u);
        if (c.down) {
            EXPECT_EQ(Box(10, top - 1), 0u);  // the band's first line is cleared
        }
        // The gap under the row is empty.
        EXPECT_EQ(Box(100, 49 * c.row + 47), 0u);
        // The text starts at (226 - 12 x 6) / 2 = 77; the fake glyph is a
        // solid box 19 - 12 = 7 lines below the text top, one pixel right.
        EXPECT_TRUE(Near(Box(80, top + 12 + 10), c.text));
    }

    const std::string path = std::string(VELMORA_BINARY_DIR) + "/choice_box.png";
    Image canvas;
    ASSERT_EQ(CreateImage(&canvas, 800, 600, 3), 1);
    ComposeFrame(canvas, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
    EXPECT_TRUE(testing::WritePng(path, canvas));
    ReleaseImage(&canvas);
}

TEST_F(ChoiceBoxPicture, TheOpenBoxIsAnOverlayOfTheComposedCanvas) {
    Open();
    ASSERT_EQ(ChoiceBoxClosed, 0);
    const Point at = ChoiceBoxPosition;
    Image composed;
    ASSERT_EQ(CreateImage(&composed, 800, 600, 3), 1);
    ComposeFrame(composed, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});

    // What the window shows is the composition of the scene and the box.
    const WindowPicture* shown = GetWindowPicture(MainWindow);
    ASSERT_NE(shown, nullptr);
    s32 differing = 0;
    for (s32 y = 0; y < 600; ++y)
        for (s32 x = 0; x < 800; ++x)
            if ((shown->pixels[static_cast<size_t>(y) * shown->width + x] & 0xFFFFFF) != PixelAt(composed, x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(Near(PixelAt(composed, at.x + 10, at.y + 5), SkinColour(0, 0, 10) & 0xFFFFFF));
    EXPECT_EQ(PixelAt(composed, at.x, at.y), Pattern(at.x, at.y));  // a transparent corner
    EXPECT_EQ(PixelAt(composed, at.x + 100, at.y + 47), Pattern(at.x + 100, at.y + 47));  // the gap

    // The scene surfaces were given back untouched.
    s32 touched = 0;
    for (s32 y = 0; y < 600; ++y)
        for (s32 x = 0; x < 800; ++x)
            if (PixelAt(*SurfaceImage(kSurfaceMainBuf), x, y) != Pattern(x, y) ||
                PixelAt(*SurfaceImage(kSurfaceBackBuf), x, y) != 0x204060)
                ++touched;
    EXPECT_EQ(touched, 0);

    // Left out over the backlog view and while marked closed.
    for (auto leave_out : {+[] { CurrentTextWindow = 15; }, +[] { ChoiceBoxClosed = 2; }}) {
        leave_out();
        ComposeFrame(composed, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
        EXPECT_EQ(PixelAt(composed, at.x + 10, at.y + 5), Pattern(at.x + 10, at.y + 5));
        CurrentTextWindow = 0;
        ChoiceBoxClosed = 0;
    }

    // Closing shows the scene where the box was.
    CloseChoiceBox(MainWindow);
    EXPECT_EQ(ChoiceBoxClosed, 2);
    EXPECT_EQ(ChoiceBoxImage.bits, nullptr);
    UpdateWindow(MainWindow);
    shown = GetWindowPicture(MainWindow);
    EXPECT_EQ(shown->pixels[static_cast<size_t>(at.y + 5) * shown->width + at.x + 10] & 0xFFFFFF,
              Pattern(at.x + 10, at.y + 5));
    ReleaseImage(&composed);
}

TEST_F(ChoiceBoxPicture, HitTestFindsEnabledRowsOnTheSkin) {
    Open();
    const Point at = ChoiceBoxPosition;
    struct Case {
        const char* what;
        Point p;  // relative to the box
        s32 hit;
    };
    const Case cases[] = {
        {"row 0", {100, 20}, 1},
        {"row 0 corner", {1, 1}, 0},
        {"gap under row 0", {100, 47}, 0},
        {"disabled row 1", {100, 49 + 20}, 0},
        {"row 2", {100, 98 + 20}, 1},
        {"the hint row", {100, 147 + 20}, 1},
        {"left of the box", {-1, 20}, 0},
        {"right of the box", {226, 20}, 0},
        {"below the box", {100, 196}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HitTestChoiceBox(MainWindow, ScreenOf(Point{at.x + c.p.x, at.y + c.p.y})), c.hit);
    }
    const Point row0 = ScreenOf(Point{at.x + 100, at.y + 20});
    for (s32* word : {&BacklogOpen, &MessageBoxOpen, &CurrentTextWindow, &ChoiceBoxClosed}) {
        const s32 was = *word;
        *word = word == &CurrentTextWindow ? 15 : 2;
        EXPECT_EQ(HitTestChoiceBox(MainWindow, row0), 0);
        *word = was;
    }
    EXPECT_EQ(HitTestChoiceBox(MainWindow, row0), 1);
}

// Input on the virtual clock ---------------------------------------------

// Rows: A, a disabled B, C, D; each case presses its keys and then Enter.
TEST_F(ChoiceTest, KeysMoveTheFocusOverEnabledRows) {
    struct Case {
        std::vector<u32> keys;
        s32 chosen;
    };
    const Case cases[] = {
        {{VK_UP}, 0},  // no focus yet: the first enabled row, not the last
        {{VK_DOWN}, 0},
        {{VK_DOWN, VK_DOWN}, 2},  // past the disabled row
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 0},  // from the last row to the first
        {{VK_UP, VK_UP}, 3},                      // from the first row to the last
        {{VK_RIGHT}, 3},
        {{VK_RIGHT, VK_LEFT}, 0},
        {{VK_NUMPAD0 + 2, VK_NUMPAD0 + 2, VK_NUMPAD0 + 8}, 0},
        {{VK_NUMPAD0 + 6, VK_NUMPAD0 + 4, VK_NUMPAD0 + 2}, 2},
    };
    for (const Case& c : cases) {
        std::string name;
        for (u32 k : c.keys) name += std::to_string(k) + " ";
        SCOPED_TRACE(name);
        Queue({{0, "A"}, {1, "B"}, {0, "C"}, {0, "D"}});
        u32 t = 50;
        for (u32 k : c.keys) {
            Key(t, k);
            t += 50;
        }
        Key(t + 50, VK_RETURN);
        EXPECT_EQ(RunChoiceMenu(MainWindow, 4, 0, 0), c.chosen);
        EXPECT_EQ(ChoiceSet.current, c.chosen);
        // The keys put the pointer on the row's text.
        Point p;
        GetCursorPos(&p);
        EXPECT_EQ(p, ScreenOf(Point{ChoiceBoxPosition.x + 75, ChoiceBoxPosition.y + 12 + 49 * c.chosen}));
        EXPECT_EQ(MenuWaitState, 0);
        EXPECT_EQ(ChoiceBoxClosed, 2);
        MoveCursor(Point{5, 590});
    }
}

// No row can take the focus: the keys change nothing and the wait goes on
// until the right button cancels it.
TEST_F(ChoiceTest, KeysWithoutAnEnabledRow) {
    Queue({{1, "A"}, {2, "B"}});
    Key(50, VK_DOWN);
    Key(100, VK_UP);
    Key(150, VK_RIGHT);
    Key(200, VK_RETURN);
    RightClick(300);
    EXPECT_EQ(RunChoiceMenu(MainWindow, 2, 1, 0), 2);
    EXPECT_GE(backend().Now(), At(300));
    EXPECT_EQ(ChoiceSet.current, -1);
}

TEST_F(ChoiceTest, AClickChoosesTheRowUnderThePointer) {
    Queue({{0, "one"}, {0, "two"}, {0, "three"}});
    Click(100, RowCentre(3, 5, 1));
    EXPECT_EQ(RunChoiceMenu(MainWindow, 3, 0, 0), 1);
    EXPECT_EQ(ChoiceBoxClosed, 2);
}

TEST_F(ChoiceTest, AClickOnADisabledRowChoosesNothing) {
    Queue({{0, "one"}, {1, "two"}, {0, "three"}});
    Click(100, RowCentre(3, 5, 1));
    RightClick(300);
    EXPECT_EQ(RunChoiceMenu(MainWindow, 3, 1, 0), 3);
    EXPECT_GE(backend().Now(), At(300));
}

// A click arriving in the pass in which the pointer reaches a row chooses
// nothing; after a pass of rest it chooses the row.
void PointAtRowOneAndClick() {
    Point p{0, 0};
    const ChoiceBoxGeometry g = ChoiceBoxSizeFor(3, 5);
    const Point at = ChoiceBoxPositionFor(g.width, g.height);
    p = Point{at.x + 100, at.y + 49 + 20};
    ClientToScreen(MainWindow, &p);
    SetCursorPos(p.x, p.y);
    ClickRequest = 1;
}
void ClickNow() { ClickRequest = 1; }

TEST_F(ChoiceTest, AClickNeedsThePointerToRestTwoPasses) {
    Queue({{0, "one"}, {0, "two"}, {0, "three"}});
    Later(kBoxRevealMs + 100, &PointAtRowOneAndClick);
    RightClick(300);
    EXPECT_EQ(RunChoiceMenu(MainWindow, 3, 1, 0), 3);

    Queue({{0, "one"}, {0, "two"}, {0, "three"}});
    backend().ScheduleMove(At(50), RowCentre(3, 5, 1).x, RowCentre(3, 5, 1).y);
    Later(kBoxRevealMs + 100, &ClickNow);
    RightClick(300);
    EXPECT_EQ(RunChoiceMenu(MainWindow, 3, 1, 0), 1);
    EXPECT_LT(backend().Now(), At(300));
}

TEST_F(ChoiceTest, TheRightButton) {
    struct Case {
        s32 right_cancel, extra, hint;
        s32 result;
    };
    const Case cases[] = {
        {1, 0, 1, 3},
        {1, 1, 1, 4},  // the hint row counts
        {1, 1, 0, 4},  // asked for but hidden by the setting: counted all the same
        {0, 0, 1, 0},  // no cancel: the menu goes on and the keys choose
        {0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cancel " + std::to_string(c.right_cancel) + " extra " + std::to_string(c.extra) + " hint " +
                     std::to_string(c.hint));
        Settings.hint = c.hint;
        Queue({{0, "one"}, {0, "two"}, {0, "three"}});
        RightClick(50);
        Key(200, VK_DOWN);
        Key(300, VK_RETURN);
        EXPECT_EQ(RunChoiceMenu(MainWindow, 3, c.right_cancel, c.extra), c.result);
        EXPECT_EQ(MenuWaitState, 0);
        EXPECT_EQ(ChoiceBoxClosed, 2);
        EXPECT_EQ(CurrentVoiceId, -1);
        if (c.right_cancel) {
            EXPECT_LT(backend().Now(), At(200));
        }
        // Let the keys of a case that ended early go by.
        while (backend().PendingEvents() != 0) {
            SleepFor(1);
            PumpOneMessage();
        }
        ClearInputLatches();
    }
}

// With "mouse" 3 the right button hides the box with the text windows until
// the next key, and the menu then goes on.
TEST_F(ChoiceTest, TheRightButtonHidesTheBoxWithMouseThree) {
    Settings.mouse = 3;
    Queue({{0, "one"}, {0, "two"}});
    static s32 hidden_box = -1, hidden_windows = -1;
    RightClick(50);
    Later(kBoxRevealMs + 100, +[] {
        hidden_box = ChoiceBoxClosed;
        hidden_windows = TextWindowHidden;
    });
    Key(150, VK_SPACE);
    Key(300, VK_DOWN);
    Key(400, VK_RETURN);
    EXPECT_EQ(RunChoiceMenu(MainWindow, 2, 0, 0), 0);
    EXPECT_EQ(hidden_box, 2);
    EXPECT_EQ(hidden_windows, 1);
    EXPECT_EQ(TextWindowHidden, 0);
    EXPECT_GE(backend().Now(), At(400));
}

TEST_F(ChoiceTest, ASystemScreenInterruptsWithMinusOne) {
    Queue({{0, "one"}, {0, "two"}});
    Later(kBoxRevealMs + 60, +[] { WaitCancelFlag = 1; });
    EXPECT_EQ(RunChoiceMenu(MainWindow, 2, 1, 0), -1);
    EXPECT_EQ(WaitCancelFlag, 0);
    EXPECT_EQ(MenuWaitState, 0);
    EXPECT_EQ(ChoiceBoxClosed, 2);
}

// Stopping gives the row count, never a row: with six rows, the 4 that a
// stop once gave would be a real choice.
TEST_F(ChoiceTest, AStopDuringTheWaitGivesTheRowCount) {
    Queue({{0, "1"}, {0, "2"}, {0, "3"}, {0, "4"}, {0, "5"}, {0, "6"}});
    Later(kBoxRevealMs + 60, +[] { EngineState = 3; });
    EXPECT_EQ(RunChoiceMenu(MainWindow, 6, 0, 0), 6);
    EngineState = 0;
    EXPECT_EQ(ChoiceBoxClosed, 2);
    EXPECT_EQ(MenuWaitState, 0);
}

// The hover follows the pointer: the row under it is drawn in the hover
// band, the one it left goes back to normal; a message box clears it.
TEST_F(ChoiceTest, HoverFollowsThePointer) {
    Queue({{0, "one"}, {0, "two"}, {0, "three"}});
    backend().ScheduleMove(At(50), RowCentre(3, 5, 0).x, RowCentre(3, 5, 0).y);
    backend().ScheduleMove(At(100), RowCentre(3, 5, 2).x, RowCentre(3, 5, 2).y);
    static u32 seen[3];
    static u32 cleared;
    Later(kBoxRevealMs + 150, +[] {
        for (s32 r = 0; r < 3; ++r) seen[r] = PixelAt(ChoiceBoxImage, 10, 49 * r + 5);
        ClearChoiceHover(MainWindow);
        cleared = PixelAt(ChoiceBoxImage, 10, 49 * 2 + 5);
        WaitCancelFlag = 1;
    });
    EXPECT_EQ(RunChoiceMenu(MainWindow, 3, 0, 0), -1);
    EXPECT_EQ(seen[0], SkinColour(0, 0, 10));
    EXPECT_EQ(seen[1], SkinColour(0, 0, 10));
    EXPECT_EQ(seen[2], SkinColour(1, 0, 10));
    EXPECT_EQ(cleared, SkinColour(0, 0, 10));
}

}  // namespace
}  // namespace velmora
