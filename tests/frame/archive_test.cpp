/*
 * Builds small archives on disk, reads them back through the engine's archive functions and
 * compares the result with the bytes that went in. The fixture points the global DataFolder at the
 * test environment's game folder, so files written by native path are found again by engine path.
 * Results come back partly as return values and partly through globals: ArchiveEntryBuffer for the
 * bytes read, EngineState after a read error, VariableWords for the seen marks. Message boxes are
 * recorded by the environment and keep adding up within a test, so the loops compare counts from
 * before and after a call.
 */
#include "frame/archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/image.h"
#include "script/variables.h"
#include "support/archive_writer.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

using testing::ArchiveWriter;
using testing::Bytes;
using testing::EntryWithHead;
using testing::LzssEntry;
using testing::StoredEntry;

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seen marks live in global variable words, and some tests count the non-zero ones, so
        // each test has to begin with none set.
        ResetVariables();
        std::string folder = Utf8ToSjis(env_.game_folder());
        // Engine paths are Shift-JIS while the environment gives UTF-8, hence the conversion
        // before the copy. Put, PutBytes and the path checks build on this folder, so it must be
        // set before any of them run.
        CopyText(DataFolder, sizeof DataFolder, folder.c_str());
    }
    void TearDown() override { ResetVariables(); }

    // Writes the archive into the game folder; returns its engine path.
    std::string Put(const char* name, const ArchiveWriter& w) {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(w.WriteTo(env_.game_folder() + "/" + name));
        return std::string(DataFolder) + "\\" + name;
    }
    std::string PutBytes(const char* name, const std::vector<u8>& bytes) {
        EXPECT_TRUE(testing::WriteNativeFile(env_.game_folder() + "/" + name, bytes));
        return std::string(DataFolder) + "\\" + name;
    }
    // The bytes ReadArchiveEntry left, or "<none>".
    std::string Read(const std::string& path, s32 entry) {
        u32 n = ReadArchiveEntry(platform::kNoWindow, path.c_str(), entry);
        if (n == 0) return "<none>";
        return std::string(reinterpret_cast<const char*>(ArchiveEntryBuffer), n);
    }
    size_t Boxes() { return env_->Boxes().size(); }
    // Needs at least one box to have been shown; check Boxes() with an ASSERT first.
    std::string LastBoxText() { return Utf8ToSjis(env_->Boxes().back().request.text_utf8); }
    // Read-error boxes among those shown from box `from` on.
    size_t ReadErrorsSince(size_t from) {
        std::string text = Utf8ToSjis("ファイルリードエラー");
        size_t n = 0;
        for (size_t i = from; i < env_->Boxes().size(); ++i) {
            // The comparison yields 0 or 1, so a box counts once even if the text occurs in it
            // twice.
            n += Utf8ToSjis(env_->Boxes()[i].request.text_utf8).find(text) != std::string::npos;
        }
        return n;
    }

    // Built anew with the fixture for each test and ready before SetUp, which asks it for the game
    // folder.
    testing::EngineEnv env_;
};

// An alias entry reads as the nearest real entry before it: with abc, alias, alias, defgh, entries
// 0 to 2 all give "abc" and entry 3 gives "defgh". An alias with nothing before it gives nothing.
TEST_F(ArchiveTest, LookupFollowsSizesAndAliases) {
    ArchiveWriter w;
    w.Add(Bytes("abc"));
    w.AddAlias();
    w.AddAlias();
    w.Add(Bytes("defgh"));
    std::string path = Put("a.dat", w);

    ArchiveWriter leading_alias;
    leading_alias.AddAlias();
    leading_alias.Add(Bytes("wxyz"));
    std::string leading = Put("b.dat", leading_alias);

    struct Case {
        const std::string* path;
        s32 entry;
        const char* result;
    };
    const Case cases[] = {
        {&path, 0, "abc"},  {&path, 1, "abc"},   {&path, 2, "abc"},       {&path, 3, "defgh"},
        {&path, 4, "<none>"}, {&path, -1, "<none>"}, {&leading, 0, "<none>"}, {&leading, 1, "wxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Read(*c.path, c.entry), c.result);
    }
    // Entry numbers out of range and the leading alias fail quietly, without a message to the
    // player.
    EXPECT_EQ(Boxes(), 0u);
}

TEST_F(ArchiveTest, DamagedTablesFindNothingAndAllocateNothing) {
    ArchiveWriter cut;  // claims 1000 entries, holds two
    cut.Add(Bytes("ab"));
    cut.Add(Bytes("cd"));
    cut.SetCount(1000);

    ArchiveWriter past_end;
    past_end.Add(Bytes("ab"));
    past_end.Add(Bytes("cd"));
    std::vector<u8> past = past_end.Build();
    // Dropping the last byte leaves one of the two bytes of "cd", while the table still claims
    // both. Entry 0 stays intact and is read further down.
    past.resize(past.size() - 1);  // entry 1 runs past the end

    ArchiveWriter negative;
    negative.Add(Bytes("ab"));
    negative.SetCount(-5);

    struct Case {
        const char* what;
        std::vector<u8> file;
        s32 entry;
    };
    const Case cases[] = {
        {"table cut by the end of the file", cut.Build(), 1},
        {"entry past the end", past, 1},
        {"negative count", negative.Build(), 0},
        {"entry number past the count", past_end.Build(), 2},
        {"negative entry number", past_end.Build(), -1},
        {"shorter than a count", {1, 0}, 0},
        {"empty file", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A buffer left by an earlier case would spoil the null check below, so the archive state
        // is cleared before each file.
        ResetArchiveState();
        std::string path = PutBytes("d.dat", c.file);
        EXPECT_EQ(Read(path, c.entry), "<none>");
        EXPECT_EQ(ArchiveEntryBuffer, nullptr);
    }
    // Damage to one entry does not cost the others: the file cut inside entry 1 still gives entry
    // 0.
    EXPECT_EQ(Read(PutBytes("d.dat", past), 0), "ab");
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(EngineState, 0);
}

TEST_F(ArchiveTest, MissingArchiveAsksForTheDiscUntilCancel) {
    // The answer has to be queued before the read, since the box comes up during it. One box in
    // total means that Cancel ends the asking.
    env_->QueueBoxAnswer(platform::IDCANCEL);
    EXPECT_EQ(Read(std::string(DataFolder) + "\\none.dat", 0), "<none>");
    EXPECT_EQ(Boxes(), 1u);
}

struct DecodeCase {
    const char* what;
    // The whole entry, head included, as it would lie in an archive.
    std::vector<u8> raw;
    bool ok;
    std::string result;
};

TEST_F(ArchiveTest, DecodeEntryChecksTheHeadBeforeAllocating) {
    std::vector<u8> data = Bytes("hello hello hello hello");
    std::vector<u8> packed = LzssEntry(data);
    // The head still promises the full length, so the shortage can only show once decoding reaches
    // the end of the input.
    std::vector<u8> truncated(packed.begin(), packed.end() - 3);
    // Only flags 0x00 and 0x01 decode here. A stored entry must state exactly its payload size:
    // for the three bytes "abc", both 4 and 2 are refused. A length of 0 is valid for either kind
    // and gives an empty result.
    const DecodeCase cases[] = {
        {"stored", StoredEntry(data), true, "hello hello hello hello"},
        {"compressed", packed, true, "hello hello hello hello"},
        {"compressed, length 0", EntryWithHead(0x01, 0, {}), true, ""},
        {"stored, empty", EntryWithHead(0x00, 0, {}), true, ""},
        {"kind 0x02", EntryWithHead(0x02, 3, Bytes("abc")), false, ""},
        {"kind 0x04", EntryWithHead(0x04, 3, Bytes("abc")), false, ""},
        {"picture 0x08", EntryWithHead(0x08, 3, Bytes("abc")), false, ""},
        {"picture 0x10", EntryWithHead(0x10, 3, Bytes("abc")), false, ""},
        {"picture and compressed 0x09", EntryWithHead(0x09, 3, Bytes("abc")), false, ""},
        {"4-byte entry", {0, 0, 3, 0}, false, ""},
        {"stored length above the payload", EntryWithHead(0x00, 4, Bytes("abc")), false, ""},
        {"stored length below the payload", EntryWithHead(0x00, 2, Bytes("abc")), false, ""},
        {"compressed length 0xFFFFFFFF", EntryWithHead(0x01, 0xFFFFFFFFu, Bytes("abc")), false, ""},
        {"compressed input runs out", truncated, false, ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A rejected case leaves 3 behind, which would let the next rejected case pass its state
        // check without having set anything.
        EngineState = 0;
        size_t boxes = Boxes();
        u8* out = nullptr;
        // A junk value, so the cases of length 0 pass only if the function really writes the
        // length.
        u32 length = 12345;
        s32 ok = DecodeArchiveEntry(platform::kNoWindow, &out, &length, c.raw.data(), static_cast<u32>(c.raw.size()));
        EXPECT_EQ(ok, c.ok ? 1 : 0);
        if (c.ok) {
            ASSERT_EQ(length, c.result.size());
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), length), c.result);
            EXPECT_EQ(Boxes(), boxes);
        } else {
            EXPECT_EQ(Boxes(), boxes + 1);
            EXPECT_EQ(ReadErrorsSince(boxes), 1u);
            EXPECT_EQ(EngineState, 3);
            // Rejected before anything was allocated, except a stream that
            // only turned out short while decoding.
            if (std::strcmp(c.what, "compressed input runs out") != 0) {
                EXPECT_EQ(out, nullptr);
            }
        }
        // The decoded buffer belongs to the caller. Freeing null is harmless, and the truncated
        // stream may have left a buffer even though it failed.
        std::free(out);
    }
}

TEST_F(ArchiveTest, LoadEntryGrowsTheCallersBuffer) {
    std::vector<u8> big(100000);
    // Gives runs of 42 or 43 equal bytes, with the value wrapping past 255 several times, so the
    // data packs well but is not uniform.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<u8>(i * 7 / 300);
    ArchiveWriter w;
    w.Add(StoredEntry(Bytes("xy")));
    w.Add(LzssEntry(big));
    std::string path = Put("c.dat", w);
    // Far too small for the 100000 bytes to come. It is passed by address because growing it may
    // move it, and it comes from malloc to match the free at the end.
    u8* out = static_cast<u8*>(std::malloc(4));
    u32 length = 0;
    ASSERT_EQ(LoadArchiveEntry(platform::kNoWindow, &out, &length, path.c_str(), 1), 1);
    ASSERT_EQ(length, big.size());
    EXPECT_EQ(std::memcmp(out, big.data(), big.size()), 0);
    // After a failed load the pointer must still be one the caller can free, once.
    EXPECT_EQ(LoadArchiveEntry(platform::kNoWindow, &out, &length, path.c_str(), 5), 0);
    std::free(out);
}

// Pictures go to the PNG decoder whatever else their flags say; every other
// entry is a read error.
TEST_F(ArchiveTest, LoadImageTakesOnlyPictureEntries) {
    struct Case {
        u16 flags;
        bool picture;
    };
    // 0x09 carries the compressed bit as well as a picture bit and still counts as a picture,
    // though DecodeArchiveEntry refuses the same flags.
    const Case cases[] = {{0x00, false}, {0x01, false}, {0x02, false}, {0x04, false},
                          {0x08, true},  {0x10, true},  {0x09, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EngineState = 0;
        ArchiveWriter w;
        // Four bytes are only the start of a PNG signature, so no real picture can come out. For
        // picture flags the result is therefore left unchecked, and the absence of a read error
        // shows which way the entry went.
        w.Add(EntryWithHead(c.flags, 4, Bytes("\x89PNG")));
        std::string path = Put("p.dat", w);
        size_t boxes = Boxes();
        Image image;
        s32 ok = LoadArchiveImage(platform::kNoWindow, &image, path.c_str(), 0);
        if (!c.picture) {
            EXPECT_EQ(ok, 0);
        }
        EXPECT_EQ(ReadErrorsSince(boxes), c.picture ? 0u : 1u);
    }
    // A missing entry stops before any decoding.
    EngineState = 0;
    size_t boxes = Boxes();
    Image image;
    EXPECT_EQ(LoadArchiveImage(platform::kNoWindow, &image, Put("p.dat", ArchiveWriter()).c_str(), 0), 0);
    EXPECT_EQ(Boxes(), boxes);
}

TEST_F(ArchiveTest, PictureNumbersMapToFilesAndEntries) {
    struct Case {
        s32 id;
        const char* file;
        s32 entry;
    };
    // The first two files take 1000 pictures each, but gall2.dat takes 1024: 3023 is its entry
    // 1023, and 3024 starts gall3.dat.
    const Case cases[] = {{0, "gall0.dat", 0},       {999, "gall0.dat", 999},  {1000, "gall1.dat", 0},
                          {1999, "gall1.dat", 999},  {2000, "gall2.dat", 0},   {3023, "gall2.dat", 1023},
                          {3024, "gall3.dat", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetArchiveEntryIndex(c.id), c.entry);
        EXPECT_EQ(std::string(FormatCgArchivePath(platform::kNoWindow, c.id, 0)),
                  std::string(DataFolder) + "\\" + c.file);
        std::string parts = c.file;
        // The parts archives follow the same numbering under another first letter, so gall2.dat
        // becomes pall2.dat.
        parts[0] = 'p';
        EXPECT_EQ(std::string(FormatPartsArchivePath(platform::kNoWindow, c.id)), std::string(DataFolder) + "\\" + parts);
    }
    EXPECT_EQ(std::string(FormatHelpArchivePath()), std::string(DataFolder) + "\\thelp.dat");
    EXPECT_LT(GetArchiveEntryIndex(-1), 0);
    // Picture 2000 was among the cases and would have marked word 100, had the last argument not
    // been 0.
    EXPECT_EQ(VariableWords[100], 0);  // no marks without asking
}

TEST_F(ArchiveTest, SeenMarksCoverTwoPicturesPerBit) {
    struct Case {
        s32 id;
        s32 word;
        u16 bit;
    };
    // Word is 100 + (id - 2000) / 32 and bit is (id - 2000) % 32 / 2. For 5199 the offset is 3199,
    // giving word 100 + 99 = 199 and bit 31 / 2 = 15, the last mark there is.
    const Case cases[] = {{2000, 100, 1u << 0}, {2001, 100, 1u << 0}, {2031, 100, 1u << 15},
                          {2032, 101, 1u << 0}, {5199, 199, 1u << 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ResetVariables();
        FormatCgArchivePath(platform::kNoWindow, c.id, 1);
        EXPECT_EQ(VariableWords[c.word], c.bit);
        u32 total = 0;
        for (s32 w = 0; w < kVariableWordCount; ++w) total += VariableWords[w] != 0;
        // Exactly one word may change, which also catches a mark written to a second place.
        EXPECT_EQ(total, 1u);
    }
    ResetVariables();
    EXPECT_EQ(Boxes(), 0u);
    // One past the last marked picture. The path is still returned, but an error box appears and
    // no word is touched, where the formula would have reached word 200.
    std::string path = FormatCgArchivePath(platform::kNoWindow, 5200, 1);
    EXPECT_EQ(path, std::string(DataFolder) + "\\gall5.dat");
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBoxText(), Utf8ToSjis("ＣＧ[GRP]フラグエラーです。"));
    for (s32 w = 0; w < kVariableWordCount; ++w) EXPECT_EQ(VariableWords[w], 0) << w;
    // Numbers below 2000 have no marks.
    FormatCgArchivePath(platform::kNoWindow, 1999, 1);
    for (s32 w = 0; w < kVariableWordCount; ++w) EXPECT_EQ(VariableWords[w], 0) << w;
}

TEST_F(ArchiveTest, HelpTextIsCutOnCharacters) {
    std::string long_text(194, 'a');
    // With a limit of 196 bytes including the terminator, only 195 bytes of text fit. That would
    // keep the first byte of this two-byte character alone, so the whole character is dropped and
    // 194 bytes remain.
    long_text += Utf8ToSjis("あ");  // bytes 194 and 195: would be cut in half at 195
    long_text += std::string(400, 'b');
    ArchiveWriter w;
    w.Add(StoredEntry(Bytes("short")));
    w.Add(LzssEntry(Bytes(long_text)));
    Put("thelp.dat", w);
    char out[kHelpTextSize + 8];
    // The filler makes a write beyond the limit visible in the eight spare bytes.
    std::memset(out, 'z', sizeof out);
    ASSERT_EQ(LoadHelpText(platform::kNoWindow, 0, out), 1);
    EXPECT_STREQ(out, "short");
    ASSERT_EQ(LoadHelpText(platform::kNoWindow, 1, out), 1);
    EXPECT_EQ(std::string(out), std::string(194, 'a'));
    EXPECT_EQ(out[kHelpTextSize], 'z');  // nothing written past 196 bytes
    // The buffer still holds the long text from the call before, so the empty string shows that a
    // missing entry clears it.
    EXPECT_EQ(LoadHelpText(platform::kNoWindow, 2, out), 0);
    EXPECT_STREQ(out, "");
}

}  // namespace
}  // namespace velmora
