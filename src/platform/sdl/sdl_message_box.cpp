/*
 * Turns a Windows-style flag word into an SDL message box, and the button pressed back into a
 * Windows answer id. LayoutMessageBox works from the flags alone and picks the buttons, the
 * default, the answer for a closed box and the icon class. ShowSdlMessageBox hands that layout to
 * SDL with the answer ids as button ids, so the pressed id can be returned without a translation
 * table.
 */
#include "platform/sdl/sdl_message_box.h"

#include <cstdio>

#include "platform/win_defs.h"

namespace velmora::platform {

namespace {

constexpr u32 kIconMask = 0xF0;
constexpr u32 kDefaultMask = 0xF00;

// The labels the program's players know from their own system's boxes.
constexpr BoxButton kOk{IDOK, "OK"};
constexpr BoxButton kCancel{IDCANCEL, "キャンセル"};
constexpr BoxButton kYes{IDYES, "はい"};
constexpr BoxButton kNo{IDNO, "いいえ"};
constexpr BoxButton kRetry{IDRETRY, "再試行"};
constexpr BoxButton kAbort{IDABORT, "中止"};
constexpr BoxButton kIgnore{IDIGNORE, "無視"};

}  // namespace

BoxLayout LayoutMessageBox(u32 flags) {
    BoxLayout layout;
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: layout.buttons = {kOk, kCancel}; layout.close_answer = IDCANCEL; break;
        case MB_ABORTRETRYIGNORE:
            // No Cancel here; closing the box is giving up.
            layout.buttons = {kAbort, kRetry, kIgnore};
            layout.close_answer = IDABORT;
            break;
        case MB_YESNOCANCEL: layout.buttons = {kYes, kNo, kCancel}; layout.close_answer = IDCANCEL; break;
        case MB_YESNO: layout.buttons = {kYes, kNo}; layout.close_answer = IDNO; break;
        case MB_RETRYCANCEL: layout.buttons = {kRetry, kCancel}; layout.close_answer = IDCANCEL; break;
        default: layout.buttons = {kOk}; layout.close_answer = IDOK; break;
    }
    // The size test keeps the index inside a box with one button. MB_YESNO with MB_DEFBUTTON2
    // gives index 1, so Enter answers IDNO; a lone OK stays at index 0.
    size_t def = (flags & kDefaultMask) == MB_DEFBUTTON2 && layout.buttons.size() > 1 ? 1 : 0;
    layout.default_answer = layout.buttons[def].answer;
    switch (flags & kIconMask) {
        case MB_ICONHAND: layout.sdl_flags = SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONEXCLAMATION: layout.sdl_flags = SDL_MESSAGEBOX_WARNING; break;
        case MB_ICONQUESTION:
        case MB_ICONASTERISK: layout.sdl_flags = SDL_MESSAGEBOX_INFORMATION; break;
        default: break;
    }
    return layout;
}

s32 ShowSdlMessageBox(SDL_Window* parent, const MessageBoxRequest& request) {
    BoxLayout layout = LayoutMessageBox(request.flags);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const BoxButton& b : layout.buttons) {
        SDL_MessageBoxButtonData d{};
        // One button may carry both keys: in a plain OK box, Enter and Esc both give IDOK.
        if (b.answer == layout.default_answer) d.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.answer == layout.close_answer) d.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        d.buttonid = b.answer;
        d.text = b.label;
        buttons.push_back(d);
    }
    SDL_MessageBoxData data{};
    data.flags = layout.sdl_flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = parent;
    data.title = request.caption_utf8.c_str();
    data.message = request.text_utf8.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    // SDL gets bare pointers into the vector and the request's strings, so neither may change
    // until the call returns.
    data.buttons = buttons.data();
    // Matches no answer id, so a box closed without a button falls through the search below to
    // close_answer.
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // Nothing on screen to show it with: the player still gets the words.
        std::fprintf(stderr, "%s: %s\n", request.caption_utf8.c_str(), request.text_utf8.c_str());
        return layout.close_answer;
    }
    for (const BoxButton& b : layout.buttons) {
        if (b.answer == pressed) return pressed;
    }
    return layout.close_answer;  // closed from the window manager
}

}  // namespace velmora::platform
