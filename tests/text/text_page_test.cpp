// A whole page as the player sees it, drawn headless in the real fonts: the
// panel over a scene, the speaker's name, text with ruby and the wait
// indicator. The window's picture must be the composed canvas; the picture is
// saved as text_page.png in the build folder to be looked at.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/surfaces.h"
#include "platform/canvas.h"
#include "platform/sdl/freetype_glyphs.h"
#include "script/message_queue.h"
#include "text/fonts.h"
#include "text/message_renderer.h"
#include "text/text_env.h"
#include "text/text_state.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

using testing::J;

u32 PixelRgb(const Image& image, s32 x, s32 y) {
    const u8* p = ImageRow(image, y) + s64{x} * image.bytesPerPixel;
    return u32{p[2]} << 16 | u32{p[1]} << 8 | p[0];
}

TEST(TextPage, WindowShowsTheComposedPage) {
    testing::TextEnv env(false);
    std::unique_ptr<platform::GlyphSource> source = platform::CreateFreeTypeGlyphSource();
    ASSERT_NE(source, nullptr);
    platform::ResetGlyphTables();
    platform::SetGlyphSource(source.get());
    Settings.chranti = 1;
    SetGlyphAntialias(1);

    // A scene behind the window: a vertical gradient.
    const Image& scene = *SurfaceImage(kSurfaceMainBuf);
    for (s32 y = 0; y < 600; ++y) {
        u8* row = ImageRow(scene, y);
        for (s32 x = 0; x < 800; ++x) {
            row[3 * x + 0] = static_cast<u8>(120 + y / 5);
            row[3 * x + 1] = static_cast<u8>(90 + y / 6);
            row[3 * x + 2] = static_cast<u8>(60 + x / 8);
        }
    }

    CurrentTextWindow = 0;
    const std::string lines[] = {J("【ヴェルモラ】"), J("今日は[はれ]") + "\xA2" + J("晴天") + "\xA3" + J("なり。"),
                                 J("風が少し冷たい。")};
    for (const std::string& s : lines) QueueMessageLine(kLinePlain, MessageLineRef::Engine(s.c_str()));
    Image composed;
    ASSERT_EQ(CreateImage(&composed, 800, 600, 3), 1);
    // Pixels of the window's picture that differ from the composed canvas
    // inside the rectangle.
    auto differing = [&](s32 top) {
        const platform::WindowPicture* shown = platform::GetWindowPicture(MainWindow);
        if (shown == nullptr || shown->width != 800 || shown->height != 600) return -1;
        ComposeFrame(composed, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
        s32 n = 0;
        for (s32 y = top; y < 600; ++y)
            for (s32 x = 0; x < 800; ++x)
                if ((shown->pixels[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) != PixelRgb(composed, x, y)) ++n;
        return n;
    };
    ShowMessage(MainWindow, 1, 0);
    EXPECT_EQ(differing(449), 0);  // the renderer presented the window and its text itself
    // The indicator, and the scene drawn straight into mainbuf, shown whole.
    ShowWaitIndicator(MainWindow, 1);
    PresentRect(0, 0, 800, 600, 1);
    EXPECT_EQ(differing(0), 0);

    // Ink where the name, the text, the ruby and the indicator stand; the
    // panel's body elsewhere.
    auto bright = [&](s32 left, s32 top, s32 right, s32 bottom) {
        s32 n = 0;
        for (s32 y = top; y < bottom; ++y)
            for (s32 x = left; x < right; ++x) {
                const u32 p = PixelRgb(composed, x, y);
                if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200) ++n;
            }
        return n;
    };
    const s32 top = 449;
    EXPECT_GT(bright(50, top + 12, 50 + 9 * 24, top + 36), 20);        // the name line
    EXPECT_GT(bright(70, top + 48, 70 + 10 * 24, top + 72), 20);       // the first text line
    EXPECT_GT(bright(70 + 72, top + 36, 70 + 120, top + 48), 4);       // ruby over "晴天"
    EXPECT_GT(bright(766, top + 125, 766 + 26, top + 151), 4);         // the triangle
    EXPECT_EQ(bright(600, top + 60, 700, top + 100), 0);               // nothing written there
    EXPECT_NE(PixelRgb(composed, 400, top + 100), PixelRgb(scene, 400, top + 100));  // the panel covers the scene

    EXPECT_TRUE(platform::SaveWindowPicturePng(MainWindow, VELMORA_BINARY_DIR "/text_page.png"));
    ReleaseImage(&composed);
    ResetTextState();
    platform::ResetGlyphTables();
}

}  // namespace
}  // namespace velmora
