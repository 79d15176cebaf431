// The settings read from the registry at start, the screen-mode values, and
// the save folder under the user's documents.
#pragma once
#include "base/types.h"
#include "frame/engine_state.h"

namespace velmora {

// The setting words; fields carry the names of their registry values.
struct SettingValues {
    s32 bgm = 1;
    s32 bgv = 0;          // background voices (channels 4 to 6)
    s32 cd = 0;
    s32 se = 1;
    s32 voice = 1;
    s32 voice2 = 1;
    s32 voicechr = 0xFFFF;
    s32 wwait = 0;
    s32 vcancelstop = 0;
    s32 mastervol = 100;  // the channel volumes live in ChannelVolumes
    s32 mouse = 3;
    s32 mouseauto = 1;
    s32 hair = 1;
    s32 hint = 1;
    s32 namecolour = 0;   // speaker-name colouring; no registry value
    s32 mcolkidoku = 1;
    s32 speed = 2;
    s32 messwa = 3;
    s32 m_skip = 1;
    s32 reserved1 = 1;    // two flags only the settings record keeps
    s32 reserved2 = 1;
    s32 autolong = 4;
    s32 logo = 1;
    s32 nfcolor = 0;
    s32 ncd = 0;
    char name[20] = {};
    s32 chranti = 1;
    s32 bcgeffect = 1;
    s32 fsmodedef = 1;
    s32 nodx = 0;
};
extern SettingValues Settings;

// 0 window, 1 full screen, 2 virtual full screen (the "fsmode" value).
extern s32 ScreenMode;
// 2: full installation, every archive read from the game folder.
extern s32 InstallMode;
extern char DataFolder[kPathSize];
extern char DiscDataFolder[kPathSize];
extern char SaveFolder[kPathSize];

// The registry key of the game, under both roots.
constexpr const char* kRegistryKey = "Software\\Orlenk";
constexpr const char* kRegistrySubKey = "velmora";

// 1 when the value is a DWORD of 4 bytes (then stored), else 0.
s32 ReadUserDword(const char* sub_key, const char* value_name, u32* value);
s32 ReadMachineDword(const char* sub_key, const char* value_name, u32* value);
// 1 when the value is a string of non-zero length that fits `size`; the text
// is terminated at its data length and at buffer[size - 1].
s32 ReadUserString(const char* sub_key, const char* value_name, char* buffer, u32 size);
s32 ReadMachineString(const char* sub_key, const char* value_name, char* buffer, u32 size);
s32 WriteUserDword(const char* sub_key, const char* value_name, u32 value);

s32 LoadRegistrySettings();
void LoadScreenModeSettings();
// 1 when the documents folder was found (the save folder is then made).
s32 PrepareSaveFolder();
// The save folder alone, with its readme when new, into SaveFolder; 0 when
// the documents folder is not known or the path does not fit. The instance
// lock needs it before the rest of the preparation.
s32 MakeSaveFolder();

void ResetSettingsState();

}  // namespace velmora
