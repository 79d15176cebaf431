// The scene state record over the real scene surfaces on the headless
// backend: what a restore puts on the screen for each saved screen state,
// a scene without a background, sprites that share a key, a panned
// background, a movie, a failed background, and the record's bytes through
// a save, a restore and a save again.
#include "media/movies.h"
#include "script/scene_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/le.h"
#include "frame/settings.h"
#include "graphics/anim_channels.h"
#include "graphics/frame_effects.h"
#include "graphics/panning.h"
#include "graphics/scene_fixture.h"
#include "graphics/scene_layers.h"
#include "graphics/sprites.h"
#include "graphics/transitions.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "support/anim_entries.h"
#include "support/movie_maker.h"
#include "support/scene_pictures.h"
#include "text/button_screen.h"
#include "text/buttons.h"
#include "text/choice_box.h"

namespace velmora {
namespace {

using scene_test::PixelAt;
using scene_test::Shown;
using testing::SolidPicture;

constexpr u32 kRed = 0xC02020, kBlue = 0x2040C0, kWhite = 0xFFFFFF;
constexpr u32 kGreen = 0x20C040, kYellow = 0xE0E020;
constexpr u32 kSkyTop = 0x102060, kSkyBottom = 0xF0A040;
// These numbers are positions in the picture lists that SetUp writes to gall0.dat and pall0.dat,
// so they must change together with those lists.
constexpr s32 kRedCg = 0, kBlueCg = 1, kTallCg = 2;
constexpr s32 kGreenSprite = 1, kYellowSprite = 2;

// Picture ids as the record holds them.
constexpr s16 Id(s32 picture) { return static_cast<s16>(picture + kFirstPictureBackground); }

// A record as a quiet scene leaves it: no background, no button screen,
// sprites and channels free, no window, no movie.
std::vector<u8> EmptyRecord() {
    // Zero is a real number for a window, a thumbnail slot or a movie, so "none" has to be written
    // as -1 after the buffer is cleared. The current window stays 0, because CheckSceneState
    // refuses -1 there.
    std::vector<u8> r(kSceneStateRecordSize, 0);
    for (u32 at : {kSceneBackgroundId, kScenePreviousBackgroundId, kSceneButtonScreenId, kSceneFaceId,
                   kSceneBlankColour})
        WriteS16(&r[at], -1);
    for (s32 i = 0; i < kSpriteSlots; ++i) WriteSpriteRecord(kUnusedSpriteRecord, &r[kSceneSprites + i * kSpriteRecordSize]);
    // A channel has four 16-bit parameters but a single frame value, hence the factor 4 here and
    // not in the loop below.
    for (s32 i = 0; i < 4 * kAnimChannelCount; ++i) WriteS16(&r[kSceneAnimParams + 2 * i], -1);
    for (s32 i = 0; i < kAnimChannelCount; ++i) WriteS16(&r[kSceneAnimFrames + 2 * i], -1);
    WriteS16(&r[kSceneChoiceBoxClosed], 1);
    for (s32 i = 0; i < 16; ++i) WriteS32(&r[kSceneVisibleWindows + 4 * i], -1);
    WriteS32(&r[kSceneShownThumbnail], -1);
    WriteS32(&r[kSceneMovie], -1);
    return r;
}

// Writes the slot straight into the record instead of going through ShowSprite, so a test decides
// the slot order and may repeat a key. The vector must already have the full record size and the
// slot must be below kSpriteSlots, as neither is checked. Coordinates, picture and key are
// narrowed to 16 bits.
void PutSprite(std::vector<u8>* r, s32 slot, s32 picture, s32 x, s32 y, s32 key) {
    SpriteRecord rec;
    rec.x = static_cast<s16>(x);
    rec.y = static_cast<s16>(y);
    rec.picture = static_cast<s16>(picture);
    rec.key = static_cast<s16>(key);
    rec.blend = 1;
    rec.visibility = 0;
    rec.kind = 0;
    rec.variant = 0;
    rec.alpha = 255;
    WriteSpriteRecord(rec, r->data() + kSceneSprites + slot * kSpriteRecordSize);
}

// Takes one colour part out of 0xRRGGBB: shift 16 gives red, 8 green and 0 blue. For kRed, shift
// 16 yields 0xC0, or 192.
s32 Channel(u32 rgb, s32 shift) { return static_cast<s32>((rgb >> shift) & 0xFF); }

// Gives each test its own small picture and animation archives on top of the headless scene
// surfaces. Scene state lives in globals, so SetUp puts the ones the tests measure against into a
// known condition and TearDown clears what a test may have left before the base class finishes.
class SceneStateTest : public scene_test::SceneTest {
protected:
    // The fades pump without sleeping: the clock moves on its reads.
    SceneStateTest() : SceneTest(1) {}

    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_EQ(CreateSurface(MainWindow, 800, 4800, 24, kSurfaceAnmBuf), 1);
        // The tall picture changes colour at row 500, which lets a test tell from a single pixel
        // how far the view has been moved down.
        testing::PngPicture tall = SolidPicture(800, 1000, false, 0xFF000000u | kSkyTop);
        for (u32 y = 500; y < 1000; ++y)
            for (u32 x = 0; x < 800; ++x) testing::SetPicturePixel(&tall, x, y, 0xFF000000u | kSkyBottom);
        ASSERT_TRUE(testing::WritePictureArchive(
            Game("gall0.dat"), {SolidPicture(800, 600, false, kRed), SolidPicture(800, 600, false, kBlue), tall}));
        // The filters find their overlays by fixed position, so the list must reach index 56
        // although few of its entries are filled.
        std::vector<testing::PngPicture> parts(57);
        parts[0] = SolidPicture(8, 8, true, 0xFF000000u);
        parts[kGreenSprite] = SolidPicture(100, 100, true, 0xFF000000u | kGreen);
        parts[kYellowSprite] = SolidPicture(100, 100, true, 0xFF000000u | kYellow);
        parts[55] = SolidPicture(800, 600, true, 0x00000000u);  // the grey filter's clear overlay
        parts[56] = SolidPicture(800, 600, true, 0xFF808080u);  // the multiply overlay halves
        ASSERT_TRUE(testing::WritePictureArchive(Game("pall0.dat"), parts));
        ASSERT_TRUE(testing::WriteAnimArchive(
            Game("anim00.anm"),
            {testing::AnmEntryBytes({testing::CellFrame(0, 2, 10, 10), testing::CellFrame(1, 2, 10, 10)},
                                    {testing::SolidCell(8, 8, 0xFF0000), testing::SolidCell(8, 8, 0x00FF00)})},
            false));
        // White is the old picture that a fade starts from. None of the pictures written above is
        // white, so a white pixel means the restored scene has not begun to show.
        FillSurface(kSurfaceMainBuf, kWhite);
        // One probe at the centre of the 800 by 600 screen, so pixels[0] of a sample is the colour
        // at (400, 300).
        screen.probes = {{400, 300}};
        screen.sample_changes = true;
        // A completed restore sets this flag to 1, so it has to start at 0 for the tests that
        // check it.
        ResumeRerunFlag = 0;
    }
    // The movie, sprites, button screen and transition state are globals that would otherwise
    // reach the next test. The base class comes last because the calls before it still use
    // MainWindow.
    void TearDown() override {
        ResetMovieState();
        ResetSceneObjects(MainWindow);
        ReleaseSceneImages(MainWindow);
        FreeButtonScreen();
        ResetTransitionState();
        SceneTest::TearDown();
    }

    // Reads a named surface rather than the screen, which shows what was drawn there even while
    // the scene is hidden. The mask drops the top byte so that the result compares with the
    // 0xRRGGBB constants.
    static u32 At(s32 surface, s32 x, s32 y) { return PixelAt(*SurfaceImage(surface), x, y) & 0xFFFFFF; }
};

TEST_F(SceneStateTest, EachScreenStateComesBackAsSaved) {
    struct Case {
        s32 state;
        s32 blank_colour;
        u32 shown;      // at the centre when the restore is done
        bool hidden;    // SceneHidden afterwards
        bool half;      // BlankHalf afterwards
        bool crossfade;  // a frame between the old picture and the scene was shown
    };
    // The expected colours follow from kRed, 0xC02020. Half out fits taking 127 from each part and
    // stopping at 0: 192 - 127 = 65, or 0x41, and 32 gives 0. Multiply by 0x80 out of 255 turns
    // 192 into 96 and 32 into 16, so 0x601010. The grey entry's 0 is not compared, since that case
    // is tested by its equal colour parts.
    const Case cases[] = {
        {kScreenPlain, -1, kRed, false, false, true},
        {kScreenOutColour, 0, 0x000000, true, false, false},
        {kScreenHalfOutColour, 0, 0x410000, true, true, true},
        {kScreenGrey, -1, 0, false, false, true},
        {kScreenNegative, -1, 0xFFFFFF - kRed, false, false, true},
        {kScreenMultiply, -1, 0x601010, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        // Filters, transition state and the white start picture are set again for each case, or a
        // filter left on by the case before would tint this one. The samples are emptied so that
        // only frames of this restore are judged.
        ResetSceneObjects(MainWindow);
        SceneFilterFlags = SceneFilterState{};
        ResetTransitionState();
        FillSurface(kSurfaceMainBuf, kWhite);
        screen.samples.clear();
        std::vector<u8> r = EmptyRecord();
        WriteS16(&r[kSceneBackgroundId], Id(kRedCg));
        WriteS16(&r[kSceneScreenState], static_cast<s16>(c.state));
        WriteS16(&r[kSceneBlankColour], static_cast<s16>(c.blank_colour));
        ASSERT_TRUE(CheckSceneState(r.data()));
        ASSERT_EQ(RestoreSceneState(MainWindow, r.data()), 1);

        const u32 shown = Shown(400, 300);
        if (c.state == kScreenGrey) {
            EXPECT_TRUE(Channel(shown, 0) == Channel(shown, 8) && Channel(shown, 8) == Channel(shown, 16)) << std::hex
                                                                                                           << shown;
            EXPECT_NE(shown, kRed);
            EXPECT_EQ(SceneFilterFlags.grey, 1);
        } else {
            // Blending rounds, so each colour part may be off by 2. The parts are compared one by
            // one because a difference in the whole number would weigh red far more than blue.
            for (s32 shift : {0, 8, 16}) EXPECT_NEAR(Channel(shown, shift), Channel(c.shown, shift), 2) << std::hex << shown;
        }
        EXPECT_EQ(SceneHidden != 0, c.hidden);
        EXPECT_EQ(BlankHalf != 0, c.half);
        EXPECT_EQ(SceneFilterFlags.negative, c.state == kScreenNegative ? 1 : 0);
        EXPECT_EQ(SceneFilterFlags.multiply, c.state == kScreenMultiply ? 1 : 0);
        EXPECT_EQ(ResumeRerunFlag, 1);
        // Behind an out-colour the scene waits in "backbuf" for the next in-transition.
        if (c.hidden) {
            EXPECT_EQ(At(kSurfaceBackBuf, 400, 300), kRed);
        }
        if (c.state == kScreenOutColour) {
            EXPECT_EQ(BlankColour, 0);
        }
        bool between = false;
        // A sample that is neither the white start nor the final colour is a step within a fade.
        // The full out-colour is expected to have such steps too, from white to its own colour,
        // though its case has crossfade set to false.
        for (const auto& s : screen.samples) between = between || (s.pixels[0] != kWhite && s.pixels[0] != shown);
        EXPECT_EQ(between, c.crossfade || c.state == kScreenOutColour) << "no frame of a fade was shown";
    }
}

TEST_F(SceneStateTest, WithoutABackgroundTheSpritesStandOnWhatBackbufHeld) {
    // With no background to draw, whatever is in this surface becomes the scene. Blue at (10, 10),
    // outside the sprite, and green at (150, 150), inside it, show that it was kept and drawn
    // over.
    FillSurface(kSurfaceBackBuf, kBlue);
    std::vector<u8> r = EmptyRecord();
    PutSprite(&r, 0, kGreenSprite, 100, 100, 1);
    ASSERT_EQ(RestoreSceneState(MainWindow, r.data()), 1);
    EXPECT_EQ(BackgroundId, -1);
    EXPECT_EQ(Shown(10, 10), kBlue);
    EXPECT_EQ(Shown(150, 150), kGreen);
    EXPECT_EQ(ScenePreparing, 0);
}

// Only key 0 ("none") is shared in a live table: a show under a key in use
// takes the old sprite away.
TEST_F(SceneStateTest, SpritesSharingAKeyComeBackInTheirSavedOrder) {
    std::vector<u8> r = EmptyRecord();
    WriteS16(&r[kSceneBackgroundId], Id(kBlueCg));
    // Yellow covers 100 to 199 on both axes and green 150 to 249. So (120, 120) belongs to yellow
    // alone, while (175, 175) lies under both and reveals the drawing order.
    PutSprite(&r, 0, kYellowSprite, 100, 100, 0);
    PutSprite(&r, 1, kGreenSprite, 150, 150, 0);
    ASSERT_EQ(RestoreSceneState(MainWindow, r.data()), 1);
    ASSERT_EQ(SpriteTable.count, 2);
    EXPECT_EQ(SpriteTable.records[0].picture, kYellowSprite);
    EXPECT_EQ(SpriteTable.records[1].picture, kGreenSprite);
    EXPECT_EQ(SpriteTable.records[0].key, 0);
    EXPECT_EQ(SpriteTable.records[1].key, 0);
    EXPECT_EQ(Shown(120, 120), kYellow);
    EXPECT_EQ(Shown(175, 175), kGreen) << "the later sprite is drawn over the earlier";
    EXPECT_EQ(Shown(10, 10), kBlue);
}

TEST_F(SceneStateTest, APannedBackgroundComesBackAtItsWindowAndCalibrates) {
    std::vector<u8> r = EmptyRecord();
    WriteS16(&r[kSceneBackgroundId], Id(kTallCg));
    // The first value switches the pan on, 800 and 600 bound the view, 400 is how far down it
    // stands and 2 is the step. The pan offset written below repeats the 400.
    const s16 scroll[9] = {1, 0, 0, 800, 600, 0, 400, 2, 3};
    for (s32 i = 0; i < 9; ++i) WriteS16(&r[kSceneScroll + 2 * i], scroll[i]);
    WriteS16(&r[kScenePanOffsetY], 400);
    // Zero stands for a speed not yet measured, which makes the restore run the calibration. A
    // value left by another test could let it be skipped.
    ScrollFramesPerSecond = 0;
    const u32 start = screen.Now();
    ASSERT_EQ(RestoreSceneState(MainWindow, r.data()), 1);
    EXPECT_GE(screen.Now() - start, 1000u) << "the calibration runs a second on the clock";
    EXPECT_GE(ScrollFramesPerSecond, 1);
    EXPECT_EQ(ScrollState.fields.active, 1);
    EXPECT_EQ(ScrollState.fields.view_y, 400);
    EXPECT_EQ(ScrollState.saved.step, 2);
    EXPECT_EQ(ScrollState.picture_height, 1000);
    EXPECT_EQ(PanViewOffsetY, 400);
    // Rows 400 to 999 of the picture: its top colour above row 100, the bottom one below.
    EXPECT_EQ(Shown(400, 50), kSkyTop);
    EXPECT_EQ(Shown(400, 200), kSkyBottom);
    // The scroll surface holds the picture unshifted, so its row 900 is picture row 900, well
    // below the 600 rows of a screen.
    EXPECT_EQ(At(kSurfaceScrollBuf, 400, 900), kSkyBottom);
}

TEST_F(SceneStateTest, AMovieResumesAtItsPositionAndNoneStartsNothing) {
    // Only entry 3 gets a movie, so its index in the archive matches the number written to the
    // record.
    std::vector<std::vector<u8>> movies(4);
    testing::MovieParams params;
    params.frames = 25;
    movies[3] = testing::MakeMovie(params);
    ASSERT_TRUE(testing::WriteMovieArchives(env.game_folder(), movies));
    // The archives have to be on disk before the movie system is started.
    ASSERT_EQ(InitMovieSystem(), 1);

    std::vector<u8> r = EmptyRecord();
    ASSERT_EQ(RestoreSceneState(MainWindow, r.data()), 1);
    EXPECT_EQ(IsMoviePlaying(), 0);
    EXPECT_EQ(CurrentMovie, -1);

    // The position counts units of 100 nanoseconds, so 4,000,000 is 0.4 s. It is stored as two
    // 32-bit halves with the low one first.
    const s64 position = 4000000;  // 0.4 s of the second-long movie
    WriteS32(&r[kSceneMovie], 3);
    WriteU32(&r[kSceneMoviePosition], static_cast<u32>(position));
    WriteU32(&r[kSceneMoviePosition + 4], static_cast<u32>(position >> 32));
    // The position must come back whether music is switched on or off. StopMovie ends the movie of
    // the previous pass, so that IsMoviePlaying speaks for this restore.
    for (s32 bgm : {1, 0}) {
        SCOPED_TRACE(bgm);
        Settings.bgm = bgm;
        StopMovie();
        ASSERT_EQ(RestoreSceneState(MainWindow, r.data()), 1);
        EXPECT_NE(IsMoviePlaying(), 0);
        EXPECT_EQ(CurrentMovie, 3);
        EXPECT_EQ(MovieResumePosition, position);
        // Playback may already have moved on since the restore, so only a lower bound can be
        // checked.
        EXPECT_GE(GetMoviePosition(), position);
    }
}

TEST_F(SceneStateTest, AFailedBackgroundStopsTheRestoreWithTheSceneShown) {
    // Without its archive the background cannot be loaded. The background is restored before the
    // sprites, so the failure must leave the sprite table empty and the rerun flag unset, yet
    // still end the preparing state.
    std::remove(Game("gall0.dat").c_str());
    std::vector<u8> r = EmptyRecord();
    WriteS16(&r[kSceneBackgroundId], Id(kRedCg));
    PutSprite(&r, 0, kGreenSprite, 100, 100, 1);
    EXPECT_LE(RestoreSceneState(MainWindow, r.data()), 0);
    EXPECT_EQ(ScenePreparing, 0);
    EXPECT_EQ(SpriteTable.count, 0);
    EXPECT_EQ(ResumeRerunFlag, 0);
}

// A scene with a background, a kept pan, sprites, a channel, buttons with
// their captions and queued labels, windows and a movie: saved, restored
// into an emptied scene and saved again, the bytes are the same.
TEST_F(SceneStateTest, TheRecordSurvivesARestore) {
    // Two backgrounds are shown in turn so that the previous one, blue, differs from the current
    // one, red, in the saved record.
    ASSERT_EQ(ShowBackground(MainWindow, 0, 0, kBlueCg, 0, 9), 1);
    ASSERT_EQ(ShowBackground(MainWindow, 0, 0, kRedCg, 0, 4), 1);
    SpriteShow a;
    a.picture = kGreenSprite;
    a.key = 3;
    a.x = 40;
    a.y = 50;
    ASSERT_EQ(ShowSprite(MainWindow, a), 1);
    a.picture = kYellowSprite;
    // A new key keeps the first sprite in place. The y of 50 carries over from the first show, as
    // the same object is used again.
    a.key = 4;
    a.x = 300;
    a.alpha = 200;
    ASSERT_EQ(ShowSprite(MainWindow, a), 1);
    ASSERT_EQ(StartAnimChannel(MainWindow, 0, 2, 1, 0), 1);
    // The numbers all differ, so a field saved or restored in the wrong place changes the bytes.
    ButtonTable[4] = ButtonEntry{0, kButtonFourStates, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ThumbnailButtonTable[4] = ThumbnailButton{2, 320, 40};
    ShownSlotThumbnail = 2;
    std::strcpy(ButtonTextTable[4], "caption");
    MessageQueue.kinds[0] = 2;
    // The queued line refers to the caption in slot 4 instead of holding text. It is saved as 5,
    // which leaves 0 free to mean no line.
    MessageQueue.lines[0] = MessageLineRef::Button(4);
    TextWindowTable[2].pageRingIndex = 77;
    VisibleWindowList[0] = 2;
    CurrentTextWindow = 2;
    CurrentMovie = 5;
    // The value needs more than 32 bits: its high half is 0x70 and its low half 1, so losing or
    // swapping a half would show.
    MovieResumePosition = 0x7000000001LL;
    BlankColour = -1;  // as after the in-transition a restore ends in

    std::vector<u8> first(kSceneStateRecordSize, 0);
    SaveSceneState(MainWindow, first.data());
    ASSERT_TRUE(CheckSceneState(first.data()));
    EXPECT_EQ(ReadS16(&first[kSceneBackgroundId]), Id(kRedCg));
    EXPECT_EQ(ReadS16(&first[kScenePreviousBackgroundId]), Id(kBlueCg));
    EXPECT_EQ(ReadU32(&first[kSceneQueueLines]), 5u) << "a button caption is kept as 1 + its slot";

    // The live scene, the thumbnail and the captions are wiped first, so that what appears after
    // the restore must come from the record.
    ResetSceneObjects(MainWindow);
    ShownSlotThumbnail = -1;
    std::memset(ButtonTextTable, 0, sizeof ButtonTextTable);
    ASSERT_EQ(RestoreSceneState(MainWindow, first.data()), 1);
    EXPECT_STREQ(MessageLineText(0), "caption");
    EXPECT_EQ(At(kSurfaceMainBuf, 60, 70), kGreen);
    std::vector<u8> again(kSceneStateRecordSize, 0);
    SaveSceneState(MainWindow, again.data());
    // The comparison stops at the first byte that differs and prints its offset in hex, which can
    // be looked up among the kScene offsets.
    for (size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], first[i]) << "byte 0x" << std::hex << i;
}

TEST(SceneStateRecord, LineReferencesThatAreNoButtonCaptionReadAsNone) {
    std::vector<u8> r = EmptyRecord();
    // By the rule of 1 + slot, 100 would mean slot 99 and 101 slot 100. Unlike the values in the
    // next test, an unusable line reference does not get the whole record refused.
    WriteU32(&r[kSceneQueueLines], 0x0804F3A0u);  // a line address from another program
    WriteU32(&r[kSceneQueueLines + 4], 101);
    WriteU32(&r[kSceneQueueLines + 8], 100);
    EXPECT_TRUE(CheckSceneState(r.data()));
}

TEST(SceneStateRecord, OutOfRangeValuesRefuseTheRecord) {
    // The size must match the field in the record, 2 or 4 bytes, since a wider write would spill
    // into its neighbour and could cause the refusal by itself.
    struct Field {
        u32 at;
        s32 value;
        u32 size;
    };
    struct Case {
        const char* name;
        std::vector<Field> fields;
    };
    const u32 sprite = kSceneSprites;
    // Some cases set more than the bad value, because a field only counts when its owner is in
    // use: the scroll rectangle needs the pan switched on, the alpha a sprite with a picture.
    // Products such as 48 * 7 + 4 pick byte 4 of entry 7 in a table of 48-byte entries. The last
    // case sets the high half to -1, which makes the 64-bit position negative.
    const Case cases[] = {
        {"background id", {{kSceneBackgroundId, -2, 2}}},
        {"previous background", {{kScenePreviousBackgroundId, -7, 2}}},
        {"button screen", {{kSceneBackgroundId, Id(0), 2}, {kSceneButtonScreenId, 3, 2}}},
        {"sprite picture", {{sprite + 8, -3, 2}}},
        {"sprite alpha", {{sprite + 8, 1, 2}, {sprite + 28, 256, 2}, {sprite + 14, 0, 2}}},
        {"animation channel", {{kSceneAnimParams, 0, 2}, {kSceneAnimParams + 2, 16, 2}}},
        {"animation frame", {{kSceneAnimFrames + 6, 65, 2}}},
        {"face", {{kSceneFaceId, -2, 2}}},
        {"mosaic cell", {{kSceneMosaicCell, -1, 2}}},
        {"scatter radius", {{kSceneScatterRadius, 16384, 2}}},
        {"effect frame", {{kSceneFrameShown, 9, 2}}},
        {"tint", {{kSceneTintMode, 3, 2}}},
        {"blank colour", {{kSceneBlankColour, 200, 2}}},
        {"scroll rectangle", {{kSceneScroll, 1, 2}, {kSceneScroll + 6, 900, 2}}},
        {"button type", {{kSceneButtons + 48 * 7 + 4, 6, 4}}},
        {"thumbnail slot", {{kSceneThumbnailButtons + 12 * 3, 10, 4}}},
        {"shown thumbnail", {{kSceneShownThumbnail, 10, 4}}},
        {"window style", {{kSceneTextWindows + 36 * 5, 3, 4}}},
        {"window ring index", {{kSceneTextWindows + 36 * 5 + 32, 1024, 4}}},
        {"visible window", {{kSceneVisibleWindows, 16, 4}}},
        {"current window", {{kSceneCurrentWindow, -1, 4}}},
        {"movie", {{kSceneMovie, -2, 4}}},
        {"movie position", {{kSceneMoviePosition + 4, -1, 4}}},
    };
    // The untouched record has to pass first; otherwise the refusals below would prove nothing
    // about the fields being changed.
    ASSERT_TRUE(CheckSceneState(EmptyRecord().data()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> r = EmptyRecord();
        for (const Field& f : c.fields) {
            if (f.size == 2) WriteS16(&r[f.at], static_cast<s16>(f.value));
            else WriteS32(&r[f.at], f.value);
        }
        EXPECT_FALSE(CheckSceneState(r.data()));
    }
}

}  // namespace
}  // namespace velmora
