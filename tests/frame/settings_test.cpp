/*
 * Runs the settings loader against file-backed registry roots and checks the globals it fills:
 * Settings, ChannelVolumes, ScreenMode and the script variable bits. User values are stored
 * through the registry API and machine values as text in a file, then a load is run and the
 * globals are compared. The registry and script variables are reset around every test, but the
 * settings globals are not, so several tests plant stale values first to prove that a load
 * overwrites them. The last two tests cover the save folder, its readme and the folder globals set
 * along with it.
 */
#include "frame/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "base/format.h"
#include "base/le.h"
#include "base/sjis.h"
#include "frame/os_services.h"
#include "media/sound_ids.h"
#include "platform/registry.h"
#include "script/variables.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

using platform::REG_DWORD;
using platform::REG_SZ;
using platform::RegistryRoot;
using platform::RegistryValue;

constexpr const char* kKey = "Software\\Orlenk\\velmora";

RegistryValue Dword(u32 v) {
    RegistryValue r{REG_DWORD, std::vector<u8>(4)};
    WriteU32(r.data.data(), v);
    return r;
}

// The optional zero is part of the stored data and counts towards its size: 19 characters with a
// terminator make 20 bytes.
RegistryValue Text(const std::string& bytes, bool terminated) {
    RegistryValue r{REG_SZ, std::vector<u8>(bytes.begin(), bytes.end())};
    if (terminated) r.data.push_back(0);
    return r;
}

// Binary mode keeps the \r\n pairs as they are on disk. A file that cannot be opened reads as an
// empty string.
std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetRegistry();
        ResetVariables();
        machine_file_ = env_.game_folder() + "/registry.txt";
        platform::SetRegistryFile(RegistryRoot::LocalMachine, machine_file_);
    }
    // Runs while env_ still exists, because members are destroyed only with the fixture object.
    void TearDown() override {
        platform::ResetRegistry();
        ResetVariables();
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on with the
    // value missing.
    void User(const char* name, const RegistryValue& v) {
        ASSERT_TRUE(platform::SetRegistryValue(RegistryRoot::CurrentUser, kKey, name, v));
    }
    // The machine root is read-only to the engine: the test writes its file.
    void Machine(const std::string& lines) { std::ofstream(machine_file_) << "[" << kKey << "]\n" << lines; }
    // Keeps an absent value apart from a stored 0, which the checks on copied values depend on.
    std::optional<u32> UserDword(const char* name) {
        u32 v = 0;
        if (!ReadUserDword(kRegistrySubKey, name, &v)) return std::nullopt;
        return v;
    }

    testing::EngineEnv env_;
    std::string machine_file_;
};

TEST_F(SettingsTest, DefaultsWhenNothingIsStored) {
    // A stale 1, so the 0 expected below can only come from the load.
    Settings.bgv = 1;
    ASSERT_EQ(LoadRegistrySettings(), 1);
    const SettingValues& s = Settings;
    EXPECT_EQ(s.bgm, 1);
    EXPECT_EQ(s.bgv, 0);
    EXPECT_EQ(s.cd, 0);  // no disc in any drive
    EXPECT_EQ(s.voice2, 1);
    EXPECT_EQ(s.voicechr, 0xFFFF);
    EXPECT_EQ(s.mastervol, 100);
    // Index 0 is fed by "bgmvol" and 1 by "voivol"; the range table below reaches 3 and 7 through
    // "sevol", and 5 and 6 through "bgvvol".
    EXPECT_EQ(std::vector<s32>(ChannelVolumes, ChannelVolumes + kSoundChannelCount),
              (std::vector<s32>{30, 70, 50, 50, 50, 50, 50, 50}));
    EXPECT_EQ(s.mouse, 3);
    EXPECT_EQ(s.hint, 1);
    // The mask covers bits 3 and 4 and the result is shifted down to bit 0, so bit 3 alone (0x08)
    // reads as 1 and bit 4 alone (0x10) as 2.
    EXPECT_EQ(GetVarBits(247, 0x18), 1u);  // hint 1: bit 3
    EXPECT_EQ(s.speed, 2);
    EXPECT_EQ(s.messwa, 3);
    EXPECT_EQ(s.autolong, 4);
    EXPECT_EQ(s.wwait, 0);
    EXPECT_EQ(s.name[0], '\0');
    EXPECT_EQ(s.chranti, 1);
    EXPECT_EQ(s.bcgeffect, 1);
    EXPECT_EQ(ScreenMode, 0);
    EXPECT_EQ(s.fsmodedef, 1);
    EXPECT_EQ(s.nodx, 0);
}

TEST_F(SettingsTest, DiscDefaultComesFromTheDrives) {
    env_->set_volumes({{"/media/cd", "velmora", true}});
    LoadRegistrySettings();
    EXPECT_EQ(Settings.cd, 1);
    // The disc is still in the drive here: a stored 0 outranks what the drives report.
    User("cd", Dword(0));
    LoadRegistrySettings();
    EXPECT_EQ(Settings.cd, 0);
}

TEST_F(SettingsTest, RangesSwitchesAndMalformedValues) {
    struct Case {
        const char* name;
        std::optional<RegistryValue> stored;
        s32* field;
        s32 expected;
    };
    SettingValues& s = Settings;
    // Rows sit on both sides of a limit: "bgmvol" 100 is kept, 101 gives the default 30. Not every
    // bad value gives the default: "hint" 3 becomes 0 although an absent one is 1, "wwait" 7
    // becomes 1, and "voicechr" keeps its low 16 bits. 0x80000000 is negative as an s32, so an
    // upper limit tested on the signed value alone would let it through.
    const Case cases[] = {
        {"mastervol", Dword(0xFFFFFFFFu), &s.mastervol, 100},
        {"mastervol", Dword(100), &s.mastervol, 100},
        {"mastervol", Dword(0), &s.mastervol, 0},
        {"bgmvol", Dword(100), &ChannelVolumes[0], 100},
        {"bgmvol", Dword(101), &ChannelVolumes[0], 30},
        {"voivol", Dword(64), &ChannelVolumes[1], 64},
        {"voivol", Dword(101), &ChannelVolumes[1], 70},
        {"sevol", Dword(20), &ChannelVolumes[7], 20},
        {"sevol", Dword(101), &ChannelVolumes[3], 50},
        {"bgvvol", Dword(10), &ChannelVolumes[6], 10},
        {"bgvvol", Dword(0x80000000u), &ChannelVolumes[5], 50},
        {"mouse", Dword(9), &s.mouse, 9},
        {"mouse", Dword(10), &s.mouse, 3},
        {"hint", Dword(2), &s.hint, 2},
        {"hint", Dword(3), &s.hint, 0},
        {"speed", Dword(9), &s.speed, 9},
        {"speed", Dword(10), &s.speed, 2},
        {"messwa", Dword(4), &s.messwa, 4},
        {"messwa", Dword(5), &s.messwa, 3},
        {"autolong", Dword(10), &s.autolong, 4},
        {"voicechr", Dword(0x12345), &s.voicechr, 0x2345},
        {"wwait", Dword(7), &s.wwait, 1},
        {"bgm", Dword(0), &s.bgm, 0},
        {"bgm", Text("0", true), &s.bgm, 1},  // wrong type: absent
        {"bgm", RegistryValue{REG_DWORD, {0, 0}}, &s.bgm, 1},  // wrong size
        {"bgm", RegistryValue{REG_DWORD, {0, 0, 0, 0, 0}}, &s.bgm, 1},
        {"voice2", std::nullopt, &s.voice2, 1},
        {"fsmodedef", Dword(2), &s.fsmodedef, 2},
        {"fsmodedef", Dword(0), &s.fsmodedef, 1},
        {"fsmodedef", Dword(3), &s.fsmodedef, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the user root, so a row sees no value but its own. On a missing file the call
        // just fails, which does no harm.
        std::remove(platform::RegistryFile(RegistryRoot::CurrentUser).c_str());
        if (c.stored) User(c.name, *c.stored);
        LoadRegistrySettings();
        EXPECT_EQ(*c.field, c.expected);
    }
}

TEST_F(SettingsTest, DependentValues) {
    User("voice", Dword(0));
    User("hint", Dword(2));
    Settings.namecolour = 1;
    LoadRegistrySettings();
    EXPECT_EQ(Settings.voice2, 0);  // follows "voice" when absent
    EXPECT_EQ(GetVarBits(247, 0x18), 2u);  // hint 2: bit 4 only
    EXPECT_EQ(Settings.namecolour, 0);
    // Bit 4 is still set from the load above, so reading 0 afterwards shows that a load clears old
    // bits instead of only adding new ones.
    User("hint", Dword(0));
    LoadRegistrySettings();
    EXPECT_EQ(GetVarBits(247, 0x18), 0u);
}

TEST_F(SettingsTest, NamesFitTheirBuffer) {
    std::string kana = Utf8ToSjis("あ");
    struct Case {
        const char* what;
        RegistryValue stored;
        std::string name;
    };
    // Up to 20 stored bytes are accepted, any terminator included; 21 give an empty name. At most
    // 19 bytes of text survive, as the last place holds the zero. In the cut case 18 letters and a
    // two-byte character make 20 bytes; only half of the character would fit, so it is dropped
    // whole and 18 remain.
    const Case cases[] = {
        {"terminated", Text("Alice", true), "Alice"},
        {"unterminated, short", Text("Alice", false), "Alice"},
        {"19 bytes", Text(std::string(19, 'n'), false), std::string(19, 'n')},
        {"19 bytes and a zero", Text(std::string(19, 'n'), true), std::string(19, 'n')},
        {"20 bytes", Text(std::string(20, 'n'), false), std::string(19, 'n')},
        {"21 bytes", Text(std::string(21, 'n'), false), ""},
        {"20 bytes and a zero", Text(std::string(20, 'n'), true), ""},
        {"cut inside a character", Text(std::string(18, 'n') + kana, false), std::string(18, 'n')},
        {"empty", RegistryValue{REG_SZ, {}}, ""},
        {"a number", Dword(5), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No zero is left in the buffer, so the load has to write one even when it rejects the
        // stored value.
        std::memset(Settings.name, 'x', sizeof Settings.name);  // what an earlier read left
        User("name", c.stored);
        LoadRegistrySettings();
        EXPECT_EQ(std::string(Settings.name), c.name);
    }
}

TEST_F(SettingsTest, ScreenModeMatrix) {
    // The user's mode 2 holds when the machine has no count or both counts agree. A machine count
    // the user lacks or differs from, such as 5 against 6, selects the machine's mode 1. After
    // that, "nodx" 1 turns mode 2 into 1.
    struct Case {
        std::optional<u32> machine_count;
        std::optional<u32> user_count;
        u32 nodx;
        s32 mode;
    };
    // The user's "fsmode" is 2, the machine's 1.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0, 2}, {std::nullopt, std::nullopt, 1, 1}, {std::nullopt, 5, 0, 2},
        {5, std::nullopt, 0, 1},            {5, std::nullopt, 1, 1},            {5, 5, 0, 2},
        {5, 5, 1, 1},                       {5, 6, 0, 1},                       {5, 6, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "machine " << c.machine_count.value_or(99) << " user "
                                          << c.user_count.value_or(99) << " nodx " << c.nodx);
        // The load itself writes "instcnt" to the user root. Left in place, the 5 from the third
        // row would match the machine's 5 in the fourth and give mode 2 instead of 1.
        std::remove(platform::RegistryFile(RegistryRoot::CurrentUser).c_str());
        std::string machine = "\"fsmode\"=dword:00000001\n\"fsmodedef\"=dword:00000002\n";
        // Seven zeros and one digit make the eight-digit form, so counts in the table must stay
        // below 10.
        if (c.machine_count) machine += "\"instcnt\"=dword:0000000" + std::to_string(*c.machine_count) + "\n";
        Machine(machine);
        User("fsmode", Dword(2));
        User("nodx", Dword(c.nodx));
        if (c.user_count) User("instcnt", Dword(*c.user_count));
        LoadRegistrySettings();
        EXPECT_EQ(ScreenMode, c.mode);
        // The user has none stored, so the machine's 2 applies with or without a count.
        EXPECT_EQ(Settings.fsmodedef, 2);
        if (c.machine_count) {
            // Copied to the user's values on every start with a machine count.
            EXPECT_EQ(UserDword("instcnt"), c.machine_count);
            // The resolved mode is written back, not the one read: with counts 5 and 5 and "nodx"
            // 1, the user's 2 is replaced by 1.
            EXPECT_EQ(UserDword("fsmode"), static_cast<u32>(c.mode));
            EXPECT_EQ(UserDword("fsmodedef"), 2u);
        } else {
            EXPECT_EQ(UserDword("instcnt"), c.user_count);
            // Without a machine count nothing is written back, even in the second row, where
            // "nodx" lowers ScreenMode to 1.
            EXPECT_EQ(UserDword("fsmode"), 2u);
            EXPECT_EQ(UserDword("fsmodedef"), std::nullopt);
        }
    }
}

TEST_F(SettingsTest, ScreenModeFallbacks) {
    struct Case {
        const char* machine;
        std::optional<u32> user_mode;
        s32 mode;
    };
    // In the last row the machine has a count and the user none, so the user's 1 is passed over;
    // the machine has no "fsmode" either, which leaves 0.
    const Case cases[] = {
        {"", std::nullopt, 0},
        {"\"fsmode\"=dword:00000002\n", std::nullopt, 2},  // the machine's when the user has none
        {"", 3, 0},                                        // unknown modes fall back
        {"", 0xFFFFFFFFu, 0},
        {"\"instcnt\"=dword:00000001\n", 1, 0},            // a new installation: the machine's or 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        std::remove(platform::RegistryFile(RegistryRoot::CurrentUser).c_str());
        // Rewrites the whole file, so lines from the previous row do not linger.
        Machine(c.machine);
        if (c.user_mode) User("fsmode", Dword(*c.user_mode));
        LoadScreenModeSettings();
        EXPECT_EQ(ScreenMode, c.mode);
    }
}

TEST_F(SettingsTest, SaveFolderAndItsReadme) {
    // Must be set before PrepareSaveFolder, as the data folders are expected to match it
    // afterwards. The path is held in Shift-JIS, hence the conversion.
    CopyText(GameFolder, sizeof GameFolder, Utf8ToSjis(env_.game_folder()).c_str());
    ASSERT_EQ(PrepareSaveFolder(), 1);
    std::string folder = env_.documents() + "/Orlenk/Velmora";
    // The global keeps the path with backslashes, while the same folder on disk is reached with
    // slashes.
    EXPECT_EQ(std::string(SaveFolder), Utf8ToSjis(env_.documents()) + "\\Orlenk\\Velmora");
    std::string readme = ReadNative(folder + "/readme.txt");
    EXPECT_EQ(readme, Utf8ToSjis("このフォルダにセーブデータを書き込みます。\r\n"
                                 "ゲームをアンインストールした後、不要なら削除してください。\r\n"));
    // Literal bytes of the first two characters check the encoding without going through
    // Utf8ToSjis, which the comparison above relies on.
    EXPECT_EQ(readme.substr(0, 4), "\x82\xB1\x82\xCC");  // CP932, no terminating zero
    EXPECT_NE(readme.back(), '\0');
    EXPECT_EQ(InstallMode, 2);
    EXPECT_STREQ(DataFolder, GameFolder);
    EXPECT_STREQ(DiscDataFolder, GameFolder);

    // A second start finds the folder and leaves the file alone.
    std::ofstream(folder + "/readme.txt") << "edited";
    // An existing folder also counts as success.
    ASSERT_EQ(PrepareSaveFolder(), 1);
    EXPECT_EQ(ReadNative(folder + "/readme.txt"), "edited");

    // The machine's values are read from beside the game data.
    std::ofstream(env_.game_folder() + "/registry.txt") << "[" << kKey << "]\n\"ver\"=\"2.0\"\n";
    char ver[32];
    EXPECT_EQ(ReadMachineString(kRegistrySubKey, "ver", ver, sizeof ver), 1);
    EXPECT_STREQ(ver, "2.0");
}

TEST_F(SettingsTest, SaveFolderUnderMissingDocuments) {
    CopyText(GameFolder, sizeof GameFolder, Utf8ToSjis(env_.game_folder()).c_str());
    // Nothing creates this folder beforehand, so the call has to make the documents folder as well
    // as the two levels below it.
    std::string docs = env_.root() + "/fresh";
    ::setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    ASSERT_EQ(PrepareSaveFolder(), 1);
    struct stat st;
    EXPECT_EQ(::stat((docs + "/Orlenk/Velmora/readme.txt").c_str(), &st), 0);
}

}  // namespace
}  // namespace velmora
