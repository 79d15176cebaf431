// When saving, loading and the settings screen are allowed, leaving skip and
// auto mode, the enable rules and states of the system buttons, their pixel
// hit test (also scaled in the virtual full screen), the clicks, and the
// backlog view's voiced rows and thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/screen_state.h"
#include "frame/settings.h"
#include "frame/window_state.h"
#include "graphics/scene_layers.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/commands.h"
#include "script/message_queue.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "script/waits.h"
#include "support/image_pixels.h"
#include "support/interface_parts.h"
#include "support/test_sounds.h"
#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_env.h"
#include "text/text_windows.h"

namespace velmora {
namespace {

using testing::J;

// Every word the three checks read, in the state where all allow.
void AllAllowed() {
    ScriptPosition.scenario = 5;
    SceneReplayMode = DemoMode = ResumeRerunFlag = SaveBlockedFlag = SystemScreenActive = 0;
    ScriptSaveAllowed = ScriptLoadAllowed = SaveExists = 1;
    VariableWords[247] = 0;
}

TEST(SystemButtons, WhatIsAllowedNow) {
    struct Case {
        const char* what;
        void (*set)();
        s32 save, load, settings;
    };
    const Case cases[] = {
        {"story", [] {}, 1, 1, 1},
        {"title", [] { ScriptPosition.scenario = 0; }, 0, 1, 1},
        {"load screen", [] { ScriptPosition.scenario = 3; }, 0, 1, 1},
        {"settings screen", [] { ScriptPosition.scenario = 4; }, 0, 1, 1},
        {"save screen", [] { ScriptPosition.scenario = 2; }, 1, 1, 1},
        {"scene replay", [] { SceneReplayMode = 1; }, 0, 0, 1},
        {"demo", [] { DemoMode = 1; }, 0, 0, 0},
        {"resume rerun", [] { ResumeRerunFlag = 1; }, 0, 0, 0},
        {"script forbids saving", [] { ScriptSaveAllowed = 0; }, 0, 1, 1},
        {"word 247 bit 13", [] { VariableWords[247] = 1u << 13; }, 0, 1, 1},
        {"word 247 other bits", [] { VariableWords[247] = 0xDFFF; }, 1, 1, 1},
        {"blocked by the replay command", [] { SaveBlockedFlag = 1; }, 0, 1, 1},
        {"no save yet", [] { SaveExists = 0; }, 1, 0, 1},
        {"script forbids loading", [] { ScriptLoadAllowed = 0; }, 1, 0, 1},
        {"a system screen", [] { SystemScreenActive = 1; }, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllAllowed();
        c.set();
        EXPECT_EQ(CanSave(0), c.save);
        EXPECT_EQ(CanSave(1), 0);
        EXPECT_EQ(CanLoad(), c.load);
        EXPECT_EQ(CanOpenSettings(), c.settings);
    }
    AllAllowed();
}

TEST(SystemButtons, LeavingSkipAndAuto) {
    SkipMode = AutoMode = 1;
    CancelRequest = 1;
    CancelSkip();
    EXPECT_EQ(SkipMode, 0);
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(CancelRequest, 0);

    // A recorded click wait that is being answered keeps auto mode.
    CancelRequest = 1;
    ClickWaitResult = 1;
    CancelAuto();
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(CancelRequest, 1);
    ClickWaitResult = 0;
    CancelAuto();
    EXPECT_EQ(AutoMode, 0);
    EXPECT_EQ(CancelRequest, 0);

    // With the mode off the request stays.
    CancelRequest = 1;
    CancelSkip();
    CancelAuto();
    EXPECT_EQ(CancelRequest, 1);
    CancelRequest = 0;
}

// Window 0 shown over a clear panel (so only the sprites are opaque), the
// sheet loaded and the game started.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() {
        GameStarted = 1;
        CurrentTextWindow = 0;
        CurrentVoiceId = -1;
        EXPECT_EQ(LoadSystemParts(MainWindow), 1);
        EXPECT_EQ(LoadTextWindowPanels(MainWindow, 0, 0), 1);
        ClearImage(TextStyleTable[0].livePanel);
        ClearImage(TextStyleTable[0].pristinePanel);
        ShowTextWindowOnTop(0);
        for (u8& b : SystemButtonEnable) b = 1;
        // As the first hover update after a page starts does.
        DrawPanelHover(MainWindow, -1);
    }
    ~PanelTest() override {
        GameStarted = 0;
        DisplayScale = 1.0f;
        LetterboxOffset = Point{};
        ScreenMode = 0;
        platform::NoteAsyncKey(platform::VK_LBUTTON, false);
    }
    // The pointer at a point of the window's client area.
    static void PointAt(s32 x, s32 y) {
        Point p{x, y};
        platform::ClientToScreen(MainWindow, &p);
        platform::SetCursorPos(p.x, p.y);
    }
    // Over the middle of a button of window 0 (at y 449).
    static void PointAtButton(s32 id) {
        const SystemButtonPlace& b = SystemButtonPlaces[id];
        PointAt(b.x + b.w / 2, 449 + b.y + b.h / 2);
    }
    static u32 PanelPixel(s32 x, s32 y) { return testing::PixelAt(TextStyleTable[0].livePanel, x, y); }
    // A logged page before the one window 0 shows, so the backlog can open.
    static void LogEarlierPage() {
        std::snprintf(BacklogRing.text[0], kLogLineSize, "a");
        BacklogRing.lines[0] = BacklogRing.text[0];
        BacklogRing.flags[0] = kLinePageStart;
        BacklogWriteIndex = 1;
        TextWindowTable[0].pageRingIndex = 1;
    }

    testing::TextEnv env;
};

TEST_F(PanelTest, EnableRulesAndStates) {
    // The bytes of a pair move together; each case starts from all enabled.
    struct Case {
        const char* what;
        void (*set)();
        s32 hide, skip, automatic, backlog, voice;  // the arguments
        u8 want[5];                                   // hide, skip, auto, backlog, voice
    };
    const Case cases[] = {
        {"read text", [] {}, 1, 1, 1, 1, 1, {1, 1, 1, 1, 1}},
        {"unread text outside menus", [] { Settings.m_skip = 1; }, -1, 1, -1, -1, -1, {1, 0, 1, 1, 1}},
        {"unread text in a choice", [] { Settings.m_skip = 1; MenuWaitState = 1; }, -1, 1, -1, -1, -1,
         {1, 1, 1, 1, 1}},
        {"scene replay enables skip whatever is given", [] { SceneReplayMode = 1; }, -1, 0, -1, -1, -1,
         {1, 1, 1, 1, 1}},
        {"skip mode greys the backlog and the voice", [] { SkipMode = 1; }, -1, -1, -1, 1, 1, {1, 1, 1, 0, 0}},
        {"the open backlog greys skip and auto", [] { BacklogOpen = 1; }, -1, 1, 1, -1, -1, {1, 0, 0, 1, 1}},
        {"no voice", [] { CurrentVoiceId = -1; }, -1, -1, -1, -1, 1, {1, 1, 1, 1, 0}},
        {"the voice setting off", [] { Settings.voice2 = 0; }, -1, -1, -1, -1, 1, {1, 1, 1, 1, 0}},
        {"ctrl skipping", [] { CtrlSkipFlag = 1; }, -1, -1, -1, -1, 1, {1, 1, 1, 1, 0}},
        {"ctrl skipping in a choice", [] { CtrlSkipFlag = 1; MenuWaitState = 1; }, -1, -1, -1, -1, 1,
         {1, 1, 1, 1, 1}},
        {"held right button with mouse 2", [] { CancelRequest = 1; Settings.mouse = 2; }, -1, -1, -1, -1, 1,
         {1, 1, 1, 1, 0}},
        {"a sound wait", [] { SoundWaitActive = 1; }, -1, -1, -1, 1, -1, {1, 1, 1, 0, 1}},
        {"nothing logged before", [] { TextWindowTable[0].pageRingIndex = 0; }, -1, -1, -1, 1, -1, {1, 1, 1, 0, 1}},
        {"window hidden", [] { HideTextWindow(0, 0); }, -1, -1, -1, 1, -1, {1, 1, 1, 0, 1}},
        {"zeros disable", [] {}, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPageBufferAndBacklog();
        LogEarlierPage();
        ShowTextWindowOnTop(0);
        for (u8& b : SystemButtonEnable) b = 1;
        Settings.m_skip = 0;
        Settings.voice2 = 1;
        Settings.mouse = 0;
        MenuWaitState = SceneReplayMode = SkipMode = AutoMode = BacklogOpen = 0;
        CtrlSkipFlag = CancelRequest = SoundWaitActive = 0;
        ScriptPosition.scenario = 5;
        CurrentVoiceId = 3;
        c.set();
        EXPECT_EQ(UpdateSystemButtons(MainWindow, c.hide, c.skip, c.automatic, c.backlog, c.voice), 1);
        const s32 pairs[5][2] = {{7, 14}, {0, 10}, {1, 11}, {2, 12}, {3, 13}};
        for (s32 i = 0; i < 5; ++i) {
            EXPECT_EQ(SystemButtonEnable[pairs[i][0]], c.want[i]) << i;
            EXPECT_EQ(SystemButtonEnable[pairs[i][1]], c.want[i]) << i;
        }
    }
    MenuWaitState = SceneReplayMode = SkipMode = BacklogOpen = CtrlSkipFlag = CancelRequest = SoundWaitActive = 0;

    // States: disabled 3; skip and auto on 2; hovered 1, 2 with the button down.
    for (u8& b : SystemButtonEnable) b = 1;
    SystemButtonEnable[5] = 0;
    EXPECT_EQ(SystemButtonState(5, 5), 3);
    EXPECT_EQ(SystemButtonState(4, -1), 0);
    EXPECT_EQ(SystemButtonState(4, 4), 1);
    platform::NoteAsyncKey(platform::VK_LBUTTON, true);
    EXPECT_EQ(SystemButtonState(4, 4), 2);
    platform::NoteAsyncKey(platform::VK_LBUTTON, false);
    SkipMode = 1;
    EXPECT_EQ(SystemButtonState(0, -1), 2);
    EXPECT_EQ(SystemButtonState(10, -1), 2);
    SkipMode = 0;
    AutoMode = 1;
    EXPECT_EQ(SystemButtonState(11, -1), 2);
    AutoMode = 0;
}

TEST_F(PanelTest, ButtonsDrawTheirStateAndAClearPixelHitsNothing) {
    PointAtButton(4);
    EXPECT_EQ(UpdateHover(MainWindow), 4);
    EXPECT_EQ(SystemButtonHover, 4);
    const SystemButtonPlace& save = SystemButtonPlaces[4];
    const SystemButtonPlace& skip = SystemButtonPlaces[0];
    EXPECT_EQ(PanelPixel(save.x + 10, save.y + 10), testing::kSheetFaces[1]);
    EXPECT_EQ(PanelPixel(skip.x + 10, skip.y + 10), testing::kSheetFaces[0]);
    // The composed canvas shows the lit button over the scene.
    EXPECT_TRUE(testing::NearColour(testing::PixelAt(*SurfaceImage(kSurfaceVirtualBuf), save.x + 10, 449 + save.y + 10),
                                    testing::kSheetFaces[1] & 0xFFFFFF));

    // The sprite's clear margin inside the rectangle: nothing is hit, and
    // the save button goes back to normal.
    PointAt(save.x, 449 + save.y);
    EXPECT_EQ(HitTestSystemButtons(MainWindow), -1);
    EXPECT_EQ(UpdateHover(MainWindow), -1);
    EXPECT_EQ(PanelPixel(save.x + 10, save.y + 10), testing::kSheetFaces[0]);

    // A greyed button draws disabled; skip mode lights skip.
    SystemButtonEnable[5] = 0;
    SkipMode = 1;
    DrawPanelHover(MainWindow, -1);
    EXPECT_EQ(PanelPixel(SystemButtonPlaces[5].x + 10, 17), testing::kSheetFaces[3]);
    EXPECT_EQ(PanelPixel(skip.x + 10, 17), testing::kSheetFaces[2]);
    SkipMode = 0;

    // Minimised, or with the window hidden, nothing is hit.
    PointAtButton(4);
    MinimiseState = 1;
    EXPECT_EQ(HitTestSystemButtons(MainWindow), -1);
    MinimiseState = 0;
    HideTextWindow(0, 0);
    EXPECT_EQ(HitTestSystemButtons(MainWindow), -1);
}

TEST_F(PanelTest, HitTestsAtScaleTwoWithALetterbox) {
    struct Case {
        Point canvas;
        Point screen;
    };
    DisplayScale = 2.0f;
    LetterboxOffset = Point{100, 0};
    ScreenMode = 2;
    for (const Case& c : {Case{{0, 0}, {200, 0}}, Case{{500, 465}, {1200, 930}}, Case{{799, 599}, {1798, 1198}}}) {
        EXPECT_EQ(ScalePointToScreen(c.canvas), c.screen);
        EXPECT_EQ(ScalePointToCanvas(c.screen), c.canvas);
    }
    // A fraction truncates both ways.
    DisplayScale = 1.5f;
    EXPECT_EQ(ScalePointToScreen(Point{1, 3}), (Point{151, 4}));
    EXPECT_EQ(ScalePointToCanvas(Point{151, 4}), (Point{0, 2}));
    EXPECT_EQ(ScaleRectToScreen(Rect{0, 0, 10, 10}), (Rect{150, 0, 165, 15}));
    DisplayScale = 2.0f;

    DrawPanelHover(MainWindow, -1);
    // Skip (486-515 x 456-481 on the canvas) lies at x 1172-1230, y 912-962.
    struct Hit {
        Point client;
        s32 id;
    };
    for (const Hit& h : {Hit{{1200, 930}, 0}, Hit{{1236, 930}, 1}, Hit{{600, 465}, -1},
                         Hit{{1173, 913}, -1} /* the clear margin */}) {
        SCOPED_TRACE(h.client.x);
        PointAt(h.client.x, h.client.y);
        EXPECT_EQ(HitTestSystemButtons(MainWindow), h.id);
    }
    // Back in a window the same points are canvas points.
    DisplayScale = 1.0f;
    ScreenMode = 0;
    PointAt(500, 465);
    EXPECT_EQ(HitTestSystemButtons(MainWindow), 0);
    EXPECT_EQ(ScalePointToScreen(Point{5, 6}), (Point{5, 6}));
}

TEST_F(PanelTest, ClicksSwitchModesAndGreyedOrIdleHoversAnswerZero) {
    ScriptPosition.scenario = 5;
    Settings.m_skip = 0;
    CurrentVoiceId = 3;
    LogEarlierPage();
    auto click = [](s32 id) {
        SystemButtonHover = id;
        ClickRequest = 1;
        CancelRequest = 1;
        return OnSystemButtonClick(MainWindow);
    };
    // Skip on: auto off, backlog and voice greyed; off again: back by their rules.
    AutoMode = 1;
    EXPECT_EQ(click(0), 1);
    EXPECT_EQ(SkipMode, 1);
    EXPECT_EQ(AutoMode, 0);
    EXPECT_EQ(SystemButtonEnable[2], 0);
    EXPECT_EQ(SystemButtonEnable[3], 0);
    EXPECT_EQ(ClickRequest, 0);
    EXPECT_EQ(CancelRequest, 0);
    EXPECT_EQ(click(10), 1);
    EXPECT_EQ(SkipMode, 0);
    EXPECT_EQ(SystemButtonEnable[2], 1);
    EXPECT_EQ(SystemButtonEnable[3], 1);
    // Auto on ends skip mode; off again.
    SkipMode = 1;
    EXPECT_EQ(click(1), 1);
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(SkipMode, 0);
    EXPECT_EQ(click(11), 1);
    EXPECT_EQ(AutoMode, 0);

    // A greyed button: the click is dropped and skip mode ends outside menus.
    SystemButtonEnable[4] = 0;
    SkipMode = 1;
    EXPECT_EQ(click(4), 0);
    EXPECT_EQ(ClickRequest, 0);
    EXPECT_EQ(SkipMode, 0);
    SkipMode = 1;
    MenuWaitState = 1;
    EXPECT_EQ(click(4), 0);
    EXPECT_EQ(SkipMode, 1);
    MenuWaitState = 0;
    SkipMode = 0;

    // Hovers without an action, no hover, no click, no window: 0, the click kept.
    for (s32 id : {8, 20, 2000, 2002, -1}) {
        EXPECT_EQ(click(id), 0) << id;
        EXPECT_EQ(ClickRequest, 1) << id;
    }
    SystemButtonHover = 0;
    ClickRequest = 0;
    EXPECT_EQ(OnSystemButtonClick(MainWindow), 0);
    KeyLatches.enter = 1;  // the Enter key stands for the click
    EXPECT_EQ(OnSystemButtonClick(MainWindow), 1);
    EXPECT_EQ(SkipMode, 1);
    KeyLatches.enter = 0;
    SkipMode = 0;
    HideTextWindow(-1, 0);
    EXPECT_EQ(click(0), 0);
    EXPECT_EQ(SkipMode, 0);
    ShowTextWindowOnTop(0);

    // Hiding in demo mode does nothing but is still the button's.
    DemoMode = 1;
    EXPECT_EQ(click(7), 1);
    EXPECT_EQ(TextWindowHidden, 0);
    EXPECT_EQ(ClickRequest, 1);
    DemoMode = 0;
    // The backlog button while a message draws: taken, nothing opens.
    MessageDrawing = 1;
    SystemButtonEnable[2] = 1;
    EXPECT_EQ(click(2), 1);
    EXPECT_EQ(BacklogOpen, 0);
    MessageDrawing = 0;
}

TEST_F(PanelTest, SetHoverModeUpdatesOnAChangeOnly) {
    PointAtButton(6);
    SystemButtonHover = -1;
    SetHoverMode(MainWindow, 1);
    EXPECT_EQ(SystemButtonHover, 6);
    SystemButtonHover = -1;
    SetHoverMode(MainWindow, 1);
    EXPECT_EQ(SystemButtonHover, -1);
    SetHoverMode(MainWindow, 0);
    EXPECT_EQ(SystemButtonHover, 6);
}

// The backlog view over pages rendered on the fake glyph source.
class BacklogItemTest : public ::testing::Test {
protected:
    BacklogItemTest() {
        GameStarted = 1;
        CurrentTextWindow = 0;
        MessageWindowId = 0;
        CurrentVoiceId = -1;
        SkipMode = AutoMode = 0;
        for (SoundChannelRecord& r : SoundChannelTable) r = SoundChannelRecord{};
        EXPECT_TRUE(testing::ReadyTestSounds(env.engine()));
        EXPECT_EQ(LoadSystemParts(MainWindow), 1);
        env.ShowPage({J("声なし")});
        env.ShowPage({J("声"), J("続き")}, 17);
        env.ShowPage({J("今")}, -1, false);
        BacklogStepUp(MainWindow);
        EXPECT_EQ(BacklogOpen, 1);
    }
    ~BacklogItemTest() override { GameStarted = 0; }

    // The pointer at a point of window 15's panel (at the canvas origin).
    static void PointAt(s32 x, s32 y) {
        Point p{x, y};
        platform::ClientToScreen(MainWindow, &p);
        platform::SetCursorPos(p.x, p.y);
    }
    // Row j's own part of its band (not shared with a neighbour).
    static Point RowPoint(s32 row) {
        const TextStyle& s = WindowStyle(kBacklogWindow);
        return Point{s.originX + 40, s.originY + row * s.linePitch + s.linePitch / 2};
    }
    static u32 Live(Point p) { return testing::PixelAt(TextStyleTable[2].livePanel, p.x, p.y); }
    static u32 Pristine(Point p) { return testing::PixelAt(TextStyleTable[2].pristinePanel, p.x, p.y); }

    testing::TextEnv env;
};

TEST_F(BacklogItemTest, VoicedRowsLightAndReplayAndTheBarHasZones) {
    // Rows: 0 silent, 1 separator, 2-3 the voiced page, 4 separator, 5 now.
    struct Case {
        s32 row;
        s32 item;
    };
    for (const Case& c : {Case{0, -1}, Case{1, -1}, Case{2, 1002}, Case{3, 1002}, Case{5, -1}}) {
        const Point p = RowPoint(c.row);
        PointAt(p.x, p.y);
        EXPECT_EQ(HitTestBacklogItems(MainWindow), c.item) << c.row;
    }
    // The band above row 2 that it shares with the separator goes to row 2.
    const TextStyle& s = WindowStyle(kBacklogWindow);
    PointAt(s.originX + 40, s.originY + 2 * s.linePitch - s.linePitch / 3 + 1);
    EXPECT_EQ(HitTestBacklogItems(MainWindow), 1002);
    // A voice kind switched off: no row is offered.
    Settings.voice2 = 0;
    PointAt(RowPoint(2).x, RowPoint(2).y);
    EXPECT_EQ(HitTestBacklogItems(MainWindow), -1);
    Settings.voice2 = 1;

    // The scroll bar: above, on and below the thumb.
    ThumbOffset = 100;
    for (const Case& c : {Case{20, 2000}, Case{115, 2000}, Case{116, 2002}, Case{163, 2002}, Case{164, 2001}}) {
        PointAt(760, c.row);
        EXPECT_EQ(HitTestBacklogItems(MainWindow), c.item) << c.row;
    }

    // Hovering lights the group's band; the silent row is never lit.
    const Point silent = RowPoint(0);
    PointAt(silent.x, silent.y);
    EXPECT_EQ(UpdateHover(MainWindow), -1);
    EXPECT_EQ(Live(silent), Pristine(silent));
    const Point voiced = RowPoint(3);
    PointAt(voiced.x, voiced.y);
    EXPECT_EQ(UpdateHover(MainWindow), 1002);
    const u32 lit = Live(voiced);
    EXPECT_NE(lit, Pristine(voiced));
    EXPECT_EQ(Live(RowPoint(2)), lit);  // the whole group
    PointAt(silent.x, silent.y);
    UpdateHover(MainWindow);
    EXPECT_EQ(Live(voiced), Pristine(voiced));

    // A click selects and plays the voice; with voice repeat it loops, and a
    // second click stops it. The selection stays lit, once.
    SetVoiceRepeat(MainWindow, 1, 1);
    PointAt(voiced.x, voiced.y);
    UpdateHover(MainWindow);
    ClickRequest = 1;
    EXPECT_EQ(OnSystemButtonClick(MainWindow), 1);
    EXPECT_EQ(BacklogSelectedRow, 2);
    EXPECT_EQ(IsSoundPlaying(MainWindow, 1), 1);
    EXPECT_EQ(GetChannelSoundId(MainWindow, 1), 17);
    EXPECT_EQ(IsSoundLooping(MainWindow, 1), 1);
    EXPECT_EQ(ClickRequest, 0);
    EXPECT_EQ(Live(voiced), lit);
    UpdateHover(MainWindow);
    EXPECT_EQ(SystemButtonHover, 1002);
    EXPECT_EQ(Live(voiced), lit);
    ClickRequest = 1;
    EXPECT_EQ(OnSystemButtonClick(MainWindow), 1);
    EXPECT_EQ(IsSoundPlaying(MainWindow, 1), 0);
    SetVoiceRepeat(MainWindow, 1, 0);

    // Closing puts every band back.
    CloseBacklog(MainWindow);
    EXPECT_EQ(Live(voiced), Pristine(voiced));
}

TEST_F(BacklogItemTest, TheThumbIsDrawnOnceAndErased) {
    const Point at{kBacklogTrack.left + 10, 0};
    DrawBacklogThumb(MainWindow, -1);
    const u32 plain = Pristine(Point{at.x, 16 + 30});
    DrawBacklogThumb(MainWindow, 30);
    EXPECT_EQ(Live(Point{at.x, 16 + 30}), testing::kSheetThumb);
    EXPECT_EQ(Live(Point{at.x, 16 + 30 + 47}), testing::kSheetThumb);
    EXPECT_EQ(Live(Point{at.x, 16 + 30 + 48}), Pristine(Point{at.x, 16 + 30 + 48}));
    DrawBacklogThumb(MainWindow, 200);
    EXPECT_EQ(Live(Point{at.x, 16 + 30}), plain);
    EXPECT_EQ(Live(Point{at.x, 16 + 200}), testing::kSheetThumb);
    DrawBacklogThumb(MainWindow, -1);
    EXPECT_EQ(Live(Point{at.x, 16 + 200}), Pristine(Point{at.x, 16 + 200}));
}

}  // namespace
}  // namespace velmora
