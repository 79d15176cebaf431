// Backgrounds and the scene layers on the headless backend: the picture
// loaders with their cache and fallback, the background table, the drawing
// target, the filters, the wipe tile and the shaken frames.
#include <algorithm>
#include <string>
#include <vector>

#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/image_cache.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/sprites.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "scene_fixture.h"
#include "script/variables.h"
#include "support/archive_writer.h"
#include "text/text_windows.h"

namespace velmora::scene_test {
namespace {

using testing::SolidPicture;
using testing::WritePictureArchive;

// A picture whose colour tells its number.
u32 ColourOf(s32 n) { return 0x010000u * static_cast<u32>(n % 251 + 1) | 0x2040; }
// The red byte is n % 251 + 1, so 2000 gives 244 and 2001 gives 245. Numbers that are 251 apart
// share a colour and cannot be told apart within one test.
testing::PngPicture Numbered(s32 n) { return SolidPicture(4, 3, false, ColourOf(n)); }

// Entries 0 .. count - 1, each its own colour.
std::vector<testing::PngPicture> NumberedEntries(s32 count) {
    std::vector<testing::PngPicture> out;
    for (s32 i = 0; i < count; ++i) out.push_back(Numbered(i));
    return out;
}

// An entry counts only while it holds pixels; a matching kind and number with no bits is treated
// as absent.
bool HasCacheEntry(s32 kind, s32 number) {
    for (const ImageCacheEntry& e : ImageCache)
        if (e.kind == kind && e.number == number && e.image.bits != nullptr) return true;
    return false;
}

using Loaders = SceneTest;

TEST_F(Loaders, FallbackCachesTheLowerPictureUnderTheRequestedNumber) {
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), NumberedEntries(6)));
    ASSERT_TRUE(WritePictureArchive(Game("gall2.dat"), NumberedEntries(2)));
    Image image;
    // gall0 ends at picture 5, so 7 is missing. With a third argument of 1 the load falls back to
    // 5; the next test passes 0 for the same number and fails.
    ASSERT_EQ(LoadCg(MainWindow, 7, 1, &image), 1);
    EXPECT_EQ(PixelAt(image, 1, 1), ColourOf(5));
    EXPECT_TRUE(HasCacheEntry(kCacheCgPicture, 7));
    // Stored under 5, the picture would not be found when 7 is asked for again.
    EXPECT_FALSE(HasCacheEntry(kCacheCgPicture, 5));
    // From the cache now: the archive is gone and nothing asks for the disc.
    ASSERT_EQ(std::remove(Game("gall0.dat").c_str()), 0);
    // Releasing the caller's image must not take the cached picture with it, as the next load
    // depends on that.
    ReleaseImage(&image);
    // The third argument is 0 here, so neither the fallback nor the deleted archive can supply the
    // picture; only the entry stored under 7 can.
    ASSERT_EQ(LoadCg(MainWindow, 7, 0, &image), 1);
    EXPECT_EQ(PixelAt(image, 0, 0), ColourOf(5));
    // 2000 and up are read each time, and mark the picture seen.
    EXPECT_EQ(GetVarBits(100, 1), 0u);
    // 2001 is entry 1 of gall2, hence the colour of 1.
    ASSERT_EQ(LoadCg(MainWindow, 2001, 0, &image), 1);
    EXPECT_EQ(PixelAt(image, 0, 0), ColourOf(1));
    EXPECT_FALSE(HasCacheEntry(kCacheCgPicture, 2001));
    EXPECT_EQ(GetVarBits(100, 1), 1u);
    EXPECT_TRUE(screen.Boxes().empty());
    ReleaseImage(&image);
}

TEST_F(Loaders, MissingPictureIsFatalWithItsNumberUnlessStopping) {
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), NumberedEntries(6)));
    Image image;
    // In state 3 the load still fails but opens no box. The state is put back to 0 before the
    // second call, which then reports the failure and sets 3 itself.
    EngineState = 3;
    EXPECT_EQ(LoadCg(MainWindow, 7, 0, &image), 0);
    EXPECT_TRUE(screen.Boxes().empty());
    EngineState = 0;
    EXPECT_EQ(LoadCg(MainWindow, 7, 0, &image), 0);
    ASSERT_EQ(screen.Boxes().size(), 1u);
    const std::string& text = screen.Boxes()[0].request.text_utf8;
    EXPECT_NE(text.find("[14:"), std::string::npos) << text;
    EXPECT_NE(text.find("ＣＧ[7]の展開に失敗しました。"), std::string::npos) << text;
    EXPECT_EQ(EngineState, 3);
    // A failed load leaves the image without pixels, so there is nothing to release.
    EXPECT_EQ(image.bits, nullptr);
}

TEST_F(Loaders, PartsFallToZeroSilentlyAndLeaveAFailedDestinationAlone) {
    ASSERT_TRUE(WritePictureArchive(Game("pall0.dat"), NumberedEntries(1)));
    Image image;
    // The archive holds picture 0 alone; 3 falls back to it and is cached under 3, as with the
    // backgrounds.
    ASSERT_EQ(LoadParts(MainWindow, 3, &image), 1);
    EXPECT_EQ(PixelAt(image, 0, 0), ColourOf(0));
    EXPECT_TRUE(HasCacheEntry(kCachePartPicture, 3));
    EXPECT_TRUE(screen.Boxes().empty());
    // Nothing at all, or a damaged picture 0: the destination keeps its picture.
    const u8* kept = image.bits;
    std::vector<u8> damaged = testing::EncodePng(Numbered(1));
    // A PNG chunk ends in a CRC over its type and data, so breaking that of IDAT makes the picture
    // undecodable while its archive entry still exists.
    testing::BreakChunkCrc(&damaged, "IDAT");
    testing::ArchiveWriter broken;
    broken.Add(testing::EntryWithHead(0x08, static_cast<u32>(damaged.size()), damaged));
    for (s32 case_index = 0; case_index < 2; ++case_index) {
        SCOPED_TRACE(case_index == 0 ? "empty archive" : "damaged picture");
        if (case_index == 0) ASSERT_TRUE(WritePictureArchive(Game("pall0.dat"), {}));
        else ASSERT_TRUE(broken.WriteTo(Game("pall0.dat")));
        // 9 has not been loaded before, so the cache cannot answer and each round has to go to the
        // archive. The damaged picture is its entry 0, the very one the fallback reaches.
        EXPECT_EQ(LoadParts(MainWindow, 9, &image), 0);
        // Comparing the pointer shows that the old buffer itself is still in place, not a new one
        // of the same colour.
        EXPECT_EQ(image.bits, kept);
        EXPECT_EQ(PixelAt(image, 0, 0), ColourOf(0));
        EXPECT_TRUE(screen.Boxes().empty());
        // Unlike a missing background picture, a missing part does not stop the engine.
        EXPECT_EQ(EngineState, 0);
    }
    ReleaseImage(&image);
}

using Backgrounds = SceneTest;

TEST_F(Backgrounds, NumberOffsetAndHairChooseThePictureAndTheId) {
    // gall0: 0, 300 and 305 of their own colours; gall2: 2000 and 2001.
    std::vector<testing::PngPicture> low(306);
    low[0] = Numbered(0);
    low[300] = Numbered(300);
    low[305] = Numbered(305);
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), low));
    ASSERT_TRUE(WritePictureArchive(Game("gall2.dat"), {Numbered(2000), Numbered(2001)}));
    struct Case {
        s32 number, offset, hair;
        s32 loaded;
        s32 id;
    };
    // In each row the id is number + offset + 20, and hair does not enter into it: 2000 with hair
    // 1 loads 2001 but keeps id 2020. The rows below 2000 load number + offset even with hair 1.
    const Case cases[] = {
        {2000, 0, 1, 2001, 2020}, {2000, 0, 0, 2000, 2020}, {300, 5, 1, 305, 325},
        {300, 0, 1, 300, 320},    {0, 0, 1, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + "+" + std::to_string(c.offset) + " hair " + std::to_string(c.hair));
        Settings.hair = c.hair;
        // Set again for each case, so that the previous id is known to be 3 and not left from the
        // case before.
        BackgroundId = 3;
        ASSERT_EQ(ShowBackground(MainWindow, 0, 0, c.number, c.offset, 9), 1);
        EXPECT_EQ(BackgroundId, c.id);
        EXPECT_EQ(PreviousBackgroundId, 3);
        EXPECT_EQ(BackgroundTag, 9);
        EXPECT_EQ(PixelAt(BackgroundImage, 0, 0), ColourOf(c.loaded));
        // The pictures are 4 x 3, so (2, 2) lies in their last row.
        EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 2, 2), ColourOf(c.loaded));
        EXPECT_EQ(Shown(2, 2), ColourOf(c.loaded));
    }
    // Nothing to load: the scene is left empty and the id stays.
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {}));
    // A count set by hand, with no sprite behind it, to see that the failed load clears the table.
    // The id 20 checked below is left from the last case, 0 + 0 + 20.
    SpriteTable.count = 1;
    EXPECT_EQ(ShowBackground(MainWindow, 0, 0, 3, 0, 0), 0);
    EXPECT_EQ(BackgroundId, 20);
    EXPECT_EQ(SpriteTable.count, 0);
    EXPECT_EQ(BackgroundImage.bits, nullptr);
}

TEST_F(Backgrounds, DrawBackgroundByIdClippedToTheRectangle) {
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {SolidPicture(30, 20, false, 0x123456)}));
    // Loads picture 0 once; the cases then only change the id, which decides between colour and
    // picture.
    ASSERT_EQ(LoadBackgroundCg(MainWindow, 0), 1);
    struct Case {
        s32 id;
        s32 result;
        u32 inside;
    };
    // 19 is the last colour id and 20 the first picture id. The row for 19 swaps the outer bytes
    // because the script colour keeps red in the low byte, while PixelAt returns red in the high
    // one: 0x112233 would be expected as 0x332211.
    const Case cases[] = {
        {-1, 0, 0x777777},                // a scene being restored: nothing
        {0, 1, 0x000000},                 // script colour 0
        {19, 1, ScriptColour(19) >> 16 | (ScriptColour(19) & 0xFF00) | (ScriptColour(19) & 0xFF) << 16},
        {20, 1, 0x123456},                // gall picture 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        FillSurface(kSurfaceCgBuf, 0x777777);
        BackgroundId = c.id;
        // Right and bottom are exclusive: (24, 14) is the last pixel drawn and column 25 keeps the
        // grey.
        EXPECT_EQ(DrawBackground(kSurfaceCgBuf, Rect{5, 5, 25, 15}), c.result);
        EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 5, 5), c.inside);
        EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 24, 14), c.inside);
        EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 4, 5), 0x777777u);
        EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 25, 14), 0x777777u);
    }
    // A picture id whose picture is gone draws nothing stale.
    ReleaseImage(&BackgroundImage);
    FillSurface(kSurfaceCgBuf, 0x777777);
    // The id is still 20 here, so the released image alone has to make the call return 0.
    EXPECT_EQ(DrawBackground(kSurfaceCgBuf, Rect{0, 0, 800, 600}), 0);
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 1, 1), 0x777777u);
}

TEST_F(Backgrounds, OneShowLandsByTheSceneFlagsAndOnlyMainbufIsPresented) {
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {SolidPicture(800, 600, false, 0x336699)}));
    struct Case {
        s32 hidden, preparing;
        s32 target;
    };
    for (const Case& c : {Case{0, 0, kSurfaceMainBuf}, Case{1, 0, kSurfaceBackBuf}, Case{0, 1, kSurfaceBackBuf}}) {
        SCOPED_TRACE("hidden " + std::to_string(c.hidden) + " preparing " + std::to_string(c.preparing));
        FillSurface(kSurfaceMainBuf, 0x101010);
        FillSurface(kSurfaceBackBuf, 0x101010);
        // Brings the window to the same grey as the surfaces. The events are cleared after it, so
        // any paint found later comes from ShowBackground.
        PresentRect(0, 0, 800, 600, 1);
        platform::ClearCanvasEvents();
        SceneHidden = c.hidden;
        ScenePreparing = c.preparing;
        // Set beforehand because only a show that reaches the window clears it; one that lands on
        // the back buffer has to leave it at 1.
        ScreenBlanked = 1;
        ASSERT_EQ(ShowBackground(MainWindow, 100, 50, 0, 0, 0), 1);
        const s32 other = c.target == kSurfaceMainBuf ? kSurfaceBackBuf : kSurfaceMainBuf;
        EXPECT_EQ(PixelAt(Surface(c.target), 100, 50), 0x336699u);
        EXPECT_EQ(PixelAt(Surface(c.target), 99, 50), 0x101010u);  // left of the rectangle
        // The other surface must keep its grey, so a show that drew on both would fail here.
        EXPECT_EQ(PixelAt(Surface(other), 100, 50), 0x101010u);
        if (c.target == kSurfaceMainBuf) {
            EXPECT_EQ(Shown(100, 50), 0x336699u);
            EXPECT_EQ(Shown(99, 50), 0x101010u);
            EXPECT_EQ(ScreenBlanked, 0);
        } else {
            EXPECT_TRUE(PaintRects().empty());
            // The window keeps the earlier grey while the new picture waits in the back buffer.
            EXPECT_EQ(Shown(100, 50), 0x101010u);
            EXPECT_EQ(ScreenBlanked, 1);
        }
    }
    // Drawn from (x, y) and never presented, whatever the flags.
    SceneHidden = ScenePreparing = 0;
    FillSurface(kSurfaceMainBuf, 0x101010);
    PresentRect(0, 0, 800, 600, 1);
    platform::ClearCanvasEvents();
    ASSERT_EQ(ShowBackgroundAt(MainWindow, 10, 10, 0), 1);
    EXPECT_EQ(BackgroundId, 20);
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 10, 10), 0x336699u);
    // The picture is on the main surface, yet the window gets no paint; a caller has to present
    // it.
    EXPECT_TRUE(PaintRects().empty());
}

TEST_F(Backgrounds, FillScreenClipsAndPresentsOnMainbuf) {
    FillSurface(kSurfaceMainBuf, 0x101010);
    // The rectangle would reach 890 and 690, so only the last ten columns and rows are filled.
    ASSERT_EQ(FillScreen(MainWindow, 790, 590, 100, 100, 15), 1);
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 799, 599), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 789, 599), 0x101010u);
    EXPECT_EQ(Shown(799, 599), 0xFFFFFFu);
    // An index outside the colour table fills nothing.
    EXPECT_EQ(FillScreen(MainWindow, 0, 0, 800, 600, 28), 0);
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 0, 0), 0x101010u);
}

TEST_F(Backgrounds, FaceTakesItsPictureAndMinusOneChangesNothing) {
    ASSERT_TRUE(WritePictureArchive(Game("pall0.dat"), {SolidPicture(4, 4, true, 0), SolidPicture(120, 90, true, 0)}));
    ASSERT_EQ(LoadFace(MainWindow, 1), 1);
    EXPECT_EQ(FaceLayer.id, 1);
    EXPECT_EQ(FaceLayer.hidden, 0);
    // The 120 x 90 picture gives the rectangle its size: 0 to 120 across and 360 to 450 down.
    EXPECT_EQ(FaceLayerRect(), (Rect{0, 360, 120, 450}));
    // Loading a face sets this to 0, as checked above, so a 2 that survives shows that -1 returned
    // before touching the layer.
    FaceLayer.hidden = 2;
    EXPECT_EQ(LoadFace(MainWindow, -1), 0);
    EXPECT_EQ(FaceLayer.id, 1);
    EXPECT_EQ(FaceLayer.hidden, 2);
    EXPECT_EQ(FaceLayer.image.width, 120);
}

using Filters = SceneTest;

// A scene of a background and two sprites, then each filter: the surface,
// the background picture and the sprite pictures all change.
TEST_F(Filters, ChangeTheSurfaceTheBackgroundAndTheSprites) {
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {SolidPicture(800, 600, false, 0x3060C0)}));
    // 56 entries so that the overlay can sit at number 55; the unused ones stay default pictures.
    std::vector<testing::PngPicture> parts(56);
    parts[0] = SolidPicture(10, 10, true, 0xFF00FF00);
    parts[1] = SolidPicture(10, 10, true, 0xFFFF0000);
    testing::PngPicture sprite = SolidPicture(10, 10, true, 0x00000000);  // a 6 x 6 opaque middle
    // The border two pixels wide stays fully transparent, which lets the checks below tell the
    // opaque part from the rest.
    for (u32 y = 2; y < 8; ++y)
        for (u32 x = 2; x < 8; ++x) testing::SetPicturePixel(&sprite, x, y, 0xFF2080E0);
    parts[2] = sprite;
    parts[55] = SolidPicture(800, 600, true, 0x40FF0000);  // the grey filter's overlay
    ASSERT_TRUE(WritePictureArchive(Game("pall0.dat"), parts));

    struct Case {
        const char* name;
        s32 which;  // 0 grey, 1 multiply, 2 negative
    };
    for (const Case& c : {Case{"grey", 0}, Case{"multiply", 1}, Case{"negative", 2}}) {
        SCOPED_TRACE(c.name);
        // The scene is built anew for each filter, because grey and negative alter the loaded
        // pictures and the next case would start from altered ones.
        ASSERT_EQ(ShowBackground(MainWindow, 0, 0, 0, 0, 0), 1);
        SpriteShow a;
        a.picture = 1;
        a.key = 1;
        a.x = 100;
        a.y = 100;
        ASSERT_EQ(ShowSprite(MainWindow, a), 1);
        SpriteShow b = a;
        b.picture = 2;
        b.key = 2;
        b.x = 300;
        ASSERT_EQ(ShowSprite(MainWindow, b), 1);
        const Image& main = Surface(kSurfaceMainBuf);
        // Read before the filter runs, as the values the results are compared with. (305, 105) is
        // pixel (5, 5) of the second sprite, inside its opaque middle.
        const u32 bg = PixelAt(main, 0, 0), s1 = PixelAt(main, 105, 105), s2 = PixelAt(main, 305, 105);
        EXPECT_EQ(s1, 0xFF0000u);
        if (c.which == 0) {
            ASSERT_EQ(ShowGreyscaleOverlay(MainWindow, 55, 1), 1);
            // grey, then the overlay at a quarter strength
            auto grey_then_red = [](u32 p) {
                const u32 b = p & 0xFF, g = p >> 8 & 0xFF, r = p >> 16 & 0xFF;
                // The weights add up to 2097152, or 2^21, so white stays 255. The background
                // 0x3060C0, with blue 192, green 96 and red 48, gives 92. The largest sum is 255 *
                // 2^21, which fits in 32 bits.
                const u32 y = (240082 * b + 1230210 * g + 626860 * r) / 2097152;
                return y;
            };
            const u32 y = grey_then_red(bg);
            const u32 out = PixelAt(main, 0, 0);
            // The overlay's alpha is 64, which leaves 191 / 255 of the grey: 92 becomes 68 in
            // blue, and red comes to (92 * 191 + 255 * 64) / 255 = 132. The tolerance of 2 allows
            // for rounding in the blend.
            EXPECT_NEAR(static_cast<s32>(out & 0xFF), static_cast<s32>(y * 191 / 255), 2);
            EXPECT_NEAR(static_cast<s32>(out >> 16), static_cast<s32>((y * 191 + 255 * 64) / 255), 2);
            const u32 bgp = PixelAt(BackgroundImage, 0, 0);
            // The picture is grey without any red: the overlay goes on the surface only, so that a
            // later redraw can lay it on once more without doubling it.
            EXPECT_EQ(bgp, y * 0x010101u);
            const u32 sp = PixelAt(SpriteTable.pictures[1], 5, 5) & 0xFFFFFF;
            // Equal red and blue show that the sprite was greyed; its exact level is not checked.
            EXPECT_EQ(sp & 0xFF, sp >> 16 & 0xFF);
            EXPECT_EQ(PixelAt(SpriteTable.pictures[1], 0, 0), 0u);  // outside the opaque part
            // A redraw brings the overlay back over the greyed pictures.
            SceneFilterFlags.grey = 1;
            RedrawSceneRect(MainWindow, kSurfaceMainBuf, Rect{0, 0, 800, 600}, 1);
            EXPECT_EQ(PixelAt(main, 0, 0), out);
            EXPECT_EQ(Shown(0, 0), out);
        } else if (c.which == 1) {
            ASSERT_EQ(ShowMultiplyOverlay(MainWindow, 55, 1), 1);
            EXPECT_NE(PixelAt(main, 0, 0), bg);
            EXPECT_EQ(PixelAt(BackgroundImage, 0, 0), 0x3060C0u);  // no picture changes
            EXPECT_EQ(Shown(0, 0), PixelAt(main, 0, 0));
        } else {
            ASSERT_EQ(InvertScene(MainWindow, 1), 1);
            EXPECT_EQ(PixelAt(main, 0, 0), bg ^ 0xFFFFFFu);
            EXPECT_EQ(PixelAt(main, 305, 105), s2 ^ 0xFFFFFFu);
            EXPECT_EQ(PixelAt(BackgroundImage, 0, 0), 0x3060C0u ^ 0xFFFFFFu);
            // The mask spares the alpha byte: 0xFF2080E0 becomes 0xFFDF7F1F.
            EXPECT_EQ(PixelAt(SpriteTable.pictures[1], 5, 5), 0xFF2080E0u ^ 0x00FFFFFFu);
            // A fully transparent pixel stays 0 and does not turn into 0x00FFFFFF.
            EXPECT_EQ(PixelAt(SpriteTable.pictures[1], 0, 0), 0u);
            EXPECT_EQ(Shown(0, 0), bg ^ 0xFFFFFFu);
        }
        // The grey case sets its flag and leaves an overlay loaded; both are dropped so that they
        // cannot reach the next filter's scene.
        SceneFilterFlags = SceneFilterState{};
        FreeFilterOverlayImage();
    }
}

using WipeTiles = SceneTest;

TEST_F(WipeTiles, FirstZeroFrameGivesTheLevel) {
    // Pixel (1, 2) of the cell looks at columns 1, 33, ..., 481 of row 2.
    struct Case {
        s32 first_zero;  // -1: none
        u8 value;
    };
    // The level is 16 * k + 15 for the first column with a zero: k 0 gives 15, k 3 gives 63 and k
    // 15 gives 255. A pixel without any zero gets 255 as well.
    for (const Case& c : {Case{0, 15}, Case{3, 63}, Case{15, 255}, Case{-1, 255}}) {
        SCOPED_TRACE("k " + std::to_string(c.first_zero));
        testing::PngPicture source = SolidPicture(488, 8, false, 0xFFFFFF);
        if (c.first_zero >= 0) {
            testing::SetPicturePixel(&source, 1 + 32 * c.first_zero, 2, 0xFFFF00);  // blue 0
            // With this second zero in place, code that took the last one would give 255 for k 0
            // and k 3.
            testing::SetPicturePixel(&source, 1 + 32 * 15, 2, 0xFFFF00);           // a later zero
        }
        // The tile is built from picture 2. The archive is rewritten for each case, so a source
        // kept from the round before would give the wrong level.
        ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {Numbered(0), Numbered(1), source}));
        ASSERT_EQ(BuildWipeTile(MainWindow), 1);
        ASSERT_EQ(WipeTile.width, 32);
        ASSERT_EQ(WipeTile.bytesPerPixel, 1);
        EXPECT_EQ(ImageRow(WipeTile, 2)[1], c.value);
        EXPECT_EQ(ImageRow(WipeTile, 0)[0], 255);
        // The 16 cells are equal.
        for (s32 y = 0; y < 32; ++y)
            for (s32 x = 0; x < 32; ++x)
                ASSERT_EQ(ImageRow(WipeTile, y)[x], ImageRow(WipeTile, y % 8)[x % 8]) << x << "," << y;
        // Building the tile leaves these bits at 0, whereas loading 2001 as a picture sets one of
        // them.
        EXPECT_EQ(GetVarBits(100, 0xFFFF), 0u);
    }
}

TEST_F(WipeTiles, SourcesTooSmallOrOfAnotherDepthAreRefused) {
    struct Case {
        u32 width, height;
        bool alpha;
    };
    // Each case departs from the accepted 488 x 8 opaque source in one respect. The last cell
    // starts at column 480 and is 8 wide, so 487 columns are one short.
    for (const Case& c : {Case{487, 8, false}, Case{488, 7, false}, Case{488, 8, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"),
                                        {Numbered(0), Numbered(1), SolidPicture(c.width, c.height, c.alpha, 0)}));
        EXPECT_EQ(BuildWipeTile(MainWindow), 0);
    }
}

// The shaken frames: what the window shows during and after a shift.
class Shifts : public SceneTest {
protected:
    // The clock starts 256 ms before it wraps at 2^32, which is why the tests below compare times
    // through ClockDiff. The timer flag has to be set in the constructor, since SetUp reads it
    // when it creates the window.
    Shifts() : SceneTest(0, 0xFFFFFF00u) { with_timer_ = true; }
};

TEST_F(Shifts, EachDirectionShowsTheShiftedFrameFor25Ms) {
    // How far the picture moves for directions 0 to 7 at a distance of 6, with y growing
    // downwards: 0 is up, 1 down, 2 left, 3 right, then the diagonals.
    const Point d[] = {{0, -6}, {0, 6}, {-6, 0}, {6, 0}, {-6, -6}, {6, -6}, {-6, 6}, {6, 6}};
    BackgroundId = 20;
    screen.probes = {{400, 300}};
    // 8 and 9 lie past the last direction; they must return 0 without a single poll.
    for (s32 direction = 0; direction < 10; ++direction) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        PatternSurface(kSurfaceMainBuf);
        PresentRect(0, 0, 800, 600, 1);
        screen.samples.clear();
        const u32 start = platform::Milliseconds();
        const s32 shifted = ShiftScreen(MainWindow, direction, 6);
        if (direction >= 8) {
            EXPECT_EQ(shifted, 0);
            EXPECT_TRUE(screen.samples.empty());
            continue;
        }
        ASSERT_EQ(shifted, 1);
        // The shifted frame and the restored one each last 25 ms. Eight such shifts also outlast
        // the 256 ms before the wrap, so some of them run across it.
        EXPECT_GE(platform::ClockDiff(platform::Milliseconds(), start), 50);
        ASSERT_FALSE(screen.samples.empty());
        // The pixel now at the probe came from the opposite side: moved up by 6, (400, 300) shows
        // what was at (400, 306).
        const u32 moved = Pattern(400 - d[direction].x, 300 - d[direction].y);
        for (const auto& s : screen.samples) {
            const s32 t = platform::ClockDiff(s.time, start);
            if (t <= 25) EXPECT_EQ(s.pixels[0], moved) << t;
            else EXPECT_EQ(s.pixels[0], Pattern(400, 300)) << t;
        }
        // The main surface is the same as before, so the shift exists only in what the window
        // shows.
        EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 400, 300), Pattern(400, 300));
        EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 0, 0), Pattern(0, 0));
    }
    // A shake: up, then down, 100 ms each time.
    screen.samples.clear();
    const u32 start = platform::Milliseconds();
    ASSERT_EQ(ShakeScreen(MainWindow, 4, 2), 1);
    EXPECT_GE(platform::ClockDiff(platform::Milliseconds(), start), 200);
    std::vector<u32> frames;
    // Runs of equal samples are folded into one, so the list holds the order of the frames and not
    // how often each was polled.
    for (const auto& s : screen.samples)
        if (frames.empty() || frames.back() != s.pixels[0]) frames.push_back(s.pixels[0]);
    const u32 up = Pattern(400, 304), down = Pattern(400, 296), still = Pattern(400, 300);
    EXPECT_EQ(frames, (std::vector<u32>{up, still, down, still, up, still, down, still}));
}

TEST_F(Shifts, PlainScreenMovesTheTextWindowsAndPutsThemBack) {
    BackgroundId = 0;
    // A black ground, so that a probe the text window does not cover reads 0.
    FillSurface(kSurfaceMainBuf, 0);
    TextWindowTable[0] = TextWindow{0, 100, 449, Solid(50, 40, 4, 0xFFFFFFFF)};
    TextWindowTable[1] = TextWindow{0, 300, 100, Solid(50, 40, 4, 0xFFFFFFFF)};
    VisibleWindowList[0] = 0;  // window 1 is not shown
    PresentRect(0, 0, 800, 600, 1);
    // The window covers rows 449 to 488. Moved down by 10 it covers 459 to 498, so the first
    // probe, at 498, is white only during the shift and the second, at 449, only outside it.
    screen.probes = {{105, 449 + 39 + 10}, {105, 449}};
    ASSERT_EQ(ShiftScreen(MainWindow, 1, 10), 1);
    ASSERT_FALSE(screen.samples.empty());
    // A 32-bit layer blends at 255/256: white shows as 0xFEFEFE.
    EXPECT_GE(screen.samples.front().pixels[0], 0xFEFEFEu);  // moved down by 10
    EXPECT_EQ(screen.samples.front().pixels[1], 0x000000u);
    EXPECT_EQ(screen.samples.back().pixels[0], 0x000000u);
    EXPECT_GE(screen.samples.back().pixels[1], 0xFEFEFEu);
    // The table has to hold the old positions again after the shift, for the shown window and for
    // the one that is not shown.
    EXPECT_EQ(TextWindowTable[0].x, 100);
    EXPECT_EQ(TextWindowTable[0].y, 449);
    EXPECT_EQ(TextWindowTable[1].y, 100);
}

TEST_F(Shifts, TimerShakeNeverNestsAndLeavesMainbufIntact) {
    BackgroundId = 20;
    PatternSurface(kSurfaceMainBuf);
    PresentRect(0, 0, 800, 600, 1);
    screen.probes = {{400, 300}};
    ShakeMode = 1;
    // Starts the first interval now, so the count below does not depend on how long the setup
    // took.
    ShakeStepTick = TickCounter;
    const u32 start = platform::Milliseconds();
    s32 steps = 0;
    for (s32 last = ShakeStepTick; platform::ClockDiff(platform::Milliseconds(), start) < 2000;) {
        // Sleeping moves the clock on and the pump lets the due step run; the step is noticed by
        // its changed tick.
        platform::SleepFor(1);
        PumpOnceAndCheckQuit(MainWindow);
        if (ShakeStepTick != last) ++steps, last = ShakeStepTick;
    }
    ShakeMode = 0;
    // One step every 250 ms, each one frame of 15 pixels up or down.
    EXPECT_GE(steps, 7);
    EXPECT_LE(steps, 8);
    s32 up = 0, down = 0;
    for (const auto& s : screen.samples) {
        const u32 p = s.pixels[0];
        // Moved up by 15 the probe shows row 315, moved down row 285. A shift begun inside another
        // could add up to a different distance, which the last branch rejects along with any mixed
        // frame.
        if (p == Pattern(400, 315)) ++up;
        else if (p == Pattern(400, 285)) ++down;
        else ASSERT_EQ(p, Pattern(400, 300)) << "at " << platform::ClockDiff(s.time, start);
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
    // Rows 285 and 300 and the outer edges are compared with the pattern, where a shifted frame
    // left behind on the surface would show.
    for (s32 y : {0, 285, 300, 599})
        for (s32 x : {0, 400, 799}) EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), x, y), Pattern(x, y));
}

}  // namespace
}  // namespace velmora::scene_test
