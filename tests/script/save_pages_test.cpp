/*
 * Saves story snapshots into page files and reads them back, checking both the bytes on disk and
 * the restored game state. Each page holds ten slots: headers of 204 bytes, then the snapshots,
 * then the thumbnails interleaved row by row. The usual path is to set live state, build a
 * snapshot, save it to a slot, and then inspect the file, list the page or load the slot. Other
 * cases inject file errors, kill a saving process and spoil single snapshot fields. Pages count
 * from 0 in the code and from 1 in file names, while slot numbers passed to the commands start at
 * 1.
 */
#include "script/save_pages.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/le.h"
#include "base/sjis.h"
#include "frame/files.h"
#include "frame/menus.h"
#include "frame/settings.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "script_env.h"
#include "text/buttons.h"
#include "text/page_buffer.h"

namespace velmora {
namespace {

// Prepares a save folder, three small scenarios and the two thumbnail surfaces for each test, and
// offers raw access to the page files so that results can be checked without the engine's own
// reader.
class SavePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new zone. The slot list test expects its dates in UTC.
        tzset();
        // The save folder set-up also settles the data folder: keep the test's.
        const std::string data = DataFolder;
        ASSERT_EQ(PrepareSaveFolder(), 1);
        CopyText(DataFolder, sizeof DataFolder, data.c_str());
        folder_ = env_.engine().documents() + "/Orlenk/Velmora";
        // Scenario 60 with label 2 and scenario 48 with label 5 are the position and the call
        // frame that the save and load test uses. Scenario 0 is where it plays on in between.
        env_.Install({{0, "label 0\nend\n"}, {48, "label 0\nend\nlabel 5\nend\n"}, {60, "label 0\nend\nlabel 2\nend\n"}});
        // Room for the ten 160 by 120 thumbnails of a page, side by side.
        ASSERT_EQ(CreateSurface24(platform::kNoWindow, 1600, 120, kSurfaceSaveListBuf), 1);
        ASSERT_EQ(CreateSurface24(platform::kNoWindow, 160, 120, kSurfaceSaveBuf), 1);
        // Writes into the save surface, so it has to follow that surface's creation.
        Paint(0x21);
        ASSERT_EQ(LoadScenario(platform::kNoWindow, 48, 0), 1) << Boxes();
    }
    std::string Boxes() {
        std::string all;
        for (const auto& box : env_.engine()->Boxes()) all += box.request.text_utf8 + "\n";
        return all;
    }

    // Fills the current thumbnail with a recognisable pattern.
    void Paint(u8 seed) {
        Image* thumb = SurfaceImage(kSurfaceSaveBuf);
        // Two different seeds differ at every byte, so a thumbnail from the wrong save cannot pass
        // a comparison by chance.
        for (s32 i = 0; i < ImageByteSize(thumb->width, thumb->height, 3); ++i) {
            thumb->bits[i] = static_cast<u8>(seed + i * 7);
        }
    }

    std::string PagePath(s32 page) const {
        char name[16];
        // Page 0 is SAVE01.DAT.
        std::snprintf(name, sizeof name, "/SAVE%02d.DAT", page + 1);
        return folder_ + name;
    }
    std::vector<u8> Get(s32 page) const {
        std::ifstream in(PagePath(page), std::ios::binary);
        // A missing file gives an empty vector, so tests check the size before they index into it.
        return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Put(s32 page, const std::vector<u8>& bytes) const {
        std::ofstream out(PagePath(page), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Builds the story's snapshot and saves it, as the save screen does.
    s32 Save(s32 page, s32 slot_number, u32 time = 1000) {
        env_.engine()->SetCalendar(time);
        BuildSnapshot(platform::kNoWindow, SaveCopySnapshot);
        return SaveToSlotCmd(platform::kNoWindow, page, slot_number);
    }

    // Counts over all boxes shown since the test began, so an expected count of 1 also proves the
    // message was not repeated.
    size_t BoxesSaying(const char* text) {
        const auto& boxes = env_.engine()->Boxes();
        return static_cast<size_t>(std::count_if(boxes.begin(), boxes.end(), [&](const auto& box) {
            return box.request.text_utf8.find(text) != std::string::npos;
        }));
    }

    testing::ScriptEnv env_;
    std::string folder_;
};

// Takes the zero-based slot, unlike the commands.
size_t SnapshotAt(s32 slot) { return kPageSnapshotsOffset + static_cast<size_t>(slot) * kGameSnapshotSize; }

TEST_F(SavePagesTest, ASlotSavedIntoAMissingPageLeavesTheRestUnwritten) {
    std::vector<u8> thumb(SurfaceImage(kSurfaceSaveBuf)->bits, SurfaceImage(kSurfaceSaveBuf)->bits + 160 * 120 * 3);
    // The upper byte is set on purpose: the header must hold just 3, without the higher bits of
    // the word.
    VariableWords[19] = 0x0203;
    SaveCaption = SaveCaptionState{};
    CopyText(SaveCaption.title, sizeof SaveCaption.title, "lighthouse");
    SaveCaption.day_flag = 1;
    ASSERT_EQ(Save(4, 10, 0x12345678), 1);

    const std::vector<u8> page = Get(4);
    ASSERT_EQ(page.size(), kSavePageFileSize);
    // Slot number 10 has index 9, and 9 * 204 = 1836.
    const u8* header = &page[1836];
    EXPECT_EQ(ReadS32(header), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(header + 4), "lighthouse");
    EXPECT_EQ(ReadU32(header + 0x40), 0x12345678u);
    EXPECT_EQ(ReadS32(header + 0x44), 1);
    EXPECT_EQ(ReadU16(header + 0x48), 3);
    EXPECT_TRUE(std::equal(SaveCopySnapshot, SaveCopySnapshot + kGameSnapshotSize, page.begin() + SnapshotAt(9)));
    for (s32 r = 0; r < 120; ++r) {
        // A row of all ten thumbnails takes 4800 bytes, 480 for each. Slot 9 therefore starts 4320
        // bytes into every row.
        ASSERT_TRUE(std::equal(thumb.begin() + r * 480, thumb.begin() + (r + 1) * 480,
                               page.begin() + 0x43BA98 + r * 4800 + 9 * 480))
            << "thumbnail row " << r;
    }
    // Everything else is the fill of a new page.
    auto untouched = [&](size_t at) {
        // The save fills only the first 0x50 bytes of the 204-byte header. The rest must keep the
        // fill.
        if (at >= 1836 && at < 1836 + 0x50) return false;
        if (at >= SnapshotAt(9) && at < SnapshotAt(9) + kGameSnapshotSize) return false;
        // Slot 9 is the last in each row, so everything from byte 4320 to the row's end belongs to
        // it and no upper bound is needed.
        if (at >= 0x43BA98 && (at - 0x43BA98) % 4800 >= 9 * 480) return false;
        return true;
    };
    for (size_t at = 0; at < page.size(); ++at) {
        if (untouched(at)) {
            ASSERT_EQ(page[at], 0xFF) << "offset " << at;
        }
    }

    EXPECT_EQ(SavePages.newest_page, 4);
    EXPECT_EQ(SavePages.newest_slot, 9);
    // The save also leaves its mark in the variables: bit 14 of word 247 says that a save exists,
    // and bits 5 to 9 of word 254 hold the newest page.
    EXPECT_EQ(GetVarBits(247, 1u << 14), 1u);
    EXPECT_EQ(GetVarBits(254, 0x1Fu << 5), 4u);
}

// The story state survives a save and a load byte for byte.
TEST_F(SavePagesTest, ALoadedSlotGivesBackTheSavedState) {
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 60, 0), 1);
    LookupLabel(2);
    VariableWords[0] = 7;
    VariableWords[99] = 0xBEEF;
    ScriptCallStack.depth = 2;
    ScriptCallStack.frames[0] = CallFrame{48, 5, 0};
    // A frame with scenario -1 has to be accepted by the load, although -1 is refused as the
    // current scenario.
    ScriptCallStack.frames[1] = CallFrame{-1, 3, 0};
    SoundChannelTable[2] = SoundChannelRecord{12, 0, 1, 0};
    SoundChannelTable[5] = SoundChannelRecord{40, 3, 0, 2};
    MessageWindowId = 1;
    ShakeMode = 2;
    CurrentBgmTrack = -1;
    BlankColour = -1;  // as after the in-transition the load ends in
    std::vector<u8> log(kSnapshotPageLogSize, 0);
    std::memcpy(&log[kSnapshotPageTextOffset + 196], "page line", 9);
    // Everything for ring entry 5 is placed by its index: text at 5 * 196, kind at byte 5, flags
    // and voice at 5 * 4 = 20. The write index 6 is the entry after it.
    std::memcpy(&log[kSnapshotRingTextOffset + 5 * 196], "ring line", 9);
    log[kSnapshotRingKindsOffset + 5] = 2;
    WriteU32(&log[kSnapshotRingFlagsOffset + 20], 0x11);
    WriteS32(&log[kSnapshotRingVoicesOffset + 20], 33);
    WriteS32(&log[kSnapshotWriteIndexOffset], 6);
    // Moves the prepared log into the live page buffer and backlog, from where the next snapshot
    // takes it.
    ASSERT_EQ(ReadPageLogSnapshot(log.data()), 1);
    ASSERT_EQ(Save(2, 1), 1);
    // Copied now because the snapshot buffer is shared and may be rebuilt before the comparison.
    std::vector<u8> saved(SaveCopySnapshot, SaveCopySnapshot + kGameSnapshotSize);

    // Play on, then load.
    ASSERT_EQ(LoadScenario(platform::kNoWindow, 0, 0), 1);
    VariableWords[99] = 1;
    ScriptCallStack.depth = 0;
    ResetPageBufferAndBacklog();
    // All three start enabled, so the zeros below can only come from the load.
    MenuItemEnabled = MenuItemStates{1, 1, 1};
    ASSERT_EQ(LoadFromSlot(platform::kNoWindow, 2, 1), 1);
    // Load and Settings wait for the story to stand again; Save is left.
    EXPECT_EQ(MenuItemEnabled.load, 0);
    EXPECT_EQ(MenuItemEnabled.settings, 0);
    EXPECT_EQ(MenuItemEnabled.save, 1);
    EXPECT_EQ(ScriptPosition.scenario, 60);
    EXPECT_EQ(ScriptPosition.label, 2);
    EXPECT_EQ(ScriptCallStack.depth, 2);
    EXPECT_EQ(VariableWords[99], 0xBEEF);

    std::vector<u8> again(kGameSnapshotSize);
    // Building a second snapshot from the loaded state compares all saved fields at once: anything
    // the load failed to restore shows up as a differing byte.
    BuildSnapshot(platform::kNoWindow, again.data());
    EXPECT_TRUE(again == saved);
}

TEST_F(SavePagesTest, TheSlotListShowsDatesAndCaptions) {
    // 2024-03-05 07:09 UTC and one hour later.
    const u32 when = 1709622540;
    SaveCaption = SaveCaptionState{};
    CopyText(SaveCaption.title, sizeof SaveCaption.title, "alpha");
    VariableWords[19] = 3;
    SaveCaption.day_flag = 0;
    ASSERT_EQ(Save(0, 1, when), 1);
    SaveCaption.day_flag = 1;
    ASSERT_EQ(Save(0, 2, when + 3600), 1);
    // A time that does not convert.
    std::vector<u8> page = Get(0);
    // A leading 0 marks a slot as used. Written over the fill of slot 2, it makes the slot count
    // as filled in the list although it has no snapshot or thumbnail.
    WriteS32(&page[2 * 204], 0);
    WriteU32(&page[2 * 204 + 0x40], 0xFFFFFFFFu);
    Put(0, page);

    // The listing appends to the queue, and the checks below need its first line at index 0.
    ClearMessageQueue();
    ASSERT_EQ(ReadSavePage(platform::kNoWindow, 0, 0), 1);
    struct Row {
        s32 slot;
        const char* date;
        const char* caption;
    };
    // The star stands at slot 1, which was saved last. Its day flag also adds the day number from
    // word 19 to the caption, which slot 0 lacks.
    const Row rows[] = {
        {0, " 3/05 07:09　", "alpha"},
        {1, " 3/05 08:09★", "alpha[3日目]"},
        {3, "--/-- --:--", "ＮＯ ＤＡＴＡ"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot);
        EXPECT_EQ(std::string(MessageLineText(2 * r.slot)), Utf8ToSjis(r.date));
        EXPECT_EQ(std::string(MessageLineText(2 * r.slot + 1)), Utf8ToSjis(r.caption));
    }
    // 0xFFFFFFFF is a valid unsigned time (2106): it converts.
    EXPECT_EQ(std::string(MessageLineText(4)).substr(0, 5), " 2/07");
    // One bit for each used slot: 0, 1 and 2 give 0x7.
    EXPECT_EQ(GetVarBits(7, 0x3FF), 0x7u);
    EXPECT_EQ(SlotFilledFlags[3], 0);
    EXPECT_EQ(SlotFilledFlags[1], 7);
    EXPECT_EQ(GetVarBits(254, 0x1Fu << 10), 2u);
}

TEST_F(SavePagesTest, TheSavedThumbnailShowsAtItsButton) {
    ASSERT_EQ(CreateSurface24(platform::kNoWindow, 800, 600, kSurfaceMainBuf), 1);
    ASSERT_EQ(CreateSurface24(platform::kNoWindow, 800, 600, kSurfaceBackBuf), 1);
    for (ThumbnailButton& b : ThumbnailButtonTable) b = ThumbnailButton{-1, 0, 0};
    // The image is expected at this entry's position. Entry 12 carries the same 1 in its first
    // field, but nothing is checked at its place.
    ThumbnailButtonTable[10] = ThumbnailButton{1, 320, 200};
    ThumbnailButtonTable[12] = ThumbnailButton{1, 0, 0};
    Paint(0x33);
    ASSERT_EQ(Save(0, 2), 1);
    const Image* thumb = SurfaceImage(kSurfaceSaveBuf);
    for (s32 surface : {kSurfaceBackBuf, kSurfaceMainBuf}) {
        const Image* shown = SurfaceImage(surface);
        for (s32 y = 0; y < 120; ++y) {
            // Image rows are stored bottom-up. The top line, y = 0, is row 119 of the thumbnail
            // and row 599 - 200 = 399 of the screen.
            const u8* want = thumb->bits + ImageStride(160, 3) * (119 - y);
            const u8* got = shown->bits + ImageStride(800, 3) * (599 - (200 + y)) + 320 * 3;
            ASSERT_TRUE(std::equal(want, want + 480, got)) << surface << " row " << y;
        }
    }
}

TEST_F(SavePagesTest, TheNewestSaveIsTheLatestTimeUnsigned) {
    FindNewestSave(platform::kNoWindow);
    EXPECT_EQ(SaveExists, 0);
    EXPECT_EQ(GetVarBits(247, 1u << 14), 0u);
    // With no save at all the page field has all five bits set, 31, which no page number from 0 to
    // 19 can equal.
    EXPECT_EQ(GetVarBits(254, 0x1Fu << 5), 31u);

    // Read as signed, 0x80000000 would be negative and lose to 0x7FFFFFFF. It is also saved first,
    // so picking the last written slot would fail too.
    ASSERT_EQ(Save(6, 3, 0x80000000u), 1);
    ASSERT_EQ(Save(2, 5, 0x7FFFFFFFu), 1);
    // Clears the page field the saves have set, so the value checked below must come from the
    // search.
    VariableWords[254] = 0;
    FindNewestSave(platform::kNoWindow);
    EXPECT_EQ(SaveExists, 1);
    EXPECT_EQ(SavePages.newest_page, 6);
    EXPECT_EQ(SavePages.newest_slot, 2);
    EXPECT_EQ(GetVarBits(247, 1u << 14), 1u);
    EXPECT_EQ(GetVarBits(254, 0x1Fu << 5), 6u);
}

// Saving to a page other than the listed one rebuilds that page from its
// own file: its other slots and thumbnails stay.
TEST_F(SavePagesTest, SavingToAnotherPageKeepsItsOtherSlots) {
    Paint(0x40);
    ASSERT_EQ(Save(3, 1), 1);
    const std::vector<u8> before = Get(3);
    ASSERT_EQ(Save(1, 4), 1);
    // Makes page 1 the listed page. The next save to page 3 must then fetch that page's contents
    // from its file.
    ASSERT_EQ(ReadSavePage(platform::kNoWindow, 1, 1), 1);
    Paint(0x90);
    ASSERT_EQ(Save(3, 2), 1);

    const std::vector<u8> after = Get(3);
    ASSERT_EQ(after.size(), kSavePageFileSize);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 204, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + SnapshotAt(0), before.begin() + SnapshotAt(1), after.begin() + SnapshotAt(0)));
    for (s32 r = 0; r < 120; ++r) {
        const size_t row = 0x43BA98 + r * 4800;
        ASSERT_TRUE(std::equal(before.begin() + row, before.begin() + row + 480, after.begin() + row)) << r;
        // The slots that were never used keep the fill.
        ASSERT_TRUE(std::all_of(after.begin() + row + 2 * 480, after.begin() + row + 4800, [](u8 b) { return b == 0xFF; }));
    }
}

TEST_F(SavePagesTest, AFailedWriteKeepsTheOldPage) {
    ASSERT_EQ(Save(0, 1, 50), 1);
    const std::vector<u8> before = Get(0);
    SetFileFailuresForTest(kFailWrite);
    EXPECT_EQ(Save(0, 2, 60), 0);
    SetFileFailuresForTest(0);
    EXPECT_EQ(BoxesSaying("SAVE01.DAT]が書き込めませんでした"), 1u);
    EXPECT_TRUE(Get(0) == before);
    // The failed save must not move the newest mark from slot 0 to slot 1.
    EXPECT_EQ(SavePages.newest_slot, 0);

    // An existing page that cannot be read is not overwritten.
    SetFileFailuresForTest(kFailRead);
    // Saving has to read the existing page first. Going on with a blank one would wipe out slot 0.
    EXPECT_EQ(Save(0, 3, 70), 0);
    SetFileFailuresForTest(0);
    EXPECT_EQ(BoxesSaying("SAVE01.DAT]が読み込めませんでした"), 1u);
    EXPECT_TRUE(Get(0) == before);
}

TEST_F(SavePagesTest, AKilledSaveLeavesAWholePage) {
    ASSERT_EQ(Save(0, 1, 50), 1);
    const std::vector<u8> before = Get(0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child never leaves this loop, so it cannot run the rest of the test. The rising time
        // makes each saved page differ from the one before.
        for (u32 t = 100;; ++t) Save(0, 2, t);
    }
    // Let the child get well into its saves, then kill it.
    for (s32 i = 0; i < 200 && Get(0) == before; ++i) usleep(5000);
    usleep(3000);
    kill(child, SIGKILL);
    // Once the child has been reaped, nothing can write to the page while it is read.
    waitpid(child, nullptr, 0);
    const std::vector<u8> after = Get(0);
    ASSERT_EQ(after.size(), kSavePageFileSize);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 204, after.begin()));
    // Byte 408 is where the header of slot 2 begins. Either everything from there on is as before,
    // or the header of slot 1 marks it as used.
    EXPECT_TRUE(std::equal(before.begin() + 408, before.end(), after.begin() + 408) ||
                ReadS32(&after[204]) == 0);
}

// Refused requests change neither the files nor the game.
TEST_F(SavePagesTest, RefusedSlotsChangeNothing) {
    ASSERT_EQ(Save(0, 1, 50), 1);
    const std::vector<u8> good = Get(0);
    struct Case {
        const char* name;
        s32 page;
        s32 slot_number;
        size_t offset;  // a snapshot field of slot 0 to spoil, 0 none
        s32 value;
        u32 size;
    };
    // The first five rows ask for a slot that does not exist or is empty. The others keep a valid
    // request and put one field of the snapshot out of range, such as a call depth of 10.
    const Case cases[] = {
        {"page -1", -1, 1, 0, 0, 0},
        {"page 20", 20, 1, 0, 0, 0},
        {"slot 0", 0, 0, 0, 0, 0},
        {"slot 11", 0, 11, 0, 0, 0},
        {"empty slot", 0, 2, 0, 0, 0},
        {"scenario", 0, 1, kSnapScenario, 1024, 2},
        {"negative scenario", 0, 1, kSnapScenario, -1, 2},
        {"window", 0, 1, kSnapMessageWindow, 16, 2},
        {"stack depth", 0, 1, kSnapStackDepth, 10, 2},
        {"stack scenario", 0, 1, kSnapStackScenarios, 2000, 2},
        {"write index", 0, 1, kSnapPageLog + kSnapshotWriteIndexOffset, 1024, 4},
        {"scene background", 0, 1, kSnapSceneState + kSceneBackgroundId, -5, 2},
        {"scene current window", 0, 1, kSnapSceneState + kSceneCurrentWindow, 16, 4},
        {"scene visible window", 0, 1, kSnapSceneState + kSceneVisibleWindows, 40, 4},
        {"scene movie", 0, 1, kSnapSceneState + kSceneMovie, -9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> page = good;
        // With a depth of 1 the spoiled entry belongs to a live frame, so the load has to check
        // it.
        if (c.offset == kSnapStackScenarios) WriteS16(&page[SnapshotAt(0) + kSnapStackDepth], 1);
        if (c.size == 2) WriteS16(&page[SnapshotAt(0) + c.offset], static_cast<s16>(c.value));
        if (c.size == 4) WriteS32(&page[SnapshotAt(0) + c.offset], c.value);
        // Each case starts again from the good page, which also undoes the save at the end of the
        // case before.
        Put(0, page);
        ASSERT_EQ(LoadScenario(platform::kNoWindow, 60, 0), 1);
        // A known position and word value, so that a load which changes the game before refusing
        // is noticed.
        VariableWords[5] = 0x5555;
        EXPECT_EQ(LoadFromSlot(platform::kNoWindow, c.page, c.slot_number), 0);
        EXPECT_EQ(ScriptPosition.scenario, 60);
        EXPECT_EQ(VariableWords[5], 0x5555);
        // Saving depends only on the page and slot number being in range: an empty slot or one
        // with a spoiled snapshot can still be written over.
        EXPECT_EQ(SaveToSlotCmd(platform::kNoWindow, c.page, c.slot_number), c.page >= 0 && c.page < 20 &&
                                                                                  c.slot_number >= 1 &&
                                                                                  c.slot_number <= 10
                                                                              ? 1
                                                                              : 0);
    }
}

}  // namespace
}  // namespace velmora
