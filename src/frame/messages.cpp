/*
 * Builds and shows the game's error, warning, question and notice texts. Each kind is an index
 * into a table of UTF-8 texts, which are converted to CP932 together on first use and then filled
 * by the function for that group. Fatal errors and warnings use the platform's message box, while
 * questions and notices use the in-game one. FatalError also moves the engine to its ending state,
 * and ConfirmAction greys the game menus around its box. A new or moved text must keep its
 * placeholders in step with the code that fills them.
 */
#include "frame/messages.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/scene_layers.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "script/commands.h"
#include "script/scenario.h"
#include "text/message_box.h"

namespace velmora {

namespace {

// The texts as written; converted to CP932 once, on first use.
const char* const kFatalTextsUtf8[kFatalErrorKinds] = {
    "%sＤＩＢ[%s]作成エラー。\nリソース及びメモリ、ＨＤＤの容量が足りないおそれがあります。",
    "%sメモリ確保[%s]エラー。\nゲームの他に起動もしくは常駐しているアプリケーションがあれば終了して下さい。",
    "%sファイルオープン[%s]エラー。\nデータが壊れている、ゲームディスクが挿入されてないおそれがあります。",
    "%sファイルサイズ取得[%s]エラー。\nデータが壊れている、ゲームディスクが挿入されてないおそれがあります。",
    "%sメモリ解放エラー。\nゲームの他に起動もしくは常駐しているアプリケーションがあれば終了して下さい。",
    "%sウィンドウ作成エラー。\nリソース及びメモリ、ＨＤＤの容量が足りないおそれがあります。",
    "%sタイマ設定に失敗しました。",
    "%sフォントが作成できません。標準のフォントに戻してから起動してみて下さい。",
    "%sシナリオＣｏｄｅイベント終了エラー。\nデータが壊れている可能性があります。",
    "%sシナリオＣｏｄｅの解読エラー。\nデータが壊れている可能性があります。",
    "%sシナリオ関数引数取得エラー。\nデータが壊れている可能性があります。",
    "%sシナリオＣＯＭＰコード解読エラー。\nデータが壊れている可能性があります。",
    "%sシナリオＣＯＭＰflagコード解読エラー。\nデータが壊れている可能性があります。",
    "%sファイルリードエラー。\nデータが壊れている、もしくはゲームディスクが挿入されてないおそれがあります。",
    "%sＣＧ[%s]の展開に失敗しました。",
    "%s作業フォルダの取得に失敗しました。",
    "%sレジストリエラーです。ゲームが正しくインストールされていない可能性があります。",
    "%sサウンド関連の初期化に失敗しました。",
};

// Placeholders must match the switch in ShowWarning: kind 0 takes two strings, kinds 3, 4, 5, 7
// and 8 take one, and 1, 2 and 6 are copied unformatted.
const char* const kWarningTextsUtf8[kWarningKinds] = {
    "%s%s",
    "起動できません。正常にインストールされていない可能性があります。",
    "このゲームのＣＧはフルカラーで描かれており、２５６色では正常に表示されません。終了します。",
    "セーブファイル[%s]が読み込めませんでした。",
    "セーブファイル[%s]が書き込めませんでした。お手数ですがもう一度セーブしてください。",
    "セーブファイル[%s]が作成できませんでした。",
    "フォントエラーです。初期値に戻しました",
    "ＣＧ[%s]フラグエラーです。",
    "これ以上読み返しポイントを設定できません。[%s]",
};

// Kinds 2 to 6, 8 and 10 hold one placeholder, which BuildQuestion fills; the rest are copied as
// they stand.
const char* const kConfirmTextsUtf8[kConfirmKinds] = {
    "ゲームを終了します。よろしいですか？",
    "メインメニューに戻ります。よろしいですか？",
    "%sに戻ります。よろしいですか？",
    "%sに戻ります。よろしいですか？",
    "「%s」のゲームディスクをセットして下さい。セットできましたら、OKを押して下さい。やめる場合は、キャンセルを押して下さい。",
    "「%s」のゲームディスクをセットして下さい。セットできましたら、OKを押して下さい。やめる場合は、キャンセルを押して下さい。",
    "%sアップデートファイルが見つかりました。\nゲームを終了し、アップデーターを起動します。\n起動には管理者権限が必要です。\nよろしいですか？",
    "Orlenkオフィシャルサイトを開きます。\nインターネット接続が必要です。\nよろしいですか？",
    "%sアップデートファイルがリリースされているかチェックします。\nインターネット接続が必要です。\nよろしいですか？",
    "アンケートページを開きます。\nインターネット接続が必要です。\nよろしいですか？",
    "%sに戻ります。\nよろしいですか？",
    "ムービーをスキップしますか？",
};

// Only kind 0 has a placeholder, filled by ShowNotice with the version prefix.
const char* const kNoticeTextsUtf8[kNoticeKinds] = {
    "%sアップデートファイルは見つかりませんでした。",
    "自動アップデーターが見つかりません。\nゲームが正しくインストールされていない可能性があります。",
    "バージョンチェックに失敗しました。\nゲームが正しくインストールされていない可能性があります。",
    "インターネット接続に失敗しました。",
    "アップデート情報のダウンロードに失敗しました。",
    "ページを開けません。\nインターネットエクスプローラもしくはＨＴＭＬファイルを開くことが出来るソフトをインストールして下さい。",
    "ヘルプが見つかりません。\nゲームが正しくインストールされていない可能性があります。",
    "ヘルプを開けません。\nインターネットエクスプローラもしくはＨＴＭＬファイルを開くことが出来るソフトをインストールして下さい。",
};

// The order must match kPiecesUtf8, and Count must stay last because it sizes the arrays.
enum class Piece : u8 {
    InsertDisc,
    Heading,
    Tail,
    Position,
    WarningCaptionTail,
    FirstExtraMenu,
    SecondExtraMenu,
    DevelopmentMenu,
    NewVersion,
    SystemErrorCode,
    Count
};

// Some pieces are formats with fixed argument types: the heading takes an int and a long, the
// position two ints, a string and an int.
const char* const kPiecesUtf8[static_cast<size_t>(Piece::Count)] = {
    "「Velmora」のゲームディスクをセットして下さい。",
    "致命的エラー[%d:%ld]\n",
    "\n強制終了します。",
    "シナリオNo.%d 位置 %d[%s] CG %d",
    "　警告",
    "付録メニュー",
    "シーン鑑賞メニュー",
    "開発課メニュー",
    "新しいバージョンの",
    "%sエラーコード:%d[%s]",
};

struct Texts {
    std::string fatal[kFatalErrorKinds];
    std::string warning[kWarningKinds];
    std::string confirm[kConfirmKinds];
    std::string notice[kNoticeKinds];
    std::string piece[static_cast<size_t>(Piece::Count)];
};

// The static is built once, on the first call, and lives until the program ends, so the character
// pointers handed out by the functions here stay valid.
const Texts& TheTexts() {
    static const Texts texts = [] {
        Texts t;
        for (s32 i = 0; i < kFatalErrorKinds; ++i) t.fatal[i] = Utf8ToSjis(kFatalTextsUtf8[i]);
        for (s32 i = 0; i < kWarningKinds; ++i) t.warning[i] = Utf8ToSjis(kWarningTextsUtf8[i]);
        for (s32 i = 0; i < kConfirmKinds; ++i) t.confirm[i] = Utf8ToSjis(kConfirmTextsUtf8[i]);
        for (s32 i = 0; i < kNoticeKinds; ++i) t.notice[i] = Utf8ToSjis(kNoticeTextsUtf8[i]);
        for (size_t i = 0; i < static_cast<size_t>(Piece::Count); ++i) t.piece[i] = Utf8ToSjis(kPiecesUtf8[i]);
        return t;
    }();
    return texts;
}

const char* PieceText(Piece p) { return TheTexts().piece[static_cast<size_t>(p)].c_str(); }

std::string WarningCaption() { return std::string(ProductTitle()) + PieceText(Piece::WarningCaptionTail); }

// Appends `text` to the terminated contents of `buffer` as far as it fits,
// never splitting a character.
void AppendText(char* buffer, size_t size, const char* text) {
    size_t used = std::strlen(buffer);
    // Stops when there is no room for one more byte and the terminator: with a size of 128, 127
    // used bytes append nothing, while 126 leave room for one.
    if (used + 1 >= size) return;
    CopyText(buffer + used, size - used, text);
}

// Version 1.00 gives an empty prefix, 1.10 the words for a new version.
const char* VersionPrefix() { return IsInstalledVersionAtMostOne() ? "" : PieceText(Piece::NewVersion); }

// The question or notice text of `kind` with its placeholder filled.
void BuildQuestion(char* out, size_t size, s32 kind) {
    // The index is not checked here; ConfirmAction refuses a kind outside the table first.
    const char* format = TheTexts().confirm[kind].c_str();
    switch (kind) {
        case 2: FormatText(out, size, format, PieceText(Piece::FirstExtraMenu)); break;
        case 3: FormatText(out, size, format, PieceText(Piece::SecondExtraMenu)); break;
        case 10: FormatText(out, size, format, PieceText(Piece::DevelopmentMenu)); break;
        case 4:
        case 5: FormatText(out, size, format, ProductTitle()); break;
        case 6:
        case 8: FormatText(out, size, format, VersionPrefix()); break;
        default: CopyText(out, size, format); break;
    }
}

// Outlives the call, so FormatScenarioPosition can return a pointer to it.
char g_position_text[128];

}  // namespace

const char* FatalErrorFormat(s32 kind) {
    // An unknown kind gives an empty format instead of reading past the table.
    return kind >= 0 && kind < kFatalErrorKinds ? TheTexts().fatal[kind].c_str() : "";
}

const char* WarningFormat(s32 kind) {
    return kind >= 0 && kind < kWarningKinds ? TheTexts().warning[kind].c_str() : "";
}

std::string WarningBoxCaption() { return WarningCaption(); }

// The result points into a shared buffer that the next call overwrites, so a caller that needs it
// longer must copy it.
const char* FormatScenarioPosition() {
    FormatText(g_position_text, sizeof g_position_text, PieceText(Piece::Position), ScriptPosition.scenario,
               ScriptPosition.label, SaveCaption.title, BackgroundId);
    return g_position_text;
}

s32 FatalError(platform::Hwnd owner, s32 kind, const char* detail) {
    // Once the game is ending, further errors show no box and report 3 at once.
    if (EngineState == 3) return 3;
    // Read before anything else, since the calls below could replace the error code.
    long code = platform::LastError();
    if (detail == nullptr) detail = "";

    char header[128];
    FormatText(header, sizeof header, PieceText(Piece::Heading), kind, code);
    // A negative scenario number means there is no position to report, so the header then holds
    // only the kind and the error code.
    if (ScriptPosition.scenario >= 0) {
        AppendText(header, sizeof header, FormatScenarioPosition());
        AppendText(header, sizeof header, "\n");
    }

    // Room for a detail as long as the longest path.
    char text[256 + kPathSize];
    // Exactly these formats have a second placeholder, for the detail. Adding one to another text
    // means extending this test.
    bool with_detail = (kind >= 0 && kind <= 3) || kind == 14;
    // A kind outside the table still gets a box, with the header and the closing line but no text
    // of its own.
    if (kind < 0 || kind >= kFatalErrorKinds) CopyText(text, sizeof text, header);
    else if (with_detail) FormatText(text, sizeof text, FatalErrorFormat(kind), header, detail);
    else FormatText(text, sizeof text, FatalErrorFormat(kind), header);
    AppendText(text, sizeof text, PieceText(Piece::Tail));

    platform::MessageBox(owner, text, WarningCaption().c_str(), platform::MB_OK);
    EngineState = 3;
    ExitStatus = 1;
    // The game ends after a fatal error, even when a return to a menu had
    // been confirmed just before it.
    ReturnTarget = 0;
    return PumpOnceAndCheckQuit(MainWindow);
}

s32 ShowWarning(platform::Hwnd owner, s32 kind, const char* detail) {
    if (kind < 0 || kind >= kWarningKinds) return 0;
    // The range test needs the three save-file kinds to stay consecutive.
    bool save_file = kind >= kWarningSaveRead && kind <= kWarningSaveCreate;
    // The error of the call that failed, kept before the boxes make calls of
    // their own.
    s32 code = save_file ? platform::LastError() : 0;
    if (detail == nullptr) detail = "";

    char text[256 + kPathSize];
    const char* format = WarningFormat(kind);
    switch (kind) {
        case 0: FormatText(text, sizeof text, format, PieceText(Piece::InsertDisc), detail); break;
        case 3:
        case 4:
        case 5:
        case 7:
        case 8: FormatText(text, sizeof text, format, detail); break;
        default: CopyText(text, sizeof text, format); break;
    }
    platform::MessageBox(owner, text, WarningCaption().c_str(), platform::MB_OK);
    s32 result = PumpOnceAndCheckQuit(MainWindow);
    // Save-file warnings are followed by a second box with the system's reason, and the caller
    // gets that box's result instead of the pump's.
    if (save_file) return ShowSystemError(owner, code, "");
    return result;
}

s32 ShowSystemError(platform::Hwnd owner, s32 code, const char* detail) {
    // The system's own text, as the C locale words it, on a line of its own.
    std::string system_text = std::strerror(code);
    // strerror may reuse its buffer on a later call, which is why the text was copied into a
    // string first; the newline puts the error code on the next line.
    system_text += "\n";
    char text[1024 + kPathSize];
    FormatText(text, sizeof text, PieceText(Piece::SystemErrorCode), system_text.c_str(), code,
               detail != nullptr ? detail : "");
    return platform::MessageBox(owner, text, ProductTitle(), platform::MB_TOPMOST);
}

s32 ConfirmAction(platform::Hwnd owner, s32 kind) {
    // An unknown kind returns 0 without a box, which callers testing for 1 treat as a refusal.
    if (kind < 0 || kind >= kConfirmKinds) return 0;
    char text[256];
    // Greyed before the box opens so that these items cannot be chosen while the question waits.
    // The -1 call after the answer puts back the states saved here, so no other greying may come
    // between the two.
    EnableGameMenus(0);
    BuildQuestion(text, sizeof text, kind);
    // An Enter press latched earlier would otherwise be able to answer the box as soon as it
    // opens.
    KeyLatches.enter = 0;
    // The update and web-page questions leave the window's Close command on.
    const s32 answer = ShowInGameMessageBox(owner, text, kBoxOkCancel, kind >= 6 && kind <= 9 ? 1 : 0);
    EnableGameMenus(-1);
    return answer;
}

// Offers only OK and, unlike ConfirmAction, leaves the menu states alone.
s32 ShowNotice(platform::Hwnd owner, s32 kind) {
    if (kind < 0 || kind >= kNoticeKinds) return 0;
    char text[256];
    const char* format = TheTexts().notice[kind].c_str();
    if (kind == 0) FormatText(text, sizeof text, format, VersionPrefix());
    else CopyText(text, sizeof text, format);
    KeyLatches.enter = 0;
    return ShowInGameMessageBox(owner, text, kBoxOk, 1);
}

s32 IsInstalledVersionAtMostOne() {
    char version[32] = {};
    // A missing version value counts as 1.00, so the result is then 1.
    if (!ReadMachineString(kRegistrySubKey, "ver", version, sizeof version)) CopyText(version, sizeof version, "1.00");
    // The leading decimal number, as atof reads it, in the C locale.
    const char* p = version;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // from_chars takes neither leading blanks nor a plus sign, so both are stepped over first.
    if (*p == '+') ++p;
    double value = 0.0;
    // Reading stops at the first character that does not belong to the number: "1.0.5" gives 1.0
    // and a result of 1, "1.10" gives 1.1 and 0. Text without a number leaves 0.0, which also
    // returns 1.
    std::from_chars(p, version + std::strlen(version), value);
    return value <= 1.0 ? 1 : 0;
}

// Clears only the position text; the converted texts never change and are kept.
void ResetMessagesState() { g_position_text[0] = '\0'; }

}  // namespace velmora
