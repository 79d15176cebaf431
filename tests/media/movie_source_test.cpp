// The movie memory source: its windows down an archive entry, read against
// the file's own bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/files.h"
#include "frame/settings.h"
#include "media/movie_source.h"
#include "media/movies.h"
#include "support/archive_writer.h"
#include "support/engine_env.h"
#include "support/movie_maker.h"

namespace velmora {
namespace {

using testing::EngineEnv;
// Writes a small archive of pseudo-random movie bytes, opens an entry as a CMemStream and checks
// what comes back against the bytes kept in data_. The fixture owns the stream and the file
// handle; Open fills both and ReadAt does the seek, read and compare that most of the tests build
// on. The tests go on to window positions, the end of the stream, failed file reads, refused
// entries and the reader on top of the stream.
constexpr s64 MiB = 1048576;

std::vector<u8> Pattern(size_t n, u32 seed) {
    std::vector<u8> v(n);
    std::mt19937 rng(seed);
    for (u8& b : v) b = static_cast<u8>(rng());
    return v;
}

class MovieSourceTest : public ::testing::Test {
protected:
    // Points the global data folder at this test's own folder, where Open writes mall00.dat, so it
    // must be set before a movie is opened.
    MovieSourceTest() { CopyText(DataFolder, sizeof DataFolder, env_.game_folder().c_str()); }
    // The stream goes before the file it was created on, and both go while env_ still exists,
    // since members are destroyed after this body.
    ~MovieSourceTest() override {
        delete stream_;
        if (file_ != kInvalidGameFile) CloseGameFile(file_);
    }

    // Movie 1 of mall00 holds `bytes` bytes of stream after its head (movie 0
    // comes before it, so the entry does not start the file).
    void Open(size_t bytes) {
        // Seeding by size gives each length its own repeatable bytes.
        data_ = Pattern(bytes, static_cast<u32>(bytes));
        testing::ArchiveWriter archive;
        archive.Add(testing::MovieEntry(Pattern(1000, 1)));
        archive.Add(testing::MovieEntry(data_));
        ASSERT_TRUE(archive.WriteTo(env_.game_folder() + "/mall00.dat"));
        ASSERT_EQ(OpenMovieEntry(platform::kNoWindow, 1, 0, &file_), 1);
        stream_ = CreateMemStream(platform::kNoWindow, 0, file_);
        ASSERT_NE(stream_, nullptr);
    }

    // Reads `count` at `at` and checks the bytes against the file's.
    void ReadAt(s64 at, u32 count, u32 expect) {
        // The 16 spare bytes keep got[n] inside the buffer even for a full read, so the marker
        // after the last byte can be checked.
        std::vector<u8> got(count + 16, 0xEE);
        u32 n = 0;
        ASSERT_EQ(stream_->SetPointer(at), kStreamOk);
        ASSERT_EQ(stream_->Read(got.data(), count, 1, &n), kStreamOk);
        ASSERT_EQ(n, expect) << "at " << at;
        for (u32 i = 0; i < n; ++i) ASSERT_EQ(got[i], data_[at + i]) << "byte " << at + i;
        EXPECT_EQ(got[n], 0xEE) << "nothing past the bytes read";
    }

    EngineEnv env_;
    std::vector<u8> data_;
    GameFile file_ = kInvalidGameFile;
    CMemStream* stream_ = nullptr;
};

TEST_F(MovieSourceTest, WindowsFollowTheReads) {
    struct Case {
        const char* what;
        size_t bytes;
        std::vector<std::pair<s64, u32>> reads;  // at, count
        s64 w0_start, w0_end, w1_start, w1_end;
        s32 current;
    };
    const s64 W = kMovieWindowBytes;
    // The positions in MiB assume 2 MiB windows. Reading 3 MiB from 1 MiB starts with windows at
    // 0-2 and 2-4: window 0 gives 1 MiB, the move to window 1 refills window 0 with 4-6, and
    // window 1 gives the rest and stays current.
    const std::vector<Case> cases = {
        {"a 1,000,000-byte entry: window 1 empty", 1000000, {}, 0, 1000000, 1000000, 1000000, 0},
        {"a read at a window's end comes from the other", 5 * MiB, {{W, 100}}, 4 * MiB, 5 * MiB, W, 2 * W, 1},
        {"3 MiB from 1 MiB of 10 MiB", 10 * MiB, {{MiB, 3 * MiB}}, 4 * MiB, 6 * MiB, W, 2 * W, 1},
        {"the last 100 bytes, then the start: both reposition", 10 * MiB,
         {{10 * MiB - 100, 100}, {0, 100}}, 0, W, W, 2 * W, 0},
        {"a request past the rest plus a window is served in pieces", 10 * MiB, {{MiB, 6 * MiB}},
         8 * MiB, 10 * MiB, 6 * MiB, 8 * MiB, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete stream_;
        // Clearing both members keeps the destructor from releasing them twice if Open stops
        // early.
        stream_ = nullptr;
        if (file_ != kInvalidGameFile) CloseGameFile(file_);
        file_ = kInvalidGameFile;
        Open(c.bytes);
        for (auto [at, count] : c.reads) ReadAt(at, count, count);
        EXPECT_EQ(stream_->WindowStart(0), c.w0_start);
        EXPECT_EQ(stream_->WindowEnd(0), c.w0_end);
        EXPECT_EQ(stream_->WindowStart(1), c.w1_start);
        EXPECT_EQ(stream_->WindowEnd(1), c.w1_end);
        EXPECT_EQ(stream_->Current(), c.current);
    }
}

TEST_F(MovieSourceTest, PointerSizeAndTheEnd) {
    Open(1000000);
    env_->Advance(1);
    s64 available = 0;
    EXPECT_EQ(stream_->Size(&available), 1000000);
    EXPECT_EQ(available, 1000000) << "the unlimited rate makes all of it available";
    EXPECT_EQ(stream_->Alignment(), 1u);
    EXPECT_EQ(stream_->SetPointer(1000000), kStreamOk);
    u8 byte = 0;
    // A nonzero start shows that Read itself writes the 0 at the end of the stream.
    u32 n = 99;
    EXPECT_EQ(stream_->Read(&byte, 1, 1, &n), kStreamOk);
    EXPECT_EQ(n, 0u);
    // Seeking to the length is allowed, one past it is not, and a refused seek leaves the position
    // alone.
    EXPECT_EQ(stream_->SetPointer(1000001), kStreamFalse);
    EXPECT_EQ(stream_->SetPointer(-1), kStreamFalse);
    EXPECT_EQ(stream_->Position(), 1000000);
    ReadAt(999990, 100, 10);  // cut at the end
}

TEST_F(MovieSourceTest, RandomReadsMatchTheFile) {
    Open(9 * MiB + 12345);
    std::mt19937 rng(7);
    for (s32 i = 0; i < 300; ++i) {
        const s64 at = rng() % data_.size();
        const u32 count = rng() % 3 == 0 ? rng() % (5 * MiB) : rng() % 70000;
        // A read is cut at the end: from 9,449,000 in this 9,449,529-byte stream, a request for
        // 60,000 gives 529.
        const u32 expect = static_cast<u32>(std::min<s64>(count, static_cast<s64>(data_.size()) - at));
        ReadAt(at, count, expect);
        // An ASSERT inside ReadAt only leaves ReadAt, so the loop has to stop itself.
        if (HasFatalFailure()) return;
        // Neither window passes the length.
        EXPECT_LE(stream_->WindowEnd(0), stream_->Length());
        EXPECT_LE(stream_->WindowEnd(1), stream_->Length());
    }
}

TEST_F(MovieSourceTest, ReadFailuresAreErrorsNotStaleBytes) {
    Open(10 * MiB);
    // Loads the windows while reads still work, so the failing read below has good bytes to start
    // from.
    ReadAt(0, 1000, 1000);
    SetFileFailuresForTest(kFailRead);
    std::vector<u8> got(3 * MiB);
    u32 n = 0;
    // Crossing into window 1 refills window 0: that read fails.
    ASSERT_EQ(stream_->SetPointer(MiB), kStreamOk);
    EXPECT_EQ(stream_->Read(got.data(), 3 * MiB, 1, &n), kStreamFailed);
    // A reposition fails too, serving nothing.
    ASSERT_EQ(stream_->SetPointer(8 * MiB), kStreamOk);
    EXPECT_EQ(stream_->Read(got.data(), 100, 1, &n), kStreamFailed);
    EXPECT_EQ(n, 0u);
    SetFileFailuresForTest(0);
    // Afterwards every byte is the file's again.
    ReadAt(4 * MiB, 100000, 100000);
    // These reads revisit the spans whose loads failed, at 4 and 8 MiB; a window marked as filled
    // despite the failure would give wrong bytes here.
    ReadAt(8 * MiB, 100, 100);
    ReadAt(MiB, 3 * MiB, 3 * MiB);
}

TEST_F(MovieSourceTest, EntriesThatHoldNoStreamAreRefused) {
    testing::ArchiveWriter archive;
    archive.Add(std::vector<u8>{1, 2, 3});  // shorter than the head
    archive.Add(testing::MovieEntry({}));   // a head alone: an empty stream
    ASSERT_TRUE(archive.WriteTo(env_.game_folder() + "/mall00.dat"));
    GameFile f = kInvalidGameFile;
    EXPECT_EQ(OpenMovieEntry(platform::kNoWindow, 0, 0, &f), 0);
    EXPECT_EQ(OpenMovieEntry(platform::kNoWindow, 3, 0, &f), 0) << "no such entry";
    EXPECT_EQ(OpenMovieEntry(platform::kNoWindow, 4, 0, &f), 0) << "no such archive";
    EXPECT_EQ(OpenMovieEntry(platform::kNoWindow, -1, 0, &f), 0);
    ASSERT_EQ(OpenMovieEntry(platform::kNoWindow, 1, 0, &f), 1);
    // The length leaves out the head, so an entry of only a head opens with length 0.
    EXPECT_EQ(MovieSourceSlots[0].length, 0);
    // This handle is local, so the fixture's destructor does not close it.
    CloseGameFile(f);
}

TEST_F(MovieSourceTest, ReaderOffersTheStreamAndFailedAllocationsAreFatal) {
    Open(300000);
    CMemReader* reader = CreateMemReader(platform::kNoWindow, stream_);
    ASSERT_NE(reader, nullptr);
    // The reader starts with no references: this one makes the count 1, and the Release below
    // brings it to 0. The fixture still deletes stream_ afterwards, so the reader must not.
    reader->AddRef();
    EXPECT_STREQ(reader->MediaSubtype(), platform::kMediaSubtypeMpeg1System);
    EXPECT_EQ(reader->Length(), 300000);
    u8 bytes[64];
    // Only 10 bytes remain after 299,990, so the count is cut; a start beyond the length gives -1
    // instead.
    EXPECT_EQ(reader->ReadAt(299990, bytes, 64), 10);
    EXPECT_EQ(bytes[0], data_[299990]);
    EXPECT_EQ(reader->ReadAt(300001, bytes, 64), -1);
    EXPECT_EQ(reader->Release(), 0u);

    // With this allocation made to fail, CreateMemStream returns null and the error text lands in
    // the message boxes env_ records.
    FailMovieSourceAllocationForTest(true, false);
    EXPECT_EQ(CreateMemStream(platform::kNoWindow, 0, file_), nullptr);
    ASSERT_FALSE(env_->Boxes().empty());
    EXPECT_NE(env_->Boxes().back().request.text_utf8.find("fail to create CMemStream"), std::string::npos);
}

}  // namespace
}  // namespace velmora
