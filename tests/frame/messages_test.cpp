/*
 * Drives the fatal-error, warning, question and notice boxes on a headless backend and compares
 * each text, and where it matters the caption, flags and return value, with what is expected.
 * Expected strings are written in UTF-8 and turned into CP932 by Sjis; shown texts are recorded in
 * UTF-8 and turned the same way, so both sides meet in one encoding. Fatal errors and warnings are
 * read from env_->Boxes(), while questions and notices go through an InGameBoxes helper that also
 * supplies queued answers. The code under test works on engine globals, so EngineState has to go
 * back to 0 before another fatal error can show its box.
 */
#include "frame/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/scene_layers.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/windows.h"
#include "script/commands.h"
#include "script/scenario.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"

namespace velmora {
namespace {

std::string Sjis(const char* utf8) { return Utf8ToSjis(utf8); }

class MessagesTest : public ::testing::Test {
protected:
    // Points the LocalMachine root at a text file inside the environment's own game folder.
    // SetVersion fills that file, so the version tests never depend on settings of the host.
    void SetUp() override {
        platform::ResetRegistry();
        ResetScenarioState();
        machine_file_ = env_.game_folder() + "/registry.txt";
        platform::SetRegistryFile(platform::RegistryRoot::LocalMachine, machine_file_);
    }
    void TearDown() override {
        platform::ResetRegistry();
        ResetScenarioState();
        // FatalErrorTexts overwrites this global with 56; putting the kept value back stops it
        // from leaking into later tests.
        BackgroundId = kept_background_;
    }
    // Rewrites the whole file on each call, so no earlier version survives. A null ver leaves the
    // section without a "ver" value, which is the missing-value case. The stream closes on return,
    // so the text is on disk before the code under test reads it.
    void SetVersion(const char* ver) {
        std::ofstream out(machine_file_);
        out << "[Software\\Orlenk\\velmora]\n";
        if (ver != nullptr) out << "\"ver\"=\"" << ver << "\"\n";
    }
    // at() throws when there is no such box, so a missing box fails the test instead of reading
    // past the list.
    const platform::HeadlessBackend::BoxRecord& Box(size_t i) { return env_->Boxes().at(i); }
    std::string Text(size_t i) { return Utf8ToSjis(Box(i).request.text_utf8); }
    std::string Caption(size_t i) { return Utf8ToSjis(Box(i).request.caption_utf8); }
    std::string WarningCaption() { return std::string(ProductTitle()) + Sjis("　警告"); }

    testing::EngineEnv env_;
    std::string machine_file_;
    // Captured while the fixture is constructed, before SetUp or a test body can change it.
    s32 kept_background_ = BackgroundId;
};

TEST_F(MessagesTest, TextsAreCp932) {
    // "致命的エラー" and the caption's "　警告" as the system writes them.
    EXPECT_EQ(std::string(FatalErrorFormat(13)).substr(0, 2), "%s");
    // Nine characters give eighteen bytes, and \x81\x40 is the full-width space between the two
    // words. Spelling the bytes out checks the conversion itself, on which the other expected
    // texts rely.
    EXPECT_EQ(Sjis("致命的エラー　警告"), "\x92\x76\x96\xBD\x93\x49\x83\x47\x83\x89\x81\x5B\x81\x40\x8C\x78\x8D\x90");
    // Kinds without a text give an empty string and not a null pointer; EXPECT_STREQ would tell
    // the two apart.
    EXPECT_STREQ(FatalErrorFormat(18), "");
    EXPECT_STREQ(WarningFormat(9), "");
}

// Rebuilds the full text as heading, optional scenario line, body and closing sentence. For kind
// 13 without a scenario the heading ends in "[13:2]": the kind, then the last system error.
TEST_F(MessagesTest, FatalErrorTexts) {
    struct Case {
        s32 kind;
        const char* detail;
        bool scenario;
        std::string body;  // after the heading
    };
    // Kind 6 has no place for a detail, so "ignored" must not appear. The detail "%s%s%n" must
    // come out letter for letter, which shows that it is passed as an argument and not read as a
    // format.
    const Case cases[] = {
        {13, "", false, Sjis("ファイルリードエラー。\nデータが壊れている、もしくはゲームディスクが挿入されてないおそれがあります。")},
        {0, "cgbuf", false, Sjis("ＤＩＢ[cgbuf]作成エラー。\nリソース及びメモリ、ＨＤＤの容量が足りないおそれがあります。")},
        {14, "x\\gall2.dat", true, Sjis("ＣＧ[x\\gall2.dat]の展開に失敗しました。")},
        {6, "ignored", true, Sjis("タイマ設定に失敗しました。")},
        {1, "%s%s%n", false, Sjis("メモリ確保[%s%s%n]エラー。\nゲームの他に起動もしくは常駐しているアプリケーションがあれば終了して下さい。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The previous case left the state at 3, which would suppress this case's box.
        EngineState = 0;
        // A scenario of -1 leaves the position line out. Label and background are set in both
        // cases, so the scenario number alone decides about that line.
        ScriptPosition.scenario = c.scenario ? 12 : -1;
        ScriptPosition.label = 34;
        BackgroundId = 56;
        size_t before = env_->Boxes().size();
        // Set right before the call because the heading prints this code; a system call in between
        // could replace it.
        platform::SetLastError(2);
        FatalError(MainWindow, c.kind, c.detail);
        ASSERT_EQ(env_->Boxes().size(), before + 1);
        std::string heading = Sjis("致命的エラー[") + std::to_string(c.kind) + ":2]\n";
        if (c.scenario) {
            char line[128];
            FormatText(line, Sjis("シナリオNo.%d 位置 %d[%s] CG %d").c_str(), 12, 34, SaveCaption.title, 56);
            heading += std::string(line) + "\n";
        }
        EXPECT_EQ(Text(before), heading + c.body + Sjis("\n強制終了します。"));
        EXPECT_EQ(Caption(before), WarningCaption());
        EXPECT_EQ(Box(before).request.flags, platform::MB_OK);
        EXPECT_EQ(EngineState, 3);
    }
}

// The first call shows its box; the second returns 3 and adds none, so a failure that sets off
// others gives the player one message only.
TEST_F(MessagesTest, OnlyTheFirstFatalErrorIsShown) {
    FatalError(MainWindow, 9, "");
    ASSERT_EQ(env_->Boxes().size(), 1u);
    EXPECT_EQ(FatalError(MainWindow, 13, ""), 3);
    EXPECT_EQ(env_->Boxes().size(), 1u);
}

TEST_F(MessagesTest, LongTextsAreCutOnCharacters) {
    std::string detail;
    // Longer than any path: the box has room for a whole path, and no more.
    for (size_t i = 0; i < kPathSize; ++i) detail += Sjis("あ");
    FatalError(MainWindow, 0, detail.c_str());
    std::string text = Text(0);
    // Each "あ" takes two bytes in CP932, so the detail is twice kPathSize bytes long and has to be
    // cut. The two bounds together say that more than kPathSize bytes survive, but at most 255
    // more than that.
    EXPECT_LE(text.size(), 255u + kPathSize);
    EXPECT_GT(text.size(), kPathSize);
    EXPECT_EQ(SjisCutLength(text.c_str(), text.size()), text.size());  // no half character at the end

    // Allows a second box, this time with a position line, and checks that the closing sentence
    // still fits behind it.
    EngineState = 0;
    ScriptPosition.scenario = 1;
    FatalError(MainWindow, 13, "");
    EXPECT_NE(Text(1).find(Sjis("強制終了します。")), std::string::npos);
}

TEST_F(MessagesTest, WarningTexts) {
    struct Case {
        s32 kind;
        const char* detail;
        std::string text;
    };
    // Kind 0 appends its detail to the sentence, so an empty one leaves no trace and "(E:)"
    // follows the full stop. Kind 1 drops its detail: the "x" must not show.
    const Case cases[] = {
        {0, "", Sjis("「Velmora」のゲームディスクをセットして下さい。")},
        {0, "(E:)", Sjis("「Velmora」のゲームディスクをセットして下さい。(E:)")},
        {1, "x", Sjis("起動できません。正常にインストールされていない可能性があります。")},
        {7, "GRP", Sjis("ＣＧ[GRP]フラグエラーです。")},
        {8, "9", Sjis("これ以上読み返しポイントを設定できません。[9]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        size_t before = env_->Boxes().size();
        ShowWarning(MainWindow, c.kind, c.detail);
        ASSERT_EQ(env_->Boxes().size(), before + 1);
        EXPECT_EQ(Text(before), c.text);
        EXPECT_EQ(Caption(before), WarningCaption());
    }
    EXPECT_EQ(EngineState, 0);  // a warning stops nothing
}

// Kinds 3 to 5 open two boxes in a row: the warning with the file name, then one with the system's
// error text and number. ENOENT is 2, hence the 2 in the second text.
TEST_F(MessagesTest, SaveWarningsAddTheSystemError) {
    const char* texts[] = {"セーブファイル[%s]が読み込めませんでした。",
                           "セーブファイル[%s]が書き込めませんでした。お手数ですがもう一度セーブしてください。",
                           "セーブファイル[%s]が作成できませんでした。"};
    for (s32 kind = 3; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        size_t before = env_->Boxes().size();
        platform::SetLastError(ENOENT);
        ShowWarning(MainWindow, kind, "SAVE01.DAT");
        ASSERT_EQ(env_->Boxes().size(), before + 2);
        char expected[256];
        FormatText(expected, Sjis(texts[kind - 3]).c_str(), "SAVE01.DAT");
        EXPECT_EQ(Text(before), expected);
        EXPECT_EQ(Text(before + 1), std::string(std::strerror(ENOENT)) + "\n" + Sjis("エラーコード:2[]"));
        EXPECT_EQ(Caption(before + 1), std::string(ProductTitle()));
        EXPECT_EQ(Box(before + 1).request.flags, platform::MB_TOPMOST);
    }
}

TEST_F(MessagesTest, QuestionsAndNotices) {
    // Without an installed version, ShowNotice(0) gives the short "not found" text; after
    // SetVersion("1.10") below, the same call speaks of a new version.
    SetVersion(nullptr);
    struct Case {
        s32 kind;
        std::string text;
    };
    const Case questions[] = {
        {0, Sjis("ゲームを終了します。よろしいですか？")},
        {2, Sjis("付録メニューに戻ります。よろしいですか？")},
        {3, Sjis("シーン鑑賞メニューに戻ります。よろしいですか？")},
        {10, Sjis("開発課メニューに戻ります。\nよろしいですか？")},
        {4, Sjis("「") + ProductTitle() +
                Sjis("」のゲームディスクをセットして下さい。セットできましたら、OKを押して下さい。やめる場合は、キャンセルを押して下さい。")},
        {8, Sjis("アップデートファイルがリリースされているかチェックします。\nインターネット接続が必要です。\nよろしいですか？")},
    };
    // The questions and notices are the game's own boxes, over its window.
    CopyText(DataFolder, sizeof DataFolder, env_.game_folder().c_str());
    ASSERT_EQ(CreateMainWindows(), 1);
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
    platform::SetActiveWindow(MainWindow);
    platform::SetFocus(MainWindow);
    testing::InGameBoxes boxes(env_.backend(), env_.game_folder());
    auto last = [&] { return Utf8ToSjis(boxes.Last()); };
    // Answers are used up in order: the first question gets Cancel, the other five OK.
    // ConfirmAction hands IDCANCEL through and returns 1 for OK.
    boxes.QueueAnswer(platform::IDCANCEL);
    for (size_t i = 1; i < std::size(questions); ++i) boxes.QueueAnswer(platform::IDOK);
    for (const Case& c : questions) {
        SCOPED_TRACE(c.kind);
        const size_t before = boxes.Texts().size();
        const s32 answer = ConfirmAction(MainWindow, c.kind);
        ASSERT_EQ(boxes.Texts().size(), before + 1);
        EXPECT_EQ(last(), c.text);
        EXPECT_EQ(answer, before == 0 ? platform::IDCANCEL : 1);
    }
    ShowNotice(MainWindow, 0);
    EXPECT_EQ(last(), Sjis("アップデートファイルは見つかりませんでした。"));

    SetVersion("1.10");
    ConfirmAction(MainWindow, 6);
    // rfind with position 0 is a starts-with test; whatever follows the opening sentence is left
    // open.
    EXPECT_EQ(last().rfind(Sjis("新しいバージョンのアップデートファイルが見つかりました。"), 0), 0u);
    ShowNotice(MainWindow, 0);
    EXPECT_EQ(last(), Sjis("新しいバージョンのアップデートファイルは見つかりませんでした。"));
    EXPECT_EQ(EngineState, 0);
    // None of them went to the window system's boxes.
    EXPECT_TRUE(env_->Boxes().empty());
    // This test made the window itself, so it also clears the global handle, which would otherwise
    // name a destroyed window.
    platform::DestroyWindow(MainWindow);
    MainWindow = platform::kNoWindow;
}

TEST_F(MessagesTest, InstalledVersion) {
    struct Case {
        const char* ver;
        s32 at_most_one;
    };
    // The results fit reading a leading number and comparing it with 1: blanks and a plus sign are
    // skipped, " 0.95b" counts as 0.95, and "1,50" stops at the comma and counts as 1. A missing
    // value and "abc" also count as at most one.
    const Case cases[] = {{nullptr, 1}, {"1.00", 1}, {"1.0", 1},  {"1.01", 0}, {"2", 0},
                          {" 0.95b", 1}, {"+1.5", 0}, {"abc", 1}, {"1,50", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ver != nullptr ? c.ver : "(missing)");
        SetVersion(c.ver);
        EXPECT_EQ(IsInstalledVersionAtMostOne(), c.at_most_one);
    }
}

}  // namespace
}  // namespace velmora
