// The menu model: menu 101 from the resources, items by id and popups by
// position, insert and delete; the strip and popup painting; and the modal
// tracking loop driven by scripted mouse and key events on the headless
// backend, with timers still running while a menu is open.
#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/clock.h"
#include "platform/glyph_source.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/windows.h"
#include "support/fake_glyphs.h"
#include "support/headless_env.h"

// fontconfig keeps its configuration for the whole process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace velmora::platform {
namespace {

constexpr u32 kSave = 40155, kLoad = 40154, kSettings = 40126, kContents = 40158, kUpdate = 40208,
              kInformation = 40144, kMainMenu = 40156, kQuit = 40004;

std::string S(const char* utf8) { return Utf8ToSjis(utf8); }

TEST(MenuModel, ResourceHoldsMenu101) {
    testing::HeadlessEnv env;
    EXPECT_EQ(LoadMenuResource(999), kNoMenu);
    Hmenu m = LoadMenuResource(101);
    ASSERT_TRUE(IsMenu(m));
    ASSERT_EQ(GetMenuItemCount(m), 5);
    EXPECT_EQ(GetMenuItemID(m, 0), kSave);
    EXPECT_EQ(GetMenuItemID(m, 1), kLoad);
    EXPECT_EQ(GetMenuItemID(m, 2), kSettings);
    EXPECT_EQ(GetMenuItemID(m, 3), kMenuNotFound);  // popups have no id
    EXPECT_EQ(GetMenuString(m, 0, MF_BYPOSITION), S("ｾｰﾌﾞ(&S)"));
    EXPECT_EQ(GetMenuString(m, 3, MF_BYPOSITION), S("ﾍﾙﾌﾟ(&H)"));
    EXPECT_EQ(GetMenuString(m, 4, MF_BYPOSITION), S("終了(&E)"));

    Hmenu help = GetSubMenu(m, 3);
    ASSERT_EQ(GetMenuItemCount(help), 8);
    const u32 help_ids[8] = {kContents, 0, kUpdate, 0, 40168, 40212, 0, kInformation};
    for (s32 i = 0; i < 8; ++i) {
        EXPECT_EQ(GetMenuState(help, static_cast<u32>(i), MF_BYPOSITION) & MF_SEPARATOR, help_ids[i] == 0 ? MF_SEPARATOR : 0u)
            << i;
        if (help_ids[i] != 0) {
            EXPECT_EQ(GetMenuItemID(help, i), help_ids[i]);
        }
    }
    EXPECT_EQ(GetMenuString(m, 40212, MF_BYCOMMAND), S("アンケートページへ(&E)"));
    Hmenu exit = GetSubMenu(m, 4);
    EXPECT_EQ(GetMenuItemID(exit, 0), kMainMenu);
    EXPECT_EQ(GetMenuString(exit, 1, MF_BYPOSITION), S("ゲームを終わる(&X)"));
    // Each load is a copy of its own.
    Hmenu other = LoadMenuResource(101);
    EnableMenuItem(other, kSave, MF_GRAYED);
    EXPECT_EQ(GetMenuState(m, kSave, MF_BYCOMMAND), MF_ENABLED);
}

TEST(MenuModel, EnableAnswersThePreviousStateByIdOrPosition) {
    testing::HeadlessEnv env;
    Hmenu m = LoadMenuResource(101);
    EXPECT_EQ(EnableMenuItem(m, kLoad, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(m, kLoad, MF_BYCOMMAND | MF_GRAYED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, kLoad, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    // By id the popups are searched too; by position only this level.
    EXPECT_EQ(EnableMenuItem(m, kQuit, MF_BYCOMMAND | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(GetSubMenu(m, 4), 1, MF_BYPOSITION), MF_DISABLED);
    EXPECT_EQ(EnableMenuItem(m, 3, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION), MF_POPUP | MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, 5, MF_BYPOSITION | MF_GRAYED), kMenuNotFound);
    EXPECT_EQ(EnableMenuItem(m, 12345, MF_BYCOMMAND | MF_GRAYED), kMenuNotFound);
    EXPECT_EQ(EnableMenuItem(kNoMenu, kSave, MF_GRAYED), kMenuNotFound);
}

TEST(MenuModel, InsertAndDeleteByCommandReachThePopups) {
    testing::HeadlessEnv env;
    Hmenu m = LoadMenuResource(101);
    Hmenu exit = GetSubMenu(m, 4);
    ASSERT_TRUE(InsertMenu(m, kMainMenu, MF_BYCOMMAND | MF_STRING, 40205, "A"));
    ASSERT_TRUE(InsertMenu(m, kMainMenu, MF_BYCOMMAND | MF_STRING, 40211, "B"));
    ASSERT_EQ(GetMenuItemCount(exit), 4);
    EXPECT_EQ(GetMenuItemID(exit, 0), 40205u);
    EXPECT_EQ(GetMenuItemID(exit, 1), 40211u);
    EXPECT_EQ(GetMenuItemID(exit, 2), kMainMenu);
    EXPECT_FALSE(InsertMenu(m, 99999, MF_BYCOMMAND, 1, "x"));
    EXPECT_TRUE(DeleteMenu(m, 40205, MF_BYCOMMAND));
    EXPECT_TRUE(DeleteMenu(m, 40211, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(m, 40211, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(exit), 2);
    // Deleting a popup item destroys its menu.
    EXPECT_TRUE(DeleteMenu(m, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(exit));
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(GetSubMenu(m, 3)));
}

// A captioned window with menu 101, and what its procedure heard.
struct Heard {
    std::vector<u32> commands;
    std::vector<sptr> menu_chars;
    s32 enter_loop = 0;
    s32 exit_loop = 0;
    s32 popups_initialised = 0;
    s32 timer_ticks = 0;
    s32 client_clicks = 0;
};
Heard g_heard;

sptr TestProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    switch (message) {
        case WM_COMMAND: g_heard.commands.push_back(static_cast<u32>(wparam)); return 0;
        case WM_ENTERMENULOOP: ++g_heard.enter_loop; return 0;
        case WM_EXITMENULOOP: ++g_heard.exit_loop; return 0;
        case WM_INITMENUPOPUP: ++g_heard.popups_initialised; return 0;
        case WM_MENUCHAR: g_heard.menu_chars.push_back(static_cast<sptr>(wparam)); return MNC_CLOSE << 16;
        case WM_LBUTTONUP: ++g_heard.client_clicks; return 0;
        default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

void Tick(Hwnd, u32, uptr, u32) { ++g_heard.timer_ticks; }

Point Centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class MenuTracking : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard = Heard{};
        WindowClassDesc c;
        c.name = "test";
        c.proc = &TestProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        menu = LoadMenuResource(101);
        Rect frame{0, 0, 800, 600};
        AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU, true);
        hwnd = CreateWindowRecord(0, "test", "t", WS_CAPTION | WS_SYSMENU, 100, 100, frame.right - frame.left,
                                  frame.bottom - frame.top, kNoWindow, menu);
        ASSERT_NE(hwnd, kNoWindow);
        ShowWindow(hwnd, SW_SHOW);
        SetActiveWindow(hwnd);
    }

    // Client coordinates of a screen point (the strip lies above the client).
    Point Client(Point screen) {
        ScreenToClient(hwnd, &screen);
        return screen;
    }
    void Press(u32 at, Point screen) { env->ScheduleButton(at, VK_LBUTTON, true, Client(screen).x, Client(screen).y); }
    void Release(u32 at, Point screen) {
        env->ScheduleButton(at, VK_LBUTTON, false, Client(screen).x, Client(screen).y);
    }
    void Move(u32 at, Point screen) { env->ScheduleMove(at, Client(screen).x, Client(screen).y); }

    // The pump of a program: one message a millisecond for `ms`.
    void Run(u32 ms) {
        const u32 end = Milliseconds() + ms;
        while (ClockDiff(Milliseconds(), end) < 0) {
            Msg m;
            if (PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            } else {
                SleepFor(1);
            }
        }
    }

    testing::HeadlessEnv env;
    Hmenu menu = kNoMenu;
    Hwnd hwnd = kNoWindow;
};

TEST_F(MenuTracking, ClickOpensAPopupAndChoosingPostsTheCommand) {
    const Rect strip = MenuStripRect(hwnd);
    EXPECT_EQ(strip.bottom, 100 + kFrameBorder + kCaptionHeight + kMenuHeight);
    EXPECT_EQ(DefaultHitTest(hwnd, Centre(MenuStripItemRect(hwnd, 3))), HTMENU);
    const Point help = Centre(MenuStripItemRect(hwnd, 3));
    const Point contents = Centre(MenuPopupItemRect(hwnd, 3, 0));
    const Point separator = Centre(MenuPopupItemRect(hwnd, 3, 1));
    Press(10, help);
    Release(30, help);
    // Releasing on the title keeps the popup open; a release on a separator
    // chooses nothing.
    Move(50, separator);
    Press(60, separator);
    Release(70, separator);
    Move(100, contents);
    Press(120, contents);
    Release(140, contents);
    Run(200);
    ASSERT_EQ(g_heard.commands, std::vector<u32>{kContents});
    EXPECT_EQ(g_heard.enter_loop, 1);
    EXPECT_EQ(g_heard.exit_loop, 1);
    EXPECT_GE(g_heard.popups_initialised, 1);
    EXPECT_EQ(g_heard.client_clicks, 0);
    // The popup was shown below the title, and is gone.
    ASSERT_FALSE(env->MenuPopupsShown().empty());
    EXPECT_EQ(env->MenuPopupsShown().front(), MenuPopupRect(hwnd, 3));
    EXPECT_EQ(env->MenuPopupsShown().front().top, strip.bottom);
    EXPECT_FALSE(env->MenuPopup().shown());
}

TEST_F(MenuTracking, StripCommandsAndGreyedItems) {
    const Point save = Centre(MenuStripItemRect(hwnd, 0));
    const Point load = Centre(MenuStripItemRect(hwnd, 1));
    EnableMenuItem(menu, kLoad, MF_GRAYED);
    EnableMenuItem(menu, kInformation, MF_GRAYED);
    // A greyed strip item closes the menu without a command.
    Press(10, load);
    Release(20, load);
    Run(50);
    EXPECT_TRUE(g_heard.commands.empty());
    EXPECT_EQ(g_heard.exit_loop, 1);
    // A greyed popup item is not chosen; Esc closes the popup, then the menu.
    const Point help = Centre(MenuStripItemRect(hwnd, 3));
    const Point info = Centre(MenuPopupItemRect(hwnd, 3, 7));
    Press(60, help);
    Release(70, help);
    Move(80, info);
    Press(90, info);
    Release(100, info);
    env->ScheduleKey(110, VK_ESCAPE, true);
    env->ScheduleKey(120, VK_ESCAPE, true);
    Run(100);
    EXPECT_TRUE(g_heard.commands.empty());
    EXPECT_EQ(g_heard.exit_loop, 2);
    // A press and release on a strip command chooses it; a press off the menu
    // closes it and is not a click in the window.
    Press(160, save);
    Release(170, save);
    Press(200, help);
    const Point client_point{500, 500};
    Press(220, client_point);
    Release(230, client_point);
    Run(150);
    EXPECT_EQ(g_heard.commands, std::vector<u32>{kSave});
    EXPECT_EQ(g_heard.exit_loop, 4);
    EXPECT_EQ(g_heard.client_clicks, 1);  // the release came after the menu closed
}

TEST_F(MenuTracking, AltMnemonicsAndKeys) {
    // Alt+S chooses the strip command at once.
    env->ScheduleKey(10, VK_MENU, true);
    env->ScheduleKey(11, 'S', true);
    env->ScheduleKey(12, 'S', false);
    env->ScheduleKey(13, VK_MENU, false);
    Run(40);
    EXPECT_EQ(g_heard.commands, std::vector<u32>{kSave});
    // Alt+E opens the Exit popup; Down moves to Quit, Enter chooses it.
    env->ScheduleKey(50, VK_MENU, true);
    env->ScheduleKey(51, 'E', true);
    env->ScheduleKey(52, 'E', false);
    env->ScheduleKey(53, VK_MENU, false);
    env->ScheduleKey(60, VK_DOWN, true);
    env->ScheduleKey(70, VK_RETURN, true);
    Run(60);
    EXPECT_EQ(g_heard.commands, (std::vector<u32>{kSave, kQuit}));
    // Alt+H, Left to Settings (a command), Right back to Help with its popup
    // open on Contents, X is no mnemonic there: the window is asked and closes
    // the menu.
    env->ScheduleKey(110, VK_MENU, true);
    env->ScheduleKey(111, 'H', true);
    env->ScheduleKey(120, VK_LEFT, true);
    env->ScheduleKey(130, VK_RIGHT, true);
    env->ScheduleKey(140, 'X', true);
    env->ScheduleKey(150, VK_MENU, false);
    Run(60);
    EXPECT_EQ(g_heard.commands.size(), 2u);
    ASSERT_EQ(g_heard.menu_chars.size(), 1u);
    EXPECT_EQ(g_heard.menu_chars[0], static_cast<sptr>((MF_POPUP << 16) | 'X'));
    // An Alt+letter that is no strip mnemonic opens nothing.
    env->ScheduleKey(200, VK_MENU, true);
    env->ScheduleKey(201, 'Q', true);
    Run(60);
    EXPECT_EQ(g_heard.menu_chars.size(), 2u);
    EXPECT_EQ(g_heard.enter_loop, g_heard.exit_loop);
}

TEST_F(MenuTracking, TimersRunWhileAMenuIsOpen) {
    ASSERT_NE(SetTimer(hwnd, 1, 50, &Tick), 0u);
    const Point help = Centre(MenuStripItemRect(hwnd, 3));
    Press(10, help);
    Release(20, help);
    env->ScheduleKey(1010, VK_ESCAPE, true);
    env->ScheduleKey(1020, VK_ESCAPE, true);
    Run(15);
    // Back from the dispatch only when the menu closed, a second later.
    EXPECT_GE(Milliseconds(), 1020u);
    EXPECT_GE(g_heard.timer_ticks, 19);
    EXPECT_EQ(g_heard.exit_loop, 1);
}

// Writes the strip with the open popup below it as a PNG to look at.
void SaveStripAndPopup(const HeadlessBackend& b, Hwnd hwnd, const Rect& popup_place,
                       const std::vector<u32>& popup, const std::string& path) {
    const HeadlessBackend::MenuPicture& strip = b.MenuStrips().at(hwnd);
    const s32 w = strip.place.right - strip.place.left;
    const s32 h = kMenuHeight + (popup_place.bottom - popup_place.top) + 4;
    std::vector<u32> all(static_cast<size_t>(w * h), 0xFF000000u);
    std::copy(strip.pixels.begin(), strip.pixels.end(), all.begin());
    const s32 pw = popup_place.right - popup_place.left, ph = popup_place.bottom - popup_place.top;
    const s32 px = popup_place.left - strip.place.left;
    for (s32 y = 0; y < ph; ++y)
        for (s32 x = 0; x < pw && px + x < w; ++x) all[static_cast<size_t>((kMenuHeight + y) * w + px + x)] = popup[static_cast<size_t>(y * pw + x)];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&image, path.c_str(), 0, all.data(), 0, nullptr);
}

TEST_F(MenuTracking, StripAndPopupArePaintedInTheGothicFace) {
    // The real face where the machine has it; the picture is written for a
    // person to look at.
    std::unique_ptr<GlyphSource> glyphs = CreateFreeTypeGlyphSource();
    SetGlyphSource(glyphs.get());
    EnableMenuItem(menu, kLoad, MF_GRAYED);
    EnableMenuItem(menu, kUpdate, MF_GRAYED);
    DrawMenuBar(hwnd);
    const Rect strip = MenuStripRect(hwnd);
    ASSERT_EQ(env->MenuStrips().at(hwnd).place, strip);
    const std::vector<u32> idle = env->MenuStrips().at(hwnd).pixels;
    ASSERT_EQ(idle.size(), static_cast<size_t>((strip.right - strip.left) * kMenuHeight));

    // Capture the popup while it is open, from a timer inside the loop.
    static std::vector<u32> popup;
    static Rect place;
    static std::vector<u32> strip_open;
    static HeadlessBackend* backend;
    static Hwnd window;
    backend = &env.backend();
    window = hwnd;
    popup.clear();
    SetTimer(hwnd, 2, 100, [](Hwnd, u32, uptr, u32) {
        if (popup.empty() && backend->MenuPopup().shown()) {
            popup = backend->MenuPopup().pixels;
            place = backend->MenuPopup().place;
            strip_open = backend->MenuStrips().at(window).pixels;
        }
    });
    const Point help = Centre(MenuStripItemRect(hwnd, 3));
    Press(10, help);
    Release(20, help);
    Move(30, Centre(MenuPopupItemRect(hwnd, 3, 2)));
    Move(40, Centre(MenuPopupItemRect(hwnd, 3, 0)));
    env->ScheduleKey(400, VK_ESCAPE, true);
    env->ScheduleKey(410, VK_ESCAPE, true);
    Run(15);
    ASSERT_FALSE(popup.empty());
    // The open title is highlighted; closed, the strip is as before.
    EXPECT_NE(strip_open, idle);
    EXPECT_EQ(env->MenuStrips().at(hwnd).pixels, idle);
    const Rect contents = MenuPopupItemRect(hwnd, 3, 0);
    const s32 pw = place.right - place.left;
    const u32 selected = popup[static_cast<size_t>((contents.top - place.top + 1) * pw + 3)];
    const u32 plain = popup[static_cast<size_t>((MenuPopupItemRect(hwnd, 3, 4).top - place.top + 1) * pw + 3)];
    EXPECT_NE(selected, plain);
    SaveStripAndPopup(env.backend(), hwnd, place, popup, "menu_strip_and_popup.png");
    SetGlyphSource(nullptr);
}

TEST_F(MenuTracking, GreyedTextIsDrawnApart) {
    testing::FakeGlyphSource glyphs;
    DrawMenuBar(hwnd);
    const std::vector<u32> before = env->MenuStrips().at(hwnd).pixels;
    const u32 paints = MenuBarPaintCount(hwnd);
    EnableMenuItem(menu, kSave, MF_GRAYED);
    DrawMenuBar(hwnd);
    EXPECT_EQ(MenuBarPaintCount(hwnd), paints + 1);
    const std::vector<u32>& after = env->MenuStrips().at(hwnd).pixels;
    // Only the Save title's columns change.
    const Rect save = MenuStripItemRect(hwnd, 0);
    const s32 w = MenuStripRect(hwnd).right - MenuStripRect(hwnd).left;
    bool inside_changed = false, outside_changed = false;
    for (size_t i = 0; i < before.size(); ++i) {
        const s32 x = static_cast<s32>(i) % w + MenuStripRect(hwnd).left;
        if (before[i] == after[i]) continue;
        (x >= save.left && x < save.right ? inside_changed : outside_changed) = true;
    }
    EXPECT_TRUE(inside_changed);
    EXPECT_FALSE(outside_changed);
    // Taking the menu away takes the strip away and gives the room back.
    Rect client;
    GetClientRect(hwnd, &client);
    SetMenu(hwnd, kNoMenu);
    EXPECT_FALSE(env->MenuStrips().at(hwnd).shown());
    Rect grown;
    GetClientRect(hwnd, &grown);
    EXPECT_EQ(grown.bottom, client.bottom + kMenuHeight);
}

}  // namespace
}  // namespace velmora::platform
