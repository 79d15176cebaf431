// Script buttons on the headless backend with the real main window: the
// pictures each kind draws from a generated sheet, slider fills, thumbnails
// from a generated save-page strip, and the button menu driven by scripted
// keys, clicks and drags on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "media/sound_ids.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/save_pages.h"
#include "script/variables.h"
#include "support/call_later.h"
#include "support/image_pixels.h"
#include "text/button_screen.h"
#include "text/buttons.h"
#include "text/system_buttons.h"
#include "text/text_env.h"

namespace velmora {
namespace {

using namespace platform;
using testing::J;
using testing::Later;
using testing::PixelAt;
using testing::SetPixelAt;
// Gives an assertion result and not a plain bool, so ShowsSheet can add the position of a mismatch
// to it.
constexpr auto Near = testing::NearColour;

// One flat colour for the button screen, so pixels restored from it stand out from both the sheet
// and the pattern in the main buffer.
constexpr u32 kScreenColour = 0x304050;
// With these sizes x / 4 and y / 2 stay below 256, so each fits its colour byte in SheetColour.
constexpr s32 kSheetWidth = 1000;
constexpr s32 kSheetHeight = 400;
constexpr s32 kClearRows = 300;  // sheet rows from here on are transparent

// Every sheet pixel tells where it came from: red the column / 4, green the
// row / 2.
u32 SheetColour(s32 x, s32 y) { return static_cast<u32>(x / 4) << 16 | static_cast<u32>(y / 2) << 8 | 0x80; }

// Fixture with three sources that can be told apart: a sheet whose colours encode their position,
// a flat button screen, and a pattern in the main buffer. A pixel read back thus shows whether a
// button was drawn, the screen restored, or nothing touched. Several tests call SetUp again for
// each case to get fresh pixels and an empty button table.
class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateImage(&ButtonHighlightImage, kSheetWidth, kSheetHeight, 4), 1);
        for (s32 y = 0; y < kSheetHeight; ++y)
            for (s32 x = 0; x < kSheetWidth; ++x)
                SetPixelAt(ButtonHighlightImage, x, y, y >= kClearRows ? 0 : 0xFF000000u | SheetColour(x, y));
        ASSERT_EQ(CreateImage(&ButtonScreenImage, 800, 600, 3), 1);
        testing::FillImage(ButtonScreenImage, kScreenColour);
        // The main buffer starts with the pattern and not the screen colour, so an area that was
        // never drawn is recognisable.
        for (s32 y = 0; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x) SetPixelAt(Main(), x, y, testing::PatternColour(x, y));
        // Hints are on by default here; a case that needs them off must change this after SetUp.
        Settings.hint = 1;
        Settings.mouse = 0;
        PointerZone = 0;
        ClearButtonTable();
        // Parks the pointer outside the button rectangles of these tests, so no button starts out
        // hovered.
        MoveTo(Point{790, 590});
    }
    void TearDown() override {
        ReleaseImage(&ButtonHighlightImage);
        ReleaseImage(&ButtonScreenImage);
        // The thumbnail test sets this by hand; left behind, it would make later tests look as if
        // a menu were waiting.
        MenuWaitState = 0;
    }

    static const Image& Main() { return *SurfaceImage(kSurfaceMainBuf); }
    HeadlessBackend& backend() { return env_.backend(); }

    // The hit rectangle as the region command sets it, then the picture.
    static void Region(s32 i, Rect r, u32 flags = 0) {
        // The table keeps a corner and a size, while the tests pass left, top, right and bottom.
        // Nothing is drawn here.
        ButtonTable[i].flags = flags;
        ButtonTable[i].hitX = r.left;
        ButtonTable[i].hitY = r.top;
        ButtonTable[i].hitW = r.right - r.left;
        ButtonTable[i].hitH = r.bottom - r.top;
    }
    static void ImageButton(s32 i, Rect r, s32 enabled = 1, u32 flags = 0) {
        // The flags have to be in place before the definition draws: a hint-only button is left
        // out when hints are off.
        Region(i, r, flags);
        DefineImageButton(MainWindow, i, enabled, Point{r.left, r.top}, Point{0, 0},
                          Size{r.right - r.left, r.bottom - r.top});
    }
    static void Slider(s32 i, Rect r, s32 value, s32 minimum, s32 maximum) {
        // The hit rectangle equals the drawn picture, so pointer positions in the drag tests
        // translate directly into slider positions.
        Region(i, r);
        DefineSlider(MainWindow, i, 1, value, minimum, maximum, Point{r.left, r.top}, Point{0, 0},
                     Size{r.right - r.left, r.bottom - r.top});
    }

    // Whether the w x h area at `at` shows the sheet's picture at `source`.
    static ::testing::AssertionResult ShowsSheet(Point at, Point source, s32 w, s32 h) {
        // Stops at the first pixel that differs and names its canvas position, so a failure shows
        // where the picture went wrong.
        for (s32 y = 0; y < h; ++y)
            for (s32 x = 0; x < w; ++x) {
                ::testing::AssertionResult r =
                    Near(PixelAt(Main(), at.x + x, at.y + y), SheetColour(source.x + x, source.y + y));
                if (!r) return r << " at " << at.x + x << ", " << at.y + y;
            }
        return ::testing::AssertionSuccess();
    }
    // Exact comparison, unlike ShowsSheet: untouched pixels have not been through any drawing.
    static bool ShowsPattern(Rect r) {
        for (s32 y = r.top; y < r.bottom; ++y)
            for (s32 x = r.left; x < r.right; ++x)
                if (PixelAt(Main(), x, y) != testing::PatternColour(x, y)) return false;
        return true;
    }

    static void MoveTo(Point canvas) {
        // SetCursorPos wants screen coordinates, so the canvas point is converted first.
        ClientToScreen(MainWindow, &canvas);
        SetCursorPos(canvas.x, canvas.y);
    }
    // Times count from the virtual clock's present moment, so events must be scheduled right
    // before the menu that is to receive them.
    u32 At(u32 ms) { return backend().Now() + ms; }
    void Key(u32 at, u32 vk) {
        // Held for 20 ms; the key tests space their keys 50 ms apart, so one key is up before the
        // next goes down.
        backend().ScheduleKey(At(at), vk, true);
        backend().ScheduleKey(At(at + 20), vk, false);
    }
    void Click(u32 at, Point p, u32 vk = VK_LBUTTON) {
        backend().ScheduleButton(At(at), vk, true, p.x, p.y);
        backend().ScheduleButton(At(at + 20), vk, false, p.x, p.y);
    }
    // Ends a menu that nothing else ends.
    static void StopLater(u32 ms) {
        // State 3 makes the menu return -1. The test has to set EngineState back to 0 afterwards,
        // or the next menu would start in the stopped state.
        Later(ms, [] { EngineState = 3; });
    }

    // With 10 as first, the tests see the number of the chosen button, 10 for a right-button
    // cancel, 0 when a system screen ends the wait and -1 for a stop.
    s32 Run(s32 first, s32 right_cancel = 0) { return RunButtonMenu(MainWindow, first, 1, right_cancel, 0); }

    testing::TextEnv env_;
};

// Drawing -----------------------------------------------------------------

TEST_F(ButtonsTest, EachKindDrawsItsStatePicture) {
    struct Case {
        const char* what;
        void (*define)();
        s32 state;  // the column drawn, -1 for nothing
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case. State
    // pictures lie side by side in the sheet: column 3 of an 80-pixel button begins at x = 240.
    const Case cases[] = {
        {"enabled image button", [] { ImageButton(3, Rect{100, 100, 180, 140}); }, 0},
        {"disabled image button", [] { ImageButton(3, Rect{100, 100, 180, 140}, 0); }, 3},
        {"enabled toggle",
         [] { DefineToggleButton(MainWindow, 3, 1, Point{100, 100}, Point{0, 0}, Size{80, 40}); }, 0},
        {"disabled toggle looks pressed",
         [] { DefineToggleButton(MainWindow, 3, 0, Point{100, 100}, Point{0, 0}, Size{80, 40}); }, 2},
        {"state picture", [] { DefineStateImage(MainWindow, 3, 1, Point{100, 100}, Point{0, 0}, Size{80, 40}); }, 1},
        {"hint-only with hints off", [] {
             // Set inside the definition because SetUp, called just before it, switches hints on
             // again.
             Settings.hint = 0;
             ImageButton(3, Rect{100, 100, 180, 140}, 1, kButtonHintOnly);
         }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings back the pattern, so the picture of the case before cannot pass for this one.
        SetUp();
        c.define();
        if (c.state < 0) {
            EXPECT_TRUE(ShowsPattern(Rect{100, 100, 180, 140}));
            continue;
        }
        EXPECT_TRUE(ShowsSheet(Point{100, 100}, Point{80 * c.state, 0}, 80, 40));
        // After a restored scene the button comes back as it was.
        for (s32 y = 100; y < 140; ++y)
            for (s32 x = 100; x < 180; ++x) SetPixelAt(Main(), x, y, 0);
        // The area was blacked out above, so the picture can only be there if the redraw
        // remembered the button's state.
        RedrawAllButtons(MainWindow);
        EXPECT_TRUE(ShowsSheet(Point{100, 100}, Point{80 * c.state, 0}, 80, 40));
    }
}

// A sheet with alpha is drawn over the button screen's own pixels, so a
// clear picture shows the screen and not what was drawn there before.
TEST_F(ButtonsTest, AClearPictureShowsTheButtonScreenBehind) {
    Region(3, Rect{100, 100, 180, 140});
    // The source starts at the first transparent sheet row. The area therefore shows the button
    // screen's colour up to its last pixel (179, 139), while (180, 140) just outside keeps the
    // pattern.
    DefineImageButton(MainWindow, 3, 1, Point{100, 100}, Point{0, kClearRows}, Size{80, 40});
    EXPECT_EQ(PixelAt(Main(), 100, 100), kScreenColour);
    EXPECT_EQ(PixelAt(Main(), 179, 139), kScreenColour);
    EXPECT_EQ(PixelAt(Main(), 180, 140), testing::PatternColour(180, 140));
}

TEST_F(ButtonsTest, SliderFillsHeldWithinThePicture) {
    struct Case {
        const char* what;
        s32 w, h, value, minimum, maximum;
        s32 filled;
    };
    // The fill is the size times (value - minimum) / (maximum - minimum), held between 0 and the
    // full length. For 25 in 0 to 100 that is 200 * 25 / 100 = 50; in the reversed range (75 -
    // 100) / (0 - 100) is a quarter too. An empty range gives 0.
    const Case cases[] = {
        {"horizontal at a quarter", 200, 20, 25, 0, 100, 50},
        {"vertical at a quarter", 20, 200, 25, 0, 100, 50},
        {"horizontal, reversed range", 200, 20, 75, 100, 0, 50},
        {"above the range", 200, 20, 150, 0, 100, 200},
        {"below the range", 20, 200, -50, 0, 100, 0},
        {"no range", 200, 20, 40, 40, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slider(9, Rect{100, 100, 100 + c.w, 100 + c.h}, c.value, c.minimum, c.maximum);
        // Only the drawing is limited: a value of 150 in a range up to 100 is kept as given.
        EXPECT_EQ(GetSliderValue(9), c.value);
        const s32 d = c.filled;
        // The longer side decides the direction, as the definition takes no argument for it.
        if (c.w > c.h) {
            // The left d pixels from the first picture, the rest from the second at its column d.
            if (d > 0) {
                EXPECT_TRUE(ShowsSheet(Point{100, 100}, Point{0, 0}, d, c.h));
            }
            if (d < c.w) {
                // At a quarter this is 150 pixels from sheet column 200 + 50 = 250, so the second
                // picture continues at the same offset and does not start over.
                EXPECT_TRUE(ShowsSheet(Point{100 + d, 100}, Point{c.w + d, 0}, c.w - d, c.h));
            }
        } else {
            // The bottom d rows from the second picture, the top from the first.
            if (d > 0) {
                // A vertical slider fills from the bottom: at a quarter, the lowest 50 rows come
                // from row 150 of the second picture, whose column starts at 20.
                EXPECT_TRUE(ShowsSheet(Point{100, 100 + c.h - d}, Point{c.w, c.h - d}, c.w, d));
            }
            if (d < c.h) {
                EXPECT_TRUE(ShowsSheet(Point{100, 100}, Point{0, 0}, c.w, c.h - d));
            }
        }
    }
}

TEST_F(ButtonsTest, LabelsAreCentredAndGreyWhenDisabled) {
    std::snprintf(ButtonTextTable[5], kButtonTextSize, "%s", J("音量").c_str());
    SetMessageLine(5, MessageLineRef::Button(5));
    for (s32 enabled : {1, 0}) {
        SCOPED_TRACE(enabled);
        SetUp();
        // Blacks out the label area, so that what is not black afterwards was drawn by the label.
        for (s32 y = 200; y < 260; ++y)
            for (s32 x = 100; x < 300; ++x) SetPixelAt(Main(), x, y, 0);
        DefineTextLabel(MainWindow, 5, enabled, "", Point{100, 200}, Size{200, 60});
        // Four bytes of 12 pixels centred in 200, 24 lines in 60.
        u32 brightest = 0;
        // Starts inside out, so the first text pixel sets all four edges.
        Rect ink{800, 600, 0, 0};
        for (s32 y = 200; y < 260; ++y)
            for (s32 x = 100; x < 300; ++x) {
                const u32 p = PixelAt(Main(), x, y);
                // The cleared ground and the dark 0x202020 pixels are left out, so the box
                // measures the bright part of the glyphs.
                if (p == 0 || p == 0x202020) continue;
                brightest = std::max(brightest, p);
                ink = Rect{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                           std::max(ink.bottom, y + 1)};
            }
        EXPECT_TRUE(Near(brightest, enabled != 0 ? 0xFFFFFFu : 0xBEBEBEu));
        // The text is 4 * 12 = 48 wide, so it starts (200 - 48) / 2 = 76 from the left and (60 -
        // 24) / 2 = 18 from the top. The glyphs may be smaller than their cells, hence bounds and
        // not exact edges.
        EXPECT_GE(ink.left, 100 + 76);
        EXPECT_LE(ink.right, 100 + 76 + 48);
        EXPECT_GE(ink.top, 200 + 18);
        EXPECT_LE(ink.bottom, 200 + 18 + 24);
    }
}

TEST_F(ButtonsTest, ThumbnailsFollowTheHoverFromTheStrip) {
    // Ten thumbnails of 160 x 120 in a row.
    ASSERT_EQ(CreateSurface(MainWindow, 1600, 120, 24, kSurfaceSaveListBuf), 1);
    const Image& strip = *SurfaceImage(kSurfaceSaveListBuf);
    for (s32 y = 0; y < 120; ++y)
        for (s32 x = 0; x < 1600; ++x) SetPixelAt(strip, x, y, 0x100000u * static_cast<u32>(x / 160 + 1) + 7);
    // Each slot gets its own red level: slot 2 is filled with 0x300007, the value looked for
    // below.
    ImageButton(3, Rect{100, 100, 180, 140});
    ImageButton(4, Rect{100, 200, 180, 240});
    ImageButton(5, Rect{100, 300, 180, 340});
    // The entry for button 3 asks for slot 2 at (500, 50). Those for buttons 4 and 5 name no slot
    // of the strip, and entry 99 is not a button here but the reference that decides what happens
    // when the hover leaves.
    ThumbnailButtonTable[3] = ThumbnailButton{2, 500, 50};
    ThumbnailButtonTable[4] = ThumbnailButton{12, 500, 50};  // past the strip's ten slots
    ThumbnailButtonTable[5] = ThumbnailButton{-1, 500, 50};
    ThumbnailButtonTable[99] = ThumbnailButton{-100, 500, 50};
    MenuWaitState = 2;
    ShownSlotThumbnail = -100;

    DrawScriptButton(MainWindow, 3, kButtonHover, 1);
    // This holds the button's number, 3, and not the strip slot, 2.
    EXPECT_EQ(ShownSlotThumbnail, 3);
    EXPECT_EQ(PixelAt(Main(), 500, 50), 0x300007u);
    // The last pixel of the thumbnail: 500 + 160 - 1 and 50 + 120 - 1. The next one diagonally
    // must still be pattern.
    EXPECT_EQ(PixelAt(Main(), 659, 169), 0x300007u);
    EXPECT_EQ(PixelAt(Main(), 660, 170), testing::PatternColour(660, 170));
    EXPECT_EQ(PixelAt(*SurfaceImage(kSurfaceBackBuf), 500, 50), 0x300007u);

    // Plain again: the button screen comes back where the thumbnail was.
    DrawScriptButton(MainWindow, 3, kButtonNormal, 1);
    EXPECT_EQ(ShownSlotThumbnail, -1);
    EXPECT_EQ(PixelAt(Main(), 580, 110), kScreenColour);

    // A marker inside the thumbnail area: if hovering a button without a usable slot drew or
    // restored anything there, it would be gone.
    SetPixelAt(Main(), 580, 110, 0x123456);
    for (s32 i : {4, 5}) {
        SCOPED_TRACE(i);
        DrawScriptButton(MainWindow, i, kButtonHover, 1);
        EXPECT_EQ(ShownSlotThumbnail, -1);
        EXPECT_EQ(PixelAt(Main(), 580, 110), 0x123456u);
    }

    // Reference slot -1 keeps a shown thumbnail when the hover leaves.
    DrawScriptButton(MainWindow, 3, kButtonHover, 1);
    // With -100 here the plain button restored the screen; with -1 the same call leaves the
    // thumbnail and its record alone.
    ThumbnailButtonTable[99].slot = -1;
    DrawScriptButton(MainWindow, 3, kButtonNormal, 1);
    EXPECT_EQ(ShownSlotThumbnail, 3);
    EXPECT_EQ(PixelAt(Main(), 580, 110), 0x300007u);
}

TEST(ButtonTables, ClearingFromAnIndexStaysInTheTables) {
    struct Case {
        s32 from;
        s32 first_cleared;
    };
    // The start index is held to the tables: -5 clears from 0, and 150 clears nothing.
    for (const Case c : {Case{-5, 0}, Case{40, 40}, Case{150, 100}}) {
        SCOPED_TRACE(c.from);
        // Puts values in all three tables that differ from the cleared ones, so both a missed and
        // a surplus entry show up.
        for (s32 i = 0; i < kScriptButtonCount; ++i) {
            ButtonTable[i].type = kButtonFourStates;
            SliderTable[i].value = 7;
            ThumbnailButtonTable[i].slot = 3;
        }
        ClearButtonsFrom(c.from);
        for (s32 i = 0; i < kScriptButtonCount; ++i) {
            const bool cleared = i >= c.first_cleared;
            EXPECT_EQ(ButtonTable[i].type, cleared ? kButtonHitRegion : kButtonFourStates) << i;
            EXPECT_EQ(SliderTable[i].value, cleared ? 0 : 7) << i;
            // Thumbnail entry 99 survives even a clear from 0, because it holds the reference slot
            // and not a button's own thumbnail.
            EXPECT_EQ(ThumbnailButtonTable[i].slot, cleared && i < 99 ? 0 : 3) << i;
        }
    }
    EXPECT_EQ(ButtonMenu.focus, -1);
}

TEST(ButtonTables, VolumeLabels) {
    struct Case {
        s32 category, level;
        const char* text;
    };
    // Levels 0 and 100 become words, others full-width digits without padding. Categories outside
    // 0 to 3 have no label, and the function reports that by returning false.
    const Case cases[] = {
        {0, 0, "総音量：最小"},   {1, 100, "ＢＧＭ音量：最大"}, {2, 35, "効果音音量：３５"},
        {3, 7, "音声音量：７"},   {4, 50, nullptr},             {-1, 50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        if (c.category >= 0) SetCategoryVolume(c.category, c.level);
        char text[kVolumeLabelSize];
        EXPECT_EQ(FormatSliderVolumeLabel(c.category, text), c.text != nullptr);
        // The buffer starts uninitialised, so it is read only when a label was written.
        if (c.text != nullptr) {
            EXPECT_EQ(std::string(text), J(c.text));
        }
    }
    // This test has no fixture to clean up after it, and the volumes it set are global.
    ResetSoundIdsState();
}

// The menu -----------------------------------------------------------------

class ButtonMenuTest : public ButtonsTest {
protected:
    // One button of every kind the menu has to tell apart. The keys can reach 3, 4 and 7, with 4
    // dropping out when hints are off; the state picture 2, the label 5, the disabled button 8 and
    // the bare region 1 are passed over.
    void SetUp() override {
        ButtonsTest::SetUp();
        DefineStateImage(MainWindow, 2, 1, Point{10, 10}, Point{0, 0}, Size{40, 20});
        Region(2, Rect{10, 10, 50, 30});
        ImageButton(3, Rect{100, 100, 180, 140});
        ImageButton(4, Rect{100, 200, 180, 240}, 1, kButtonHintOnly);
        DefineTextLabel(MainWindow, 5, 1, "", Point{400, 400}, Size{0, 0});
        // The label was defined with size 0, so the area where the pointer can hit it is set here.
        Region(5, Rect{400, 400, 480, 440});
        Region(7, Rect{300, 100, 380, 140});
        DefineToggleButton(MainWindow, 7, 1, Point{300, 100}, Point{0, 0}, Size{80, 40});
        ImageButton(8, Rect{300, 200, 380, 240}, 0);
        Region(1, Rect{600, 500, 700, 550});  // a bare region
    }
};

TEST_F(ButtonMenuTest, KeysStepOverWhatCannotBeChosen) {
    struct Case {
        const char* what;
        std::vector<u32> keys;
        s32 hint;
        s32 chosen;
    };
    // The first arrow lands on 3 whichever way it points. Down goes 3, 4, 7 and wraps to 3. In the
    // last case numpad 2 acts as down and reaches 3, right skips 4 to reach 7, and the second
    // right wraps back to 3.
    const Case cases[] = {
        {"up with no focus: the first", {VK_UP}, 1, 3},
        {"down with no focus: the first", {VK_DOWN}, 1, 3},
        {"down: the hint-only button", {VK_DOWN, VK_DOWN}, 1, 4},
        {"down with hints off skips it", {VK_DOWN, VK_DOWN}, 0, 7},
        {"up wraps to the last", {VK_DOWN, VK_UP}, 1, 7},
        {"numpad and right arrow", {VK_NUMPAD0 + 2, VK_RIGHT, VK_RIGHT}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Must follow SetUp, which switches the hints on.
        Settings.hint = c.hint;
        u32 t = 20;
        for (u32 vk : c.keys) {
            Key(t, vk);
            t += 50;
        }
        Key(t, VK_RETURN);
        StopLater(t + 500);
        EXPECT_EQ(Run(10), c.chosen);
        EngineState = 0;
        EXPECT_EQ(MenuWaitState, 0);
    }
}

TEST_F(ButtonMenuTest, NoUsableButtonLeavesTheKeysWithNothing) {
    // Removes the buttons SetUp made, so a disabled one is the only entry. No arrow finds a focus,
    // Return has nothing to choose, and only the stop ends the menu.
    ClearButtonTable();
    ImageButton(8, Rect{300, 200, 380, 240}, 0);
    Key(20, VK_DOWN);
    Key(80, VK_RETURN);
    StopLater(300);
    EXPECT_EQ(Run(10), -1);
    EngineState = 0;
}

TEST_F(ButtonMenuTest, ClicksChooseAndTheChoiceLooksPlainAgain) {
    Click(30, Point{120, 110});
    EXPECT_EQ(Run(10), 3);
    // Hover and press pictures are gone once the menu returns: the button shows column 0 again and
    // the focus is cleared.
    EXPECT_TRUE(ShowsSheet(Point{100, 100}, Point{0, 0}, 80, 40));
    EXPECT_EQ(ButtonMenu.focus, -1);
}

TEST_F(ButtonMenuTest, ThePressIsDrawnOverTheHover) {
    backend().ScheduleMove(At(20), 120, 110);
    // No release is scheduled, because it would choose the button and end the menu before the look
    // at 100 ms.
    backend().ScheduleButton(At(60), VK_LBUTTON, true, 120, 110);
    // Static because the callback captures nothing and could not reach an ordinary local; it is
    // reset on the next line for repeated runs.
    static bool pressed_seen;
    pressed_seen = false;
    Later(100, [] {
        // Sheet x = 160 is column 2 of an 80-pixel button, the pressed picture; the hover picture
        // would not match.
        pressed_seen = ButtonMenu.focus == 3 && ButtonMenu.pressed == 1 &&
                       Near(PixelAt(*SurfaceImage(kSurfaceMainBuf), 100, 100), SheetColour(160, 0));
        EngineState = 3;
    });
    EXPECT_EQ(Run(10), -1);
    EngineState = 0;
    EXPECT_TRUE(pressed_seen);
}

TEST_F(ButtonMenuTest, AClickOnNothingEndsSkipAndAutoOnly) {
    SkipMode = 1;
    AutoMode = 1;
    // No button covers (700, 50). The click switches both modes off but chooses nothing, so the
    // menu runs on until the stop.
    Click(30, Point{700, 50});
    StopLater(200);
    EXPECT_EQ(Run(10), -1);
    EngineState = 0;
    EXPECT_EQ(SkipMode, 0);
    EXPECT_EQ(AutoMode, 0);
}

TEST_F(ButtonMenuTest, TheRightButtonCancelsOnlyWhenAllowed) {
    Click(30, Point{700, 50}, VK_RBUTTON);
    // The same right click cancels here and is ignored in the second run, which needs the stop to
    // finish.
    EXPECT_EQ(Run(10, 1), 10);
    Click(30, Point{700, 50}, VK_RBUTTON);
    StopLater(200);
    EXPECT_EQ(Run(10, 0), -1);
    EngineState = 0;
}

TEST_F(ButtonMenuTest, AToggleChosenByKeyStaysPressed) {
    // The pointer gives the toggle its focus and Return chooses it. Unlike an image button, it
    // keeps its pressed picture, column 2, after the menu returns.
    backend().ScheduleMove(At(20), 320, 110);
    Key(60, VK_RETURN);
    EXPECT_EQ(Run(10), 7);
    EXPECT_TRUE(ShowsSheet(Point{300, 100}, Point{160, 0}, 80, 40));
}

TEST_F(ButtonMenuTest, OutsideEndsGiveTheirResults) {
    struct Case {
        const char* what;
        void (*end)();
        s32 result;
    };
    // The two mode changes set ScreenMode before ending the wait, since the result depends on the
    // new mode: 10 for a window, 9 for full screen.
    const Case cases[] = {
        {"a system screen", [] { WaitCancelFlag = 1; }, 0},
        {"a stop", [] { EngineState = 3; }, -1},
        {"to window mode", [] { ScreenMode = 0; EndButtonWaitForScreenMode(); }, 10},
        {"to full screen", [] { ScreenMode = 1; EndButtonWaitForScreenMode(); }, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the bits checked below cannot be left over from the one
        // before.
        VariableWords[10] = 0;
        Later(50, c.end);
        EXPECT_EQ(Run(10), c.result);
        // The menu takes the flag back itself; if it stayed set, the next wait would end at once.
        EXPECT_EQ(WaitCancelFlag, 0);
        EngineState = 0;
        ScreenMode = 0;
        if (c.result >= 9) {
            // A mode change also leaves 1 in the top four bits of word 10, which tells it from a
            // plain choice with the same number.
            EXPECT_EQ(GetVarBits(10, 0xF000), 1u);
        }
    }
}

// Sliders -------------------------------------------------------------------

class SliderMenuTest : public ButtonsTest {
protected:
    // What the drag looked like in the middle. The -1 defaults differ from the real results, so a
    // Look that never ran fails the checks.
    struct Seen {
        s32 dragging = -1;
        s32 value = -1;
        s32 volume = -1;
        bool captured = false;
    };
    // Static because Look runs as a plain callback without a fixture object.
    static Seen seen_;
    static void Look() {
        seen_ = Seen{IsSliderDragging(), GetSliderValue(9), GetCategoryVolume(1), GetCapture() == MainWindow};
    }

    void SetUp() override {
        ButtonsTest::SetUp();
        seen_ = Seen{};
        // Matches the starting value of the volume sliders below, so any change comes from the
        // drag.
        SetCategoryVolume(1, 50);
    }
    void TearDown() override {
        ResetSoundIdsState();
        ButtonsTest::TearDown();
    }

    // A press at `from`, a move to `to`, then (unless `right`) the release
    // there; with `right` the right button goes down before the release.
    void Drag(Point from, Point to, bool right) {
        // Hover at 10 ms, press at 40, move at 80, Look at 120. The right button follows at 150
        // and the left release at 200, so Look sees the dragged value before a cancel or release
        // can change it.
        backend().ScheduleMove(At(10), from.x, from.y);
        backend().ScheduleButton(At(40), VK_LBUTTON, true, from.x, from.y);
        backend().ScheduleMove(At(80), to.x, to.y);
        Later(120, &Look);
        if (right) backend().ScheduleButton(At(150), VK_RBUTTON, true, to.x, to.y);
        backend().ScheduleButton(At(200), VK_LBUTTON, false, to.x, to.y);
        if (right) backend().ScheduleButton(At(220), VK_RBUTTON, false, to.x, to.y);
    }
};
SliderMenuTest::Seen SliderMenuTest::seen_;

TEST_F(SliderMenuTest, ADraggedSliderSetsItsVolumeAndTheReleaseEndsTheMenu) {
    struct Case {
        const char* what;
        Rect r;
        Point from, to;
        s32 value;
    };
    // Each press lands where the fill for 50 ends. At x = 250 the pointer is 150 of 200 pixels
    // along, which is 75; the vertical slider counts from its bottom, (300 - 150) / 200, also 75.
    // Beyond the end the value stops at 100.
    const Case cases[] = {
        {"horizontal", Rect{100, 100, 300, 120}, Point{200, 110}, Point{250, 110}, 75},
        {"vertical", Rect{100, 100, 120, 300}, Point{110, 200}, Point{110, 150}, 75},
        {"past the end", Rect{100, 100, 300, 120}, Point{200, 110}, Point{500, 110}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Slider(9, c.r, 50, 0, 100);
        // Links after the definition; from here on a drag writes category 1 as well as the slider.
        LinkSliderToVolume(9, 1);
        Drag(c.from, c.to, false);
        EXPECT_EQ(Run(10), 9);
        EXPECT_EQ(seen_.dragging, 1);
        EXPECT_TRUE(seen_.captured);
        EXPECT_EQ(seen_.value, c.value);
        EXPECT_EQ(seen_.volume, c.value);
        EXPECT_EQ(GetSliderValue(9), c.value);
        EXPECT_EQ(GetCategoryVolume(1), c.value);
        EXPECT_EQ(IsSliderDragging(), 0);
        // The drag captures the mouse so that moves outside the slider still count; the capture
        // must be gone once the menu returns.
        EXPECT_EQ(GetCapture(), kNoWindow);
    }
}

TEST_F(SliderMenuTest, TheRightButtonPutsTheStartValueBack) {
    Slider(9, Rect{100, 100, 300, 120}, 50, 0, 100);
    LinkSliderToVolume(9, 1);
    Drag(Point{200, 110}, Point{280, 110}, true);
    // Cancelling the drag does not cancel the menu: the result is still the slider's number, and
    // only the value and the volume go back.
    EXPECT_EQ(Run(10), 9);
    EXPECT_EQ(seen_.value, 90);
    EXPECT_EQ(GetSliderValue(9), 50);
    EXPECT_EQ(GetCategoryVolume(1), 50);
    // The picture follows the restored value: 50 of 100 fills 100 of the 200 pixels.
    EXPECT_TRUE(ShowsSheet(Point{100, 100}, Point{0, 0}, 100, 20));
}

// A slider without a hit size is never under the pointer, so only the
// range can be empty during a drag.
TEST_F(SliderMenuTest, ASliderWithoutRangeKeepsItsValue) {
    Slider(9, Rect{100, 100, 300, 120}, 30, 30, 30);
    Drag(Point{200, 110}, Point{260, 110}, false);
    EXPECT_EQ(Run(10), 9);
    // The drag itself does start, so the unchanged value below comes from the empty range and not
    // from a press that missed.
    EXPECT_EQ(seen_.dragging, 1);
    EXPECT_EQ(GetSliderValue(9), 30);
}

// A press held from before the menu is no drag: its release chooses.
TEST_F(SliderMenuTest, APressFromBeforeTheMenuDoesNotDrag) {
    Slider(9, Rect{100, 100, 300, 120}, 50, 0, 100);
    // Delivered by the pumps below, before the menu starts; advancing the clock between them lets
    // an event that was not yet due arrive.
    backend().ScheduleButton(At(0), VK_LBUTTON, true, 200, 110);
    for (s32 i = 0; i < 5; ++i) PumpOneMessage();
    backend().Advance(5);
    for (s32 i = 0; i < 5; ++i) PumpOneMessage();
    // A negative key state means the button is down, the condition this test depends on.
    ASSERT_LT(GetKeyState(VK_LBUTTON), 0);
    backend().ScheduleMove(At(40), 260, 110);
    Later(60, &Look);
    // The release over the slider still chooses it, but the move from 200 to 260 leaves its value
    // at 50.
    backend().ScheduleButton(At(100), VK_LBUTTON, false, 260, 110);
    EXPECT_EQ(Run(10), 9);
    EXPECT_EQ(seen_.dragging, 0);
    EXPECT_EQ(GetSliderValue(9), 50);
}

}  // namespace
}  // namespace velmora
