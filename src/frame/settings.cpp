/*
 * Loads the game's settings from the registry and prepares the folders it reads and writes. The
 * typed readers check a value's type and size, and small helpers add a fallback and a range before
 * LoadRegistrySettings fills Settings, the channel volumes and the hint bits.
 * LoadScreenModeSettings then settles the screen mode from the user's and the machine's values.
 * PrepareSaveFolder must run before this loading, because it names the file that holds the
 * machine's values, and it needs GameFolder filled in.
 */
#include "frame/settings.h"

#include <cstring>
#include <string>

#include "base/format.h"
#include "base/le.h"
#include "base/sjis.h"
#include "frame/files.h"
#include "frame/os_services.h"
#include "media/sound_ids.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "script/variables.h"

namespace velmora {

SettingValues Settings;
s32 ScreenMode = 0;
s32 InstallMode = 0;
char DataFolder[kPathSize];
char DiscDataFolder[kPathSize];
char SaveFolder[kPathSize];

namespace {

constexpr const char* kMakerFolder = "Orlenk";
constexpr const char* kTitleFolder = "Velmora";
// The machine's values lie beside the game data, under this name.
constexpr const char* kMachineRegistryFile = "registry.txt";

// A null sub key leaves the key ending in a backslash.
void BuildKey(char (&key)[kPathSize], const char* sub_key) {
    FormatText(key, "%s\\%s", kRegistryKey, sub_key != nullptr ? sub_key : "");
}

// On 0 `*value` is left untouched. A value of another type or length counts as absent.
s32 ReadDword(platform::RegistryRoot root, const char* sub_key, const char* name, u32* value) {
    char key[kPathSize];
    BuildKey(key, sub_key);
    platform::RegistryValue v;
    if (!platform::QueryRegistryValue(root, key, name, &v)) return 0;
    if (v.type != platform::REG_DWORD || v.data.size() != 4) return 0;
    *value = ReadU32(v.data.data());
    return 1;
}

// With the 20-byte name buffer, 21 stored bytes are refused. Twenty are accepted but cut to 19, or
// to 18 when the cut would split a two-byte character.
s32 ReadString(platform::RegistryRoot root, const char* sub_key, const char* name, char* buffer, u32 size) {
    if (buffer == nullptr || size == 0) return 0;
    char key[kPathSize];
    BuildKey(key, sub_key);
    platform::RegistryValue v;
    if (!platform::QueryRegistryValue(root, key, name, &v)) return 0;
    if (v.type != platform::REG_SZ || v.data.empty() || v.data.size() > size) return 0;
    // The stored bytes need not end with a zero: the text ends at the data's
    // length, and before the buffer's last byte on a character boundary.
    std::string text(v.data.begin(), v.data.end());
    size_t end = SjisCutLength(text.c_str(), size - 1);
    std::memcpy(buffer, text.data(), end);
    buffer[end] = '\0';
    return 1;
}

// A user DWORD, or `fallback` when it is absent.
u32 UserDword(const char* name, u32 fallback) {
    u32 v = fallback;
    if (!ReadUserDword(kRegistrySubKey, name, &v)) v = fallback;
    return v;
}

// Any non-zero stored value becomes 1, so callers can compare switches directly.
s32 UserSwitch(const char* name, s32 fallback) {
    u32 v = 0;
    if (!ReadUserDword(kRegistrySubKey, name, &v)) return fallback;
    return v != 0 ? 1 : 0;
}

// A value above `max` takes `out_of_range`; tested unsigned.
s32 UserRanged(const char* name, u32 fallback, u32 max, u32 out_of_range) {
    // An absent value and an excessive one can end differently: "hint" gives 1 when absent but 0
    // when it holds 7. A stored 0xFFFFFFFF counts as too large, not as -1.
    u32 v = UserDword(name, fallback);
    return static_cast<s32>(v > max ? out_of_range : v);
}

std::string Join(const std::string& folder, const char* name) { return folder + "\\" + name; }

void EnsureFolder(const std::string& folder) {
    if (!platform::FileExists(folder.c_str())) platform::CreateFolder(folder.c_str());
}

}  // namespace

s32 ReadUserDword(const char* sub_key, const char* value_name, u32* value) {
    return ReadDword(platform::RegistryRoot::CurrentUser, sub_key, value_name, value);
}

s32 ReadMachineDword(const char* sub_key, const char* value_name, u32* value) {
    return ReadDword(platform::RegistryRoot::LocalMachine, sub_key, value_name, value);
}

s32 ReadUserString(const char* sub_key, const char* value_name, char* buffer, u32 size) {
    return ReadString(platform::RegistryRoot::CurrentUser, sub_key, value_name, buffer, size);
}

s32 ReadMachineString(const char* sub_key, const char* value_name, char* buffer, u32 size) {
    return ReadString(platform::RegistryRoot::LocalMachine, sub_key, value_name, buffer, size);
}

s32 WriteUserDword(const char* sub_key, const char* value_name, u32 value) {
    char key[kPathSize];
    BuildKey(key, sub_key);
    platform::RegistryValue v;
    v.type = platform::REG_DWORD;
    // The data needs its four bytes before WriteU32 fills them; ReadDword accepts no other length.
    v.data.resize(4);
    WriteU32(v.data.data(), value);
    return platform::SetRegistryValue(platform::RegistryRoot::CurrentUser, key, value_name, v) ? 1 : 0;
}

// Reads the values in an order that matters where one serves as the fallback of another. What is
// absent or out of range is replaced here, so later code gets values within the limits given.
s32 LoadRegistrySettings() {
    SettingValues& s = Settings;
    s.bgm = UserSwitch("bgm", 1);
    s.bgv = 0;
    u32 cd = 0;
    // Without a stored choice, the setting follows whether a game disc is found now.
    if (ReadUserDword(kRegistrySubKey, "cd", &cd)) s.cd = cd != 0 ? 1 : 0;
    else s.cd = FindGameDisc(0) != 0 ? 1 : 0;
    s.se = UserSwitch("se", 1);
    s.voice = UserSwitch("voice", 1);
    // Takes the value of "voice" when absent, so "voice" must be read first.
    s.voice2 = UserSwitch("voice2", s.voice);
    s.voicechr = static_cast<s32>(UserDword("voicechr", 0xFFFF) & 0xFFFF);
    s.wwait = UserSwitch("wwait", 0);
    s.vcancelstop = UserSwitch("vcancelstop", 0);
    s.mastervol = UserRanged("mastervol", 100, 100, 100);
    // The volumes go straight to the channels they serve.
    ChannelVolumes[0] = UserRanged("bgmvol", 30, 100, 30);
    ChannelVolumes[1] = UserRanged("voivol", 70, 100, 70);
    // One stored volume serves several channels: "sevol" sets 2, 3 and 7, and "bgvvol" sets 4 to
    // 6.
    ChannelVolumes[2] = ChannelVolumes[3] = ChannelVolumes[7] = UserRanged("sevol", 50, 100, 50);
    ChannelVolumes[4] = ChannelVolumes[5] = ChannelVolumes[6] = UserRanged("bgvvol", 50, 100, 50);
    s.mouse = UserRanged("mouse", 3, 9, 3);
    s.mouseauto = UserSwitch("mouseauto", 1);
    s.hair = UserSwitch("hair", 1);
    s.hint = UserRanged("hint", 1, 2, 0);
    // The two bits mirror the setting: hint 1 sets bit 3, hint 2 sets bit 4, and hint 0 clears
    // both. ApplyConfigChanges updates the same pair.
    SetVarBits(247, 1u << 3, s.hint == 1 ? 1 : 0);
    SetVarBits(247, 1u << 4, s.hint == 2 ? 1 : 0);
    s.namecolour = 0;
    s.mcolkidoku = UserSwitch("mcolkidoku", 1);
    s.speed = UserRanged("speed", 2, 9, 2);
    s.messwa = UserRanged("messwa", 3, 4, 3);
    s.m_skip = UserSwitch("m_skip", 1);
    s.reserved1 = 1;
    s.reserved2 = 1;
    s.autolong = UserRanged("autolong", 4, 9, 4);
    s.logo = UserSwitch("logo", 1);
    s.nfcolor = UserSwitch("nfcolor", 0);
    s.ncd = UserSwitch("ncd", 0);
    // A missing or refused name leaves the field zeroed instead of keeping what an earlier load
    // put there.
    if (!ReadUserString(kRegistrySubKey, "name", s.name, sizeof s.name)) std::memset(s.name, 0, sizeof s.name);
    LoadScreenModeSettings();
    s.chranti = UserSwitch("chranti", 1);
    s.bcgeffect = UserSwitch("bcgeffect", 1);
    return 1;
}

// Decides between the user's and the machine's screen mode by comparing their installation counts.
// With a machine count of 3 and a user count of 2, the machine's "fsmode" wins once; the user's
// count then becomes 3, and the next start reads the user's own mode.
void LoadScreenModeSettings() {
    u32 machine_count = 0;
    bool machine_has_count = ReadMachineDword(kRegistrySubKey, "instcnt", &machine_count) != 0;
    bool new_installation = false;
    if (machine_has_count) {
        u32 user_count = 0;
        // A user without a count is treated like one with an outdated count.
        new_installation = !ReadUserDword(kRegistrySubKey, "instcnt", &user_count) || user_count != machine_count;
    }

    u32 mode = 0;
    if (new_installation) {
        if (!ReadMachineDword(kRegistrySubKey, "fsmode", &mode)) mode = 0;
    } else if (!ReadUserDword(kRegistrySubKey, "fsmode", &mode) && !ReadMachineDword(kRegistrySubKey, "fsmode", &mode)) {
        mode = 0;
    }
    // A mode the display code does not know would reach its tables unchecked.
    ScreenMode = mode <= 2 ? static_cast<s32>(mode) : 0;

    u32 kind = 1;
    if (!ReadUserDword(kRegistrySubKey, "fsmodedef", &kind) && !ReadMachineDword(kRegistrySubKey, "fsmodedef", &kind))
        kind = 1;
    // Only the two full-screen kinds are accepted; 0 or a larger number becomes 1.
    Settings.fsmodedef = (kind == 1 || kind == 2) ? static_cast<s32>(kind) : 1;

    u32 nodx = 0;
    if (!ReadUserDword(kRegistrySubKey, "nodx", &nodx)) nodx = 0;
    Settings.nodx = static_cast<s32>(nodx);
    // Virtual full screen is not used with Direct3D turned off, so mode 2 drops to 1. This
    // precedes the write below, which stores the corrected mode.
    if (nodx != 0 && ScreenMode == 2) ScreenMode = 1;

    // Without a machine count there is nothing to compare at the next start, so the user's values
    // are not written.
    if (machine_has_count) {
        WriteUserDword(kRegistrySubKey, "instcnt", machine_count);
        WriteUserDword(kRegistrySubKey, "fsmode", static_cast<u32>(ScreenMode));
        WriteUserDword(kRegistrySubKey, "fsmodedef", static_cast<u32>(Settings.fsmodedef));
    }
}

// Builds the path first and creates folders only when it fits, parents before children. SaveFolder
// is filled last, so a 0 leaves it as it was. Calling again is fine: an existing folder is kept
// and its readme is not rewritten.
s32 MakeSaveFolder() {
    std::string documents = platform::GetDocumentsFolder();
    if (documents.empty()) return 0;
    std::string maker = Join(documents, kMakerFolder);
    std::string title = Join(maker, kTitleFolder);
    // A folder that leaves no room for the names put in it is refused, never
    // cut: a cut name would be some other folder.
    if (title.size() + kPathNameRoom > sizeof SaveFolder) return 0;
    EnsureFolder(documents);
    EnsureFolder(maker);
    if (!platform::FileExists(title.c_str())) {
        platform::CreateFolder(title.c_str());
        static const std::string readme = Utf8ToSjis(
            "このフォルダにセーブデータを書き込みます。\r\n"
            "ゲームをアンインストールした後、不要なら削除してください。\r\n");
        std::string readme_path = Join(title, "readme.txt");
        GameFile file = OpenGameFile(readme_path.c_str(), kOpenWrite, 1);
        // The readme is optional: when it cannot be opened, the folder is still used.
        if (file != kInvalidGameFile) {
            u32 length = static_cast<u32>(readme.size());
            WriteGameFile(file, readme.data(), &length);
            CloseGameFile(file);
        }
    }
    CopyText(SaveFolder, sizeof SaveFolder, title.c_str());
    return 1;
}

// Repeats MakeSaveFolder, which the instance lock already called, then points both data folders at
// the game folder. GameFolder must be set by then.
s32 PrepareSaveFolder() {
    if (MakeSaveFolder() == 0) return 0;

    InstallMode = 2;
    // The volume root of the game folder; on this system that is the root.
    CopyText(DiscRoot, sizeof DiscRoot, "/");
    CopyText(DataFolder, sizeof DataFolder, GameFolder);
    CopyText(DiscDataFolder, sizeof DiscDataFolder, GameFolder);
    // Must happen before the settings are loaded, since LoadScreenModeSettings reads machine
    // values.
    platform::SetRegistryFile(platform::RegistryRoot::LocalMachine,
                              platform::ResolvePath(Join(DataFolder, kMachineRegistryFile).c_str()));
    return 1;
}

void ResetSettingsState() {
    Settings = SettingValues{};
    ScreenMode = 0;
    InstallMode = 0;
    DataFolder[0] = '\0';
    DiscDataFolder[0] = '\0';
    SaveFolder[0] = '\0';
}

}  // namespace velmora
