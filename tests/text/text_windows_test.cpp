// Text windows and styles: panels by the "messwa" setting, the visible list,
// the hit test, the speaker-name place, the fonts, rectangles and the help
// pictures.
#include <gtest/gtest.h>

#include <vector>

#include "frame/pump.h"
#include "graphics/image.h"
#include "platform/windows.h"
#include "support/archive_writer.h"
#include "support/png_maker.h"
#include "text/fonts.h"
#include "text/text_env.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using testing::J;

// Picture k of the archive is (100 + k) x 10 pixels, so a panel's width
// tells which entry it came from.
void WriteNumberedParts(const std::string& path, s32 entries) {
    testing::ArchiveWriter archive;
    for (s32 k = 0; k < entries; ++k) {
        const std::vector<u8> png = testing::EncodePng(testing::PatternPicture(100 + k, 10, PNG_COLOR_TYPE_RGB_ALPHA));
        archive.Add(testing::EntryWithHead(0x08, static_cast<u32>(png.size()), png));
    }
    ASSERT_TRUE(archive.WriteTo(path));
}

u8& FirstByte(const Image& image) { return image.bits[0]; }

class TextWindowsTest : public ::testing::Test {
protected:
    std::string Parts() { return env.engine().game_folder() + "/pall0.dat"; }
    testing::TextEnv env;
};

TEST_F(TextWindowsTest, PanelsFollowMesswaAndLoadOnlyAfterAChange) {
    WriteNumberedParts(Parts(), 30);
    struct Case {
        s32 messwa;
        s32 style;
        s32 name_mode;
        s32 live, plate;  // entries, -1 none
    };
    const Case cases[] = {
        {3, 0, 1, 3, -1},
        {3, 1, 2, 16, 17},  // a name-plate style takes two entries a design
        {7, 0, 1, 3, -1},   // no such design: the default one
        {0, 2, 0, 20, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messwa * 10 + c.style);
        ResetTextWindows();
        TextStyleTable[c.style].nameMode = c.name_mode;
        Settings.messwa = c.messwa;
        ASSERT_EQ(LoadTextWindowPanels(MainWindow, c.style, 4), 1);
        const TextStyle& s = TextStyleTable[c.style];
        EXPECT_EQ(s.livePanel.width, 100 + c.live);
        EXPECT_EQ(s.pristinePanel.width, 100 + c.live);
        EXPECT_EQ(s.namePlatePanel.width, c.plate < 0 ? 0 : 100 + c.plate);
        const TextWindow& w = TextWindowTable[4];
        EXPECT_EQ(w.style, c.style);
        EXPECT_EQ(w.textLayer.width, 100 + c.live);
        EXPECT_EQ(w.textLayer.bytesPerPixel, 4);
    }
    // The same setting loads nothing again; a new one reloads.
    ResetTextWindows();
    Settings.messwa = 3;
    ASSERT_EQ(LoadStylePanels(MainWindow, 0), 1);
    FirstByte(TextStyleTable[0].livePanel) ^= 0xFF;
    const u8 marked = FirstByte(TextStyleTable[0].livePanel);
    ASSERT_EQ(LoadStylePanels(MainWindow, 0), 1);
    EXPECT_EQ(FirstByte(TextStyleTable[0].livePanel), marked);
    Settings.messwa = 1;
    ASSERT_EQ(LoadStylePanels(MainWindow, 0), 1);
    EXPECT_EQ(TextStyleTable[0].livePanel.width, 101);
}

TEST_F(TextWindowsTest, FailedPanelLoadLeavesNothingMarkedLoaded) {
    WriteNumberedParts(Parts(), 17);  // design 3 of style 1: 16 is there, its plate 17 is not
    TextStyleTable[1].nameMode = 2;
    Settings.messwa = 3;
    env.backend().QueueBoxAnswer(platform::IDCANCEL);
    EXPECT_EQ(LoadStylePanels(MainWindow, 1), 0);
    EXPECT_EQ(TextStyleTable[1].loadedMesswa, kNoPanelsLoaded);
    EngineState = 0;
    WriteNumberedParts(Parts(), 18);
    EXPECT_EQ(LoadStylePanels(MainWindow, 1), 1);  // tried again, not taken as loaded
    EXPECT_EQ(TextStyleTable[1].namePlatePanel.width, 117);
    EXPECT_EQ(TextStyleTable[1].loadedMesswa, 4);
}

TEST_F(TextWindowsTest, VisibleListKeepsItsOrder) {
    auto list = [] {
        std::vector<s32> ids;
        for (s32 id : VisibleWindowList) {
            if (id == -1) break;
            ids.push_back(id);
        }
        return ids;
    };
    EXPECT_EQ(IsTextWindowShown(-1), 0);
    EXPECT_EQ(HideTextWindow(-1, 0), 0);
    for (s32 id : {2, 5, 7}) ShowTextWindowOnTop(id);
    ShowTextWindowOnTop(2);  // already shown: to the top
    EXPECT_EQ(list(), (std::vector<s32>{5, 7, 2}));
    EXPECT_EQ(HideTextWindow(7, 0), 1);
    EXPECT_EQ(list(), (std::vector<s32>{5, 2}));
    EXPECT_EQ(HideTextWindow(7, 0), 0);
    EXPECT_EQ(IsTextWindowShown(2), 1);
    EXPECT_EQ(IsTextWindowShown(-1), 1);

    HideTextWindow(-1, 0);
    for (s32 id = 0; id < kTextWindowCount; ++id) ASSERT_EQ(ShowTextWindowOnTop(id), 1);
    EXPECT_EQ(ShowTextWindowOnTop(3), 1);  // a full list still moves a shown id
    EXPECT_EQ(VisibleWindowList[15], 3);
    EXPECT_EQ(HideTextWindow(3, 0), 1);  // the last slot of a full list is cleared
    EXPECT_EQ(VisibleWindowList[15], -1);
    EXPECT_EQ(list().size(), 15u);

    SaveAndHideTextWindows(0);
    EXPECT_EQ(IsTextWindowShown(-1), 0);
    EXPECT_EQ(SavedVisibleWindowList[14], 15);
}

TEST_F(TextWindowsTest, HitTestAnswersTheTopmostWindow) {
    for (s32 id : {4, 5}) ASSERT_EQ(LoadTextWindowPanels(MainWindow, 0, id), 1);
    TextWindowTable[5].x = 300;  // both 800 x 151, from (160, 200) and (300, 200)
    ShowTextWindowOnTop(4);
    ShowTextWindowOnTop(5);
    auto packed = [](s32 x, s32 y) {
        Point p{x, y};
        platform::ClientToScreen(MainWindow, &p);
        return static_cast<platform::sptr>((p.y << 16) | (p.x & 0xFFFF));
    };
    EXPECT_EQ(HitTestTextWindows(MainWindow, packed(400, 250)), 1 + 5);
    EXPECT_EQ(HitTestTextWindows(MainWindow, packed(200, 250)), 1 + 4);
    EXPECT_EQ(HitTestTextWindows(MainWindow, packed(100, 100)), 0);
    // Cut to the canvas: a panel reaching past it is not hit there.
    EXPECT_EQ(GetWindowScreenRect(5), (Rect{300, 200, 800, 351}));
    TextWindowTable[5].x = -10;
    EXPECT_EQ(GetWindowScreenRect(5), (Rect{0, 200, 790, 351}));
}

TEST_F(TextWindowsTest, SpeakerNamePlaceAndFonts) {
    TextStyle& s = TextStyleTable[0];
    EXPECT_EQ(GetNameLinePosition(0, J("【ヴェ】ヴェルモラ").c_str()), (Point{50, 12}));  // not centred
    s.nameRight = 450;
    // Four bytes in the brackets at 24 pixels: 50 + (400 - 48) / 2.
    EXPECT_EQ(GetNameLinePosition(0, J("【ヴェ】ヴェルモラ").c_str()), (Point{226, 12}));
    EXPECT_EQ(GetNameLinePosition(0, "abcd").x, 226);  // no brackets: the whole line

    s.mainWeightSmooth = 700;
    s.nameSize = 30;
    for (s32 chranti : {1, 0}) {
        SCOPED_TRACE(chranti);
        Settings.chranti = chranti;
        GlyphAntialiasOn = 0;
        const platform::Hfont message = CreateMessageFont(0, -1);
        EXPECT_EQ(env.fake()->opened.back().height, 24);
        EXPECT_EQ(env.fake()->opened.back().weight, chranti != 0 ? 700 : 400);
        const platform::Hfont ruby = CreateRubyFont(0, 36);
        EXPECT_EQ(env.fake()->opened.back().height, 18);
        const platform::Hfont name = CreateNameFont(0, -1);
        EXPECT_EQ(env.fake()->opened.back().height, 30);
        for (platform::Hfont f : {message, ruby, name}) platform::DeleteFont(f);
    }
}

TEST_F(TextWindowsTest, RectangleUnion) {
    Rect r;
    MakeEmptyRect(&r);
    EXPECT_TRUE(IsEmptyRect(r));
    UnionIntoRect(&r, 10, 10, 20, 20);
    EXPECT_EQ(r, (Rect{10, 10, 20, 20}));
    UnionIntoRect(&r, 30, 0, 30, 40);  // zero width: nothing
    EXPECT_EQ(r, (Rect{10, 10, 20, 20}));
    UnionIntoRect(&r, 5, 15, 12, 25);
    EXPECT_EQ(r, (Rect{5, 10, 20, 25}));
}

TEST_F(TextWindowsTest, HelpPagesLoadOncePerSlot) {
    WriteNumberedParts(env.engine().game_folder() + "/thelp.dat", 3);
    ASSERT_EQ(LoadHelpPages(MainWindow, 0, 1), 1);
    EXPECT_EQ(HelpPageImages[0].width, 100);
    EXPECT_EQ(HelpPageImages[1].width, 101);
    FirstByte(HelpPageImages[0]) ^= 0xFF;
    const u8 marked = FirstByte(HelpPageImages[0]);
    ASSERT_EQ(LoadHelpPages(MainWindow, 0, -1), 1);
    EXPECT_EQ(FirstByte(HelpPageImages[0]), marked);
    EXPECT_EQ(HelpPageIds[1], 1);
    ASSERT_EQ(LoadHelpPages(MainWindow, 2, 1), 1);
    EXPECT_EQ(HelpPageImages[0].width, 102);
    env.backend().QueueBoxAnswer(platform::IDCANCEL);
    EXPECT_EQ(LoadHelpPages(MainWindow, 9, 1), 0);
    EXPECT_EQ(HelpPageIds[0], -1);
}

}  // namespace
}  // namespace velmora
