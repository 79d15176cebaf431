// Sprites on the headless backend: the position presets, the record layout,
// showing, replacing, removing, clearing, blinking, tinting and the blur-in,
// each looked at in the surfaces and in what the window shows.
#include <string>
#include <vector>

#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/panning.h"
#include "graphics/scene_layers.h"
#include "graphics/sprites.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "scene_fixture.h"
#include "support/png_writer.h"
#include "text/choice_box.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora::scene_test {
namespace {

using testing::SetPicturePixel;
using testing::SolidPicture;
using testing::WritePictureArchive;

TEST(PositionPresets, EveryCodeForA200By400Picture) {
    // The preset table for w = 200, h = 400.
    struct Case {
        s32 first, last;  // codes
        s32 x;            // x of the first code; codes 21 on step by 100
        s32 y;
    };
    // Codes 0 to 6 stand on the bottom edge, y = 600 - 400 = 200: centred on x 200, 400 and 600,
    // flush left, flush right, then just outside on either side. Codes 7 to 13 repeat these seven
    // below the canvas and 14 to 20 above it. Codes 21, 30 and 39 start at -w / 2, and -1 and 48
    // fall on the places of 1 and 15.
    const Case cases[] = {
        {-1, -1, 300, 200},
        {0, 0, 100, 200},    {1, 1, 300, 200},    {2, 2, 500, 200},    {3, 3, 0, 200},
        {4, 4, 600, 200},    {5, 5, -200, 200},   {6, 6, 800, 200},    {7, 7, 100, 600},
        {8, 8, 300, 600},    {9, 9, 500, 600},    {10, 10, 0, 600},    {11, 11, 600, 600},
        {12, 12, -200, 600}, {13, 13, 800, 600},  {14, 14, 100, -400}, {15, 15, 300, -400},
        {16, 16, 500, -400}, {17, 17, 0, -400},   {18, 18, 600, -400}, {19, 19, -200, -400},
        {20, 20, 800, -400}, {21, 29, -100, 200}, {30, 38, -100, 600}, {39, 47, -100, -400},
        {48, 48, 300, -400},
    };
    for (const Case& c : cases) {
        for (s32 code = c.first; code <= c.last; ++code) {
            // Codes 21, 30 and 39 each begin a range of nine that moves by 100: code 29 gives -100
            // + 800 = 700. In the other rows the range is a single code.
            const s32 x = c.first >= 21 && c.first <= 47 ? c.x + 100 * (code - c.first) : c.x;
            const s32 p = ResolvePositionPreset(code, 200, 400);
            EXPECT_EQ(PositionX(p), x) << "code " << code;
            EXPECT_EQ(PositionY(p), c.y) << "code " << code;
        }
    }
    // Odd widths truncate toward zero.
    EXPECT_EQ(PositionX(ResolvePositionPreset(21, 201, 10)), -100);
    // (800 - 201) / 2 is 299; halving the width first, 400 - 100, would give 300.
    EXPECT_EQ(PositionX(ResolvePositionPreset(1, 201, 10)), 299);
}

TEST(SpriteRecords, SixteenLittleEndianFieldsInOrder) {
    SpriteRecord r;
    // The fields get -900, -600 and so on up to 3600, all different, so two swapped fields or a
    // lost sign show up.
    s16 v = -3;
    for (s16* f : {&r.x, &r.y, &r.width, &r.height, &r.picture, &r.key, &r.blend, &r.visibility, &r.kind, &r.variant,
                   &r.target_x, &r.target_y, &r.motion_speed, &r.motion_class, &r.alpha, &r.fade})
        *f = v++ * 300;
    u8 bytes[kSpriteRecordSize];
    WriteSpriteRecord(r, bytes);
    for (size_t i = 0; i < 16; ++i) {
        const s16 want = static_cast<s16>((static_cast<s32>(i) - 3) * 300);
        EXPECT_EQ(bytes[2 * i], static_cast<u8>(want)) << i;
        EXPECT_EQ(bytes[2 * i + 1], static_cast<u8>(static_cast<u16>(want) >> 8)) << i;
    }
    SpriteRecord back;
    ReadSpriteRecord(bytes, &back);
    u8 again[kSpriteRecordSize];
    WriteSpriteRecord(back, again);
    EXPECT_EQ(std::vector<u8>(bytes, bytes + 32), std::vector<u8>(again, again + 32));
    // The unused record is the 0xFF filling.
    WriteSpriteRecord(kUnusedSpriteRecord, bytes);
    // All bytes 0xFF mean that each field reads as -1, which is why the tests below take key -1
    // for an empty slot.
    EXPECT_EQ(std::vector<u8>(bytes, bytes + 32), std::vector<u8>(32, 0xFF));
}

// pall0: 0 a red 20 x 10 sprite, 1 a green 20 x 10, 2 a blue 30 x 10 (another
// size), 3 a 10 x 10 with an opaque 4 x 4 middle; gall0: a grey background.
class Sprites : public SceneTest {
protected:
    explicit Sprites(u32 read_quantum = 0, u32 start_ms = 0) : SceneTest(read_quantum, start_ms) {}

    void SetUp() override {
        SceneTest::SetUp();
        std::vector<testing::PngPicture> parts = {SolidPicture(20, 10, true, 0xFFFF0000),
                                                  SolidPicture(20, 10, true, 0xFF00FF00),
                                                  SolidPicture(30, 10, true, 0xFF0000FF),
                                                  SolidPicture(10, 10, true, 0x00000000)};
        // Pixels 3 to 6 in both directions are opaque, so the opaque bounds of this picture are
        // {3, 3, 7, 7} and not its full size.
        for (u32 y = 3; y < 7; ++y)
            for (u32 x = 3; x < 7; ++x) SetPicturePixel(&parts[3], x, y, 0xFFFFFF00);
        ASSERT_TRUE(WritePictureArchive(Game("pall0.dat"), parts));
        ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {SolidPicture(800, 600, false, 0x808080)}));
        ASSERT_EQ(ShowBackground(MainWindow, 0, 0, 0, 0, 0), 1);
        platform::ClearCanvasEvents();
    }

    // With y at -1 the x is taken as a position code, as in At(4, 1, 0, -1). With both at -1 a
    // replacement of the same size keeps its place and a new key goes to code 1. Fields not set
    // here keep their defaults.
    static SpriteShow At(s32 picture, s32 key, s32 x, s32 y) {
        SpriteShow s;
        s.picture = picture;
        s.key = key;
        s.x = x;
        s.y = y;
        return s;
    }

    static u32 Main(s32 x, s32 y) { return PixelAt(Surface(kSurfaceMainBuf), x, y); }
};

TEST_F(Sprites, ShowingAKeyTwiceMovesItOnTop) {
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 5, 100, 100)), 1);
    ASSERT_EQ(ShowSprite(MainWindow, At(1, 6, 110, 100)), 1);
    EXPECT_EQ(Main(115, 105), 0x00FF00u);
    // The old record is taken out and a new one added at the end, and table order is drawing
    // order. Key 5 now covers x 105 to 124 and key 6 covers 110 to 129, so 115 lies in both, 102
    // is freed and 128 belongs to key 6 alone.
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 5, 105, 100)), 1);
    ASSERT_EQ(SpriteTable.count, 2);
    EXPECT_EQ(SpriteTable.records[0].key, 6);
    EXPECT_EQ(SpriteTable.records[1].key, 5);
    EXPECT_EQ(Main(115, 105), 0xFF0000u);  // on top now
    EXPECT_EQ(Main(102, 105), 0x808080u);  // the first one's place redrawn
    EXPECT_EQ(Shown(102, 105), 0x808080u);
    EXPECT_EQ(Shown(115, 105), 0xFF0000u);
    EXPECT_EQ(Shown(128, 105), 0x00FF00u);
}

TEST_F(Sprites, ReplacingKeepsThePlaceUnlessTheSizeChanges) {
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 5, 100, 100)), 1);
    // With replace set, -1 for x and y means the present place, which holds here because the new
    // picture is also 20 x 10.
    SpriteShow same = At(1, 5, -1, -1);
    same.replace = 1;
    ASSERT_EQ(ShowSprite(MainWindow, same), 1);
    ASSERT_EQ(SpriteTable.count, 1);
    EXPECT_EQ(GetSpritePos(0), PackPosition(100, 100));
    EXPECT_EQ(Main(105, 105), 0x00FF00u);
    // Another size: centre bottom, whatever was asked.
    SpriteShow other = At(2, 5, 10, 10);
    other.replace = 1;
    ASSERT_EQ(ShowSprite(MainWindow, other), 1);
    // Half of 30 is 15, so x is 400 - 15 and y is 600 - 10.
    EXPECT_EQ(GetSpritePos(0), PackPosition(385, 590));
    EXPECT_EQ(Main(105, 105), 0x808080u);
    EXPECT_EQ(Main(390, 595), 0x0000FFu);
    EXPECT_EQ(Shown(390, 595), 0x0000FFu);
    // Replacing a key no sprite has shows it at code 1.
    SpriteShow fresh = At(0, 9, -1, -1);
    fresh.replace = 1;
    ASSERT_EQ(ShowSprite(MainWindow, fresh), 1);
    EXPECT_EQ(GetSpritePos(1), PackPosition(390, 590));
}

TEST_F(Sprites, AlphaZeroRecordsWithoutAPictureAndKeyZeroIsNeverRemoved) {
    SpriteShow hidden = At(0, 5, 100, 100);
    // At alpha 0 the record is made but it has no picture and nothing is painted, so code that
    // walks the table has to expect null bits.
    hidden.alpha = 0;
    ASSERT_EQ(ShowSprite(MainWindow, hidden), 1);
    ASSERT_EQ(SpriteTable.count, 1);
    EXPECT_EQ(SpriteTable.records[0].alpha, 0);
    EXPECT_EQ(SpriteTable.pictures[0].bits, nullptr);
    EXPECT_EQ(Main(105, 105), 0x808080u);
    EXPECT_TRUE(PaintRects().empty());

    ASSERT_EQ(ShowSprite(MainWindow, At(1, 0, 200, 100)), 1);
    platform::ClearCanvasEvents();
    // Key 0 is refused with 0 and stays in the table, while an unknown key returns 1. The result
    // therefore does not tell whether a sprite was removed.
    EXPECT_EQ(RemoveSprite(MainWindow, 0), 0);
    EXPECT_EQ(SpriteTable.count, 2);
    EXPECT_TRUE(PaintRects().empty());
    EXPECT_EQ(RemoveSprite(MainWindow, 77), 1);  // no such key: nothing changes
    EXPECT_EQ(SpriteTable.count, 2);
}

TEST_F(Sprites, AShowWithoutAPictureNeverBringsBackADiscardedOne) {
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 0, 100, 100)), 1);  // keyless: its picture stays in slot 0
    DiscardSprites();
    EXPECT_EQ(SpriteTable.count, 0);
    for (const SpriteRecord& r : SpriteTable.records) EXPECT_EQ(r.key, -1);
    SpriteShow hidden = At(1, 7, 100, 100);
    hidden.alpha = 0;
    // The new record takes slot 0 without a picture of its own. If the discard left the old red
    // picture in that slot, the full redraw below could paint it for key 7.
    ASSERT_EQ(ShowSprite(MainWindow, hidden), 1);
    RedrawSceneRect(MainWindow, kSurfaceMainBuf, Rect{0, 0, 800, 600}, 1);
    EXPECT_EQ(Main(105, 105), 0x808080u);
}

TEST_F(Sprites, DiscardDropsKeyedRecordsAndFillsWhatIsLeft) {
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 1, 0, 0)), 1);
    ASSERT_EQ(ShowSprite(MainWindow, At(1, 0, 0, 0)), 1);
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 2, 0, 0)), 1);
    DiscardSprites();
    EXPECT_EQ(SpriteTable.count, 0);
    // Every slot is compared byte by byte, so the keyless record in the middle has to be gone too,
    // together with whatever followed the last live one.
    for (s32 i = 0; i < kSpriteSlots; ++i) {
        u8 bytes[kSpriteRecordSize];
        WriteSpriteRecord(SpriteTable.records[i], bytes);
        EXPECT_EQ(std::vector<u8>(bytes, bytes + 32), std::vector<u8>(32, 0xFF)) << i;
    }
}

TEST_F(Sprites, ATableOf32RefusesThe33rd) {
    for (s32 key = 1; key <= kSpriteSlots; ++key) ASSERT_EQ(ShowSprite(MainWindow, At(0, key, key * 20, 0)), 1);
    EXPECT_EQ(SpriteTable.count, kSpriteSlots);
    EXPECT_EQ(ShowSprite(MainWindow, At(1, 99, 0, 300)), 0);
    EXPECT_EQ(SpriteTable.count, kSpriteSlots);
    EXPECT_EQ(Main(5, 305), 0x808080u);
    // A shown key still goes: it is removed first and shown again.
    EXPECT_EQ(ShowSprite(MainWindow, At(1, 3, 0, 300)), 1);
    // Removing key 3 leaves 31 records and the new one goes to the end, so it now sits in the last
    // slot, 31.
    EXPECT_EQ(SpriteTable.records[kSpriteSlots - 1].key, 3);
    EXPECT_EQ(Main(5, 305), 0x00FF00u);
}

TEST_F(Sprites, TintTwiceTintsTwiceAndZeroDoesNotUndo) {
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 5, 100, 100)), 1);
    const u32 before = Main(105, 105);
    // The tint is worked into the stored pixels, so a second call starts from the darker picture
    // and a later 0 has nothing to take back.
    SetSpriteTint(MainWindow, 1);
    const u32 once = Main(105, 105);
    SetSpriteTint(MainWindow, 1);
    const u32 twice = Main(105, 105);
    SetSpriteTint(MainWindow, 0);
    EXPECT_NE(once, before);
    EXPECT_NE(twice, once);
    EXPECT_LT(twice >> 16, once >> 16);  // red darker each time
    EXPECT_EQ(Main(105, 105), twice);
    EXPECT_EQ(Shown(105, 105), twice);
    EXPECT_EQ(PixelAt(SpriteTable.pictures[0], 5, 5) >> 24, 0xFFu);  // the alpha stays
}

TEST_F(Sprites, VisibilityOneNeedsHairAndTwoPastesOntoThePanningPicture) {
    SpriteShow hair = At(0, 5, 100, 100);
    hair.visibility = 1;
    Settings.hair = 0;
    // With hair off the show still returns 1 and keeps the record. The setting is looked at when
    // drawing, so a redraw is enough after it changes.
    ASSERT_EQ(ShowSprite(MainWindow, hair), 1);
    EXPECT_EQ(Main(105, 105), 0x808080u);
    Settings.hair = 1;
    RedrawSceneRect(MainWindow, kSurfaceMainBuf, Rect{0, 0, 800, 600}, 1);
    EXPECT_EQ(Main(105, 105), 0xFF0000u);

    FillSurface(kSurfaceCgBuf, 0x111111);
    FillSurface(kSurfaceBackBuf, 0x111111);
    // Of the 20 columns 5 fall off the left, so 0 to 14 are painted and 15 is the first one
    // beyond. The rows are 590 to 599.
    SpriteShow paste = At(1, 0, -5, 590);  // cut at the left and bottom edges
    paste.visibility = 2;
    paste.blend = 0;
    SceneHidden = 1;
    ASSERT_EQ(ShowSprite(MainWindow, paste), 1);
    for (s32 surface : {kSurfaceCgBuf, kSurfaceBackBuf}) {
        EXPECT_EQ(PixelAt(Surface(surface), 0, 595), 0x00FF00u) << surface;
        EXPECT_EQ(PixelAt(Surface(surface), 14, 599), 0x00FF00u) << surface;
        EXPECT_EQ(PixelAt(Surface(surface), 15, 595), 0x111111u) << surface;
        EXPECT_EQ(PixelAt(Surface(surface), 0, 589), 0x111111u) << surface;
    }
    // While the view rests away from the top only the panning picture gets it.
    SceneHidden = 1;
    PanViewOffsetY = 100;
    // Filled again, since the first paste is still in this surface. The new x of 200 also keeps
    // clear of the old paste in the panning picture.
    FillSurface(kSurfaceBackBuf, 0x111111);
    paste.x = 200;
    ASSERT_EQ(ShowSprite(MainWindow, paste), 1);
    EXPECT_EQ(PixelAt(Surface(kSurfaceCgBuf), 205, 595), 0x00FF00u);
    EXPECT_EQ(PixelAt(Surface(kSurfaceBackBuf), 205, 595), 0x111111u);
}

TEST_F(Sprites, KindsOneAndTwoAreShownWithoutDrawing) {
    // Set to 2 so that the 0 expected after the loop has to come from the shows.
    ChoiceBoxClosed = 2;
    for (s32 kind : {1, 2, 3}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        SpriteShow s = At(0, 10 + kind, 100 * kind, 100);
        s.kind = kind;
        ASSERT_EQ(ShowSprite(MainWindow, s), 1);
        // Kind 3 is stored as 0 and yet not drawn by the show itself, so the stored kind does not
        // tell whether a sprite was drawn at once.
        EXPECT_EQ(Main(100 * kind + 5, 105), 0x808080u);
    }
    EXPECT_EQ(ChoiceBoxClosed, 0);
    EXPECT_EQ(SpriteTable.records[0].kind, 1);
    EXPECT_EQ(SpriteTable.records[1].kind, 2);
    EXPECT_EQ(SpriteTable.records[2].kind, 0);  // 3 is stored as 0
    // A later redraw draws them as any other sprite.
    RedrawSceneRect(MainWindow, kSurfaceMainBuf, Rect{0, 0, 800, 600}, 1);
    EXPECT_EQ(Main(105, 105), 0xFF0000u);
}

TEST_F(Sprites, ClearLeavesTheKeylessSpritesInBackbuf) {
    // The scene is being built behind a blank screen.
    SceneHidden = 1;
    ASSERT_EQ(ShowBackground(MainWindow, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 5, 100, 100)), 1);
    ASSERT_EQ(ShowSprite(MainWindow, At(1, 0, 200, 100)), 1);
    SpriteShow kind1 = At(0, 6, 300, 100);
    kind1.kind = 1;
    ASSERT_EQ(ShowSprite(MainWindow, kind1), 1);
    // All three sprites have to be in the back buffer before the clear, or the two that stay would
    // have no pixels to leave behind.
    RedrawSceneRect(MainWindow, kSurfaceBackBuf, Rect{0, 0, 800, 600}, 1);
    ClearSprites(MainWindow, 0);
    EXPECT_EQ(ScenePreparing, 1);
    // The records all go, but the background comes back just where the keyed ordinary sprite was.
    // The other two leave their pixels behind as part of the picture.
    EXPECT_EQ(SpriteTable.count, 0);
    const Image& back = Surface(kSurfaceBackBuf);
    EXPECT_EQ(PixelAt(back, 105, 105), 0x808080u);   // keyed: removed
    EXPECT_EQ(PixelAt(back, 205, 105), 0x00FF00u);   // keyless: stays in the picture
    EXPECT_EQ(PixelAt(back, 305, 105), 0xFF0000u);   // not transient: stays too
    EXPECT_EQ(PixelAt(Surface(kSurfaceMainBuf), 205, 105), 0x808080u);  // mainbuf untouched
    // On a visible scene the result is shown at once.
    SceneHidden = ScenePreparing = 0;
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 5, 100, 100)), 1);
    ClearSprites(MainWindow, 0);
    // The flag stays 0 here, unlike in the hidden case, because the result goes straight to the
    // window.
    EXPECT_EQ(ScenePreparing, 0);
    EXPECT_EQ(Main(105, 105), 0x808080u);
    EXPECT_EQ(Shown(105, 105), 0x808080u);
}

TEST_F(Sprites, OpaqueBoundsMakeTheDirtyRectangle) {
    ASSERT_EQ(ShowSprite(MainWindow, At(3, 5, 100, 100)), 1);
    EXPECT_EQ(GetSpriteRect(0), (Rect{103, 103, 107, 107}));
    EXPECT_EQ(Main(104, 104), 0xFFFF00u);
    // Index 1 equals the count and -1 lies below the table; both are refused with 0, and the
    // sprite at index 0 is still there to delete.
    EXPECT_EQ(DeleteSpriteRecord(1), 0);
    EXPECT_EQ(DeleteSpriteRecord(-1), 0);
    EXPECT_EQ(DeleteSpriteRecord(0), 1);
    EXPECT_EQ(SpriteTable.count, 0);
}

class Blinks : public Sprites {
protected:
    // The clock starts 256 ms before it wraps, so the 1400 ms blink and the blur-ins of 700 ms and
    // more can run across the wrap.
    Blinks() : Sprites(1, 0xFFFFFF00u) {}
};

TEST_F(Blinks, SevenPhasesOfTheirTenths) {
    ASSERT_EQ(ShowSprite(MainWindow, At(0, 5, 100, 100)), 1);
    screen.probes = {{105, 105}};
    struct Case {
        s32 skip;
        s32 ms;
    };
    // The speed of 2 means phases of 200 ms, and seven of them make 1400. In skip mode the phases
    // shrink to 66 ms, 462 in all.
    for (const Case& c : {Case{0, 1400}, Case{1, 462}}) {
        SCOPED_TRACE("skip " + std::to_string(c.skip));
        SkipMode = c.skip;
        screen.samples.clear();
        const u32 start = platform::Milliseconds();
        ASSERT_EQ(BlinkSprite(MainWindow, 2, 5), 1);
        const s32 took = platform::ClockDiff(platform::Milliseconds(), start);
        EXPECT_GE(took, c.ms);
        EXPECT_LE(took, c.ms + 40);  // each phase may overrun by a pass
        std::vector<bool> phases;
        // Equal neighbours are folded into one entry, so the order of the phases is checked and
        // not the number of samples in each.
        for (const auto& s : screen.samples) {
            const bool shown = s.pixels[0] == 0xFF0000u;
            if (phases.empty() || phases.back() != shown) phases.push_back(shown);
        }
        EXPECT_EQ(phases, (std::vector<bool>{false, true, false, true, false, true, false}));
        // The last phase is a hidden one, so the sprite has to be back on the screen once the call
        // returns.
        EXPECT_EQ(Shown(105, 105), 0xFF0000u);
        EXPECT_EQ(ScreenEffectMode, 0);
    }
    SkipMode = 0;
    EXPECT_EQ(BlinkSprite(MainWindow, 2, 6), 0);
    SceneHidden = 1;
    EXPECT_EQ(BlinkSprite(MainWindow, 2, 5), 1);
}

TEST_F(Blinks, BlurInLastsItsSpeedAndEndsOnTheExactPicture) {
    struct Case {
        s32 blur;
        s32 skip;
        s32 ms;
    };
    // The time is not proportional to the blur value: 1 takes 700 ms, 4 takes 2000 and 9 takes
    // 4000. With skip on no time is required, yet the same end picture is.
    for (const Case& c : {Case{1, 0, 700}, Case{4, 0, 2000}, Case{9, 0, 4000}, Case{6, 1, 0}}) {
        SCOPED_TRACE("blur " + std::to_string(c.blur) + " skip " + std::to_string(c.skip));
        SkipMode = c.skip;
        SpriteShow s = At(3, 5, 100, 100);
        s.blur = c.blur;
        const u32 start = platform::Milliseconds();
        ASSERT_EQ(ShowSprite(MainWindow, s), 1);
        const s32 took = platform::ClockDiff(platform::Milliseconds(), start);
        EXPECT_GE(took, c.ms);
        EXPECT_LE(took, c.ms + 20);
        // Showing key 5 again moves it to the end, so the current picture belongs to the last
        // record.
        const Image& p = SpriteTable.pictures[SpriteTable.count - 1];
        EXPECT_EQ(PixelAt(p, 4, 4), 0xFFFFFF00u);
        EXPECT_EQ(PixelAt(p, 2, 4), 0u);
        EXPECT_EQ(Main(104, 104), 0xFFFF00u);
        EXPECT_EQ(Shown(104, 104), 0xFFFF00u);
    }
    SkipMode = 0;
}

TEST_F(Sprites, RefreshOfALiveBackgroundPresentsNothing) {
    BackgroundId = 520;
    platform::SetActiveWindow(MainWindow);
    ASSERT_EQ(platform::GetActiveWindow(), MainWindow);
    platform::ClearCanvasEvents();
    RefreshDirtyScene();
    EXPECT_TRUE(platform::CanvasEvents().empty());
    EXPECT_EQ(IsBackgroundId500Plus(), 1);
    // Despite the 500 in the name, 520 passes and 519 does not.
    BackgroundId = 519;
    EXPECT_EQ(IsBackgroundId500Plus(), 0);
}

// The whole scene: background, two sprites (one half transparent) and the
// face over a text window; the window shows exactly the composed canvas.
TEST_F(Sprites, EndToEndTheWindowShowsTheComposedScene) {
    // The entries start with width 0. Those left so are filled with clear 2 x 2 pictures further
    // down, which keeps 4, 5 and 7 at their numbers in the archive.
    std::vector<testing::PngPicture> parts(8);
    testing::PngPicture left = SolidPicture(200, 400, true, 0x00000000);
    testing::PngPicture right = SolidPicture(200, 400, true, 0x00000000);
    for (u32 y = 0; y < 400; ++y) {
        for (u32 x = 0; x < 200; ++x) {
            const s32 dx = static_cast<s32>(x) - 100, dy = static_cast<s32>(y) - 200;
            if (dx * dx * 4 + dy * dy < 100 * 100 * 4) SetPicturePixel(&left, x, y, 0xFFE04040);
            if (y > 50 && x > 30 && x < 170) SetPicturePixel(&right, x, y, 0x8040A0F0);
        }
    }
    parts[4] = left;
    parts[5] = right;
    parts[7] = SolidPicture(160, 160, true, 0xFFF0D020);  // the face
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].width == 0) parts[i] = SolidPicture(2, 2, true, 0);
    ASSERT_TRUE(WritePictureArchive(Game("pall0.dat"), parts));
    testing::PngPicture bg = SolidPicture(800, 600, false, 0);
    for (u32 y = 0; y < 600; ++y)
        for (u32 x = 0; x < 800; ++x) SetPicturePixel(&bg, x, y, 0x203040 + (y / 3) * 0x010000 + (x / 8) * 0x000001);
    // Picture 0 is cached already: the scene's background is picture 1.
    ASSERT_TRUE(WritePictureArchive(Game("gall0.dat"), {SolidPicture(800, 600, false, 0x808080), bg}));

    ASSERT_EQ(ShowBackground(MainWindow, 0, 0, 1, 0, 0), 1);
    // Preset 0 puts the 200 x 400 picture at (100, 200) and preset 2 at (500, 200). The points
    // checked at the end follow from that: (200, 400) is the middle of the left ellipse, (600,
    // 300) lies within the right shape and (600, 100) above it.
    ASSERT_EQ(ShowSprite(MainWindow, At(4, 1, 0, -1)), 1);  // preset 0: left, standing
    ASSERT_EQ(ShowSprite(MainWindow, At(5, 2, 2, -1)), 1);  // preset 2: right
    TextWindowTable[0] = TextWindow{0, 0, 449, Solid(800, 151, 4, 0xA0102040)};
    VisibleWindowList[0] = 0;
    ASSERT_EQ(LoadFace(MainWindow, 7), 1);
    EXPECT_EQ(FaceLayerRect(), (Rect{0, 360, 160, 520}));
    PresentRect(0, 0, 800, 600, 1);

    const std::string path = env.root() + "/scene.png";
    ASSERT_TRUE(platform::SaveWindowPicturePng(MainWindow, path));
    Image composed;
    ASSERT_EQ(CreateImage(&composed, 800, 600, 3), 1);
    // The scene is composed once in full into an image of its own, and the window, painted through
    // the present calls, has to match it.
    ComposeFrame(composed, kComposeMainBuf, 0, Point{0, 0}, Size{800, 600});
    s32 mismatches = 0;
    for (s32 y = 0; y < 600; ++y)
        for (s32 x = 0; x < 800; ++x) mismatches += Shown(x, y) != PixelAt(composed, x, y);
    EXPECT_EQ(mismatches, 0);
    // The layers where they belong.
    EXPECT_EQ(Shown(200, 400), 0xE04040u);                         // the left sprite
    // The bound is the face colour 0xF0D020 less one in each channel, which leaves room for
    // rounding in the blend.
    EXPECT_GE(Shown(80, 420), 0xEFCF1Fu);                          // the face over the text window
    EXPECT_NE(Shown(600, 300), PixelAt(BackgroundImage, 600, 300));  // the half-transparent one
    EXPECT_EQ(Shown(600, 100), PixelAt(BackgroundImage, 600, 100));  // above it
    EXPECT_NE(Shown(600, 100), Shown(10, 10));                        // the gradient
    // Kept for looking at.
    const char* keep = std::getenv("VELMORA_KEEP_PICTURES");
    if (keep != nullptr) {
        ASSERT_TRUE(platform::SaveWindowPicturePng(MainWindow, std::string(keep) + "/scene.png"));
    }
    ReleaseImage(&composed);
}

}  // namespace
}  // namespace velmora::scene_test
