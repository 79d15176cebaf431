// The page buffer and the backlog ring: what a commit logs and where, what is
// never logged, walking page starts, and the snapshot block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/le.h"
#include "media/music.h"
#include "support/engine_env.h"
#include "text/buttons.h"
#include "text/page_buffer.h"

namespace velmora {
namespace {

class PageBufferTest : public ::testing::Test {
protected:
    PageBufferTest() {
        SystemScreenActive = 0;
        MenuWaitState = 0;
    }
    ~PageBufferTest() override {
        SystemScreenActive = 0;
        MenuWaitState = 0;
    }

    // A fresh page, as the renderer starts one.
    static void NewPage() {
        PageBuffer.currentLine = 0;
        PageBuffer.writeOffset = 0;
        PageLineCount = 0;
    }

    // Writes the lines as the renderer does for a live page: flags and voice
    // ahead into the ring, the text into the page, `units` line units each.
    static void WritePage(const std::vector<std::string>& lines, u8 kind = 0, s32 voice = 0, s32 units = 1) {
        NewPage();
        for (const std::string& text : lines) {
            const s32 line = PageBuffer.currentLine;
            PageBuffer.kinds[line] = kind;
            WriteAheadLineWords(line, MakeLineFlags(line == 0 ? 1 : 0, kind), voice);
            AppendToPageLine(text.data(), text.size());
            EndPageLine();
            PageLineCount += units;
        }
    }

    static std::string Ring(s32 slot) {
        return BacklogRing.lines[slot] != nullptr ? std::string(BacklogRing.text[slot]) : std::string("(null)");
    }

    testing::EngineEnv env;
};

TEST_F(PageBufferTest, CommitFillsSlotsFromTheWriteIndexAcrossTheWrap) {
    BacklogWriteIndex = 1022;
    std::strcpy(BacklogRing.text[2], "stale");
    BacklogRing.lines[2] = BacklogRing.text[2];
    BacklogRing.flags[2] = kLinePageStart;
    WritePage({"one", "two", "three", "four"}, 0, 8);
    CommitPageToBacklog(platform::kNoWindow);
    EXPECT_EQ(Ring(1022), "one");
    EXPECT_EQ(Ring(1023), "two");
    EXPECT_EQ(Ring(0), "three");
    EXPECT_EQ(Ring(1), "four");
    EXPECT_EQ(BacklogWriteIndex, 2);
    EXPECT_EQ(Ring(2), "(null)");  // the end mark
    EXPECT_EQ(BacklogRing.flags[2], 0u);
    EXPECT_EQ(BacklogRing.flags[1022] & kLinePageStart, kLinePageStart);
    EXPECT_EQ(BacklogRing.flags[1023] & kLinePageStart, 0u);
    EXPECT_EQ(BacklogRing.voices[1022], 8);
}

TEST_F(PageBufferTest, EmptyLinesAndStaleLinesAreNotLogged) {
    WritePage({"a", "", "b"});
    CommitPageToBacklog(platform::kNoWindow);
    EXPECT_EQ(BacklogWriteIndex, 2);
    EXPECT_EQ(Ring(0), "a");
    EXPECT_EQ(Ring(1), "b");

    // Four lines, then a page of two lines at one of the large sizes: the
    // line units say 4, but only the two lines written are this page's.
    WritePage({"w", "x", "y", "z"});
    WritePage({"big1", "big2"}, 0, 0, 2);
    ASSERT_EQ(PageLineCount, 4);
    CommitPageToBacklog(platform::kNoWindow);
    EXPECT_EQ(BacklogWriteIndex, 4);
    EXPECT_EQ(Ring(2), "big1");
    EXPECT_EQ(Ring(3), "big2");
}

TEST_F(PageBufferTest, MarkedPageShownTwiceIsLoggedOnce) {
    struct Case {
        u8 kind;
        s32 logged;  // write index after the same page twice
    };
    for (const Case& c : {Case{2, 2}, Case{0, 4}}) {
        SCOPED_TRACE(c.kind);
        ResetPageBufferAndBacklog();
        WritePage({"same", "page"}, c.kind);
        CommitPageToBacklog(platform::kNoWindow);
        WritePage({"same", "page"}, c.kind);
        CommitPageToBacklog(platform::kNoWindow);
        EXPECT_EQ(BacklogWriteIndex, c.logged);
    }
    // A different marked page is logged.
    WritePage({"other"}, 2);
    CommitPageToBacklog(platform::kNoWindow);
    EXPECT_EQ(BacklogWriteIndex, 5);
}

TEST_F(PageBufferTest, NothingIsLoggedInASystemScreenOrAChoiceWaitUnlessForced) {
    WritePage({"text"});
    struct Case {
        const char* name;
        s32 system, menu, skip;
        s32 plain, forced;
    };
    const Case cases[] = {
        {"story", 0, 0, 0, 1, 1},
        {"system screen", 1, 0, 0, 0, 0},
        {"choice menu waits", 0, 1, 0, 0, 1},
        {"page behind a system screen", 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemScreenActive = c.system;
        MenuWaitState = c.menu;
        SkipNextPageLog = c.skip;
        EXPECT_EQ(ShouldLogPage(0), c.plain);
        EXPECT_EQ(ShouldLogPage(1), c.forced);
    }
    // A commit outside a system screen forgets the skip; inside it keeps it.
    SystemScreenActive = 1;
    SkipNextPageLog = 1;
    CommitPageToBacklog(platform::kNoWindow);
    EXPECT_EQ(SkipNextPageLog, 1);
    SystemScreenActive = 0;
    MenuWaitState = 0;
    CommitPageToBacklog(platform::kNoWindow);
    EXPECT_EQ(SkipNextPageLog, 0);
    EXPECT_EQ(BacklogWriteIndex, 0);
    PageLineCount = 0;
    EXPECT_EQ(ShouldLogPage(1), 0);  // an empty page
}

TEST_F(PageBufferTest, FindPageStartAtBothEnds) {
    WritePage({"a1", "a2"});
    CommitPageToBacklog(platform::kNoWindow);
    WritePage({"b1", "b2"});
    CommitPageToBacklog(platform::kNoWindow);
    ASSERT_EQ(BacklogWriteIndex, 4);
    EXPECT_EQ(FindPageStart(0, 0), -1);  // nothing before the oldest page
    EXPECT_EQ(FindPageStart(2, 0), 0);
    EXPECT_EQ(FindPageStart(3, 0), 2);
    EXPECT_EQ(FindPageStart(0, 1), 2);
    EXPECT_EQ(FindPageStart(2, 1), 4);   // forward from the newest: the write index
    EXPECT_EQ(FindPageStart(4, 1), -1);  // forward from the write index itself
    EXPECT_EQ(FindPageStart(1024, 0), -1);
}

TEST_F(PageBufferTest, PageNotLoggedLeavesTheRingAsItWas) {
    // A full ring: the slots after the write index hold the oldest lines.
    BacklogWriteIndex = 10;
    for (s32 slot : {11, 12}) {
        std::strcpy(BacklogRing.text[slot], "oldest");
        BacklogRing.lines[slot] = BacklogRing.text[slot];
        BacklogRing.flags[slot] = slot == 11 ? kLinePageStart : 0;
        BacklogRing.voices[slot] = 5;
    }
    SystemScreenActive = 1;
    WritePage({"x", "y", "z"}, 0, 9);
    EXPECT_EQ(BacklogRing.voices[11], 9);  // written ahead while the page shows
    CommitPageToBacklog(platform::kNoWindow);
    EXPECT_EQ(BacklogWriteIndex, 10);
    EXPECT_EQ(BacklogRing.flags[11], kLinePageStart);
    EXPECT_EQ(BacklogRing.flags[12], 0u);
    EXPECT_EQ(BacklogRing.voices[11], 5);
    EXPECT_EQ(BacklogRing.voices[12], 5);
    EXPECT_EQ(FindPageStart(13, 0), 11);
}

TEST_F(PageBufferTest, PageLineHoldsAtMost195BytesOnACharacterBoundary) {
    NewPage();
    std::string long_line;
    for (int i = 0; i < 100; ++i) long_line += "\x82\xA0";  // あ
    for (size_t i = 0; i < long_line.size(); i += 2) AppendToPageLine(long_line.data() + i, 2);
    AppendToPageLine("a", 1);  // would fit, but the line is already cut
    EndPageLine();
    EXPECT_EQ(std::strlen(PageBuffer.text[0]), 194u);
    EXPECT_EQ(std::string(PageBuffer.text[0]), long_line.substr(0, 194));
}

TEST_F(PageBufferTest, SnapshotBlockRoundTripsInItsOrder) {
    WritePage({"first", "second"}, 2, 4);
    CommitPageToBacklog(platform::kNoWindow);
    WritePage({"on the page"}, 1, 7);
    std::vector<u8> block(kSnapshotPageLogSize, 0xEE);
    WritePageLogSnapshot(block.data());
    // The block sits at 0x17E of a game snapshot; the write index at 0x64580.
    EXPECT_EQ(kSnapshotWriteIndexOffset + 0x17E, 0x64580u);
    EXPECT_EQ(ReadS32(block.data() + kSnapshotWriteIndexOffset), 2);
    EXPECT_EQ(ReadU32(block.data() + kSnapshotRingFlagsOffset), kLinePageStart | kLineMarkedKind);
    EXPECT_EQ(ReadS32(block.data() + kSnapshotRingVoicesOffset + 2 * 4), 7);  // ahead of the write index
    EXPECT_EQ(block[kSnapshotRingKindsOffset + 1], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + kSnapshotRingTextOffset + 196), "second");

    ResetPageBufferAndBacklog();
    ASSERT_EQ(ReadPageLogSnapshot(block.data()), 1);
    EXPECT_EQ(BacklogWriteIndex, 2);
    EXPECT_EQ(PageRingIndex, 2);
    EXPECT_EQ(PageBuffer.currentLine, 0);
    EXPECT_EQ(Ring(0), "first");
    EXPECT_EQ(Ring(1), "second");
    EXPECT_EQ(std::string(PageBuffer.lines[0]), "on the page");
    EXPECT_EQ(BacklogRing.voices[0], 4);
    EXPECT_EQ(BacklogRing.flags[1], kLineMarkedKind);
    EXPECT_EQ(BacklogRing.kinds[0], 2);
}

TEST_F(PageBufferTest, BadSnapshotsAreRepairedOrRefused) {
    std::vector<u8> block(kSnapshotPageLogSize, 0);
    WriteS32(block.data() + kSnapshotWriteIndexOffset, 3);
    // A line without its zero, and text in the slot that ends the log.
    std::memset(block.data() + kSnapshotRingTextOffset, 'x', 196);
    std::memset(block.data() + kSnapshotRingTextOffset + 3 * 196, 'y', 10);
    std::memset(block.data() + kSnapshotPageTextOffset + 5 * 196, 'z', 196);
    ASSERT_EQ(ReadPageLogSnapshot(block.data()), 1);
    EXPECT_EQ(std::strlen(BacklogRing.text[0]), 195u);
    EXPECT_EQ(std::strlen(PageBuffer.text[5]), 195u);
    EXPECT_EQ(BacklogRing.text[3][0], '\0');
    EXPECT_EQ(FindPageStart(3, 1), -1);

    for (s32 bad : {1024, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(bad);
        WriteS32(block.data() + kSnapshotWriteIndexOffset, bad);
        std::memset(block.data() + kSnapshotRingTextOffset, 'q', 10);
        EXPECT_EQ(ReadPageLogSnapshot(block.data()), 0);
        EXPECT_EQ(BacklogWriteIndex, 3);
        EXPECT_EQ(BacklogRing.text[0][0], 'x');
    }
}

}  // namespace
}  // namespace velmora
