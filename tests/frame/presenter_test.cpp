// The presenter on the headless renderer: the tile grid by texture limit,
// uploads cut to image, tile and canvas, the drawn frame in every mode, a
// lost device and each start-up failure.
#include <gtest/gtest.h>

#include <vector>

#include "frame/presenter.h"
#include "frame/screen_modes.h"
#include "graphics/image.h"
#include "platform/canvas.h"
#include "platform/presenter.h"
#include "screen_env.h"

namespace velmora {
namespace {

using namespace platform;
using testing::Mode;
using testing::Monitor;

// A canvas whose every pixel tells its place: blue x, green y, red the high bits.
struct Canvas {
    std::vector<u8> bits = std::vector<u8>(800 * 600 * 3);
    Image image{nullptr, 800, 600, 3};
    // image points into this object's own vector, so a plain copy of a Canvas would still refer to
    // the bits of the first one.
    Canvas() {
        image.bits = bits.data();
        for (s32 y = 0; y < 600; ++y) {
            for (s32 x = 0; x < 800; ++x) {
                // Rows are stored bottom-up, 2400 bytes each without padding: y = 0 starts at byte
                // 599 * 2400 = 1437600, and y = 599 at byte 0.
                u8* p = bits.data() + (599 - y) * 2400 + x * 3;
                p[0] = static_cast<u8>(x);
                p[1] = static_cast<u8>(y);
                p[2] = static_cast<u8>((x >> 8) | ((y >> 8) << 4));
            }
        }
    }
    // The opaque 32-bit colour expected at a place, worked out without reading the bits. For (300,
    // 270) blue is 300 & 255 = 0x2C, green is 270 & 255 = 0x0E and red is 1 | 1 << 4 = 0x11,
    // giving 0xFF110E2C. Red carries the high bits, so no two places share a colour.
    static u32 Pixel(s32 x, s32 y) {
        return 0xFF000000u | static_cast<u32>((x >> 8) | ((y >> 8) << 4)) << 16 | static_cast<u32>(y & 0xFF) << 8 |
               static_cast<u32>(x & 0xFF);
    }
};

class PresenterTest : public testing::ScreenTest {
protected:
    // Gives both device types the same limit, so the result does not depend on which one start-up
    // picks.
    void Limits(s32 size) {
        DeviceCaps caps{4, 0xFFFFF, size, size};
        env->set_renderer_caps(DeviceType::Hal, &caps);
        env->set_renderer_caps(DeviceType::Ref, &caps);
    }
    // Reads a tile's kept texels in tile coordinates. The tile must be in use, since an unused
    // TileTable entry is negative and no index.
    u32 Texel(s32 tile, s32 x, s32 y) {
        const PresenterTexture& t = PresenterTextures()[static_cast<size_t>(TileTable[tile])];
        return t.texels[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
    }
    // Reads the finished window picture, so it sees scaling and bars, where Texel sees only what
    // was uploaded.
    u32 Shown(s32 x, s32 y) {
        const WindowPicture* p = GetWindowPicture(MainWindow);
        return p->pixels[static_cast<size_t>(y) * static_cast<size_t>(p->width) + static_cast<size_t>(x)];
    }
    s32 Tiles() {
        s32 n = 0;
        for (s32 t : TileTable) n += t >= 0 ? 1 : 0;
        return n;
    }
    Canvas canvas;
};

// The canvas is 800 by 600. A limit of 2048 needs one tile of 1024, the power of two that covers
// 800; 512 needs 2 by 2 tiles; 256 needs 4 columns by 3 rows, so 12.
TEST_F(PresenterTest, TileGridFollowsTheTextureLimit) {
    struct Case {
        s32 limit;
        s32 tiles;
        Size tile;
    };
    const Case cases[] = {{2048, 1, {1024, 1024}}, {512, 4, {512, 512}}, {256, 12, {256, 256}}};
    for (const Case& c : cases) {
        // Drops the grid of the previous case, so that the next start-up builds one for the new
        // limit.
        ReleaseDirect3D();
        Limits(c.limit);
        ASSERT_EQ(InitVirtualFullScreen(), 0) << c.limit;
        EXPECT_EQ(Tiles(), c.tiles) << c.limit;
        EXPECT_EQ(GetTileSize(), c.tile) << c.limit;
        EXPECT_EQ(Direct3DActive, 1);
        EXPECT_EQ(IsDirect3DUnavailable(), 0);
    }
    EXPECT_TRUE(env->Boxes().empty());
}

TEST_F(PresenterTest, UploadTouchingOneTileLocksOnlyThatTile) {
    Limits(256);
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    ASSERT_TRUE(RenderVirtualFullScreen());  // the renderer has taken every texel up
    Rect r{300, 270, 310, 280};  // inside the tile at column 1, row 1
    EXPECT_EQ(UploadFrameToTextures(MainWindow, &canvas.image, &r), 1);
    // Tiles are numbered row by row with four columns, so column 1, row 1 is 1 * 4 + 1 = 5. The
    // changed area below is in tile coordinates: 300 - 256 = 44 and 270 - 256 = 14.
    for (s32 i = 0; i < 12; ++i) EXPECT_EQ(TextureLocks(TileTable[i]), i == 5 ? 1u : 0u) << i;
    // Only that part goes to the renderer again.
    EXPECT_EQ(PresenterTextures()[static_cast<size_t>(TileTable[5])].changed, (Rect{44, 14, 54, 24}));
    EXPECT_EQ(PresenterTextures()[static_cast<size_t>(TileTable[4])].changed, Rect{});
    EXPECT_EQ(Texel(5, 300 - 256, 270 - 256), Canvas::Pixel(300, 270));
}

TEST_F(PresenterTest, UploadIsCutToTheCanvasAndKeepsTheRestOfTheTile) {
    Limits(2048);
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    // Sticks out of the canvas by ten pixels to the right and below, though the 1024 tile has room
    // for it. Only the 10 by 10 corner inside may be written; the texels around it stay opaque
    // black.
    Rect r{790, 590, 810, 610};
    ASSERT_EQ(UploadFrameToTextures(MainWindow, &canvas.image, &r), 1);
    for (s32 y = 580; y < 620; ++y) {
        for (s32 x = 780; x < 820; ++x) {
            bool inside = x >= 790 && x < 800 && y >= 590 && y < 600;
            EXPECT_EQ(Texel(0, x, y), inside ? Canvas::Pixel(x, y) : 0xFF000000u) << x << "," << y;
        }
    }
    // A later upload beside it leaves those texels as they are.
    Rect left{0, 0, 10, 10};
    UploadFrameToTextures(MainWindow, &canvas.image, &left);
    EXPECT_EQ(Texel(0, 795, 595), Canvas::Pixel(795, 595));
    EXPECT_EQ(Texel(0, 5, 5), Canvas::Pixel(5, 5));
    // No tiles: nothing to do.
    ReleaseDirect3D();
    // A null rectangle asks for the whole image, yet without tiles the call returns 0.
    EXPECT_EQ(UploadFrameToTextures(MainWindow, &canvas.image, nullptr), 0);
}

TEST_F(PresenterTest, WindowModeDrawsTheCanvasUnscaled) {
    Limits(512);
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    constexpr u32 kZEnable = 7, kLighting = 137;
    EXPECT_EQ(GetRenderState(kZEnable), 1u);
    RestoreDeviceState();
    // No depth buffer is asked for, so the restore turns the Z test off;
    // lighting stays off (the light and material are only values).
    EXPECT_EQ(GetRenderState(kZEnable), 0u);
    EXPECT_EQ(GetRenderState(kLighting), 0u);
    UploadFrameToTextures(MainWindow, &canvas.image, nullptr);
    EXPECT_TRUE(RenderVirtualFullScreen());
    // The points take in two opposite corners of the canvas and both sides of the seam at 512,
    // where a shift by one texel would show.
    for (Point p : {Point{0, 0}, Point{511, 511}, Point{512, 300}, Point{799, 599}}) EXPECT_EQ(Shown(p.x, p.y), Canvas::Pixel(p.x, p.y));
    ASSERT_FALSE(env->DrawLists().empty());
    EXPECT_EQ(env->DrawLists().back().items.size(), 4u);
    // The last tile starts at (512, 512), so 800 - 512 = 288 by 600 - 512 = 88 texels of it belong
    // to the canvas.
    EXPECT_EQ(env->DrawLists().back().items[3].source, (Rect{0, 0, 288, 88})) << "cut to the canvas";
}

// The scale is 1080 / 600 = 1.8, making the picture 1440 pixels wide with 240 left on each side.
// 240 / 1.8 is 133.3 canvas units, cut to 133, which puts the left edge at 239.4 and the right one
// at 1679.4. Pixel 1678 is therefore the last with its centre inside.
TEST_F(PresenterTest, VirtualFullScreenFrameHasBlackBarsAndTheScaledCanvas) {
    SetMonitors({Monitor(1920, 1080, {Mode(800, 600, 60)})});
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    ASSERT_EQ(EnterFullScreen(MainWindow, 2, 0), 1);
    UploadFrameToTextures(MainWindow, &canvas.image, nullptr);
    ASSERT_TRUE(RenderVirtualFullScreen());
    const WindowPicture* p = GetWindowPicture(MainWindow);
    ASSERT_EQ(p->width, 1920);
    ASSERT_EQ(p->height, 1080);
    // 133 canvas units are 239.4 pixels: pixel 239's centre is the first inside.
    for (s32 y : {0, 540, 1079}) {
        EXPECT_EQ(Shown(0, y), 0xFF000000u);
        EXPECT_EQ(Shown(238, y), 0xFF000000u);
        EXPECT_EQ(Shown(1679, y), 0xFF000000u);
        EXPECT_EQ(Shown(1919, y), 0xFF000000u);
    }
    EXPECT_EQ(Shown(239, 0), Canvas::Pixel(0, 0));
    EXPECT_EQ(Shown(1678, 1079), Canvas::Pixel(799, 599));
    // The middle of the picture shows the middle of the canvas.
    EXPECT_EQ(Shown(239 + 720, 540), Canvas::Pixel(400, 300));
    EXPECT_FLOAT_EQ(env->DrawLists().back().scale, 1.8f);
    EXPECT_FLOAT_EQ(env->DrawLists().back().items[0].x, 133.0f);
}

// Follows one loss through four paints: the first meets it, two find the device still lost, and
// the fourth resets it and draws. A lost paint still returns true, so the caller does not fall
// back to the plain paint.
TEST_F(PresenterTest, LostDeviceDrawsNothingCountsAsPaintedAndRecovers) {
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    UploadFrameToTextures(MainWindow, &canvas.image, nullptr);
    env->LoseDevice(2);
    EXPECT_TRUE(RenderVirtualFullScreen());
    EXPECT_EQ(DeviceLost, 1);
    const u64 shown = PresentCount();
    // Still lost: the paint counts, nothing is drawn, a tenth of a second waits.
    const u32 t0 = env->Now();
    EXPECT_TRUE(RenderVirtualFullScreen());
    EXPECT_TRUE(RenderVirtualFullScreen());
    // Two paints at a tenth of a second each make 200 ms.
    EXPECT_GE(env->Now() - t0, 200u);
    EXPECT_EQ(PresentCount(), shown);
    EXPECT_EQ(DeviceLost, 1);
    // Resettable now: the reset rebuilds the tiles from the kept texels.
    EXPECT_TRUE(RenderVirtualFullScreen());
    EXPECT_EQ(DeviceLost, 0);
    EXPECT_EQ(PresentCount(), shown + 1);
    // Nothing was uploaded since the loss, so this pixel can only come from the kept texels.
    EXPECT_EQ(Shown(400, 300), Canvas::Pixel(400, 300));
    EXPECT_EQ(GetViewport(), (Rect{0, 0, 800, 600}));
}

// A reset that finds the device lost returns 0 and only sets DeviceLost; the device stays, and a
// later paint brings it back.
TEST_F(PresenterTest, LostDeviceOnAModeSwitchWaitsForThePaint) {
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    env->LoseDevice(1);
    EXPECT_EQ(ResetDevice(), 0);
    EXPECT_EQ(DeviceLost, 1);
    EXPECT_EQ(IsDirect3DUnavailable(), 0) << "a lost device is kept";
}

TEST_F(PresenterTest, EachStartUpFailureShowsItsMessageAndLeavesThePlainPaint) {
    struct Case {
        const char* name;
        void (*script)(HeadlessBackend&);
        const char* text;
    };
    // Each script breaks one step of start-up, and the code in the message tells the steps apart.
    // "no device" fails two creation calls, and its message carries two codes.
    const Case cases[] = {
        {"no renderer", [](HeadlessBackend& b) { b.set_renderer_available(false); },
         "Direct3Dの初期化に失敗しました。仮想フルスクリーン機能は使用できません"},
        {"caps refused",
         [](HeadlessBackend& b) {
             b.set_renderer_caps(DeviceType::Hal, nullptr);
             DeviceCaps weak{0, 0xFFFF, 2048, 2048};
             b.set_renderer_caps(DeviceType::Ref, &weak);
         },
         "Direct3Dの初期化に失敗しました[80004005]。仮想フルスクリーン機能は使用できません"},
        {"35 tiles",
         [](HeadlessBackend& b) {
             // A limit of 128 needs 7 columns by 5 rows, 35 tiles, and start-up refuses a grid of
             // that size.
             DeviceCaps small{4, 0xFFFFF, 128, 128};
             b.set_renderer_caps(DeviceType::Hal, &small);
         },
         "Direct3Dの初期化に失敗しました[8876086a]。仮想フルスクリーン機能は使用できません"},
        {"no device", [](HeadlessBackend& b) { b.FailPresenterCall(PresenterCall::CreateDevice, 2); },
         "Direct3Dデバイス作成に失敗しました[8876086a:8876086a]。仮想フルスクリーン機能は使用できません"},
        {"no sprite", [](HeadlessBackend& b) { b.FailPresenterCall(PresenterCall::CreateSprite); },
         "Direct3Dの初期化に失敗しました[8876086c]。仮想フルスクリーン機能は使用できません"},
        {"no viewport", [](HeadlessBackend& b) { b.FailPresenterCall(PresenterCall::SetViewport); },
         "Direct3Dの初期化に失敗しました[8876086c]。仮想フルスクリーン機能は使用できません"},
        {"unreadable display", [](HeadlessBackend& b) { b.set_monitors({}); },
         "Direct3Dの初期化に失敗しました[8876086a]。仮想フルスクリーン機能は使用できません"},
    };
    for (const Case& c : cases) {
        // A fresh environment for each case, so one box is the whole count and the broken step
        // does not carry over.
        testing::EngineEnv local;
        WindowPosition = WindowPositionState{100, 100, 100, 100};
        ASSERT_EQ(CreateMainWindows(), 1);
        // The fault goes in after the windows exist and before start-up, so it can only strike the
        // latter.
        c.script(local.backend());
        EXPECT_NE(InitVirtualFullScreen(), 0) << c.name;
        ASSERT_EQ(local->Boxes().size(), 1u) << c.name;
        EXPECT_EQ(local->Boxes()[0].request.text_utf8, c.text) << c.name;
        // The failure is written into the settings, which is what makes the second attempt below
        // return 1 at once.
        EXPECT_EQ(Settings.nodx, 1) << c.name;
        EXPECT_EQ(Direct3DActive, 0) << c.name;
        EXPECT_EQ(IsDirect3DUnavailable(), 1) << c.name;
        EXPECT_EQ(TileTable[0], -1) << c.name;
        EXPECT_FALSE(RenderVirtualFullScreen()) << c.name;
        EXPECT_EQ(UploadFrameToTextures(MainWindow, &canvas.image, nullptr), 0) << c.name;
        // With "nodx" set nothing is tried again.
        EXPECT_EQ(InitVirtualFullScreen(), 1) << c.name;
    }
}

TEST_F(PresenterTest, ReleaseTurnsTheVirtualFullScreenOff) {
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    ASSERT_EQ(Direct3DActive, 1);
    ReleaseDirect3D();
    EXPECT_EQ(Direct3DActive, 0);
    EXPECT_EQ(IsDirect3DUnavailable(), 1);
    // Differs from the 0 for a lost device: here there is nothing left to wait for.
    EXPECT_EQ(ResetDevice(), 1) << "no device: nothing to reset";
}

}  // namespace
}  // namespace velmora
