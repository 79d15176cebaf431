// The name field's editing rules and the soft keyboard's grids: the reading
// groups in JIS X 0208 rows, their Shift-JIS form, and a field that never
// passes nine full-width characters. Then the screen on the headless backend
// with the real main window, generated pictures and scripted clicks: the
// soft keyboard, the kanji picker, the hover, the refusal of an empty name, a
// stop, and the keyboard dialog with typed and composed text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/startup.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/variables.h"
#include "support/call_later.h"
#include "support/engine_env.h"
#include "support/fake_glyphs.h"
#include "support/image_pixels.h"
#include "support/name_entry_pictures.h"
#include "text/name_entry.h"

namespace velmora {
namespace {

std::string J(const char* utf8) { return Utf8ToSjis(utf8); }
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(NameField, TenthCharacterReplacesTheNinth) {
    char name[kPlayerNameSize] = {};
    const std::string a = J("あ"), i = J("い");
    for (s32 n = 0; n < 9; ++n) ASSERT_EQ(AddNameCharacter(name, a.c_str()), 1);
    EXPECT_EQ(std::strlen(name), 18u);
    ASSERT_EQ(AddNameCharacter(name, i.c_str()), 1);
    std::string expect;
    for (s32 n = 0; n < 8; ++n) expect += a;
    EXPECT_EQ(std::string(name), expect + i);
    // An empty cell adds nothing.
    EXPECT_EQ(AddNameCharacter(name, J("　").c_str()), 0);
    EXPECT_EQ(std::string(name), expect + i);
}

TEST(NameField, DeleteTakesTheLastCharacterAsParsed) {
    // A name from the registry may end in half-width characters.
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{J("あい"), J("あ")}, Case{J("あb"), J("あ")}, Case{"x", ""}, Case{"", ""},
                          // "ソ" ends in the byte 0x5C: still one character.
                          Case{J("aソ"), "a"}}) {
        char name[kPlayerNameSize] = {};
        std::memcpy(name, c.in.data(), c.in.size());
        RemoveNameCharacter(name);
        EXPECT_EQ(std::string(name), c.out) << c.in;
    }
    // Seventeen half-width bytes: a full-width character fits only after the
    // last byte goes, and the field keeps its zero.
    char name[kPlayerNameSize] = {};
    std::memset(name, 'q', 17);
    ASSERT_EQ(AddNameCharacter(name, J("う").c_str()), 1);
    EXPECT_EQ(std::string(name), std::string(16, 'q') + J("う"));
}

TEST(ReadingGroups, KanjiRunThroughJisRowsAndEndWithTheGroup) {
    // ぬ is reading cell (2, 1) and has one kanji.
    const s32 nu = ReadingGroupAt(2, 1);
    ASSERT_EQ(nu, 22);
    EXPECT_EQ(ReadingGroupKanji(nu, 0, 0), 0x4728);
    EXPECT_EQ(ReadingGroupKanji(nu, 1, 0), 0);
    // い runs on from 0x307E to the next row's 0x3121.
    const s32 i = ReadingGroupAt(1, 0);
    ASSERT_EQ(i, 1);
    EXPECT_EQ(ReadingGroupKanji(i, 52 % kKanjiColumns, 52 / kKanjiColumns), 0x307E);
    EXPECT_EQ(ReadingGroupKanji(i, 53 % kKanjiColumns, 53 / kKanjiColumns), 0x3121);
    // Empty reading cells take no group; the last cell is わ, group 43.
    EXPECT_EQ(ReadingGroupAt(5, 0), -1);
    EXPECT_EQ(ReadingGroupAt(6, 0), 5);
    EXPECT_EQ(ReadingGroupAt(6, 2), 43);
    EXPECT_EQ(ReadingGroupAt(7, 2), -1);
    // The standard rule, both row parities and both trail halves.
    struct Case {
        u16 jis, sjis;
    };
    for (const Case& c : {Case{0x3021, 0x889F}, Case{0x3121, 0x8940}, Case{0x3160, 0x8980}, Case{0x4F53, 0x9872},
                          Case{0x2121, 0x8140}}) {
        EXPECT_EQ(JisToSjis(c.jis), c.sjis) << std::hex << c.jis;
    }
    const u16 s = JisToSjis(0x3021);
    const char bytes[3] = {static_cast<char>(s >> 8), static_cast<char>(s & 0xFF), 0};
    EXPECT_EQ(std::string(bytes), J("亜"));
}

TEST(KanaGrids, CellsAreTwoByteCharactersInPlace) {
    struct Case {
        s32 kind, column, row;
        const char* utf8;
    };
    for (const Case& c : {Case{0, 0, 0, "あ"}, Case{0, 22, 2, "ゎ"}, Case{0, 7, 4, "・"}, Case{1, 6, 4, "ヴ"},
                          Case{1, 22, 3, "ボ"}, Case{2, 22, 1, "ろ"}, Case{0, 8, 4, "　"}}) {
        const char* cell = KanaGridCell(c.kind, c.column, c.row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(std::string(cell, 2), J(c.utf8)) << c.kind << " " << c.column << " " << c.row;
    }
    EXPECT_EQ(KanaGridCell(2, 0, 3), nullptr);
    EXPECT_EQ(KanaGridCell(0, 23, 0), nullptr);
}

TEST(KeyboardDialog, TakesFullWidthTextOfAtMostEighteenBytes) {
    struct Case {
        std::string text;
        bool valid;
    };
    const std::string nine = Repeat(J("あ"), 9);
    for (const Case& c : {Case{"", true}, Case{J("名前"), true}, Case{nine, true}, Case{nine + "a", false},
                          Case{nine + J("い"), false}, Case{"a", false}, Case{J("あ") + "a", false},
                          Case{J("ｱ"), false}, Case{J("【"), false}, Case{J("あ】"), false}}) {
        EXPECT_EQ(IsValidDialogName(c.text.c_str()), c.valid) << c.text.size();
    }
}

// ---- the screen ----

using namespace platform;

class NameScreen : public ::testing::Test {
protected:
    static HeadlessBackend::Options Options() {
        HeadlessBackend::Options o;
        o.start_ms = 5000;
        o.spin_limit = 1000;  // a wait that never sleeps fails the test
        o.read_quantum = 1;   // the fade that opens the screen runs on reads
        return o;
    }

    void SetUp() override {
        CopyText(GameFolder, sizeof GameFolder, env_.game_folder().c_str());
        ASSERT_TRUE(testing::WriteNameEntryPictures(env_.game_folder()));
        ASSERT_EQ(PrepareEnvironment(), 1);
        ASSERT_EQ(CreateMainWindows(), 1);
        for (s32 index : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceVirtualBuf})
            ASSERT_EQ(CreateSurface(MainWindow, 800, 600, 24, index), 1);
        ShowWindow(MainWindow, SW_SHOW);
        SetActiveWindow(MainWindow);
        SetFocus(MainWindow);
        UpdateWindow(MainWindow);
        Point away{5, 590};
        ClientToScreen(MainWindow, &away);
        SetCursorPos(away.x, away.y);
        std::memset(PlayerName, 0, sizeof PlayerName);
        // The screen is up and waiting once its fade has run.
        t0_ = backend().Now() + 1500;
    }

    void TearDown() override {
        DestroyAllSurfaces(MainWindow);
        DestroyWindow(MainWindow);
        ResetCanvas();
    }

    HeadlessBackend& backend() { return env_.backend(); }
    u32 At(u32 ms) const { return t0_ + ms; }
    void Move(u32 at, Point canvas) { backend().ScheduleMove(At(at), canvas.x, canvas.y); }
    void Click(u32 at, Point canvas) {
        Move(at, canvas);
        backend().ScheduleButton(At(at + 5), VK_LBUTTON, true, canvas.x, canvas.y);
        backend().ScheduleButton(At(at + 15), VK_LBUTTON, false, canvas.x, canvas.y);
    }
    void RightClick(u32 at) {
        backend().ScheduleButton(At(at), VK_RBUTTON, true, 5, 590);
        backend().ScheduleButton(At(at + 10), VK_RBUTTON, false, 5, 590);
    }
    void Stop(u32 at) {
        RawEvent quit;
        quit.kind = RawEvent::Kind::Quit;
        backend().Schedule(At(at), quit);
    }
    static Point Cell(s32 column, s32 row) { return Point{113 + 25 * column + 12, 211 + 25 * row + 12}; }
    static Point Reading(s32 column, s32 row) { return Point{113 + 25 * column + 12, 124 + 25 * row + 12}; }
    static Point Button(s32 i) { return Point{12 + 44, NameButtonTops[i] + 12}; }
    static u32 MainPixel(s32 x, s32 y) { return testing::PixelAt(*SurfaceImage(kSurfaceMainBuf), x, y) & 0xFFFFFF; }
    static u32 Background(s32 x, s32 y) { return testing::NameBackgroundColour(x, y) & 0xFFFFFF; }
    // Whether the fake glyphs drew anything (black) in a cell.
    static bool Inked(Rect r) {
        for (s32 y = r.top; y < r.bottom; ++y)
            for (s32 x = r.left; x < r.right; ++x)
                if (MainPixel(x, y) == 0) return true;
        return false;
    }

    testing::EngineEnv env_{Options()};
    testing::FakeGlyphSource glyphs_;
    u32 t0_ = 0;
};

TEST_F(NameScreen, NineCharactersThenATenthReplacesTheLast) {
    SetVarBits(247, 1u << 10, 1);
    for (u32 i = 0; i < 9; ++i) Click(100 + 50 * i, Cell(0, 0));
    Click(600, Cell(1, 0));
    Click(700, Button(kNameButtonConfirm));
    RunNameEntry(MainWindow, 0);
    EXPECT_EQ(std::string(PlayerName), Repeat(J("あ"), 8) + J("い"));
    EXPECT_EQ(GetVarBits(247, 1u << 10), 0u);
    EXPECT_TRUE(backend().Boxes().empty());
    EXPECT_EQ(NameEntryScreenCopy.bits, nullptr);
    // The field shows the name on the screen.
    EXPECT_TRUE(Inked(kNameFieldRect));
}

TEST_F(NameScreen, TheReadingNuShowsOneKanjiAndItsCellAddsIt) {
    Click(100, Button(kNameButtonKanji));
    Click(200, Reading(2, 1));  // ぬ
    Click(300, Cell(0, 0));
    Move(350, Point{5, 590});
    Click(400, Button(kNameButtonConfirm));
    RunNameEntry(MainWindow, 0);
    const u16 sjis = JisToSjis(0x4728);
    EXPECT_EQ(std::string(PlayerName), std::string({static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)}));
    EXPECT_EQ(NameEntryReadingGroup, 22);
    // One kanji: the next cell and the second row are the background again.
    EXPECT_TRUE(Inked(Rect{113, 211, 138, 236}));
    EXPECT_FALSE(Inked(Rect{138, 211, 163, 236}));
    EXPECT_FALSE(Inked(Rect{113, 236, 138, 261}));
    EXPECT_EQ(MainPixel(140, 230), Background(140, 230));
}

TEST_F(NameScreen, TheHoveredCellAndButtonAreHighlightedAndRestored) {
    static u32 cell_hovered, cell_left, button_hovered, button_plain;
    Move(100, Cell(3, 2));
    testing::Later(1500 + 300, [] {
        cell_hovered = MainPixel(113 + 75, 211 + 50);
        Point p = Button(kNameButtonKeyboard);
        ClientToScreen(MainWindow, &p);
        SetCursorPos(p.x, p.y);
        testing::Later(100, [] {
            cell_left = MainPixel(113 + 75, 211 + 50);
            button_hovered = MainPixel(14, NameButtonTops[kNameButtonKeyboard] + 2);
            button_plain = MainPixel(14, NameButtonTops[kNameButtonConfirm] + 2);
        });
    });
    Stop(800);
    RunNameEntry(MainWindow, 0);
    // The translucent highlight over the background at the cell's corner.
    EXPECT_NE(cell_hovered, Background(113 + 75, 211 + 50));
    EXPECT_EQ(cell_left, Background(113 + 75, 211 + 50));
    EXPECT_TRUE(testing::NearColour(button_hovered, testing::NameButtonColour(1) & 0xFFFFFF));
    EXPECT_TRUE(testing::NearColour(button_plain, testing::NameButtonColour(0) & 0xFFFFFF));
}

TEST_F(NameScreen, AnEmptyNameIsRefusedWithTheBox) {
    CopyText(PlayerName, sizeof PlayerName, J("なまえ").c_str());
    Click(100, Button(kNameButtonErase));
    Click(200, Button(kNameButtonConfirm));
    Click(400, Cell(0, 0));
    Click(500, Button(kNameButtonConfirm));
    RunNameEntry(MainWindow, 0);
    ASSERT_EQ(backend().Boxes().size(), 1u);
    const MessageBoxRequest& box = backend().Boxes()[0].request;
    EXPECT_EQ(box.text_utf8, "名前が入力されていません。");
    EXPECT_EQ(box.caption_utf8, SjisToUtf8(ProductTitle()));
    EXPECT_NE(box.flags & MB_TOPMOST, 0u);
    EXPECT_EQ(std::string(PlayerName), J("あ"));
}

TEST_F(NameScreen, DeleteAndCancelTakeTheLastCharacterAsParsed) {
    // A name from the registry may end in a half-width character.
    CopyText(PlayerName, sizeof PlayerName, (J("あい") + "b").c_str());
    RightClick(100);
    Click(200, Button(kNameButtonDelete));
    Click(300, Button(kNameButtonConfirm));
    RunNameEntry(MainWindow, 0);
    EXPECT_EQ(std::string(PlayerName), J("あ"));
}

TEST_F(NameScreen, AStopRestoresTheNameAndAOneByteNameLosesOneByte) {
    PlayerName[0] = 'x';
    Click(100, Button(kNameButtonDelete));
    // Empty now: nothing before the name went, and confirming is refused.
    Click(200, Button(kNameButtonConfirm));
    Click(300, Cell(0, 0));
    Stop(400);
    RunNameEntry(MainWindow, 0);
    EXPECT_EQ(backend().Boxes().size(), 1u);
    EXPECT_EQ(std::string(PlayerName), "x");
    EXPECT_EQ(NameEntryScreenCopy.bits, nullptr);
}

TEST_F(NameScreen, TheDialogTakesComposedTextAndRefusesAHalfWidthOne) {
    CopyText(PlayerName, sizeof PlayerName, J("あ").c_str());
    Click(100, Button(kNameButtonKeyboard));
    // The edit starts with the name selected: typing replaces it. A half-width
    // letter disables the confirm button, so its click does nothing.
    backend().ScheduleText(At(300), "a");
    backend().ScheduleDialogClick(At(350), kNameDialogConfirm);
    backend().ScheduleKey(At(400), VK_BACK, true);
    backend().ScheduleKey(At(405), VK_BACK, false);
    backend().ScheduleComposition(At(450), "なまえ");
    backend().ScheduleComposition(At(480), "名前");
    backend().ScheduleText(At(500), "名前");
    backend().ScheduleDialogClick(At(600), kNameDialogConfirm);
    Click(800, Button(kNameButtonConfirm));
    RunNameEntry(MainWindow, 0);
    EXPECT_EQ(std::string(PlayerName), J("名前"));
    // The input method was on for the dialog and is off again.
    EXPECT_FALSE(backend().text_input());
    EXPECT_GT(backend().text_input_rect().right, 0);
}

TEST_F(NameScreen, TheDialogTakesAnEmptyTextWhichTheScreenRefuses) {
    CopyText(PlayerName, sizeof PlayerName, J("あ").c_str());
    Click(100, Button(kNameButtonKeyboard));
    backend().ScheduleDialogClick(At(300), kNameDialogDefault);
    backend().ScheduleDialogClick(At(400), kNameDialogConfirm);
    Click(600, Button(kNameButtonConfirm));
    Stop(900);
    RunNameEntry(MainWindow, 0);
    EXPECT_EQ(backend().Boxes().size(), 1u);
    // The stop puts back the name the screen began with.
    EXPECT_EQ(std::string(PlayerName), J("あ"));
}

}  // namespace
}  // namespace velmora
