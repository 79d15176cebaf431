// The button screen on the headless backend: the picture centred (clipped
// when larger than the canvas), its target by the scene flags, and the pair
// kept while the same numbers come again.
#include "frame/startup.h"
#include "graphics/image_cache.h"
#include "graphics/scene_fixture.h"
#include "graphics/scene_layers.h"
#include "graphics/transitions.h"
#include "support/archive_writer.h"
#include "text/button_screen.h"

namespace velmora::scene_test {
namespace {

using testing::SolidPicture;
using testing::WritePictureArchive;

class ButtonScreen : public SceneTest {
protected:
    void TearDown() override {
        FreeButtonScreen();
        SceneTest::TearDown();
    }
};

TEST_F(ButtonScreen, SamePairTwiceLoadsNothingAgain) {
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"),
                                    {SolidPicture(800, 600, false, 0x112233), SolidPicture(64, 32, false, 0x445566)}));
    ASSERT_EQ(ShowButtonScreen(MainWindow, 0, 1, 3), 1);
    EXPECT_EQ(GameStarted, 5);
    EXPECT_EQ(BackgroundId, 20);
    EXPECT_EQ(ButtonHighlightNumber, 21);
    EXPECT_EQ(Shown(400, 300), 0x112233u);
    // A different archive and no cache: only a reload could see the change.
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"),
                                    {SolidPicture(800, 600, false, 0x998877), SolidPicture(64, 32, false, 0x776655)}));
    ClearImageCache();
    ASSERT_EQ(ShowButtonScreen(MainWindow, 0, 1, 1), 1);
    EXPECT_EQ(GameStarted, 3);
    EXPECT_EQ(PixelAt(ButtonScreenImage, 0, 0), 0x112233u);
    EXPECT_EQ(PixelAt(ButtonHighlightImage, 0, 0), 0x445566u);
    // Freeing forgets both, so the next show reads the archive.
    FreeButtonScreen();
    EXPECT_EQ(ButtonHighlightNumber, -1);
    ASSERT_EQ(ShowButtonScreen(MainWindow, 0, 1, 1), 1);
    EXPECT_EQ(PixelAt(ButtonScreenImage, 0, 0), 0x998877u);
    EXPECT_EQ(PixelAt(ButtonHighlightImage, 0, 0), 0x776655u);
}

TEST_F(ButtonScreen, LargerPictureIsCentredAndClipped) {
    // 900 x 700: drawn from (-50, -50), so canvas (0, 0) shows picture (50, 50).
    testing::PngPicture big = SolidPicture(900, 700, false, 0x202020);
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {big, SolidPicture(8, 8, false, 0)}));
    ASSERT_EQ(ShowButtonScreen(MainWindow, 0, 1, 0), 1);
    for (s32 y = 0; y < ButtonScreenImage.height; ++y)
        for (s32 x = 0; x < ButtonScreenImage.width; ++x) SetPixelAt(ButtonScreenImage, x, y, Pattern(x % 800, y % 600));
    ASSERT_EQ(ShowButtonScreen(MainWindow, 0, 1, 0), 1);  // same pair: the marked copy is drawn
    EXPECT_EQ(Shown(0, 0), Pattern(50, 50));
    EXPECT_EQ(Shown(799, 599), Pattern(849 % 800, 649 % 600));
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 10, 20), Pattern(60, 70));
}

TEST_F(ButtonScreen, PreparedSceneGetsItOnBackbufUnpresented) {
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"),
                                    {SolidPicture(400, 300, false, 0x336699), SolidPicture(8, 8, false, 0)}));
    FillSurface(kSurfaceMainBuf, 0x101010);
    FillSurface(kSurfaceBackBuf, 0x101010);
    PresentRect(0, 0, 800, 600, 1);
    platform::ClearCanvasEvents();
    ScenePreparing = 1;
    ScreenBlanked = 1;
    ASSERT_EQ(ShowButtonScreen(MainWindow, 0, 1, 0), 1);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 200, 150), 0x336699u);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 199, 150), 0x101010u);
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 200, 150), 0x101010u);
    EXPECT_TRUE(PaintRects().empty());
    EXPECT_EQ(ScreenBlanked, 1);
    ScenePreparing = 0;
}

}  // namespace
}  // namespace velmora::scene_test
