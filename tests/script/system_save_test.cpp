#include "script/system_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/settings.h"
#include "frame/screen_modes.h"
#include "frame/system_info.h"
#include "frame/window_state.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "support/engine_env.h"
#include "text/choice_box.h"
#include "text/hover_hints.h"

namespace velmora {
namespace {

constexpr u32 kRecord = kSystemBlockSize;  // where the settings record starts

// The file as the game lays it out, built field by field.
struct SaveFile {
    std::vector<u8> bytes = std::vector<u8>(kSystemSaveSize, 0);

    void Word(s32 w, u16 v) { WriteU16(&bytes[2 * (w - 100)], v); }
    void ReadBits(s32 i, u16 v) { WriteU16(&bytes[310 + 2 * i], v); }
    void U8(u32 offset, u8 v) { bytes[kRecord + offset] = v; }
    void S16(u32 offset, s16 v) { WriteS16(&bytes[kRecord + offset], v); }
    void U32(u32 offset, u32 v) { WriteU32(&bytes[kRecord + offset], v); }
    void Text(u32 offset, u32 size, const char* text) {
        std::memset(&bytes[kRecord + offset], 0, size);
        std::memcpy(&bytes[kRecord + offset], text, std::strlen(text));
    }
};

// A file with every field set away from its default, and noise in every byte
// of the record that no field covers.
SaveFile SampleFile() {
    SaveFile f;
    for (s32 w = 100; w < 255; ++w) f.Word(w, static_cast<u16>(w * 3 + 7));
    f.Word(226, 0x0004);  // a flag of 160 to 175: the hint setting stays
    f.Word(247, 0x0008);
    f.ReadBits(0, 0x8001);
    f.ReadBits(5 * 128 + 2, 0x0020);
    f.ReadBits(kReadLabelWordCount - 1, 0x1234);
    for (u32 i = 0; i < kConfigRecordSize; ++i) f.U8(i, static_cast<u8>(i * 37 + 11));
    f.S16(0x00, 100), f.S16(0x02, 120), f.S16(0x04, 50), f.S16(0x06, 60);
    f.S16(0x08, 1024), f.S16(0x0A, 768), f.S16(0x0C, 101), f.S16(0x10, 51);
    f.S16(0x1C, 300), f.S16(0x20, -40);
    const u8 bytes[][2] = {
        {0x24, 0}, {0x25, 0}, {0x26, 1}, {0x27, 0}, {0x28, 1}, {0x30, 0}, {0x31, 0}, {0x32, 5},
        {0x33, 0}, {0x34, 0}, {0x35, 1}, {0x36, 0}, {0x37, 6}, {0x38, 0}, {0x39, 1}, {0x3A, 1},
        {0x3B, 2}, {0x3C, 7}, {0x51, 80}, {0x52, 20}, {0x53, 60}, {0x54, 40}, {0x55, 35}, {0x59, 1},
        {0x5A, 0}, {0x5B, 0}, {0x5C, 0}, {0x5D, 1}, {0x5E, 1}, {0x5F, 0}, {0x60, 1},
    };
    for (const auto& b : bytes) f.U8(b[0], b[1]);
    f.U32(0x2C, 0xABCD0123);
    f.Text(0x3D, 20, "xyz");
    f.Text(0x64, 9, "1.23");
    return f;
}

class SystemSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScriptState();
        ResetSystemSaveState();
        ASSERT_EQ(PrepareSaveFolder(), 1);
        folder_ = env_.documents() + "/Orlenk/Velmora";
    }
    void TearDown() override { ResetScriptState(); }

    std::string SavePath() const { return folder_ + "/SAVE00.DAT"; }
    std::string TempPath() const { return folder_ + "/SAVE00.DAT.tmp"; }
    void Put(const std::vector<u8>& bytes, const std::string& path = "") const {
        std::ofstream out(path.empty() ? SavePath() : path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<u8> Get() const {
        std::ifstream in(SavePath(), std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t BoxesSaying(const char* text) {
        return std::count_if(env_->Boxes().begin(), env_->Boxes().end(), [&](const auto& box) {
            return box.request.text_utf8.find(text) != std::string::npos &&
                   box.request.text_utf8.find("SAVE00.DAT") != std::string::npos;
        });
    }

    testing::EngineEnv env_;
    std::string folder_;
};

TEST_F(SystemSaveTest, LoadPutsEveryFieldIntoItsSetting) {
    Put(SampleFile().bytes);
    CopyText(Settings.name, sizeof Settings.name, "abc");
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    EXPECT_TRUE(env_->Boxes().empty());

    EXPECT_EQ(VariableWords[100], 100 * 3 + 7);
    EXPECT_EQ(VariableWords[254], 254 * 3 + 7);
    EXPECT_EQ(ReadLabelBits[0], 0x8001);
    EXPECT_EQ(ReadLabelBits[5 * 128 + 2], 0x0020);
    EXPECT_EQ(ReadLabelBits[kReadLabelWordCount - 1], 0x1234);

    EXPECT_EQ(WindowPosition.x, 100);
    EXPECT_EQ(WindowPosition.y, 50);
    EXPECT_EQ(WindowPosition.copy_x, 101);
    EXPECT_EQ(WindowPosition.copy_y, 51);
    EXPECT_EQ(WindowedPosition, (Point{120, 60}));
    EXPECT_EQ(ChoiceBoxPosition, (Point{300, -40}));

    const SettingValues& s = Settings;
    EXPECT_EQ(HoverHintsEnabled, 0);
    EXPECT_EQ(s.bgm, 0);
    EXPECT_EQ(s.se, 1);
    EXPECT_EQ(s.voice, 0);
    EXPECT_EQ(s.bgv, 1);
    EXPECT_EQ(s.voicechr, 0x0123);
    EXPECT_EQ(s.voice2, 0);
    EXPECT_EQ(s.cd, 0);
    EXPECT_EQ(s.mouse, 5);
    EXPECT_EQ(s.mouseauto, 0);
    EXPECT_EQ(s.hair, 0);
    EXPECT_EQ(ScreenMode, 1);
    EXPECT_EQ(s.logo, 0);
    EXPECT_EQ(s.speed, 6);
    EXPECT_EQ(s.wwait, 0);
    EXPECT_EQ(s.nfcolor, 1);
    EXPECT_EQ(s.ncd, 1);
    EXPECT_EQ(s.hint, 2);
    EXPECT_EQ(s.autolong, 7);
    EXPECT_STREQ(s.name, "abc");  // the record's name is never read
    EXPECT_EQ(s.mastervol, 80);
    EXPECT_EQ(s.messwa, 1);
    EXPECT_EQ(s.bcgeffect, 0);
    EXPECT_EQ(s.m_skip, 0);
    EXPECT_EQ(s.reserved1, 0);
    EXPECT_EQ(s.reserved2, 1);
    EXPECT_EQ(s.namecolour, 1);
    EXPECT_EQ(s.mcolkidoku, 0);
    EXPECT_EQ(s.vcancelstop, 1);
    EXPECT_STREQ(ExeVersionText, "1.23");
    // The effects and background-voice volumes fan out to their groups.
    const s32 volumes[kSoundChannelCount] = {20, 60, 40, 40, 35, 35, 35, 40};
    EXPECT_TRUE(std::equal(std::begin(volumes), std::end(volumes), ChannelVolumes));
    EXPECT_EQ(VariableWords[247], 0x0008);  // hair bit 2 follows the setting (0)
}

TEST_F(SystemSaveTest, WriteGivesBackTheFileItLoaded) {
    SaveFile f = SampleFile();
    Put(f.bytes);
    CopyText(Settings.name, sizeof Settings.name, "abc");
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);

    // Only what the writer itself decides differs: the client size, the high
    // half of the voice mask and the name.
    f.S16(0x08, 800);
    f.S16(0x0A, 600);
    f.U32(0x2C, 0x0123);
    f.Text(0x3D, 20, "abc");
    std::vector<u8> written = Get();
    ASSERT_EQ(written.size(), kSystemSaveSize);
    for (size_t i = 0; i < kSystemSaveSize; ++i) ASSERT_EQ(written[i], f.bytes[i]) << "offset " << i;
    EXPECT_NE(::access(TempPath().c_str(), F_OK), 0);
}

TEST_F(SystemSaveTest, RecordValuesKeepTheRegistryRanges) {
    struct Case {
        u32 offset;
        u8 byte;
        s32* setting;
        s32 expected;
    };
    const Case cases[] = {
        {0x32, 9, &Settings.mouse, 9},          {0x32, 10, &Settings.mouse, 3},
        {0x51, 0xFF, &Settings.mastervol, 100}, {0x52, 101, &ChannelVolumes[0], 30},
        {0x53, 100, &ChannelVolumes[1], 100},   {0x54, 0x80, &ChannelVolumes[7], 50},
        {0x55, 0xC8, &ChannelVolumes[6], 50},   {0x3B, 3, &Settings.hint, 0},
        {0x37, 10, &Settings.speed, 2},         {0x59, 5, &Settings.messwa, 3},
        {0x3C, 0xC8, &Settings.autolong, 4},    {0x35, 3, &ScreenMode, 0},
        {0x25, 0x80, &Settings.bgm, 1},
        // Bytes without a registry value are read sign-extended, as they stand.
        {0x24, 7, &HoverHintsEnabled, 7},       {0x28, 0xFF, &Settings.bgv, -1},
        {0x5C, 0x80, &Settings.reserved1, -128}, {0x5D, 2, &Settings.reserved2, 2},
        {0x5E, 0xFE, &Settings.namecolour, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "offset " << c.offset << " byte " << int{c.byte});
        SaveFile f = SampleFile();
        f.U8(c.offset, c.byte);
        Put(f.bytes);
        ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
        EXPECT_EQ(*c.setting, c.expected);
    }
}

TEST_F(SystemSaveTest, TheVersionTextIsCutToEightBytes) {
    SaveFile f = SampleFile();
    std::memcpy(&f.bytes[kRecord + 0x64], "ABCDEFGHI", 9);  // no terminator
    Put(f.bytes);
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    EXPECT_STREQ(ExeVersionText, "ABCDEFGH");
    ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
    EXPECT_EQ(std::memcmp(&Get()[kRecord + 0x64], "ABCDEFGH\0", 9), 0);
}

TEST_F(SystemSaveTest, HintNeedsAFlagOf160To175) {
    struct Case {
        u8 hint;
        u16 word226;
        s32 expected;
        u16 word247;
    };
    const Case cases[] = {{1, 0, 0, 0x0000}, {2, 0, 0, 0x0000}, {1, 0x8000, 1, 0x0008}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hint " << int{c.hint} << " word 226 " << c.word226);
        SaveFile f = SampleFile();
        f.U8(0x3B, c.hint);
        f.Word(226, c.word226);
        Put(f.bytes);
        ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
        EXPECT_EQ(Settings.hint, c.expected);
        EXPECT_EQ(VariableWords[247], c.word247);
    }
}

TEST_F(SystemSaveTest, WithoutAFileTheDefaultsAndNoFlags) {
    std::fill(VariableWords + 100, VariableWords + 255, 0xFFFF);
    std::fill(std::begin(ReadLabelBits), std::end(ReadLabelBits), 0x5555);
    // What the registry gave: kept only where the record has no default.
    Settings.mastervol = 55, Settings.bgv = 1, Settings.chranti = 0, Settings.mouse = 7, Settings.hint = 2;
    ScreenMode = 2;
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    EXPECT_TRUE(env_->Boxes().empty());

    for (s32 w = 100; w < 255; ++w) {
        u16 expected = w <= 239 ? 0 : (w == 247 ? 0xFFE7 : 0xFFFF);  // hint bits cleared, hair set
        EXPECT_EQ(VariableWords[w], expected) << w;
    }
    EXPECT_TRUE(std::all_of(std::begin(ReadLabelBits), std::end(ReadLabelBits), [](u16 w) { return w == 0; }));
    // Centred on the 1920 x 1080 screen.
    EXPECT_EQ(WindowPosition.x, 560);
    EXPECT_EQ(WindowPosition.y, 240);
    EXPECT_EQ(WindowPosition.copy_x, 560);
    EXPECT_EQ(WindowPosition.copy_y, 240);
    EXPECT_EQ(WindowedPosition, (Point{560, 240}));
    EXPECT_EQ(ChoiceBoxPosition, (Point{670, 90}));
    EXPECT_EQ(Settings.mastervol, 55);
    EXPECT_EQ(Settings.bgv, 1);
    EXPECT_EQ(Settings.chranti, 0);
    EXPECT_EQ(Settings.mouse, 3);
    EXPECT_EQ(Settings.hint, 0);
    EXPECT_EQ(Settings.wwait, 1);
    EXPECT_EQ(Settings.voicechr, 0xFFFF);
    EXPECT_EQ(ScreenMode, 0);
    const s32 volumes[kSoundChannelCount] = {30, 70, 50, 50, 50, 50, 50, 50};
    EXPECT_TRUE(std::equal(std::begin(volumes), std::end(volumes), ChannelVolumes));

    // The first write: zero wherever no written field lies, the choice box included.
    ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
    std::vector<u8> written = Get();
    ASSERT_EQ(written.size(), kSystemSaveSize);
    const u8* r = &written[kRecord];
    EXPECT_EQ(ReadS16(r + 0x00), 560);
    EXPECT_EQ(ReadS16(r + 0x04), 240);
    EXPECT_EQ(ReadS16(r + 0x08), 800);
    EXPECT_EQ(ReadS16(r + 0x0A), 600);
    EXPECT_EQ(ReadU32(r + 0x2C), 0xFFFFu);
    EXPECT_EQ(r[0x51], 55);
    struct Span {
        u32 offset, size;
    };
    const Span written_fields[] = {{0x00, 8}, {0x08, 4}, {0x0C, 2}, {0x10, 2}, {0x24, 5}, {0x2C, 4},
                                   {0x30, 13}, {0x3D, 20}, {0x51, 5}, {0x59, 8}, {0x64, 9}};
    std::vector<bool> covered(kConfigRecordSize, false);
    for (const Span& s : written_fields) std::fill_n(covered.begin() + s.offset, s.size, true);
    for (u32 i = 0; i < kConfigRecordSize; ++i) {
        if (!covered[i]) {
            EXPECT_EQ(r[i], 0) << "record offset " << i;
        }
    }
}

// What a file of each size gives, and what the next write leaves on disk:
// nothing that was read is lost.
TEST_F(SystemSaveTest, AShortOrLongFileGivesWhatItHolds) {
    const std::vector<u8> valid = SampleFile().bytes;
    const u32 in_block = 2 * (200 - 100) + 1;  // words 100 to 199 and the low byte of 200
    const u32 in_record = kSystemBlockSize + 0x40;
    struct Case {
        const char* what;
        size_t size;
        bool warned;
        u32 words_read;     // bytes of the system block the file holds
        u32 record_read;    // bytes of the record the file holds
    };
    const Case cases[] = {
        {"one byte short", kSystemSaveSize - 1, false, kSystemBlockSize, kConfigRecordSize - 1},
        {"short inside the system block", in_block, false, in_block, 0},
        {"no record", kSystemBlockSize, false, kSystemBlockSize, 0},
        {"short inside the record", in_record, false, kSystemBlockSize, 0x40},
        {"long by 40 bytes", kSystemSaveSize + 40, false, kSystemBlockSize, kConfigRecordSize},
        {"empty", 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScriptState();
        for (s32 w = 100; w < 255; ++w) VariableWords[w] = 0x5A5A;
        ReadLabelBits[kReadLabelWordCount - 1] = 0x7777;
        std::vector<u8> bytes = valid;
        bytes.resize(c.size, 0xEE);
        Put(bytes);
        size_t warnings = BoxesSaying("が読み込めませんでした");

        EXPECT_EQ(LoadSystemSave(platform::kNoWindow), c.warned ? 0 : 1);
        EXPECT_EQ(BoxesSaying("が読み込めませんでした"), warnings + (c.warned ? 1 : 0));
        // Read words are the file's; the rest keep what they held.
        EXPECT_EQ(VariableWords[199], c.words_read > 2 * 99 ? 199 * 3 + 7 : 0x5A5A);
        EXPECT_EQ(VariableWords[200], c.words_read >= 2 * 101 ? 200 * 3 + 7
                                      : c.words_read > 2 * 100 ? ((0x5A5A & 0xFF00) | ((200 * 3 + 7) & 0xFF))
                                                                : 0x5A5A);
        EXPECT_EQ(ReadLabelBits[kReadLabelWordCount - 1], c.words_read == kSystemBlockSize ? 0x1234 : 0x7777);
        // Fields inside the part read are the file's, the others the defaults.
        EXPECT_EQ(Settings.mouse, c.record_read > 0x32 ? 5 : 3);
        EXPECT_EQ(Settings.messwa, c.record_read > 0x59 ? 1 : 3);
        EXPECT_EQ(WindowPosition.x, c.record_read >= 2 ? 100 : 560);
        // The last steps run unless the read gave nothing.
        EXPECT_EQ(GetVarBits(247, 1u << 2), c.warned ? 0u : (c.record_read > 0x34 ? 0u : 1u));

        ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
        std::vector<u8> written = Get();
        ASSERT_EQ(written.size(), kSystemSaveSize);
        for (u32 i = 0; i < c.words_read; ++i) {
            // Word 247 mirrors the hair setting, which the record sets.
            if (i / 2 == 247 - 100) continue;
            ASSERT_EQ(written[i], valid[i]) << "block offset " << i;
        }
        EXPECT_EQ(written[kRecord + 0x32], c.record_read > 0x32 ? 5 : 3);
        // Bytes no field covers come back as the file had them.
        if (c.record_read > 0x1A) {
            EXPECT_EQ(written[kRecord + 0x1A], valid[kRecord + 0x1A]);
        }
        EXPECT_NE(::access((folder_ + "/SAVE00.BAK").c_str(), F_OK), 0);
    }
}

// A file that is there but cannot be read is never replaced unseen: the first
// write keeps it as SAVE00.BAK, one copy, replacing an older one.
TEST_F(SystemSaveTest, AnUnreadableFileIsKeptBeforeTheFirstWrite) {
    const std::vector<u8> valid = SampleFile().bytes;
    const std::string kept = folder_ + "/SAVE00.BAK";
    Put(std::vector<u8>(10, 0x42), kept);  // an older copy
    const u32 failures[] = {kFailOpenRead, kFailRead};
    for (u32 failure : failures) {
        SCOPED_TRACE(failure);
        ResetScriptState();
        Put(valid);
        VariableWords[150] = 0x1111;
        Settings.hair = 0;
        size_t warnings = BoxesSaying("が読み込めませんでした");
        SetFileFailuresForTest(failure);
        EXPECT_EQ(LoadSystemSave(platform::kNoWindow), 0);
        SetFileFailuresForTest(0);
        EXPECT_EQ(BoxesSaying("が読み込めませんでした"), warnings + 1);
        // The second box names the error of the failed call.
        const std::string code = failure == kFailOpenRead ? ":13[" : ":5[";
        EXPECT_NE(env_->Boxes().back().request.text_utf8.find(code), std::string::npos)
            << env_->Boxes().back().request.text_utf8;
        // Nothing of the file: neither words, marks nor settings; and the
        // last steps did not run (the hair bit stays as it was).
        EXPECT_EQ(VariableWords[150], 0x1111);
        EXPECT_EQ(Settings.mouse, 3);
        EXPECT_EQ(WindowPosition.x, 560);
        EXPECT_EQ(GetVarBits(247, 1u << 2), 0u);

        ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
        std::ifstream in(kept, std::ios::binary);
        std::vector<u8> backup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(backup == valid);
        EXPECT_EQ(Get().size(), kSystemSaveSize);
        // Only the first write keeps it: the file on disk is now our own.
        Put(std::vector<u8>(10, 0x43), kept);
        ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
        std::ifstream again(kept, std::ios::binary);
        EXPECT_EQ(std::vector<u8>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
                  std::vector<u8>(10, 0x43));
    }
}

// A save folder near the limit of the path buffers: the save lands whole
// under its own name or is refused with the warning; never a cut name.
TEST_F(SystemSaveTest, ALongSaveFolderIsUsedWholeOrRefused) {
    for (size_t length = 250; length <= 260; length += 5) {
        SCOPED_TRACE(length);
        // Components of up to 100 bytes, to exactly `length` bytes.
        std::string folder = env_.root();
        ASSERT_LT(folder.size() + 2, length);
        while (folder.size() < length) {
            folder += "/";
            folder += std::string(std::min<size_t>(100, std::max<size_t>(1, length - folder.size())), 'f');
        }
        ASSERT_EQ(folder.size(), length);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        ASSERT_FALSE(ec) << ec.message();
        CopyText(SaveFolder, sizeof SaveFolder, folder.c_str());
        ASSERT_STREQ(SaveFolder, folder.c_str());
        ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
        VariableWords[120] = static_cast<u16>(length);
        ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
        std::ifstream in(folder + "/SAVE00.DAT", std::ios::binary);
        std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), kSystemSaveSize);
        EXPECT_EQ(ReadU16(&bytes[2 * 20]), length);
        VariableWords[120] = 0;
        ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
        EXPECT_EQ(VariableWords[120], length);
    }
    // One that cannot fit at all is refused with the caller's warning.
    std::string huge(kPathSize - 4, 'x');
    CopyText(SaveFolder, sizeof SaveFolder, huge.c_str());
    size_t boxes = env_->Boxes().size();
    EXPECT_EQ(WriteSystemSave(platform::kNoWindow), 0);
    ASSERT_GT(env_->Boxes().size(), boxes);
    EXPECT_NE(env_->Boxes()[boxes].request.text_utf8.find("が作成できませんでした"), std::string::npos);
}

// A save reached through a symbolic link is written through it: the link
// stays and the file it names holds the new save.
TEST_F(SystemSaveTest, ASaveThroughALinkKeepsTheLink) {
    const std::string synced = env_.root() + "/synced";
    ASSERT_EQ(::mkdir(synced.c_str(), 0700), 0);
    Put(SampleFile().bytes, synced + "/velmora-save.dat");
    ASSERT_EQ(::symlink("../../../synced/velmora-save.dat", SavePath().c_str()), 0);
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    EXPECT_EQ(Settings.mouse, 5);
    Settings.mouse = 7;
    ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
    struct stat st;
    ASSERT_EQ(::lstat(SavePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::ifstream in(synced + "/velmora-save.dat", std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), kSystemSaveSize);
    EXPECT_EQ(bytes[kRecord + 0x32], 7);
    EXPECT_NE(::access((synced + "/velmora-save.dat.tmp").c_str(), F_OK), 0);
}

TEST_F(SystemSaveTest, AFolderInPlaceOfTheFileIsUnreadable) {
    ASSERT_EQ(::mkdir(SavePath().c_str(), 0700), 0);
    VariableWords[150] = 0x1111;
    EXPECT_EQ(LoadSystemSave(platform::kNoWindow), 0);
    EXPECT_EQ(BoxesSaying("が読み込めませんでした"), 1u);
    EXPECT_EQ(VariableWords[150], 0x1111);  // not taken for a missing file
}

TEST_F(SystemSaveTest, ARandomFileOfTheRightSizeLoadsInRange) {
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<u8> bytes(kSystemSaveSize);
        for (u8& b : bytes) b = static_cast<u8>(rng());
        Put(bytes);
        ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
        const SettingValues& s = Settings;
        // The switches with a registry value; the other bytes come back as they stand.
        for (s32 v : {s.bgm, s.se, s.voice, s.voice2, s.cd, s.mouseauto, s.hair, s.logo, s.wwait, s.nfcolor, s.ncd,
                      s.bcgeffect, s.m_skip, s.mcolkidoku, s.vcancelstop}) {
            EXPECT_TRUE(v == 0 || v == 1) << v;
        }
        EXPECT_LE(static_cast<u32>(s.mouse), 9u);
        EXPECT_LE(static_cast<u32>(s.speed), 9u);
        EXPECT_LE(static_cast<u32>(s.autolong), 9u);
        EXPECT_LE(static_cast<u32>(s.messwa), 4u);
        EXPECT_LE(static_cast<u32>(s.hint), 2u);
        EXPECT_LE(static_cast<u32>(ScreenMode), 2u);
        EXPECT_LE(static_cast<u32>(s.mastervol), 100u);
        for (s32 v : ChannelVolumes) EXPECT_LE(static_cast<u32>(v), 100u);
        EXPECT_LE(static_cast<u32>(s.voicechr), 0xFFFFu);
        EXPECT_LE(std::strlen(ExeVersionText), 8u);

        // Loading what was written changes nothing more.
        ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
        std::vector<u8> first = Get();
        ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
        ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
        EXPECT_TRUE(Get() == first);
    }
}

TEST_F(SystemSaveTest, AnInterruptedWriteLeavesThePreviousFile) {
    Put(SampleFile().bytes);
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
    const std::vector<u8> previous = Get();

    // A write that died before its rename leaves its temporary file behind.
    Put(std::vector<u8>(1000, 0xAB), TempPath());
    Settings.mouse = 1;
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    EXPECT_EQ(Settings.mouse, 5);
    ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
    EXPECT_TRUE(Get() == previous);
    EXPECT_NE(::access(TempPath().c_str(), F_OK), 0);
}

TEST_F(SystemSaveTest, AFailedWriteWarnsAndKeepsThePreviousFile) {
    ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
    ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
    const std::vector<u8> previous = Get();

    // The temporary file cannot be made.
    ASSERT_EQ(::mkdir(TempPath().c_str(), 0700), 0);
    Settings.mouse = 1;
    EXPECT_EQ(WriteSystemSave(platform::kNoWindow), 0);
    EXPECT_EQ(BoxesSaying("が作成できませんでした"), 1u);
    EXPECT_TRUE(Get() == previous);
    ::rmdir(TempPath().c_str());
    EXPECT_EQ(WriteSystemSave(platform::kNoWindow), 1);  // the next write tries again
    EXPECT_EQ(Get()[kRecord + 0x32], 1);
}

}  // namespace
}  // namespace velmora
