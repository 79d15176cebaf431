// The system information report of the Help menu: what the machine and the
// installation are (system, install mode, folders, free space, versions, the
// graphics library and presenter, the display and sound devices), gathered
// into one text, shown in dialog 335 and copied to the clipboard from there.
// Also the program's own version text that the system save stores.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr size_t kSystemReportRoom = 4096;
constexpr size_t kDeviceListRoom = 1000;
constexpr size_t kDirectXVersionRoom = 10;
constexpr size_t kDevicePartRoom = 2000;
// Each device value, after conversion.
constexpr size_t kDeviceValueBytes = 99;

// The texts (CP932), kept until they are built again.
extern char SystemReportText[kSystemReportRoom];
extern char DeviceListText[kDeviceListRoom];
// "%d.%d%d" of the program's file version, at most 8 characters.
extern char ExeVersionText[12];
// The game's release label (a build setting), at most 11 characters.
extern char GameVersionLabel[12];
// "%04u/%02u/%02u %02u:%02u" of the scenario archive, or empty.
extern char ScenarioDateText[20];

// Result codes of the probes.
using HResult = s32;
constexpr HResult S_OK = 0;
constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);

// Dialog 335 and its controls.
constexpr u32 kSystemInfoDialog = 335;
constexpr u32 kReportEditId = 1452;
constexpr u32 kCopyButtonId = 1453;

void ShowSystemInfo(platform::Hwnd hwnd);
void ReadExeVersion();
void ReadScenarioDate();
// `version_text` has kDirectXVersionRoom bytes, `device_text` kDeviceListRoom.
void DescribeDirectXAndDevices(char* version_text, char* device_text);
s32 GetDirectXVersion(char* text, size_t room);
HResult QueryDirectXVersionDiag(u32* major, u32* minor, char* letter);
HResult QueryDirectXVersionFiles(u32* major, u32* minor, char* letter);
HResult ReadDllVersion(const char* path, u64* version);
u64 PackVersion(u32 a, u32 b, u32 c, u32 d);
// 1 when x is greater, 0 when equal, -1 when smaller.
s32 CompareVersion64(u64 x, u64 y);
// Append to `text` (which starts empty), never past `room` bytes.
void DescribeDisplayDevices(char* text, size_t room);
void DescribeSoundDevices(char* text, size_t room);
platform::sptr SystemInfoDialogProc(platform::Hwnd dialog, u32 message, platform::uptr wparam, platform::sptr lparam);
void CopyTextToClipboard(platform::Hwnd owner, const char* text);

// Where version records come from. Here no file carries one, and the
// program's own is the build's version; tests give others.
struct VersionSource {
    bool (*program)(u64* version) = nullptr;
    // `path` is CP932.
    bool (*file)(const char* path, u64* version) = nullptr;
};
void SetVersionSourceForTest(const VersionSource* source);  // nullptr: the build's

void ResetSystemInfoState();

}  // namespace velmora
