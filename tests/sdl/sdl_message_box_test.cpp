/*
 * Checks how message box flags turn into a layout: the buttons in order, the default answer, the
 * answer for closing the box, and SDL's icon flag.
 */
#include "platform/sdl/sdl_message_box.h"

#include <gtest/gtest.h>

#include "platform/win_defs.h"

namespace velmora::platform {
namespace {

// close_answer is what the caller gets when the box is closed without a button.
struct LayoutCase {
    u32 flags;
    std::vector<s32> buttons;
    s32 default_answer;
    s32 close_answer;
    u32 sdl_flags;
};

TEST(SdlMessageBox, ButtonsDefaultAndCloseAnswerFollowTheType) {
    // Closing answers Cancel where there is one, otherwise OK, No or Abort. A second default
    // button on a box with only OK falls back to OK, and MB_TOPMOST leaves the SDL flags at 0.
    const LayoutCase cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK, 0},
        {MB_OK | MB_DEFBUTTON2 | MB_TOPMOST, {IDOK}, IDOK, IDOK, 0},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL, 0},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, 0},
        {MB_YESNO, {IDYES, IDNO}, IDYES, IDNO, 0},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, IDNO, 0},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL, SDL_MESSAGEBOX_INFORMATION},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, SDL_MESSAGEBOX_WARNING},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, IDABORT,
         SDL_MESSAGEBOX_ERROR},
        {MB_OK | MB_ICONASTERISK, {IDOK}, IDOK, IDOK, SDL_MESSAGEBOX_INFORMATION},
    };
    for (const LayoutCase& c : cases) {
        BoxLayout layout = LayoutMessageBox(c.flags);
        std::vector<s32> answers;
        // The answers are collected in layout order, so swapped buttons fail the comparison too.
        for (const BoxButton& b : layout.buttons) {
            answers.push_back(b.answer);
            EXPECT_NE(b.label, nullptr);
        }
        EXPECT_EQ(answers, c.buttons) << "flags " << std::hex << c.flags;
        EXPECT_EQ(layout.default_answer, c.default_answer) << "flags " << std::hex << c.flags;
        EXPECT_EQ(layout.close_answer, c.close_answer) << "flags " << std::hex << c.flags;
        EXPECT_EQ(layout.sdl_flags, c.sdl_flags) << "flags " << std::hex << c.flags;
    }
}

}  // namespace
}  // namespace velmora::platform
