// The screen modes on scripted monitors: placement and scale, the display
// changes of mode 1, the mode search, the colour-depth check and the
// settings screen's switch.
#include <gtest/gtest.h>

#include <vector>

#include "frame/os_services.h"
#include "frame/presenter.h"
#include "frame/pump.h"
#include "frame/screen_modes.h"
#include "frame/window_state.h"
#include "platform/menus.h"
#include "screen_env.h"

namespace velmora {
namespace {

using namespace platform;
using testing::Mode;
using testing::Monitor;

class ScreenModesTest : public testing::ScreenTest {};

TEST_F(ScreenModesTest, VirtualFullScreenPlacesTheScaledPictureBetweenBars) {
    struct Case {
        s32 w, h;
        float s;
        Size picture;
        Point offset;
        s32 height_limits;
    };
    // The scale is the smaller of width / 800 and height / 600. For 1920 x 1080 that is 1.8
    // against 2.4, so the height limits it and the picture is 1440 x 1080. The offset is in
    // unscaled picture units: half of the spare 480 is 240, and 240 / 1.8 gives 133. For 1280 x
    // 1024, 32 / 1.6 gives 20.
    const Case cases[] = {
        {1920, 1080, 1.8f, {1440, 1080}, {133, 0}, 1},
        {1280, 1024, 1.6f, {1280, 960}, {0, 20}, 0},
        {800, 600, 1.0f, {800, 600}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SetMonitors({Monitor(c.w, c.h, {Mode(800, 600, 60)})});
        ASSERT_EQ(EnterFullScreen(MainWindow, 2, 0), 1) << c.w;
        EXPECT_FLOAT_EQ(DisplayScale, c.s) << c.w;
        EXPECT_EQ(PictureSize, c.picture) << c.w;
        EXPECT_EQ(LetterboxOffset, c.offset) << c.w;
        EXPECT_EQ(HeightLimitsScale, c.height_limits) << c.w;
        EXPECT_EQ(MonitorSize, (Size{c.w, c.h}));
        Rect frame;
        GetWindowRect(MainWindow, &frame);
        EXPECT_EQ(frame, (Rect{0, 0, c.w, c.h}));
        EXPECT_NE(GetWindowStyle(MainWindow) & WS_POPUP, 0u);
        EXPECT_EQ(GetWindowMenu(MainWindow), 0u);
        EXPECT_TRUE(IsTopmost(MainWindow));
        EXPECT_EQ(ScreenMode, 2);
        EXPECT_EQ(Settings.fsmodedef, 2);
        // The desktop keeps its own mode.
        EXPECT_TRUE(env->DisplayChanges().empty());

        ASSERT_EQ(LeaveFullScreen(MainWindow), 1);
        EXPECT_EQ(ScreenMode, 0);
        EXPECT_FLOAT_EQ(DisplayScale, 1.0f);
        EXPECT_EQ(LetterboxOffset, (Point{0, 0}));
        GetWindowRect(MainWindow, &frame);
        EXPECT_EQ(frame, (Rect{100, 100, 906, 746})) << "the window-mode outer size at the remembered place";
        // The visible and minimised bits follow the show state, not the screen mode, so they are
        // masked out.
        EXPECT_EQ(GetWindowStyle(MainWindow) & ~(WS_VISIBLE | WS_MINIMIZE), kWindowModeStyle);
        EXPECT_EQ(GetWindowMenu(MainWindow), MainMenu);
        EXPECT_FALSE(IsTopmost(MainWindow));
        EXPECT_TRUE(IsWindowVisible(MainWindow));
    }
}

TEST_F(ScreenModesTest, FullScreenModeOneChangesTheDisplayOnlyWhenItMust) {
    SetMonitors({Monitor(1920, 1080, {Mode(1024, 768, 60), Mode(800, 600, 60)})});
    ASSERT_EQ(EnterFullScreen(MainWindow, 1, 0), 1);
    ASSERT_EQ(env->DisplayChanges().size(), 1u);
    // The 1024 x 768 mode is listed first but must not be chosen.
    EXPECT_EQ(env->DisplayChanges()[0].mode, Mode(800, 600, 60));
    Rect frame;
    GetWindowRect(MainWindow, &frame);
    EXPECT_EQ(frame, (Rect{0, 0, 800, 600}));
    EXPECT_FLOAT_EQ(DisplayScale, 1.0f);
    EXPECT_EQ(LetterboxOffset, (Point{0, 0}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    ASSERT_EQ(LeaveFullScreen(MainWindow), 1);
    // The list of changes keeps growing: the entry is [0], the return to the desktop mode is [1].
    ASSERT_EQ(env->DisplayChanges().size(), 2u);
    EXPECT_TRUE(env->DisplayChanges()[1].desktop);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);

    // A monitor already at 800 x 600 is only covered.
    SetMonitors({Monitor(800, 600)});
    ASSERT_EQ(EnterFullScreen(MainWindow, 1, 0), 1);
    EXPECT_EQ(env->DisplayChanges().size(), 2u);
    EXPECT_TRUE(env->Boxes().empty());
}

TEST_F(ScreenModesTest, WithoutAnEightHundredModeFullScreenFailsSilently) {
    // The 800 x 600 mode exists, but at 16 bits while the desktop runs at 32, so it does not
    // count.
    SetMonitors({Monitor(1920, 1080, {Mode(800, 600, 60, 16)})});
    EXPECT_EQ(EnterFullScreen(MainWindow, 1, 0), 0);
    EXPECT_EQ(ScreenMode, 0);
    EXPECT_TRUE(IsWindowVisible(MainWindow));
    EXPECT_EQ(GetWindowStyle(MainWindow) & ~(WS_VISIBLE | WS_MINIMIZE), kWindowModeStyle);
    EXPECT_TRUE(env->Boxes().empty());
    EXPECT_TRUE(env->DisplayChanges().empty());
}

TEST_F(ScreenModesTest, RefusedDisplayChangeNamesItsCodeAndKeepsTheOldMode) {
    SetMonitors({Monitor(1920, 1080, {Mode(800, 600, 60)})});
    // Refuses the next change and no more: the entry further down succeeds without anything being
    // undone here.
    env->RefuseDisplayChanges();
    EXPECT_EQ(EnterFullScreen(MainWindow, 1, 0), 0);
    ASSERT_EQ(env->Boxes().size(), 1u);
    EXPECT_EQ(env->Boxes()[0].request.text_utf8, "解像度の変更に失敗しました[DISP_CHANGE_FAILED]");
    EXPECT_EQ(env->Boxes()[0].request.caption_utf8, "Velmora　警告");
    EXPECT_NE(env->Boxes()[0].request.flags & MB_TOPMOST, 0u);
    EXPECT_EQ(ScreenMode, 0);
    EXPECT_TRUE(IsWindowVisible(MainWindow));

    // Leaving: the display refuses to go back, so full screen stays.
    ASSERT_EQ(EnterFullScreen(MainWindow, 1, 0), 1);
    env->RefuseDisplayChanges();
    // A refused return leaves the state as it was, so a caller must look at the 0 before taking
    // window mode for granted. The box count rises to 2, one for each refusal.
    EXPECT_EQ(LeaveFullScreen(MainWindow), 0);
    EXPECT_EQ(ScreenMode, 1);
    EXPECT_EQ(env->Boxes().size(), 2u);
}

TEST(DisplayModel, ChangesAnswerWithTheWindowSystemsCodes) {
    testing::EngineEnv env;
    env->set_monitors(testing::Numbered({Monitor(1920, 1080, {Mode(800, 600, 60)}), Monitor(1280, 1024, {}, 1920)}));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // The first field says which of the others count: this mode asks for width and height only,
    // and no monitor lists 640 x 480.
    DisplayMode unlisted{DM_PELSWIDTH | DM_PELSHEIGHT, 0, 640, 480, 0};
    EXPECT_EQ(ChangeDisplaySettingsEx("\\\\.\\DISPLAY1", &unlisted, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    // The refresh rate is not flagged, so its 0 is ignored and the listed 60 Hz mode fits.
    DisplayMode wanted{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 32, 800, 600, 0};
    env->RefuseDisplayChanges();
    EXPECT_EQ(ChangeDisplaySettingsEx("\\\\.\\DISPLAY1", &wanted, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsEx("\\\\.\\DISPLAY1", &wanted, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(EnumDisplayMonitors()[0], (Rect{0, 0, 800, 600}));
    // The null change brings the desktop mode back.
    EXPECT_EQ(ChangeDisplaySettingsEx("\\\\.\\DISPLAY1", nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(EnumDisplayMonitors()[0], (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(ChangeDisplaySettingsEx("\\\\.\\DISPLAY9", nullptr, 0), DISP_CHANGE_BADPARAM);

    // Monitors by window: the one it lies on, else the nearest, or none.
    EXPECT_EQ(MonitorFromRect(Rect{2000, 10, 2100, 100}, MONITOR_DEFAULTTONULL), 2u);
    EXPECT_EQ(MonitorFromRect(Rect{-500, 10, -400, 100}, MONITOR_DEFAULTTONULL), 0u);
    EXPECT_EQ(MonitorFromRect(Rect{5000, 10, 5100, 100}, MONITOR_DEFAULTTONEAREST), 2u);
}

TEST_F(ScreenModesTest, FullScreenModeSearchPrefersTheSameRefreshThenSixtyThenTheLast) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        u32 platform;
        s32 result;
        s32 hz;
    };
    // The result tells which rule chose the mode: 1 the desktop's 75 Hz, 2 60 Hz, 3 the last
    // fitting one, 0 none. Modes of another size or depth are passed over: in the "last" row 640 x
    // 480 has the desktop's refresh, but 800 x 600 at 100 Hz is taken. The 9x row offers 75 Hz and
    // still takes the last.
    const Case cases[] = {
        {"same refresh", {Mode(800, 600, 60), Mode(800, 600, 75), Mode(800, 600, 75, 16)}, kPlatformNt, 1, 75},
        {"60 Hz", {Mode(800, 600, 85), Mode(800, 600, 60), Mode(800, 600, 100)}, kPlatformNt, 2, 60},
        {"last", {Mode(800, 600, 85), Mode(800, 600, 100), Mode(640, 480, 75)}, kPlatformNt, 3, 100},
        {"9x: last", {Mode(800, 600, 75), Mode(800, 600, 60)}, kPlatformWin9x, 3, 60},
        {"none", {Mode(800, 600, 75, 16), Mode(1024, 768, 75)}, kPlatformNt, 0, 0},
    };
    for (const Case& c : cases) {
        OsVersion os;
        os.platform_id = c.platform;
        os.major = c.platform == kPlatformNt ? 5 : 4;
        os.minor = c.platform == kPlatformNt ? 1 : 10;
        SetOsVersionForTest(&os);
        SetMonitors({Monitor(1920, 1080, c.modes, 0, 0, 32, 75)});
        // Filled with ones so that the zeros expected when nothing fits show that the search
        // cleared it.
        DisplayMode found{1, 1, 1, 1, 1};
        EXPECT_EQ(FindFullScreenMode("\\\\.\\DISPLAY1", &found), c.result) << c.name;
        EXPECT_EQ(found.frequency, c.hz) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(found.width, 0) << c.name;
        }
    }
    // Ends the override, which would otherwise reach into later cases.
    SetOsVersionForTest(nullptr);
}

TEST_F(ScreenModesTest, ColourDepthCheckAtEngineStart) {
    struct Case {
        const char* name;
        s32 bits;  // 0: no monitor to read
        s32 nfcolor;
        s32 launch_mode;
        std::vector<u32> clicks;  // in the warning dialog; none: it must not show
        s32 engine_state;
        s32 nfcolor_after;
    };
    // 8 bits ends the start with a plain box, 16 bits asks in a dialog, and 24 bits passes and
    // resets nfcolor to 0. Click 1 is yes, 2 is no and 1123 flips the "never again" choice, which
    // yes stores in nfcolor. A set nfcolor or launch mode 3 skips the question. An unreadable
    // depth passes and leaves nfcolor alone.
    const Case cases[] = {
        {"8 bits", 8, 0, 0, {}, 3, 0},
        {"16 bits, yes", 16, 0, 0, {1}, 0, 0},
        {"16 bits, no", 16, 0, 0, {2}, 3, 0},
        {"16 bits, never again, yes", 16, 0, 0, {1123, 1}, 0, 1},
        {"16 bits, twice flipped, no", 16, 0, 0, {1123, 1123, 2}, 3, 0},
        {"16 bits, nfcolor", 16, 1, 0, {}, 0, 1},
        {"16 bits, /b start", 16, 0, 3, {}, 0, 0},
        {"24 bits", 24, 1, 0, {}, 0, 0},
        {"unreadable", 0, 1, 0, {}, 0, 1},
    };
    for (const Case& c : cases) {
        if (c.bits == 0) SetMonitors({});
        else SetMonitors({Monitor(1920, 1080, {}, 0, 0, c.bits)});
        Settings.nfcolor = c.nfcolor;
        LaunchMode = c.launch_mode;
        EngineState = 0;
        ScreenMode = 0;
        SetMenu(MainWindow, 0);
        MenuBarShown = 0;
        // Boxes and paints add up over all rows, so each row compares with the counts before it.
        const size_t boxes = env->Boxes().size();
        const u32 paints = env->dialog_paints();
        u32 at = env->Now();
        // The dialog runs inside CheckColourDepth, so its clicks are put on the clock beforehand,
        // 50 ms apart to keep their order.
        for (u32 id : c.clicks) env->ScheduleDialogClick(at += 50, id);
        CheckColourDepth(MainWindow);
        EXPECT_EQ(EngineState, c.engine_state) << c.name;
        EXPECT_EQ(Settings.nfcolor, c.nfcolor_after) << c.name;
        EXPECT_EQ(env->Boxes().size(), boxes + (c.bits == 8 ? 1 : 0)) << c.name;
        EXPECT_EQ(env->dialog_paints() > paints, !c.clicks.empty()) << c.name;
        if (c.engine_state == 0) {
            EXPECT_EQ(GetWindowMenu(MainWindow), MainMenu) << c.name;
            EXPECT_EQ(MenuBarShown, 1) << c.name;
        }
    }
}

TEST_F(ScreenModesTest, ColourDepthCheckEntersTheLoadedFullScreenMode) {
    SetMonitors({Monitor(1920, 1080, {Mode(800, 600, 60)})});
    // The window itself stands at (100, 100). If entering at start recorded that place, it would
    // overwrite the loaded (300, 200).
    WindowedPosition = Point{300, 200};
    ScreenMode = 2;
    CheckColourDepth(MainWindow);
    EXPECT_EQ(ScreenMode, 2);
    EXPECT_NE(GetWindowStyle(MainWindow) & WS_POPUP, 0u);
    EXPECT_EQ(WindowedPosition, (Point{300, 200})) << "the remembered position stays as loaded";
}

TEST_F(ScreenModesTest, SettingsScreenSwitchFromModeOneToTwoKeepsTheWindowedPosition) {
    SetMonitors({Monitor(1920, 1080, {Mode(800, 600, 60)})});
    ASSERT_EQ(EnterFullScreen(MainWindow, 1, 0), 1);
    EXPECT_EQ(WindowedPosition, (Point{100, 100}));
    // ScreenMode holds the wanted mode and PreviousScreenMode the one still on screen, so both are
    // set before the call.
    PreviousScreenMode = 1;
    ScreenMode = 2;
    ApplyConfigChanges(MainWindow);
    EXPECT_EQ(ScreenMode, 2);
    // The full-screen window stands at (0, 0); recording that on the switch would lose the place
    // to return to.
    EXPECT_EQ(WindowedPosition, (Point{100, 100}));
    // 1.8 belongs to 1920 x 1080, so the display must have left the 800 x 600 of mode 1, which
    // would give 1.0.
    EXPECT_FLOAT_EQ(DisplayScale, 1.8f);
    // And back to the window at the place it had.
    PreviousScreenMode = 2;
    ScreenMode = 0;
    ApplyConfigChanges(MainWindow);
    EXPECT_EQ(ScreenMode, 0);
    Rect frame;
    GetWindowRect(MainWindow, &frame);
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 100);
}

TEST_F(ScreenModesTest, FailedDeviceResetOnEnteringFallsBackToTheWindowWithoutDirect3D) {
    SetMonitors({Monitor(1920, 1080, {Mode(800, 600, 60)})});
    // Returns 0 on success; the device has to be active first, or there would be no Reset to fail.
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    ASSERT_EQ(Direct3DActive, 1);
    env->FailPresenterCall(PresenterCall::Reset);
    EXPECT_EQ(EnterFullScreen(MainWindow, 2, 0), 0);
    EXPECT_EQ(ScreenMode, 0);
    // The failure is written into the settings as well as the running state; both must agree that
    // Direct3D is off.
    EXPECT_EQ(Settings.nodx, 1);
    EXPECT_EQ(Direct3DActive, 0);
    EXPECT_EQ(IsDirect3DUnavailable(), 1);
    EXPECT_EQ(GetWindowStyle(MainWindow) & ~(WS_VISIBLE | WS_MINIMIZE), kWindowModeStyle);
    EXPECT_EQ(GetWindowMenu(MainWindow), MainMenu);
    ASSERT_EQ(env->Boxes().size(), 1u);
    EXPECT_EQ(env->Boxes()[0].request.text_utf8,
              "スクリーンモードの変更に失敗しました。環境が対応していない可能性があります。");
    EXPECT_FALSE(RenderVirtualFullScreen()) << "the plain paint takes over";
}

}  // namespace
}  // namespace velmora
