/*
 * Checks file access against a real temporary game folder, along with byte-size text and free disk
 * space. A test first puts files there through the fixture's environment, then opens them by an
 * engine-style Shift-JIS path and passes the handle on to the read, write, seek and close calls.
 * Message boxes go to a headless backend with queued answers, so the number of recorded boxes
 * shows whether an open asked for the disc. Answers must be queued before the open that uses them.
 */
#include "frame/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

// A path that cannot be opened also gives an empty string, so an empty result alone does not prove
// that the file exists.
std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FilesTest : public ::testing::Test {
protected:
    // The engine form of a name in the game folder, with backslashes.
    std::string EnginePath(const std::string& name) { return Utf8ToSjis(env_.game_folder()) + "\\" + name; }
    // The test framework builds a new fixture for each test, so files and recorded boxes do not
    // carry over.
    testing::EngineEnv env_;
};

TEST_F(FilesTest, PathsMatchEveryComponentWithoutCase) {
    ::mkdir((env_.game_folder() + "/Data").c_str(), 0700);
    env_.WriteGameFile("Data/File.DAT", "contents");
    GameFile f = OpenGameFile(EnginePath("DATA\\file.dat").c_str(), kOpenRead, 0);
    ASSERT_NE(f, kInvalidGameFile);
    // Zero filling ends the string: 8 bytes are read into 16, and the string comparison below
    // needs a terminator.
    char buf[16] = {};
    u32 got = 0;
    EXPECT_EQ(ReadGameFile(f, buf, sizeof buf, 0, &got), 1);  // a short read counts
    EXPECT_EQ(got, 8u);
    EXPECT_STREQ(buf, "contents");
    EXPECT_EQ(ReadGameFile(f, buf, sizeof buf, 0), 0);  // nothing left: no message
    EXPECT_EQ(ReadGameFile(f, buf, sizeof buf, 1), 1);  // without the fatal rule: the call's own result
    EXPECT_EQ(CloseGameFile(f), 1);
    EXPECT_TRUE(env_->Boxes().empty());
}

TEST_F(FilesTest, WritingOpensWithoutTruncating) {
    env_.WriteGameFile("save.dat", "0123456789");
    GameFile f = OpenGameFile(EnginePath("SAVE.DAT").c_str(), kOpenWrite, 1);
    ASSERT_NE(f, kInvalidGameFile);
    // Goes in as the number of bytes to write and comes back as the number written.
    u32 n = 3;
    EXPECT_EQ(WriteGameFile(f, "abc", &n), 1);
    EXPECT_EQ(n, 3u);
    CloseGameFile(f);
    // Three bytes replace "012" at offset 0 and the other seven stay; truncation would leave just
    // "abc".
    EXPECT_EQ(ReadNative(env_.game_folder() + "/save.dat"), "abc3456789");

    f = OpenGameFile(EnginePath("new.dat").c_str(), kOpenWrite, 1);
    ASSERT_NE(f, kInvalidGameFile);
    CloseGameFile(f);
    EXPECT_EQ(ReadNative(env_.game_folder() + "/new.dat"), "");

    // The file exists by now, so the refusal comes from the mode value 2, and no box is shown for
    // it.
    EXPECT_EQ(OpenGameFile(EnginePath("save.dat").c_str(), 2, 1), kInvalidGameFile);
    EXPECT_TRUE(env_->Boxes().empty());
}

TEST_F(FilesTest, SeekAndSize) {
    env_.WriteGameFile("s.dat", std::string(1000, 'x'));
    GameFile f = OpenGameFile(EnginePath("s.dat").c_str(), kOpenRead, 1);
    ASSERT_NE(f, kInvalidGameFile);
    EXPECT_EQ(GetGameFileSize(f), 1000);
    EXPECT_EQ(SeekGameFile(f, 100, 0, kSeekBegin), 100);
    EXPECT_EQ(SeekGameFile(f, 50, 0, kSeekCurrent), 150);
    // The two halves join into one signed 64-bit offset: 0xFFFFFFF6 with a high word of -1 is -10,
    // and 1000 - 10 = 990.
    EXPECT_EQ(SeekGameFile(f, static_cast<u32>(-10), -1, kSeekEnd), 990);
    EXPECT_EQ(SeekGameFile(f, 0, 1, kSeekBegin), s64{1} << 32);  // the high word counts
    // Returns from far past the end to a known position, which the failed seek below must leave
    // alone.
    EXPECT_EQ(SeekGameFile(f, 7, 0, kSeekBegin), 7);
    EXPECT_EQ(SeekGameFile(f, 5, 0, 3), -1);  // an unknown origin is an error ...
    EXPECT_EQ(SeekGameFile(f, 0, 0, kSeekCurrent), 7);  // ... and moves nothing
    CloseGameFile(f);
    EXPECT_EQ(GetGameFileSize(kInvalidGameFile), -1);
}

// Answers that create the file before the answer given on box `appear_at`.
class AppearingFileBackend : public platform::HeadlessBackend {
public:
    AppearingFileBackend(std::string path, size_t appear_at) : path_(std::move(path)), appear_at_(appear_at) {}
    s32 ShowMessageBox(const platform::MessageBoxRequest& request) override {
        s32 answer = HeadlessBackend::ShowMessageBox(request);
        // The base call has already recorded this box, so the count includes it. The temporary
        // stream closes at the end of the statement, so the file is complete before the caller
        // gets its answer and tries again.
        if (Boxes().size() == appear_at_) std::ofstream(path_) << "late";
        return answer;
    }

private:
    std::string path_;
    size_t appear_at_;
};

TEST_F(FilesTest, DiscPromptRetriesUntilCancel) {
    env_->QueueBoxAnswer(platform::IDRETRY);
    env_->QueueBoxAnswer(platform::IDRETRY);
    env_->QueueBoxAnswer(platform::IDCANCEL);
    EXPECT_EQ(OpenGameFile(EnginePath("gone.dat").c_str(), kOpenRead, 0), kInvalidGameFile);
    ASSERT_EQ(env_->Boxes().size(), 3u);
    const platform::MessageBoxRequest& box = env_->Boxes()[0].request;
    EXPECT_EQ(Utf8ToSjis(box.text_utf8), Utf8ToSjis("ゲームディスクをセットしてください。"));
    EXPECT_EQ(Utf8ToSjis(box.caption_utf8), std::string(ProductTitle()) + Utf8ToSjis("　警告"));
    // The mask keeps just the button set, so icon and default-button flags do not affect the
    // comparison.
    EXPECT_EQ(box.flags & platform::MB_TYPEMASK, platform::MB_RETRYCANCEL);

    // Without the prompt, or for writing, no box.
    EXPECT_EQ(OpenGameFile(EnginePath("gone.dat").c_str(), kOpenRead, 1), kInvalidGameFile);
    EXPECT_EQ(env_->Boxes().size(), 3u);
}

TEST_F(FilesTest, DiscPromptEndsWhenTheFileAppears) {
    AppearingFileBackend backend(env_.game_folder() + "/late.dat", 2);
    platform::SetBackend(&backend);
    backend.QueueBoxAnswer(platform::IDRETRY);
    backend.QueueBoxAnswer(platform::IDRETRY);
    // Left unused when the second retry finds the file; otherwise it ends the prompting at a third
    // box.
    backend.QueueBoxAnswer(platform::IDCANCEL);
    GameFile f = OpenGameFile(EnginePath("late.dat").c_str(), kOpenRead, 0);
    // Restored before the assertion, which may leave the test early while the local backend is
    // about to be destroyed.
    platform::SetBackend(&env_.backend());
    ASSERT_NE(f, kInvalidGameFile);
    EXPECT_EQ(backend.Boxes().size(), 2u);
    CloseGameFile(f);
}

TEST(FormatByteSize, DecimalThresholdsBinaryUnits) {
    struct Case {
        u64 value;
        const char* text;
    };
    // The unit moves up at 1000, but the division is by 1024 and digits are cut, not rounded: 1000
    // / 1024 = 0.976 gives "0.97KB", and 123456789 / 1048576 = 117.7 gives "117MB". Terabytes are
    // the last unit, so the largest value keeps all its digits.
    const Case cases[] = {
        {0, "0B"},           {999, "999B"},           {1000, "0.97KB"},          {10240, "10.0KB"},
        {1048576, "1.00MB"}, {15000000, "14.3MB"},    {123456789, "117MB"},      {1000000000, "0.93GB"},
        {u64{1} << 40, "1.00TB"}, {~u64{0}, "16777215TB"},
    };
    for (const Case& c : cases) {
        char out[32];
        FormatByteSize(c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.value;
    }
    // Room for three characters and the terminator, so "117MB" is cut to "117".
    char small[4];
    FormatByteSize(123456789, small, sizeof small);
    EXPECT_STREQ(small, "117");
}

TEST_F(FilesTest, DiskFreeBytes) {
    u64 free_bytes = 0;
    EXPECT_EQ(GetDiskFreeBytes(Utf8ToSjis(env_.game_folder()).c_str(), &free_bytes), 1);
    EXPECT_GT(free_bytes, 0u);
    EXPECT_EQ(GetDiskFreeBytes(EnginePath("no\\such\\folder").c_str(), &free_bytes), 0);
}

}  // namespace
}  // namespace velmora
