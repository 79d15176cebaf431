// The dialog model: templates from the resources, the modal loop with its
// initialisation and commands while timers run, the keys of a dialog, the
// edit with typing, selection, the input method's composition and text
// that has no CP932 form, check boxes, disabled controls, the multi-line
// edit's scrolling, and the panel painted over the owner.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/panel_paint.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/windows.h"
#include "support/fake_glyphs.h"
#include "support/headless_env.h"

namespace velmora::platform {
namespace {

// The tests script keys, clicks and text on the headless backend, then open a dialog with a modal
// call that returns only once the dialog has ended. Meanwhile TestDialogProc records what it hears
// in g_heard and ends the dialog on the closing buttons, and the test compares the record
// afterwards. Input therefore has to be scheduled before the call, or from a timer running inside
// the loop. Such timers are also how a test looks at a dialog while it is open; their callbacks
// capture nothing, so they share data with the test through statics and g_heard.
std::string S(const char* utf8) { return Utf8ToSjis(utf8); }

// Enter in the edit presses kConfirm, the control whose kind is DefaultButton. kDefaultButton is a
// different button, the first one Tab reaches from the edit, and clicking it does not end the
// dialog.
constexpr u32 kEdit = 1252, kDefaultButton = 1254, kConfirm = 1220;

// What the dialog procedure heard, and how it answers.
struct Heard {
    s32 inits = 0;
    sptr init_param = 0;
    std::vector<uptr> commands;  // wparam: notification << 16 | id
    // The edit's text read back during each EN_UPDATE, so it shows every intermediate state and
    // not just the final one.
    std::vector<std::string> texts_at_update;
    s32 timer_ticks = 0;
    s32 closes = 0;
    bool end_on_cancel = true;
    bool disable_confirm_when_long = false;
    std::vector<u32> disable_at_init;
    // When not empty, the procedure puts it into the edit, focuses the edit and selects
    // everything. It then also appears as the first entry of texts_at_update.
    std::string init_text;
};
// Global because the dialog procedure and the timer callbacks are plain functions without a
// context. A test that runs several dialogs resets it between them, since SetUp does so only once
// per test.
Heard g_heard;

// The buffer is not initialised, so GetDlgItemText has to terminate it even when the dialog no
// longer exists; one test relies on getting an empty string then.
std::string EditText(Hwnd dialog, u32 id) {
    char text[256];
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

sptr TestDialogProc(Hwnd dialog, u32 message, uptr wparam, sptr lparam) {
    switch (message) {
        case WM_INITDIALOG:
            ++g_heard.inits;
            g_heard.init_param = lparam;
            for (u32 id : g_heard.disable_at_init) EnableWindow(GetDlgItem(dialog, id), false);
            if (!g_heard.init_text.empty()) {
                // Setting the text raises EN_UPDATE and EN_CHANGE just as typing does, so both
                // also land in g_heard.commands.
                SetDlgItemText(dialog, kEdit, g_heard.init_text.c_str());
                SetDialogFocus(GetDlgItem(dialog, kEdit));
                // 0 to -1 selects the whole text, so the first typed character replaces it unless
                // a key moves the caret first.
                SendDlgItemMessage(dialog, kEdit, EM_SETSEL, 0, -1);
                // 0 tells the dialog that the procedure has placed the focus itself; the 1 below
                // leaves that choice to the dialog.
                return 0;
            }
            return 1;
        case WM_COMMAND: {
            // Recorded before any sorting, so the edit's notifications are listed along with the
            // button clicks.
            g_heard.commands.push_back(wparam);
            const u32 id = LoWord(wparam);
            if (HiWord(wparam) == EN_UPDATE) {
                g_heard.texts_at_update.push_back(EditText(dialog, id));
                if (g_heard.disable_confirm_when_long)
                    EnableWindow(GetDlgItem(dialog, kConfirm), g_heard.texts_at_update.back().size() < 4);
            }
            // BN_CLICKED is 0, so a click's wparam is the bare id. Enter and Escape arrive in the
            // same form, which lets the lines below treat keys and clicks alike.
            if (HiWord(wparam) != BN_CLICKED) return 1;
            // The id becomes the result of the modal call. Ids not named here, such as
            // kDefaultButton or 1123, are recorded and leave the dialog open.
            if (id == kConfirm || id == IDOK || id == IDNO || id == IDYES) EndDialog(dialog, static_cast<sptr>(id));
            if (id == IDCANCEL && g_heard.end_on_cancel) EndDialog(dialog, IDCANCEL);
            return 1;
        }
        // Returning 0 leaves the close to the dialog, which follows it with IDCANCEL; that command
        // is what ends it.
        case WM_CLOSE: ++g_heard.closes; return 0;
        default: return 0;
    }
}

sptr OwnerProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) { return DefWindowProc(hwnd, message, wparam, lparam); }

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard = Heard{};
        WindowClassDesc c;
        c.name = "owner";
        c.proc = &OwnerProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        // Starts as the wanted client area and grows by the frame and caption, so the owner has
        // exactly 800 by 600 inside. The centring check depends on that.
        Rect frame{0, 0, 800, 600};
        AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU, false);
        owner = CreateWindowRecord(0, "owner", "t", WS_CAPTION | WS_SYSMENU, 100, 100, frame.right - frame.left,
                                   frame.bottom - frame.top, kNoWindow, 0);
        ASSERT_NE(owner, kNoWindow);
        ShowWindow(owner, SW_SHOW);
        SetActiveWindow(owner);
    }

    // Blocks until EndDialog or a quit. The result is the id given to EndDialog, or -1 after a
    // quit.
    sptr Run(u32 id = 277, sptr param = 0) { return DialogBoxParam(id, owner, &TestDialogProc, param); }
    // Times are absolute on the test clock, not relative to the call. The release follows 1 ms
    // after the press, so keys need at least 2 ms between them to stay in order.
    void Key(u32 at, u32 vk) {
        env->ScheduleKey(at, vk, true);
        env->ScheduleKey(at + 1, vk, false);
    }
    // The edit's text as it stood at the last EN_UPDATE.
    std::string LastText() const { return g_heard.texts_at_update.empty() ? "" : g_heard.texts_at_update.back(); }

    testing::HeadlessEnv env;
    testing::FakeGlyphSource glyphs;
    Hwnd owner = kNoWindow;
};

TEST(DialogTemplates, TheProgramCarriesItsThreeDialogs) {
    DialogTemplate t;
    EXPECT_FALSE(LoadDialogTemplate(999, &t));
    ASSERT_TRUE(LoadDialogTemplate(277, &t));
    EXPECT_EQ(t.caption, S("名前を入力して下さい"));
    ASSERT_EQ(t.controls.size(), 5u);
    EXPECT_EQ(t.controls[0].text, S("全角９文字以内で入力してください。"));
    EXPECT_EQ(t.controls[1].text, S("半角文字と、'【' '】' の２文字は使えません。"));
    EXPECT_EQ(t.controls[2].kind, ControlKind::Edit);
    EXPECT_EQ(t.controls[2].id, kEdit);
    EXPECT_EQ(t.controls[3].text, S("デフォルト"));
    EXPECT_EQ(t.controls[4].kind, ControlKind::DefaultButton);
    EXPECT_EQ(t.controls[4].id, kConfirm);

    // The same t is filled again: the control counts 5, 4 and 3 show that a load replaces the
    // earlier controls and does not add to them.
    ASSERT_TRUE(LoadDialogTemplate(160, &t));
    EXPECT_EQ(t.width, 187);
    EXPECT_EQ(t.height, 89);
    EXPECT_EQ(t.font, S("ＭＳ Ｐゴシック"));
    ASSERT_EQ(t.controls.size(), 4u);
    // The first line break stands at the byte length of the first sentence, so nothing comes
    // between that sentence and the CR LF.
    EXPECT_EQ(t.controls[0].text.find("\r\n"), S("このゲームのＣＧはフルカラーで描かれています。").size());
    EXPECT_EQ(t.controls[1].kind, ControlKind::CheckBox);
    EXPECT_EQ(t.controls[3].text, S("いいえ(&N)"));

    ASSERT_TRUE(LoadDialogTemplate(335, &t));
    ASSERT_EQ(t.controls.size(), 3u);
    EXPECT_EQ(t.controls[0].kind, ControlKind::MultiLineEdit);
    EXPECT_FALSE(t.controls[0].read_only);
    EXPECT_EQ(t.controls[0].x, 8);
    EXPECT_EQ(t.controls[0].width, 355);
    EXPECT_EQ(t.controls[2].text, S("閉じる"));
}

TEST_F(Dialogs, TheLoopRunsTimersAndEndsWithTheButtonsAnswer) {
    SetTimer(owner, 5, 10, [](Hwnd, u32, uptr, u32) { ++g_heard.timer_ticks; });
    // This click is only recorded; the one at 300 ends the loop.
    env->ScheduleDialogClick(200, kDefaultButton);
    env->ScheduleDialogClick(300, kConfirm);
    EXPECT_EQ(Run(277, 1234), static_cast<sptr>(kConfirm));
    EXPECT_EQ(g_heard.inits, 1);
    EXPECT_EQ(g_heard.init_param, 1234);
    const std::vector<uptr> expected{kDefaultButton, kConfirm};  // BN_CLICKED is 0
    EXPECT_EQ(g_heard.commands, expected);
    // A 10 ms timer has room for about 30 ticks before the click at 300, so 20 leaves slack while
    // still proving that the loop serves timers.
    EXPECT_GE(g_heard.timer_ticks, 20);
    EXPECT_EQ(ActiveDialog(), kNoWindow);
    // Shown while open, over the middle of the owner's client area, and gone after.
    EXPECT_FALSE(env->DialogPicture().shown());
    // The last picture outlives the dialog, whereas DialogPicture is already empty here.
    const Rect place = env->LastDialogPicture().place;
    Point origin{0, 0};
    ClientToScreen(owner, &origin);
    EXPECT_EQ((place.left + place.right) / 2, origin.x + 400);
    // Halving an odd height can shift the centre by one pixel.
    EXPECT_NEAR((place.top + place.bottom) / 2, origin.y + 300, 1);
    // The template's width is in dialog units: 200 * 6 / 4 is 300 pixels, plus the frame on both
    // sides.
    EXPECT_EQ(place.right - place.left, 200 * 6 / 4 + 2 * kFrameBorder);
}

TEST_F(Dialogs, KeysPressTheDefaultButtonCancelAndMoveTheFocus) {
    struct Case {
        const char* name;
        std::vector<u32> keys;
        std::vector<u32> disabled;
        sptr result;
        std::vector<uptr> commands;
    };
    const Case cases[] = {
        {"enter presses the default button", {VK_RETURN}, {}, kConfirm, {kConfirm}},
        {"escape is cancel", {VK_ESCAPE}, {}, IDCANCEL, {IDCANCEL}},
        // Tab leaves the edit for the first button, which Enter then presses; a
        // second Tab reaches the default one.
        {"enter presses the focused button", {VK_TAB, VK_RETURN, VK_TAB, VK_RETURN}, {}, kConfirm,
         {kDefaultButton, kConfirm}},
        {"a disabled default button is not pressed", {VK_RETURN, VK_ESCAPE}, {kConfirm}, IDCANCEL, {IDCANCEL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_heard = Heard{};
        g_heard.disable_at_init = c.disabled;
        // The clock runs on from one case to the next, so each schedule starts from the current
        // time. In the third case Tab comes at +10, Enter at +20, Tab at +30 and Enter at +40.
        u32 at = Milliseconds() + 10;
        for (u32 vk : c.keys) {
            Key(at, vk);
            at += 10;
        }
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(g_heard.commands, c.commands);
    }
}

TEST_F(Dialogs, TypingGoesIntoTheEditAndTellsTheProcedure) {
    g_heard.init_text = "ab";
    // The text starts selected: typing replaces it; a double-byte character
    // is one character to the caret and to Backspace.
    env->ScheduleText(10, "x");
    // One scheduled string, but its two characters arrive one by one and give two updates.
    env->ScheduleText(20, "名前");
    Key(30, VK_BACK);
    // Puts the caret between "x" and the remaining character, so "y" goes in there. Moving the
    // caret raises no update.
    Key(40, VK_LEFT);
    env->ScheduleText(50, "y");
    Key(60, VK_RETURN);
    Run();
    EXPECT_EQ(EditText(kNoWindow, kEdit), "");  // gone with its dialog
    const std::vector<std::string> expected{"ab", "x", "x" + S("名"), "x" + S("名前"), "x" + S("名"),
                                            "xy" + S("名")};
    EXPECT_EQ(g_heard.texts_at_update, expected);
    // Every EN_UPDATE is followed by its EN_CHANGE.
    size_t updates = 0, changes = 0;
    for (uptr w : g_heard.commands) {
        if (HiWord(w) == EN_UPDATE) ++updates;
        if (HiWord(w) == EN_CHANGE) ++changes;
    }
    EXPECT_EQ(updates, expected.size());
    EXPECT_EQ(changes, expected.size());
}

TEST_F(Dialogs, TextWithoutACp932FormIsRefusedWhole) {
    g_heard.init_text = S("花");
    // End drops the initial selection and puts the caret behind the text; otherwise "b" would
    // replace the character and not follow it.
    Key(10, VK_END);
    env->ScheduleText(20, "a\xF0\x9F\x98\x80");  // a letter and an emoji: neither is typed
    env->ScheduleText(30, "\xED\x95\x9C");       // a hangul syllable
    // Shows that the edit still takes text after the two refusals.
    env->ScheduleText(40, "b");
    Key(50, VK_RETURN);
    Run();
    EXPECT_EQ(LastText(), S("花") + "b");
}

TEST_F(Dialogs, TheCompositionShowsUntilItIsCommitted) {
    static std::string composing;
    static std::vector<u32> while_composing;
    static HeadlessBackend* backend;
    // The callback below cannot capture the fixture, so it reaches the backend through this
    // pointer.
    backend = &env.backend();
    composing.clear();
    while_composing.clear();
    env->ScheduleComposition(10, "な");
    env->ScheduleComposition(20, "なま");
    // The first tick at 30 falls after the second composition at 20 and before the change at 60,
    // so it sees the middle state.
    SetTimer(owner, 6, 30, [](Hwnd, u32, uptr, u32) {
        // Takes one sample only; later ticks must not overwrite it.
        if (!composing.empty() || ActiveDialog() == kNoWindow) return;
        // The composition comes back as UTF-8, while the edit's own text is CP932; hence the plain
        // literal in the check below and S() for the updates.
        composing = DialogComposition(ActiveDialog());
        while_composing = backend->DialogPicture().pixels;
    });
    env->ScheduleComposition(60, "名前");
    // The commit: the composition at 60 alone put nothing into the edit.
    env->ScheduleText(70, "名前");
    Key(90, VK_RETURN);
    Run();
    EXPECT_EQ(composing, "なま");
    // Nothing is in the edit until the commit; then the committed characters.
    const std::vector<std::string> expected{S("名"), S("名前")};
    EXPECT_EQ(g_heard.texts_at_update, expected);
    ASSERT_FALSE(while_composing.empty());
    EXPECT_NE(while_composing, env->LastDialogPicture().pixels);
    // The input method was told where the edit is.
    EXPECT_GT(env->text_input_rect().right, env->text_input_rect().left);
}

TEST_F(Dialogs, ControlsAnswerTheirStateAndDisabledOnesTakeNoClick) {
    static Hwnd seen;
    seen = kNoWindow;
    g_heard.disable_at_init = {kDefaultButton};
    SetTimer(owner, 7, 5, [](Hwnd, u32, uptr, u32) {
        const Hwnd d = ActiveDialog();
        // The timer keeps firing, so seen limits the checks to the first tick with a dialog open.
        if (d == kNoWindow || seen != kNoWindow) return;
        seen = d;
        EXPECT_TRUE(IsDialog(d));
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, kConfirm)), kConfirm);
        EXPECT_EQ(GetDlgItem(d, 4242), kNoWindow);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kDefaultButton)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kConfirm)));
        // A cut to the room ends on a character boundary.
        SetDlgItemText(d, kEdit, (S("名前") + "x").c_str());
        // Room for three bytes and the terminator. The text is 2 + 2 + 1 bytes, so a third byte
        // would split the second character and only the first is copied.
        char small[4];
        EXPECT_EQ(GetDlgItemText(d, kEdit, small, sizeof small), 2u);
        EXPECT_EQ(std::string(small), S("名"));
        // The length counts bytes, not characters: 2 + 2 + 1.
        EXPECT_EQ(SendDlgItemMessage(d, kEdit, WM_GETTEXTLENGTH, 0, 0), 5);
        EXPECT_EQ(GetDialogFocus(d), GetDlgItem(d, kEdit));
        // Disabling the focused control hands the focus on.
        EnableWindow(GetDlgItem(d, kEdit), false);
        // The focus passes over kDefaultButton, which was disabled at initialisation.
        EXPECT_EQ(GetDialogFocus(d), GetDlgItem(d, kConfirm));
    });
    env->ScheduleDialogClick(100, kDefaultButton);
    env->ScheduleDialogClick(200, kConfirm);
    EXPECT_EQ(Run(), static_cast<sptr>(kConfirm));
    EXPECT_NE(seen, kNoWindow);
    // The EN_UPDATE and EN_CHANGE come from the SetDlgItemText in the timer. The click at 100 on
    // the disabled button adds nothing.
    const std::vector<uptr> commands{(static_cast<uptr>(EN_UPDATE) << 16) | kEdit,
                                     (static_cast<uptr>(EN_CHANGE) << 16) | kEdit, kConfirm};
    EXPECT_EQ(g_heard.commands, commands);
}

TEST_F(Dialogs, ACheckBoxShowsWhatTheProcedureSets) {
    static std::vector<u32> unchecked;
    static u32 state;
    static HeadlessBackend* backend;
    backend = &env.backend();
    unchecked.clear();
    SetTimer(owner, 8, 5, [](Hwnd, u32, uptr, u32) {
        const Hwnd d = ActiveDialog();
        if (d == kNoWindow || !unchecked.empty()) return;
        // Copied before the mark is set, so it can be compared with the last picture, which has
        // the mark.
        unchecked = backend->DialogPicture().pixels;
        CheckDlgButton(d, 1123, BST_CHECKED);
        state = IsDlgButtonChecked(d, 1123);
    });
    env->ScheduleDialogClick(50, 1123);
    env->ScheduleDialogClick(100, IDOK);
    EXPECT_EQ(Run(160), IDOK);
    EXPECT_EQ(state, BST_CHECKED);
    // The click only tells the procedure; the mark is the procedure's to set.
    const std::vector<uptr> commands{1123, IDOK};
    EXPECT_EQ(g_heard.commands, commands);
    ASSERT_FALSE(unchecked.empty());
    EXPECT_NE(unchecked, env->LastDialogPicture().pixels);
    // The close box is WM_CLOSE, then cancel.
    g_heard = Heard{};
    // The second dialog has the same template and owner, so the first one's place tells where its
    // close box will be.
    const Rect place = env->LastDialogPicture().place;
    Point box{place.right - kFrameBorder - 10, place.top + kFrameBorder + 10};
    // Scheduled buttons take client coordinates of the owner, while the picture's place is in
    // screen coordinates.
    ScreenToClient(owner, &box);
    const u32 at = Milliseconds() + 20;
    env->ScheduleButton(at, VK_LBUTTON, true, box.x, box.y);
    env->ScheduleButton(at + 5, VK_LBUTTON, false, box.x, box.y);
    EXPECT_EQ(Run(160), IDCANCEL);
    EXPECT_EQ(g_heard.closes, 1);
}

TEST_F(Dialogs, TheMultiLineEditScrollsByWheelAndBar) {
    // -1 means not read yet; the callbacks use it to take each value once.
    static s32 top_after_wheel = -1;
    static s32 top_after_bar = -1;
    static Hwnd dialog;
    top_after_wheel = top_after_bar = -1;
    dialog = kNoWindow;
    std::string report;
    for (int i = 0; i < 40; ++i) report += "line " + std::to_string(i) + "\r\n";
    static std::string text;
    text = report;
    SetTimer(owner, 9, 5, [](Hwnd, u32, uptr, u32) {
        const Hwnd d = ActiveDialog();
        if (d == kNoWindow) return;
        // The text is set on the first tick only, at about 5 ms, so it is in place before the
        // click at 30; setting it again could disturb the scrolling.
        if (dialog == kNoWindow) {
            dialog = d;
            SetDlgItemText(d, 1452, text.c_str());
        }
    });
    // The wheel over the edit, then the lower arrow of the bar.
    const u32 wheel_at = 50;
    env->ScheduleDialogClick(30, 1452);
    // One wheel notch towards the user, which moves the top line from 0 to 3.
    env->ScheduleWheel(wheel_at, -120);
    // Fires at 80, after the wheel at 50. It has to run inside the loop because the control's
    // rectangle exists only while the dialog is open.
    SetTimer(owner, 10, 80, [](Hwnd hwnd, u32, uptr, u32) {
        if (top_after_wheel >= 0) return;
        top_after_wheel = DialogItemTopLine(dialog, 1452);
        const Rect r = DialogItemRect(dialog, 1452);
        // Eight pixels in from the lower right corner, which is inside the bar's lower arrow.
        Point arrow{r.right - 8, r.bottom - 8};
        ScreenToClient(hwnd, &arrow);
        auto& b = static_cast<HeadlessBackend&>(CurrentBackend());
        b.ScheduleButton(Milliseconds() + 5, VK_LBUTTON, true, arrow.x, arrow.y);
        b.ScheduleButton(Milliseconds() + 6, VK_LBUTTON, false, arrow.x, arrow.y);
        // Escape comes at about 140, leaving time for the click at about 85 and for the timer at
        // 120 that reads its effect.
        b.ScheduleKey(Milliseconds() + 60, VK_ESCAPE, true);
    });
    SetTimer(owner, 11, 120, [](Hwnd, u32, uptr, u32) {
        if (top_after_bar < 0 && dialog != kNoWindow) top_after_bar = DialogItemTopLine(dialog, 1452);
    });
    EXPECT_EQ(Run(335), IDCANCEL);
    EXPECT_EQ(top_after_wheel, 3);
    // The arrow moves one line on from the 3 the wheel reached.
    EXPECT_EQ(top_after_bar, 4);
}

TEST_F(Dialogs, ThePanelIsPaintedInTheGothicFace) {
    // The real face where the machine has it; the picture is written for a
    // person to look at.
    std::unique_ptr<GlyphSource> faces = CreateFreeTypeGlyphSource();
    SetGlyphSource(faces.get());
    g_heard.init_text = S("なまえ");
    g_heard.disable_at_init = {kDefaultButton};
    Key(20, VK_ESCAPE);
    Run();
    const HeadlessBackend::MenuPicture& p = env->LastDialogPicture();
    ASSERT_TRUE(p.shown());
    const s32 w = p.place.right - p.place.left, h = p.place.bottom - p.place.top;
    // Coordinates count from the dialog's upper left corner, frame included.
    auto at = [&](s32 x, s32 y) { return p.pixels[static_cast<size_t>(y * w + x)]; };
    EXPECT_EQ(at(w / 2, kFrameBorder + 2), kPanelHighlight);  // the caption bar
    EXPECT_EQ(at(w / 2, h - kFrameBorder - 2), kPanelFace);
    // The edit's selected text is shown inverted: the highlight behind it.
    const Rect edit = DialogItemRect(kNoWindow, kEdit);
    EXPECT_EQ(edit, Rect{});  // the dialog is gone
    bool highlight_in_edit = false;
    // The edit's rectangle is gone with the dialog, so a point inside it is worked out from dialog
    // units: 10 * 6 / 4 = 15 and 36 * 12 / 8 = 54 pixels, plus frame, caption and a small inset.
    const s32 ex = kFrameBorder + 10 * 6 / 4 + 4, ey = kFrameBorder + kCaptionHeight + 36 * 12 / 8 + 10;
    // Glyphs may cover some pixels of the row, so one highlighted pixel among the 30 is enough.
    for (s32 x = ex; x < ex + 30; ++x) highlight_in_edit |= at(x, ey) == kPanelHighlight;
    EXPECT_TRUE(highlight_in_edit);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    // A 0xAARRGGBB value lies in little-endian memory as B, G, R, A.
    image.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&image, "dialog_277.png", 0, p.pixels.data(), 0, nullptr);
    // The glyph source is held by plain pointer, so it is taken back before faces destroys it.
    SetGlyphSource(nullptr);
}

TEST_F(Dialogs, AQuitEndsTheDialogAndStaysPosted) {
    env->ScheduleWindowEvent(20, RawEvent::Kind::Quit);
    // A quit gives -1, which no button id can be confused with.
    EXPECT_EQ(Run(), -1);
    Msg m;
    // The loop leaves WM_QUIT in the queue so that an outer message loop ends as well.
    ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    // An unknown template also answers -1, so that result alone does not mean a quit.
    EXPECT_EQ(DialogBoxParam(999, owner, &TestDialogProc, 0), -1);
}

}  // namespace
}  // namespace velmora::platform
