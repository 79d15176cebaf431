// The in-game message box: its geometry and the popup's fitting rule, the box
// drawn over the scene from a generated skin and button sheet, and the
// answers the loop gives for keys and clicks on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "frame/startup.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "support/call_later.h"
#include "support/engine_env.h"
#include "support/fake_glyphs.h"
#include "support/image_pixels.h"
#include "text/message_box.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using namespace platform;
using testing::Later;
using testing::PixelAt;
using testing::SetPixelAt;
constexpr auto Pattern = testing::PatternColour;
constexpr auto Near = testing::NearColour;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    ForEachPopupLine(text.c_str(), [&](const char* p, s32 n) { out.emplace_back(p, static_cast<size_t>(n)); });
    return out;
}

TEST(MessageBoxGeometry, LinesAreCutAt48BytesAndNeverInsideACharacter) {
    const std::string a = Utf8ToSjis("あ");
    EXPECT_EQ(Lines(std::string(60, 'x')), (std::vector<std::string>{std::string(48, 'x'), std::string(12, 'x')}));
    // A character that would straddle byte 48 moves whole to the next line.
    EXPECT_EQ(Lines(std::string(47, 'x') + a + "y"),
              (std::vector<std::string>{std::string(47, 'x'), a + "y"}));
    // Newlines cut, and spaces and newlines before a line are skipped.
    EXPECT_EQ(Lines("  one\n\n two\n"), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(Lines(" \n ").empty());
}

TEST(MessageBoxGeometry, Sizes) {
    struct Case {
        const char* text;
        s32 kind;
        Size box;
    };
    const Case cases[] = {
        {"0123456789", kBoxOk, {160, 98}},            // 120 x 30 -> 120 x 88
        {"ok?", kBoxOkCancel, {240, 98}},             // the width grows to 200
        {"ok?", kBoxYesNoCancel, {344, 98}},          // 304
        {"a\nb\nc", kBoxYesNo, {240, 154}},           // three lines: 84 + 58 = 142 -> 144
        {"0123456789012345678901234567", kBoxYesNo, {376, 98}},  // 336 wide
    };
    for (const Case& c : cases) {
        const Size s = MessageBoxSize(c.text, c.kind);
        EXPECT_EQ(s.width, c.box.width) << c.text;
        EXPECT_EQ(s.height, c.box.height) << c.text;
    }
    for (s32 refused : {2, 5, -1}) EXPECT_EQ(MessageBoxSize("x", refused).width, 0);
    // Buttons: one centred; two centred on the halves; three with one in the middle.
    EXPECT_EQ(BoxButtonLeft(160, 1, 0), 32);
    EXPECT_EQ(BoxButtonLeft(240, 2, 0) + 48, 60);
    EXPECT_EQ(BoxButtonLeft(240, 2, 1) + 48, 180);
    EXPECT_EQ(BoxButtonLeft(344, 3, 1), 124);
}

TEST(MessageBoxGeometry, TheFittingRule) {
    struct Case {
        Point at;
        Size size;
        s32 offset;
        Point fitted;
    };
    const Case cases[] = {
        {{320, 251}, {160, 98}, 0, {320, 251}},   // a centred box stays
        {{100, 100}, {80, 40}, 32, {100, 132}},   // below the pointer
        {{760, 100}, {80, 40}, 32, {680, 132}},   // flips left of the pointer
        {{100, 580}, {80, 40}, 32, {100, 540}},   // flips above it
        {{500, 100}, {600, 40}, 0, {200, 100}},   // too wide to flip, right of the middle
        {{300, 100}, {600, 40}, 0, {0, 100}},     // too wide, left of the middle
        {{10, 500}, {80, 560}, 0, {10, 40}},      // too tall, below the middle
    };
    for (const Case& c : cases) {
        const Point p = FitPopupOnCanvas(c.at, c.size, c.offset);
        EXPECT_EQ(p, c.fitted) << c.at.x << "," << c.at.y;
    }
}

// The skin's cell (column c, row r) is red 0x40 c + 0x20, green 0x40 r +
// 0x20; its top-left pixel is transparent. The button sheet's cell of
// picture p and state s is blue 0x40 + 0x20 p, green 0x50 s.
constexpr u32 SkinColour(s32 c, s32 r) {
    return 0xFF000000u | static_cast<u32>(0x40 * c + 0x20) << 16 | static_cast<u32>(0x40 * r + 0x20) << 8;
}
constexpr u32 SheetColour(s32 picture, s32 state) {
    return 0xFF000000u | static_cast<u32>(0x50 * state) << 8 | static_cast<u32>(0x40 + 0x20 * picture);
}

class MessageBoxTest : public ::testing::Test {
public:
    static HeadlessBackend::Options Options() {
        HeadlessBackend::Options o;
        o.start_ms = 5000;
        o.spin_limit = 1000;
        return o;
    }

    void SetUp() override {
        CopyText(GameFolder, sizeof GameFolder, env_.game_folder().c_str());
        CopyText(DataFolder, sizeof DataFolder, env_.game_folder().c_str());
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindows(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf})
            ASSERT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        for (s32 y = 0; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x) SetPixelAt(*SurfaceImage(kSurfaceMainBuf), x, y, Pattern(x, y));
        Settings.mouseauto = 0;
        MinimiseState = 0;
        EngineState = 0;
        MakeHelpPictures();
        ShowWindow(MainWindow, SW_SHOW);
        SetActiveWindow(MainWindow);
        SetFocus(MainWindow);
        PresentRect(0, 0, 800, 600, 1);
        MoveCursor(Point{5, 590});
    }

    void TearDown() override {
        ResetMessageBox();
        for (s32 i = 0; i < 2; ++i) {
            ReleaseImage(&HelpPageImages[i]);
            HelpPageIds[i] = -1;
        }
        DestroyAllSurfaces(MainWindow);
        DestroyWindow(MainWindow);
        ResetCanvas();
    }

    static void MakeHelpPictures() {
        Image& skin = HelpPageImages[0];
        ASSERT_EQ(CreateImage(&skin, 24, 24, 4), 1);
        for (s32 y = 0; y < 24; ++y)
            for (s32 x = 0; x < 24; ++x)
                SetPixelAt(skin, x, y, x == 0 && y == 0 ? 0u : SkinColour(x / 8, y / 8));
        Image& sheet = HelpPageImages[1];
        ASSERT_EQ(CreateImage(&sheet, 4 * 96, 3 * 34, 4), 1);
        for (s32 y = 0; y < 3 * 34; ++y)
            for (s32 x = 0; x < 4 * 96; ++x) SetPixelAt(sheet, x, y, SheetColour(x / 96, y / 34));
        HelpPageIds[0] = 0;
        HelpPageIds[1] = 1;
    }

    HeadlessBackend& backend() { return env_.backend(); }
    u32 At(u32 ms) { return backend().Now() + ms; }

    static void MoveCursor(Point canvas) {
        ClientToScreen(MainWindow, &canvas);
        SetCursorPos(canvas.x, canvas.y);
    }
    void Key(u32 at, u32 vk) {
        backend().ScheduleKey(At(at), vk, true);
        backend().ScheduleKey(At(at + 20), vk, false);
    }
    void Button(u32 at, u32 vk, Point canvas) {
        backend().ScheduleButton(At(at), vk, true, canvas.x, canvas.y);
        backend().ScheduleButton(At(at + 10), vk, false, canvas.x, canvas.y);
    }
    // Lets whatever was scheduled happen, so the next box starts clean.
    void Drain() {
        while (backend().PendingEvents() != 0) {
            SleepFor(5);
            PumpOnceAndCheckQuit(MainWindow);
        }
    }
    // The middle of button i of a box of this kind for "ok?".
    static Point ButtonCentre(s32 kind, s32 i) {
        const Size s = MessageBoxSize("ok?", kind);
        const s32 n = kind == kBoxOk ? 1 : kind == kBoxYesNoCancel ? 3 : 2;
        return Point{(800 - s.width) / 2 + BoxButtonLeft(s.width, n, i) + 48, (600 - s.height) / 2 + s.height - 25};
    }

    testing::EngineEnv env_{Options()};
    testing::FakeGlyphSource glyphs_;
};

TEST_F(MessageBoxTest, KindAndInputToResult) {
    struct Case {
        const char* name;
        s32 kind;
        s32 interruptible;
        void (*input)(MessageBoxTest* t, s32 kind);
        s32 result;
    };
    auto esc = +[](MessageBoxTest* t, s32) { t->Key(30, VK_ESCAPE); };
    auto numpad0 = +[](MessageBoxTest* t, s32) { t->Key(30, VK_NUMPAD0); };
    auto right = +[](MessageBoxTest* t, s32) { t->Button(30, VK_RBUTTON, Point{5, 590}); };
    auto click_first = +[](MessageBoxTest* t, s32 k) { t->Button(30, VK_LBUTTON, ButtonCentre(k, 0)); };
    auto enter_on_first = +[](MessageBoxTest* t, s32 k) {
        t->backend().ScheduleMove(t->At(10), ButtonCentre(k, 0).x, ButtonCentre(k, 0).y);
        t->Key(30, VK_RETURN);
    };
    // Without a focused button Enter and Space do nothing; Esc ends it later.
    auto enter_unfocused = +[](MessageBoxTest* t, s32) {
        t->Key(30, VK_RETURN);
        t->Key(60, VK_SPACE);
        t->Key(120, VK_ESCAPE);
    };
    auto key_n = +[](MessageBoxTest* t, s32) { t->Key(30, 'N'); };
    auto key_o = +[](MessageBoxTest* t, s32) { t->Key(30, 'O'); };
    // Pressed on the first button and released off every button: no choice.
    auto release_off = +[](MessageBoxTest* t, s32 k) {
        const Point on = ButtonCentre(k, 0);
        t->backend().ScheduleButton(t->At(30), VK_LBUTTON, true, on.x, on.y);
        t->backend().ScheduleMove(t->At(35), 5, 590);
        t->backend().ScheduleButton(t->At(40), VK_LBUTTON, false, 5, 590);
        t->Key(120, VK_ESCAPE);
    };
    auto arrows = +[](MessageBoxTest* t, s32) {
        t->Key(30, VK_LEFT);  // from none to the first, then the last
        t->Key(70, VK_LEFT);
        t->Key(110, VK_RETURN);
    };
    auto leave = +[](MessageBoxTest*, s32) { Later(30, [] { EngineState = 2; }); };
    auto stop = +[](MessageBoxTest*, s32) { Later(30, [] { EngineState = 3; }); };
    const Case cases[] = {
        {"esc", kBoxOkCancel, 0, esc, 2},
        {"esc", kBoxYesNoCancel, 0, esc, 2},
        {"esc", kBoxYesNo, 0, esc, 7},
        {"esc", kBoxOk, 0, esc, 1},
        {"numpad0", kBoxYesNo, 0, numpad0, 7},
        {"right click", kBoxOkCancel, 0, right, 2},
        {"right click", kBoxYesNoCancel, 0, right, 2},
        {"click", kBoxYesNoCancel, 0, click_first, 6},
        {"click", kBoxOkCancel, 0, click_first, 1},
        {"enter on a button", kBoxYesNo, 0, enter_on_first, 6},
        {"enter without focus", kBoxOkCancel, 0, enter_unfocused, 2},
        {"hotkey", kBoxYesNoCancel, 0, key_n, 7},
        {"hotkey", kBoxOkCancel, 0, key_o, 1},
        {"release off a button", kBoxYesNo, 0, release_off, 7},
        {"arrows", kBoxYesNoCancel, 0, arrows, 2},
        {"leave request", kBoxOkCancel, 1, leave, 2},
        {"stop", kBoxYesNo, 0, stop, 0},
        {"stop", kBoxOk, 0, stop, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        EngineState = 0;
        MoveCursor(Point{5, 590});
        c.input(this, c.kind);
        const u32 start = backend().Now();
        const s32 result = ShowInGameMessageBox(MainWindow, "ok?", c.kind, c.interruptible);
        EXPECT_EQ(result, c.result);
        EXPECT_LT(backend().Now() - start, 1000u);
        EXPECT_EQ(PopupState, 0);
        EXPECT_EQ(MessageBoxOpen, 0);
        Drain();
    }
}

TEST_F(MessageBoxTest, ABoxThatIsNotInterruptibleOutlastsALeaveRequest) {
    Later(30, [] { EngineState = 2; });
    Key(200, 'C');
    EXPECT_EQ(ShowInGameMessageBox(MainWindow, "ok?", kBoxOkCancel, 0), 2);
    // The leave request did not end it: the Cancel key did, 200 ms on.
    EXPECT_GE(backend().Now(), 5200u);
}

TEST_F(MessageBoxTest, RefusedBoxesShowNothing) {
    for (s32 kind : {2, 5}) EXPECT_EQ(ShowInGameMessageBox(MainWindow, "ok?", kind, 0), -1);
    EXPECT_EQ(ShowInGameMessageBox(MainWindow, " \n", kBoxOk, 0), -1);
    ReleaseImage(&HelpPageImages[1]);
    HelpPageIds[1] = -1;  // and the help archive has no sheet
    EXPECT_EQ(ShowInGameMessageBox(MainWindow, "ok?", kBoxOk, 0), -1);
    EXPECT_EQ(PopupState, 0);
    EXPECT_EQ(MessageBoxOpen, 0);
}

TEST_F(MessageBoxTest, OverASceneItIsTheComposedCanvas) {
    struct Seen {
        bool drawn = false;
        bool matches = false;
        u32 corner = 0, edge = 0, centre = 0, button = 0;
    };
    static Seen seen;
    seen = Seen{};
    // Looks at the window while the box waits, then answers it.
    Later(50, [] {
        seen.drawn = PopupState == 2;
        Image composed;
        if (CreateImage(&composed, 800, 600, 3) == 0) return;
        ComposeFrame(composed, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
        const WindowPicture* shown = GetWindowPicture(MainWindow);
        s32 differing = shown == nullptr ? 1 : 0;
        for (s32 y = 0; shown != nullptr && y < 600; ++y)
            for (s32 x = 0; x < 800; ++x)
                if ((shown->pixels[static_cast<size_t>(y) * shown->width + x] & 0xFFFFFF) != PixelAt(composed, x, y))
                    ++differing;
        seen.matches = differing == 0;
        const s32 x = PopupSurface.x, y = PopupSurface.y;
        seen.corner = PixelAt(composed, x, y);
        seen.edge = PixelAt(composed, x + 100, y + 3);
        seen.centre = PixelAt(composed, x + 20, y + 20);
        seen.button = PixelAt(composed, x + BoxButtonLeft(160, 1, 0) + 1, y + 98 - 42 + 1);
        ReleaseImage(&composed);
    });
    Key(100, VK_ESCAPE);
    EXPECT_EQ(ShowInGameMessageBox(MainWindow, "0123456789", kBoxOk, 0), 1);
    EXPECT_TRUE(seen.drawn);
    EXPECT_TRUE(seen.matches);
    const s32 x = (800 - 160) / 2, y = (600 - 98) / 2;
    EXPECT_EQ(seen.corner, Pattern(x, y));  // the skin's transparent pixel
    EXPECT_TRUE(Near(seen.edge, SkinColour(1, 0) & 0xFFFFFF));
    EXPECT_TRUE(Near(seen.centre, SkinColour(1, 1) & 0xFFFFFF));
    EXPECT_TRUE(Near(seen.button, SheetColour(0, 0) & 0xFFFFFF));
    // Closed, the scene shows again.
    UpdateWindow(MainWindow);
    const WindowPicture* shown = GetWindowPicture(MainWindow);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pixels[static_cast<size_t>(y + 20) * shown->width + x + 20] & 0xFFFFFF, Pattern(x + 20, y + 20));
}

TEST_F(MessageBoxTest, ConfirmAndNoticeAskThroughTheBox) {
    Key(30, 'O');
    EXPECT_EQ(ConfirmAction(MainWindow, 0), 1);
    Drain();
    Key(30, 'C');
    EXPECT_EQ(ConfirmAction(MainWindow, 0), 2);
    Drain();
    const u32 start = backend().Now();
    Key(30, VK_RETURN);  // no focus: Enter alone does nothing
    Key(80, 'O');
    EXPECT_EQ(ShowNotice(MainWindow, 1), 1);
    EXPECT_GE(backend().Now(), start + 80);
}

}  // namespace
}  // namespace velmora
