// Laying out one line in text window 0 (style 0: 28 characters, pen at 70, 44,
// 24-pixel cells) on the fake glyph source: line breaking, the codes, ruby
// and the in-page click wait, each with what it logged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/script_colours.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "script/interpreter.h"
#include "script/variables.h"
#include "text/fonts.h"
#include "text/line_layout.h"
#include "text/message_renderer.h"
#include "text/name_entry.h"
#include "text/page_buffer.h"
#include "text/text_env.h"

namespace velmora {
namespace {

using testing::J;
using testing::Repeat;
using testing::TextDraw;

const std::string A = J("あ");

class LineLayoutTest : public ::testing::Test {
protected:
    LineLayoutTest() {
        CurrentTextWindow = 0;
        EXPECT_EQ(LoadTextWindowPanels(MainWindow, 0, 0), 1);
        ShowTextWindowOnTop(0);
        CellAdvance = 24;
        MessageFont = CreateMessageFont(0, -1);
        RubyFont = CreateRubyFont(0, -1);
        PageLineLimit = 10;
    }

    // Lays the text out as a live line (or a redraw) and returns the page
    // lines it logged.
    std::vector<std::string> LayOut(const std::string& text, s32 kind = kRenderLive) {
        LineState st;
        PositionLine(&st, PageLineCount, 1, text.c_str());
        units = RenderLineText(MainWindow, &st, text.c_str(), 0, kind, nullptr, 0, 0);
        if (kind == kRenderLive) EndPageLine();
        std::vector<std::string> lines;
        for (s32 i = 0; i < PageBuffer.currentLine; ++i) lines.emplace_back(PageBuffer.text[i]);
        return lines;
    }

    std::vector<TextDraw> Ruby() const { return recorder.Of(TextEntry::Ruby); }
    std::vector<TextDraw> Chars() const { return recorder.Of(TextEntry::Message); }

    testing::TextEnv env;
    testing::TextRecorder recorder;
    s32 units = 0;
};

TEST_F(LineLayoutTest, LineBreakingKeepsTheKinsokuRules) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> logged;
    };
    const std::string a26 = Repeat(A, 26), a27 = Repeat(A, 27), a28 = Repeat(A, 28);
    const Case cases[] = {
        {"28 characters fill a line", a28, {a28}},
        {"a 29th breaks", a28 + A, {a28, A}},
        {"a period at column 56 hangs", a28 + J("。"), {a28 + J("。")}},
        {"after a hanging one always breaks", a28 + J("。い"), {a28 + J("。"), J("い")}},
        {"a period before a closing bracket breaks", a28 + J("。」"), {a28, J("。」")}},
        {"dashes at 52 with text behind break", a26 + J("――あいう"), {a26, J("――あいう")}},
        {"dashes at the end of the text stay", a26 + J("――"), {a26 + J("――")}},
        {"an opening bracket at 54 moves by the no-end rule", a27 + J("「ーあい"), {a27, J("「ーあい")}},
        {"a space at the break is dropped", a28 + J("。　い"), {a28 + J("。"), J("い")}},
        {"#0 drops the rest", J("あい#0うえ"), {J("あい#0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPageBufferAndBacklog();
        recorder.Clear();
        EXPECT_EQ(LayOut(c.text), c.logged);
    }
}

TEST_F(LineLayoutTest, BrokenLineGoesOnAtTheNextLineStart) {
    LayOut(Repeat(A, 29));
    const std::vector<TextDraw> chars = Chars();
    ASSERT_EQ(chars.size(), 29u);
    EXPECT_EQ(chars[27].at, (Point{70 + 27 * 24, 44}));
    EXPECT_EQ(chars[28].at, (Point{70, 44 + 37}));
    EXPECT_EQ(PageLineCount, 1);  // one more line on the page; the caller adds the last
}

TEST_F(LineLayoutTest, CodesAreDrawnAndLoggedAsTheyStand) {
    VariableWords[0] = 12;
    std::memcpy(PlayerName, J("ナオ").c_str(), 5);
    const std::vector<std::string> logged = LayOut(J("あ@2い@ う%A$1%p"));
    ASSERT_EQ(logged.size(), 1u);
    // Words are logged as they were then, the player's name as its code.
    EXPECT_EQ(logged[0], J("あ@2い@ う１２$1%p"));
    EXPECT_EQ(recorder.MessageText(), J("あいう１２　ナオ"));
    const std::vector<TextDraw> chars = Chars();
    EXPECT_EQ(chars[0].colour, ScriptColour(20));
    EXPECT_EQ(chars[1].colour, ScriptColour(2));
    EXPECT_EQ(chars[2].colour, ScriptColour(20));
    EXPECT_EQ(chars[6].at.x, 70 + 6 * 24);  // the inserted space takes its cell
}

TEST_F(LineLayoutTest, CentringAndSizeCodes) {
    struct Case {
        const char* text;
        Point first;
        s32 advance;
        s32 units;
    };
    // Four visible bytes: 48 pixels at 24, 72 at 36.
    const Case cases[] = {
        {"#1あい", {(800 - 48) / 2, 44 + 37}, 24, 1},
        {"#6あい", {(24 * 29 - 12 * 4) / 2 + 70, 44}, 24, 1},
        {"#2あい", {(800 - 72) / 2, (37 * 10 - 36) / 2 - 16 + 48}, 36, 2},
        {"#4あい", {70, 44}, 36, 2},
        {"#5あい", {70, 44}, 44, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetPageBufferAndBacklog();
        recorder.Clear();
        EXPECT_EQ(LayOut(J(c.text)), std::vector<std::string>{J(c.text)});
        ASSERT_FALSE(Chars().empty());
        EXPECT_EQ(Chars()[0].at, c.first);
        EXPECT_EQ(Chars()[0].advance, c.advance);
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(CellAdvance, 24);  // back to the style's size after the line
    }
}

TEST_F(LineLayoutTest, RubyIsDealtOverItsBaseAndLoggedPerLine) {
    std::memcpy(PlayerName, J("ナ").c_str(), 3);
    struct RubyDraw {
        std::string text;
        s32 x;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<RubyDraw> ruby;
        std::vector<std::string> logged;
    };
    const std::string a27 = Repeat(A, 27);
    const Case cases[] = {
        {"plain ruby over one character", J("[あい]漢"), {{J("あい"), 71}}, {J("[あい]漢")}},
        // e = 8 - 2: three quarter cells to the right.
        {"a short group ruby is centred",
         J("[か]") + "\xA2" + J("漢字") + "\xA3",
         {{"   " + J("か"), 71}},
         {J("[   か]") + "\xA2" + J("漢字") + "\xA3"}},
        // e = 4 - 12: four quarter cells to the left; the rest over blanks.
        {"a long group ruby starts to the left",
         J("あい[かきくけこさ]") + "\xA2" + J("漢") + "\xA3",
         {{J("かきくけ"), 118 - 24 + 1}, {J("こ"), 143}, {J("さ"), 155}},
         {J("あい[かきくけこさ]") + "\xA2" + J("漢") + "\xA3" + "  "}},
        // The share of the first base character ends inside "い".
        {"a split ruby character",
         J("[aあいう]漢字"),
         {{J("aあい"), 71}, {J(" う"), 95}},
         {J("[aあいう]漢字")}},
        // A ruby before a name ends with the name, the rest over blanks.
        {"a ruby over an inserted name",
         J("[かきくけ]%pあ"),
         {{J("かき"), 71}, {J("く"), 95}, {J("け"), 107}},
         {J("[かきくけ]%p  あ")}},
        {"a break inside ruby",
         a27 + J("[かきくけ]漢字"),
         {{J("かき"), 70 + 27 * 24 + 1}, {J("くけ"), 71}},
         {a27 + J("[かき]漢"), J("[くけ]字")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPageBufferAndBacklog();
        recorder.Clear();
        EXPECT_EQ(LayOut(c.text), c.logged);
        const std::vector<TextDraw> ruby = Ruby();
        ASSERT_EQ(ruby.size(), c.ruby.size());
        for (size_t i = 0; i < ruby.size(); ++i) {
            EXPECT_EQ(ruby[i].text, c.ruby[i].text) << i;
            EXPECT_EQ(ruby[i].at.x, c.ruby[i].x) << i;
            EXPECT_EQ(ruby[i].advance, 24);
        }
    }
}

TEST_F(LineLayoutTest, LoggedRubyDrawsAgainInThePlaceItHad) {
    const std::string centred = J("[か]") + "\xA2" + J("漢字") + "\xA3";
    const std::string logged = LayOut(centred)[0];
    const std::vector<TextDraw> live = recorder.draws;
    recorder.Clear();
    ResetPageBufferAndBacklog();
    LayOut(logged, kRenderFromLog);
    EXPECT_EQ(recorder.draws, live);

    // A left-shifted ruby is drawn whole over its first base character.
    const std::string shifted = J("あい[かきくけこさ]") + "\xA2" + J("漢") + "\xA3";
    ResetPageBufferAndBacklog();
    const std::string logged_shift = LayOut(shifted)[0];
    recorder.Clear();
    LayOut(logged_shift, kRenderFromLog);
    ASSERT_EQ(Ruby().size(), 1u);
    EXPECT_EQ(Ruby()[0].text, J("かきくけこさ"));
    EXPECT_EQ(Ruby()[0].at.x, 118 - 24 + 1);
}

// Notes how many characters were drawn whenever the click wait polls.
std::vector<s32> g_waits;
void ProbeWait(platform::Hwnd, u32, platform::uptr, u32) {
    if (ClickWaitState == 2 && (g_waits.empty() || g_waits.back() != CharactersShown))
        g_waits.push_back(CharactersShown);
}

TEST_F(LineLayoutTest, InPageWaitStopsTheReRunAtItsMark) {
    const std::string text = J("あい?Kう?Kえ");  // the codes stand at bytes 4 and 8
    struct Case {
        const char* name;
        s32 rerun;
        s32 mark;
        std::vector<s32> waits;  // characters drawn at each wait
    };
    const Case cases[] = {
        {"a live line waits at both", 0, -1, {2, 3}},
        {"a re-run passes the one before the mark", 1, 8, {3}},
        {"a re-run stops at the mark, then waits as usual", 1, 4, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPageBufferAndBacklog();
        InPageWaitMark = InPageWaitMarkState{};
        if (c.mark >= 0) InPageWaitMark = InPageWaitMarkState{1, 0, c.mark, 0, LineState{}, 0};
        ResumeRerunFlag = c.rerun;
        g_waits.clear();
        CharactersShown = 0;
        platform::SetTimer(MainWindow, 77, 5, &ProbeWait);
        for (u32 t = 100; t <= 600; t += 100) env.ClickIn(t);
        EXPECT_EQ(LayOut(text), std::vector<std::string>{J("あいうえ")});
        platform::KillTimer(MainWindow, 77);
        EXPECT_EQ(g_waits, c.waits);
        EXPECT_EQ(ResumeRerunFlag, 0);
        EXPECT_EQ(InPageWaitMark.textIndex, 8);
        EXPECT_EQ(PageLineCount, 0);  // the wait's extra line is given back
        while (env.backend().PendingEvents() != 0) {
            platform::SleepFor(1);
            PumpOneMessage();
        }
    }
}

TEST(LineBreakRules, MeasureAndNextVisibleWalkWholeCharacters) {
    testing::EngineEnv env;
    VariableWords[0] = 12;
    struct Width {
        std::string text;
        s32 width;
    };
    const Width widths[] = {
        {J("あいa"), 5},       {J("[るび]漢"), 2},      {J("#1あ@2い"), 4},   {J("%A"), 4},
        {J("%xあ"), 2},        {"\xA2" + J("漢") + "\xA3", 2}, {J("?Kあ?S"), 2}, {J("あ[閉じない"), 2},
        {J("あ") + "\x82", 3},  // a lead byte before the zero is one byte
    };
    for (const Width& w : widths) EXPECT_EQ(MeasureTextWidth(w.text.c_str()), w.width) << SjisToUtf8(w.text);

    auto code = [](const std::string& s) { return static_cast<u8>(s[0]) * 256u + static_cast<u8>(s[1]); };
    EXPECT_EQ(NextVisibleChar(J("@1」").c_str()), code(J("」")));
    EXPECT_EQ(NextVisibleChar(J("[る]#1」").c_str()), code(J("」")));
    EXPECT_EQ(NextVisibleChar(("\xA2" + J("」")).c_str()), code(J("」")));
    EXPECT_EQ(NextVisibleChar(J("[閉じない").c_str()), 0u);
    EXPECT_EQ(NextVisibleChar(""), 0u);

    const u32 period = code(J("。")), dash = code(J("―")), open = code(J("「"));
    EXPECT_FALSE(KinsokuBreak(period, 2, ""));        // hangs at the end of the text
    EXPECT_TRUE(KinsokuBreak(period, 2, J("」").c_str()));
    EXPECT_TRUE(KinsokuBreak(code(J("あ")), 1, ""));
    EXPECT_TRUE(KinsokuBreak(dash, -2, J("―あい").c_str()));   // 6 bytes follow
    EXPECT_FALSE(KinsokuBreak(dash, -2, J("―あ").c_str()));    // 4 bytes follow
    EXPECT_TRUE(KinsokuBreak(open, 0, J("ーあ").c_str()));     // 4 > 2
    EXPECT_FALSE(KinsokuBreak(open, 0, J("あー").c_str()));    // "あ" does not hang
    EXPECT_FALSE(KinsokuBreak('a', -1, J("ーーー").c_str()));  // one-byte characters belong to no set
}

}  // namespace
}  // namespace velmora
