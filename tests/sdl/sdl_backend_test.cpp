// The SDL backend on SDL's dummy video driver: native windows for what the
// engine's window records say, and SDL events turned into raw events.
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win_defs.h"

namespace velmora::platform {
namespace {

using Kind = RawEvent::Kind;

// These ids are the keys for each backend call below. kMain is given the main window's record
// throughout, while kPopup stands for whichever owned window a test needs: a popup, a menu bar or
// a message box.
constexpr Hwnd kMain = 1;
constexpr Hwnd kPopup = 2;

// The client area is 800 x 600 on the screen: 900 - 100 by 720 - 120, with right and bottom
// exclusive. The frame adds 3 pixels left, right and below and 43 above. The record does not set
// visible, so a test that wants the window shown sets it itself.
WindowView MainView() {
    WindowView v;
    v.title_utf8 = "Velmora";
    v.client = Rect{100, 120, 900, 720};
    v.frame = Rect{97, 77, 903, 723};
    v.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    v.top_level = true;
    return v;
}

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment. The variable has to
        // be in place before the backend is created, because SDL reads it when video starts.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::unique_ptr<Backend> b = CreateSdlBackend();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null backend_.
        ASSERT_NE(b, nullptr) << "SDL's dummy video driver did not start";
        // The factory hands out the Backend interface, but the tests need SdlBackend's
        // NativeWindow. The cast is unchecked, so the factory must return an SdlBackend; release()
        // passes ownership to backend_.
        backend_.reset(static_cast<SdlBackend*>(b.release()));
    }

    // Each call fills a fresh vector, so a result holds just the events of that poll and none from
    // an earlier one.
    std::vector<RawEvent> Poll() {
        std::vector<RawEvent> out;
        backend_->PollEvents(out);
        return out;
    }

    // Starts from an empty SDL queue with the main window created and shown.
    SDL_Window* OpenMain() {
        backend_->WindowCreated(kMain, MainView());
        WindowView shown = MainView();
        shown.visible = true;
        backend_->WindowChanged(kMain, shown);
        // Creating and showing a window can queue events of its own. Draining them here lets the
        // tests compare exact event counts afterwards.
        Poll();
        return backend_->NativeWindow(kMain);
    }

    // Builds the event by hand and queues it. SDL does not update its own keyboard state for
    // pushed events, so what counts as held has to come from the events alone. The ASSERT leaves
    // this helper only; the test goes on after a failure.
    void PushKey(u32 type, SDL_Scancode sc, SDL_Keycode sym, SDL_Window* w, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(w);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // Only the notice is queued: the native window is not really minimised, focused or closed by
    // it.
    void PushWindowEvent(u8 event, SDL_Window* w) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(w);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void PushQuit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // The event's x stays 0, so a y of 0 is an event without vertical movement. With
    // SDL_MOUSEWHEEL_FLIPPED the sign of y is reversed.
    void PushWheel(s32 y, u32 direction, SDL_Window* w) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(w);
        e.wheel.y = y;
        e.wheel.direction = direction;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // x and y count from the top left of the native window, which is not the client area's corner
    // once a menu strip sits above it.
    void PushButton(u32 type, u8 button, s32 x, s32 y, SDL_Window* w) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(w);
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // GoogleTest makes a new fixture for each test, so each one starts with its own backend and no
    // windows.
    std::unique_ptr<SdlBackend> backend_;
};

// Follows one record through its life: created hidden, shown with a new title and place, made full
// screen, hidden, destroyed. The owned popup gets no native window at any point.
TEST_F(SdlBackendTest, OnlyTheMainWindowGetsANativeWindowThatFollowsItsRecord) {
    backend_->WindowCreated(kMain, MainView());
    WindowView popup;
    popup.style = WS_POPUP;
    popup.owner = kMain;
    popup.frame = popup.client = Rect{200, 0, 300, 100};
    backend_->WindowCreated(kPopup, popup);
    EXPECT_EQ(backend_->NativeWindow(kPopup), nullptr);

    SDL_Window* w = backend_->NativeWindow(kMain);
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_EQ(x, 100) << "the client area sits where the record puts it";
    EXPECT_EQ(y, 120);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Velmora");
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u) << "created hidden, shown when the engine says";

    WindowView v = MainView();
    v.visible = true;
    v.title_utf8 = "ヴェルモーラ 体験版";
    v.client = Rect{10, 20, 810, 620};
    // One call carries the visibility, the title and the position together; the size stays 800 x
    // 600, since 810 - 10 = 800 and 620 - 20 = 600.
    backend_->WindowChanged(kMain, v);
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "ヴェルモーラ 体験版");
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    // Full screen takes the caption away; the native window stays.
    v.style = WS_POPUP;
    // Losing top_level must not cost an existing window its native one. The pointer comparison
    // below also rules out destroying it and creating another, which would leave w dangling.
    v.top_level = false;
    v.client = Rect{0, 0, 1024, 768};
    backend_->WindowChanged(kMain, v);
    EXPECT_EQ(backend_->NativeWindow(kMain), w);
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);

    // Hiding keeps the native window; it goes only with WindowDestroyed, after which w must not be
    // used.
    v.visible = false;
    backend_->WindowChanged(kMain, v);
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);

    backend_->WindowDestroyed(kMain);
    EXPECT_EQ(backend_->NativeWindow(kMain), nullptr);
}

// Eleven events go in and nine come out: the release of left ctrl while right ctrl is held and the
// key without a number are dropped.
TEST_F(SdlBackendTest, KeysBecomeRawKeysWithGenericModifiers) {
    SDL_Window* w = OpenMain();
    ASSERT_NE(w, nullptr);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, w);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, w, true);
    PushKey(SDL_KEYUP, SDL_SCANCODE_KP_8, SDLK_KP_8, w);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, w);
    // Both ctrl keys share VK_CONTROL, which is already down here, so this press comes out as a
    // repeat. It is still marked extended, because the right key caused it.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, w);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL, w);  // right ctrl still down: no release
    PushKey(SDL_KEYUP, SDL_SCANCODE_RCTRL, SDLK_RCTRL, w);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LGUI, SDLK_LGUI, w);  // no number: dropped
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, w);
    // Left shift is still held at this point. Losing focus has to forget it, or the right shift
    // press that follows would be reported as a repeat.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, w);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, w);  // a fresh press after focus loss

    struct Want {
        Kind kind;
        u32 vk;
        bool repeat;
        bool extended;
    };
    // The expected events in the order they were pushed. Extended is true only in the two rows
    // that come from right ctrl.
    const Want want[] = {
        {Kind::KeyDown, VK_NUMPAD0 + 8, false, false}, {Kind::KeyDown, VK_NUMPAD0 + 8, true, false},
        {Kind::KeyUp, VK_NUMPAD0 + 8, false, false},   {Kind::KeyDown, VK_CONTROL, false, false},
        {Kind::KeyDown, VK_CONTROL, true, true},       {Kind::KeyUp, VK_CONTROL, false, true},
        {Kind::KeyDown, VK_SHIFT, false, false},       {Kind::FocusLost, 0, false, false},
        {Kind::KeyDown, VK_SHIFT, false, false},
    };
    std::vector<RawEvent> got = Poll();
    // The size check is fatal because the loop indexes want by the position in got; a longer
    // result would read past the table.
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << i;
        EXPECT_EQ(got[i].vk, want[i].vk) << i;
        EXPECT_EQ(got[i].repeat, want[i].repeat) << i;
        EXPECT_EQ(got[i].extended, want[i].extended) << i;
        EXPECT_EQ(got[i].hwnd, kMain) << i;
    }
}

// Nine events go in and seven come out, as the X1 button and the wheel event without vertical
// movement yield nothing.
TEST_F(SdlBackendTest, MouseAndWheelInClientPixels) {
    SDL_Window* w = OpenMain();
    ASSERT_NE(w, nullptr);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(w);
    motion.motion.x = 12;
    motion.motion.y = 34;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, w);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 7, 8, w);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 7, 8, w);  // not a button the engine knows
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 9, 10, w);
    // One notch is 120 in delta: 1 gives 120, -2 gives -240, and a flipped 1 gives -120.
    PushWheel(1, SDL_MOUSEWHEEL_NORMAL, w);
    PushWheel(-2, SDL_MOUSEWHEEL_NORMAL, w);
    PushWheel(1, SDL_MOUSEWHEEL_FLIPPED, w);
    PushWheel(0, SDL_MOUSEWHEEL_NORMAL, w);  // sideways only

    struct Want {
        Kind kind;
        u32 vk;
        s32 x, y, delta;
    };
    // Moves and buttons carry their point and a delta of 0; wheel rows carry the delta and expect
    // 0 for the point and the key.
    const Want want[] = {
        {Kind::MouseMove, 0, 12, 34, 0},         {Kind::ButtonDown, VK_LBUTTON, 5, 6, 0},
        {Kind::ButtonUp, VK_RBUTTON, 7, 8, 0},   {Kind::ButtonUp, VK_MBUTTON, 9, 10, 0},
        {Kind::Wheel, 0, 0, 0, 120},             {Kind::Wheel, 0, 0, 0, -240},
        {Kind::Wheel, 0, 0, 0, -120},
    };
    std::vector<RawEvent> got = Poll();
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << i;
        EXPECT_EQ(got[i].vk, want[i].vk) << i;
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].delta, want[i].delta) << i;
        EXPECT_EQ(got[i].hwnd, kMain) << i;
    }
}

// A close and a quit found in the same poll count as one request, so the user is not asked twice.
// The order of the other window events is kept.
TEST_F(SdlBackendTest, WindowEventsAndOneRequestPerClose) {
    SDL_Window* w = OpenMain();
    ASSERT_NE(w, nullptr);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, w);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED, w);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED, w);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED, w);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE, w);
    PushQuit();  // what closing the last window brings along
    std::vector<RawEvent> got = Poll();
    std::vector<Kind> kinds;
    for (const RawEvent& e : got) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::FocusGained, Kind::Minimised, Kind::Restored, Kind::Exposed,
                                        Kind::CloseRequest}));
    for (const RawEvent& e : got) EXPECT_EQ(e.hwnd, kMain);

    // A quit on its own (the session ending, a signal) is passed on.
    PushQuit();
    got = Poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::Quit);
}

// Text pushed while input is off is discarded, not held back: after switching on, the poll returns
// one event and not two.
TEST_F(SdlBackendTest, TextInputIsOffUntilSwitchedOn) {
    SDL_Window* w = OpenMain();
    ASSERT_NE(w, nullptr);
    auto push_text = [&] {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(w);
        // The event holds its text in a fixed array, so the copy is bounded by the array's size.
        // The text is UTF-8 and must come out unchanged.
        SDL_strlcpy(e.text.text, "あ", sizeof e.text.text);
        SDL_PushEvent(&e);
    };
    push_text();
    EXPECT_TRUE(Poll().empty());

    backend_->SetTextInput(true);
    push_text();
    std::vector<RawEvent> got = Poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::Text);
    EXPECT_EQ(got[0].text, "あ");
}

TEST_F(SdlBackendTest, CursorWarpLandsOnTheSameClientPoint) {
    SDL_Window* w = OpenMain();
    ASSERT_NE(w, nullptr);
    // The record's client area starts at (100, 120) on the screen.
    backend_->WarpCursor(Point{100 + 40, 120 + 30});
    std::vector<RawEvent> got = Poll();
    ASSERT_FALSE(got.empty());
    // Only the last event is checked, so other events may come before the move.
    EXPECT_EQ(got.back().kind, Kind::MouseMove);
    EXPECT_EQ(got.back().x, 40);
    EXPECT_EQ(got.back().y, 30);
}

// SDL 2 switches the screen saver off by default when video starts, so the first check holds only
// if the backend prevents or undoes that.
TEST_F(SdlBackendTest, ScreenSaverStartsAsTheDesktopHasItAndSwitches) {
    EXPECT_TRUE(backend_->ScreenSaverActive()) << "starting video must not switch the screen saver off";
    backend_->SetScreenSaverActive(false);
    EXPECT_FALSE(backend_->ScreenSaverActive());
    backend_->SetScreenSaverActive(true);
    EXPECT_TRUE(backend_->ScreenSaverActive());
}

TEST_F(SdlBackendTest, CanvasShowsUploadedPixelsClippedToTheClientArea) {
    SDL_Window* w = OpenMain();
    ASSERT_NE(w, nullptr);
    // The renderer is the one the backend attached to the window. The test only borrows it and
    // must not destroy it.
    SDL_Renderer* renderer = SDL_GetRenderer(w);
    ASSERT_NE(renderer, nullptr);
    // Reads back one pixel, so the row pitch is 4 bytes, and masks off the alpha. A failed read
    // would leave p at 0 and pass for black, which is why the result is checked as well.
    auto pixel = [&](int x, int y) {
        u32 p = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4), 0) << SDL_GetError();
        return p & 0xFFFFFF;
    };
    backend_->PresentCanvas(kMain);
    EXPECT_EQ(pixel(0, 0), 0u) << "black before anything is drawn";

    // A 4 x 3 block hanging off the left edge: column c, row r holds 0x0r0c00 + 0xFF0000 marker.
    u32 block[3][4];
    // Each pixel names its own place: row 2, column 3 holds 0xFFFF0203. A shifted or swapped copy
    // therefore shows up as a wrong value.
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c) block[r][c] = 0xFFFF0000u | (r << 8) | c;
    // The block covers x from -2 to 1, so columns 0 and 1 are lost and column 2 lands on canvas x
    // 0. The last argument is the row pitch, 16 bytes.
    EXPECT_TRUE(backend_->UpdateCanvas(kMain, Rect{-2, 10, 2, 13}, &block[0][0], sizeof block[0]));
    // The canvas ends at x 799, so a block starting at 800 has no part on it and the call returns
    // false.
    EXPECT_FALSE(backend_->UpdateCanvas(kMain, Rect{800, 0, 804, 3}, &block[0][0], sizeof block[0]));
    backend_->PresentCanvas(kMain);
    EXPECT_EQ(pixel(0, 10), 0xFF0002u) << "the part left of the canvas is cut off, not shifted";
    // Canvas (1, 12) is row 12 - 10 = 2 and column 1 + 2 = 3 of the block.
    EXPECT_EQ(pixel(1, 12), 0xFF0203u);
    EXPECT_EQ(pixel(2, 10), 0u);
    EXPECT_EQ(pixel(799, 0), 0u);
}

// The core paints the menus; the backend puts the strip above the canvas, an
// owned bar over it where it lies, the open popup likewise, and takes the
// strip's rows off the pointer's y.
TEST_F(SdlBackendTest, MenuStripSitsAboveTheCanvasAndBarsAndPopupsOverIt) {
    WindowView main = MainView();
    main.menu_height = 20;
    // Moving the client area down by 20 leaves screen rows 120 to 139 for the strip. The native
    // window then spans both: 20 + 600 = 620 rows from y 120.
    main.client.top += 20;
    main.client.bottom += 20;
    main.visible = true;
    backend_->WindowCreated(kMain, main);
    SDL_Window* w = backend_->NativeWindow(kMain);
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(height, 620);
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_EQ(y, 120) << "the native window starts with the strip";
    Poll();
    SDL_Renderer* renderer = SDL_GetRenderer(w);
    auto pixel = [&](int px, int py) {
        u32 p = 0;
        SDL_Rect r{px, py, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4), 0) << SDL_GetError();
        return p & 0xFFFFFF;
    };
    std::vector<u32> strip(800 * 20, 0xFF123456u);
    // No PresentCanvas follows, so the call has to put the strip on the window itself.
    backend_->MenuStripChanged(kMain, Rect{100, 120, 900, 140}, strip.data());
    EXPECT_EQ(pixel(5, 5), 0x123456u);
    EXPECT_EQ(pixel(5, 25), 0u) << "the canvas starts below the strip";

    // An owned bar shown over the top of the canvas, and a popup below it.
    WindowView bar;
    bar.style = WS_POPUP;
    bar.owner = kMain;
    bar.frame = Rect{100, 140, 900, 160};
    // The bar has no client area of its own, as top and bottom are both 160. Its frame is all menu
    // and covers screen rows 140 to 159, which are window rows 20 to 39.
    bar.client = Rect{100, 160, 900, 160};
    bar.menu_height = 20;
    bar.visible = true;
    backend_->WindowCreated(kPopup, bar);
    std::vector<u32> bar_pixels(800 * 20, 0xFF00FF00u);
    backend_->MenuStripChanged(kPopup, bar.frame, bar_pixels.data());
    EXPECT_EQ(pixel(5, 25), 0x00FF00u);
    std::vector<u32> popup(10 * 10, 0xFF0000FFu);
    // The rectangle is in screen coordinates. Less the native window's origin (100, 120) it covers
    // x 10 to 19 and y 40 to 49, so (15, 45) lies inside.
    backend_->MenuPopupChanged(kPopup, Rect{110, 160, 120, 170}, popup.data());
    EXPECT_EQ(pixel(15, 45), 0x0000FFu);
    // An empty rectangle with null pixels takes the popup away, and the black canvas shows again.
    backend_->MenuPopupChanged(kPopup, Rect{}, nullptr);
    EXPECT_EQ(pixel(15, 45), 0u);
    bar.visible = false;
    backend_->WindowChanged(kPopup, bar);
    backend_->PresentCanvas(kMain);
    EXPECT_EQ(pixel(5, 25), 0u) << "a hidden bar is not shown";

    // Window row 5 less the 20 rows of the strip gives -15.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 5, w);
    std::vector<RawEvent> events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].y, -15) << "a press on the strip lies above the client area";
}


// An owned window without a native window of its own (the message box's
// popup) shows its picture over the owner's canvas where it lies, follows its
// moves and goes when hidden.
TEST_F(SdlBackendTest, OwnedPopupsAreDrawnOverTheirOwnersCanvas) {
    SDL_Window* w = OpenMain();
    ASSERT_NE(w, nullptr);
    SDL_Renderer* renderer = SDL_GetRenderer(w);
    auto pixel = [&](int x, int y) {
        u32 p = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4), 0) << SDL_GetError();
        return p & 0xFFFFFF;
    };
    WindowView box;
    box.style = WS_POPUP;
    box.owner = kMain;
    // In the owner's client area this is x 200 to 239 and y 200 to 219, found by taking (100, 120)
    // off the screen rectangle.
    box.frame = box.client = Rect{300, 320, 340, 340};
    backend_->WindowCreated(kPopup, box);
    box.visible = true;
    backend_->WindowChanged(kPopup, box);
    EXPECT_EQ(backend_->NativeWindow(kPopup), nullptr);
    // The box paints its lower half; the rest of its picture is black.
    std::vector<u32> half(40 * 10, 0xFF336699u);
    // The rectangle counts from the box's own corner, so its rows 10 to 19 land on canvas rows 210
    // to 219. The pitch is 40 pixels of 4 bytes.
    backend_->CanvasChanged(kPopup, Rect{0, 10, 40, 20}, half.data(), 40 * 4);
    EXPECT_EQ(pixel(200, 210), 0x336699u);
    EXPECT_EQ(pixel(239, 219), 0x336699u);
    EXPECT_EQ(pixel(200, 205), 0u);
    EXPECT_EQ(pixel(240, 210), 0u) << "nothing beyond the box";

    // The box moves 100 pixels to the right without new pixels being sent, so the backend has to
    // keep its picture and draw it at the new place.
    box.frame = box.client = Rect{400, 320, 440, 340};
    backend_->WindowChanged(kPopup, box);
    EXPECT_EQ(pixel(300, 210), 0x336699u);
    EXPECT_EQ(pixel(200, 210), 0u);
    // Hiding has to redraw the owner's canvas too, or the box's last picture would stay on it.
    box.visible = false;
    backend_->WindowChanged(kPopup, box);
    EXPECT_EQ(pixel(300, 210), 0u);
}
}  // namespace
}  // namespace velmora::platform
