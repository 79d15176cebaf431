#include "script/system_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "frame/main_window.h"
#include "frame/settings.h"
#include "frame/stand_ins.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "support/engine_env.h"
#include "text/stand_ins.h"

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
    std::string TempPath() const { return folder_ + "/SAVE00.TMP"; }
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
        {0x25, 0x80, &Settings.bgm, 1},         {0x24, 7, &HoverHintsEnabled, 1},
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

TEST_F(SystemSaveTest, AnUnreadableFileWarnsAndKeepsTheDefaults) {
    std::vector<u8> valid = SampleFile().bytes;
    std::vector<u8> random(4000);
    std::mt19937 rng(5);
    for (u8& b : random) b = static_cast<u8>(rng());
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {"truncated", std::vector<u8>(valid.begin(), valid.end() - 1)},
        {"too long", [&] { auto v = valid; v.push_back(0); return v; }()},
        {"random", random},
        {"empty", {}},
        {"record missing", std::vector<u8>(valid.begin(), valid.begin() + kSystemBlockSize)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScriptState();
        VariableWords[150] = 0x1111;
        Settings.hair = 0;
        Put(c.bytes);
        size_t before = BoxesSaying("が読み込めませんでした");
        EXPECT_EQ(LoadSystemSave(platform::kNoWindow), 0);
        EXPECT_EQ(BoxesSaying("が読み込めませんでした"), before + 1);
        // Nothing of the file: neither words, marks nor settings.
        EXPECT_EQ(VariableWords[150], 0x1111);
        EXPECT_EQ(VariableWords[100], 0);
        EXPECT_EQ(ReadLabelBits[0], 0);
        EXPECT_EQ(Settings.mouse, 3);
        EXPECT_EQ(ScreenMode, 0);
        EXPECT_EQ(WindowPosition.x, 560);
        // The last steps ran all the same.
        EXPECT_EQ(Settings.hair, 1);
        EXPECT_EQ(GetVarBits(247, 1u << 2), 1u);
    }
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
        for (s32 v : {HoverHintsEnabled, s.bgm, s.se, s.voice, s.bgv, s.voice2, s.cd, s.mouseauto, s.hair, s.logo,
                      s.wwait, s.nfcolor, s.ncd, s.bcgeffect, s.m_skip, s.reserved1, s.reserved2, s.namecolour,
                      s.mcolkidoku, s.vcancelstop}) {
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
