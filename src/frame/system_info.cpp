/*
 * Gathers facts about the machine and the installed game, formats them into one CP932 report and
 * shows it in a modal dialog that can copy it to the clipboard. ShowSystemInfo drives this: the
 * readers fill the file-scope text buffers, and the report is formatted from them. The dialog
 * procedure later takes the finished text from SystemReportText, so the buffers must be filled
 * before the report is formatted, and the report before the dialog opens. Program and DLL versions
 * come through a replaceable VersionSource as packed 64-bit numbers, which tests can swap.
 */
#include "frame/system_info.h"

#include <cstdarg>
#include <ctime>
#include <cstring>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/presenter.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "platform/clipboard.h"
#include "platform/device_info.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "script/scenario.h"

#ifndef VELMORA_VERSION_MAJOR
// Only the major number is tested, so a build that defines it must define the other three as well,
// because BuildVersion uses all four.
#define VELMORA_VERSION_MAJOR 0
#define VELMORA_VERSION_MINOR 0
#define VELMORA_VERSION_PATCH 0
#define VELMORA_VERSION_TWEAK 0
#endif
#ifndef VELMORA_GAME_VERSION_LABEL
#define VELMORA_GAME_VERSION_LABEL "1.00"
#endif

namespace velmora {

static_assert(sizeof(VELMORA_GAME_VERSION_LABEL) <= 12, "the game's release label has at most 11 characters");

char SystemReportText[kSystemReportRoom];
char DeviceListText[kDeviceListRoom];
char ExeVersionText[12];
char GameVersionLabel[12] = VELMORA_GAME_VERSION_LABEL;
char ScenarioDateText[20];

namespace {

bool BuildVersion(u64* version) {
    *version = PackVersion(VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR, VELMORA_VERSION_PATCH, VELMORA_VERSION_TWEAK);
    return true;
}

// With this source every DLL lookup fails, so the file table in QueryDirectXVersionFiles matches
// no row and its answer stays 0.0 without a letter.
bool NoFileVersion(const char*, u64*) { return false; }

const VersionSource kBuildVersions{&BuildVersion, &NoFileVersion};
// Borrowed, not owned. It is never null, since the setter turns null into kBuildVersions, and so
// the readers call through it unchecked.
const VersionSource* g_versions = &kBuildVersions;

// Holds the texts already converted to CP932. Several are format strings chosen at run time, so
// their placeholders must be kept in step by hand with the arguments at the call: report takes
// thirteen strings in the order ShowSystemInfo passes them.
struct Texts {
    std::string question = Utf8ToSjis("起動情報を取得します。よろしいですか。");
    std::string os_unknown = Utf8ToSjis("OSチェック不能");
    std::string install_modes[3] = {Utf8ToSjis("最小"), Utf8ToSjis("標準"), Utf8ToSjis("最大")};
    std::string unused = Utf8ToSjis("未使用");
    std::string in_use = Utf8ToSjis("使用中 テクスチャサイズ（%d×%d）");
    std::string report = Utf8ToSjis(
        "使用OS\t\t%s\r\n\r\n"
        "インストール方式\t%s\r\n\r\n"
        "起動フォルダ\t%s\r\n"
        "セーブフォルダ\t%s\r\n"
        "データフォルダ\t%s\r\n"
        "Windows フォルダ\t%s（空き容量%s）\r\n\r\n"
        "ゲームバージョン\t%s（実行ファイル　%s／シナリオ　%s）\r\n\r\n"
        "Direct3D \t\t%s %s\r\n\r\n"
        "グラフィックデバイス%s\r\n\r\n");
    std::string device_list = Utf8ToSjis("%s\r\n\r\nサウンドデバイス%s\r\n");
    std::string device_heading = Utf8ToSjis("\r\n\r\n\tデバイス%d\r\n\t名前：");
    // The order must match the values array in DescribeDisplayDevices, where index 4 is treated
    // specially as Direct3D.
    std::string device_fields[6] = {Utf8ToSjis("\r\n\tチップ："),      Utf8ToSjis("\r\n\tVRAM容量："),
                                    Utf8ToSjis("\r\n\tDDI："),         Utf8ToSjis("\r\n\tDirectDraw："),
                                    Utf8ToSjis("\r\n\tDirect3D："),    Utf8ToSjis("\r\n\tAGP：")};
    std::string no_value = Utf8ToSjis("取得出来ませんでした");
    std::string sound_name = Utf8ToSjis("\r\n\r\n\t名前：");
    std::string copy_failed = Utf8ToSjis("クリップボードへのコピーに失敗しました");
    std::string open_failed = Utf8ToSjis("クリップボードを開くのに失敗しました");
    std::string empty_failed = Utf8ToSjis("クリップボードを空にするのに失敗しました");
    std::string set_failed = Utf8ToSjis("クリップボードへのデータのセットに失敗しました");
    std::string copied = Utf8ToSjis("クリップボードへデータをセットしました。");
};

// Converts on first use, not during static initialization. The object then lives until the program
// ends, so c_str() pointers taken from it can be held freely.
const Texts& TheTexts() {
    static const Texts texts;
    return texts;
}

// Appends a formatted piece within the room, cut at a character boundary.
void Append(char* text, size_t room, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* text, size_t room, const char* format, ...) {
    const size_t used = strnlen(text, room);
    // The buffer must already hold a terminated string, as new text goes after it. With room 10
    // and 9 bytes used only the terminator fits, so the piece is dropped.
    if (used + 1 >= room) return;
    va_list args;
    va_start(args, format);
    FormatTextV(text + used, room - used, format, args);
    va_end(args);
}

// A device value as CP932 within its bytes, or the stand-in when it is missing.
std::string DeviceValue(const std::string& utf8) {
    if (utf8.empty()) return TheTexts().no_value;
    std::string sjis = Utf8ToSjis(utf8);
    // The limit counts converted bytes, so the cut comes after the conversion, and SjisCutLength
    // keeps it from splitting a two-byte character.
    sjis.resize(SjisCutLength(sjis.c_str(), kDeviceValueBytes));
    return sjis;
}

// One row says that a file of at least this version proves a DirectX version of major.minor plus
// letter, where a blank letter means none.
struct FileRow {
    const char* file;
    u64 threshold;    // any first part, or first part 4 when `threshold5` is set
    u64 threshold5;   // first part 5; 0: the row does not look at the first part
    bool any;         // any version that can be read
    u32 major, minor;
    char letter;
};

// Packs four 16-bit parts with the first one highest, so numeric order is version order. V(4, 9,
// 0, 134) gives 0x0004000900000086. Higher bits of a part are masked off so that they cannot spill
// into its neighbour.
constexpr u64 V(u32 a, u32 b, u32 c, u32 d) {
    return (static_cast<u64>(a & 0xFFFF) << 48) | (static_cast<u64>(b & 0xFFFF) << 32) |
           (static_cast<u64>(c & 0xFFFF) << 16) | (d & 0xFFFF);
}

// Later rows that hold overwrite earlier ones.
const FileRow kFileRows[16] = {
    {"ddraw.dll", V(4, 2, 0, 95), 0, false, 1, 0, ' '},
    {"ddraw.dll", V(4, 3, 0, 1096), 0, false, 2, 0, ' '},
    {"ddraw.dll", V(4, 4, 0, 68), 0, false, 3, 0, ' '},
    {"d3drg8x.dll", V(4, 4, 0, 70), 0, false, 3, 0, 'a'},
    {"ddraw.dll", V(4, 5, 0, 155), 0, false, 5, 0, ' '},
    {"ddraw.dll", V(4, 6, 0, 318), 0, false, 6, 0, ' '},
    {"ddraw.dll", V(4, 6, 0, 436), 0, false, 6, 1, ' '},
    {"dplayx.dll", V(4, 6, 3, 518), 0, false, 6, 1, 'a'},
    {"ddraw.dll", V(4, 7, 0, 700), 0, false, 7, 0, ' '},
    {"dinput.dll", V(4, 7, 0, 716), 0, false, 7, 0, 'a'},
    {"ddraw.dll", V(4, 8, 0, 400), V(5, 1, 2258, 400), false, 8, 0, ' '},
    {"d3d8.dll", V(4, 8, 1, 881), V(5, 1, 2600, 881), false, 8, 1, ' '},
    {"d3d8.dll", V(4, 8, 1, 901), V(5, 1, 2600, 901), false, 8, 1, 'a'},
    {"mpg2splt.ax", V(6, 3, 1, 885), 0, false, 8, 1, 'b'},
    {"dpnet.dll", V(4, 9, 0, 134), V(5, 2, 3677, 134), false, 8, 2, ' '},
    {"d3d9.dll", 0, 0, true, 9, 0, ' '},
};

bool RowHolds(const FileRow& row, u64 version) {
    if (row.any) return true;
    if (row.threshold5 == 0) return CompareVersion64(version, row.threshold) >= 0;
    switch (version >> 48) {
        case 4: return CompareVersion64(version, row.threshold) >= 0;
        case 5: return CompareVersion64(version, row.threshold5) >= 0;
        default: return false;
    }
}

const char* InstallModeText() {
    // The range check guards the array index; a mode outside 0 to 2 leaves the report's field
    // empty.
    return InstallMode >= 0 && InstallMode <= 2 ? TheTexts().install_modes[InstallMode].c_str() : "";
}

}  // namespace

u64 PackVersion(u32 a, u32 b, u32 c, u32 d) { return V(a, b, c, d); }

s32 CompareVersion64(u64 x, u64 y) {
    // The upper half holds the first two parts and decides alone unless it is equal; only then do
    // the last two parts count. The result is 1, 0 or -1.
    const u32 xh = static_cast<u32>(x >> 32), yh = static_cast<u32>(y >> 32);
    if (xh != yh) return xh > yh ? 1 : -1;
    const u32 xl = static_cast<u32>(x), yl = static_cast<u32>(y);
    if (xl != yl) return xl > yl ? 1 : -1;
    return 0;
}

HResult ReadDllVersion(const char* path, u64* version) {
    if (path == nullptr || version == nullptr) return E_INVALIDARG;
    u64 v = 0;
    // The caller's version is written only on success, so a failed read leaves it as it was.
    if (!g_versions->file(path, &v)) return E_FAIL;
    *version = v;
    return S_OK;
}

void ReadExeVersion() {
    u64 v = 0;
    if (!g_versions->program(&v)) v = 0;
    FormatText(ExeVersionText, 9, "%d.%d%d", static_cast<int>((v >> 48) & 0xFFFF), static_cast<int>((v >> 32) & 0xFFFF),
               static_cast<int>((v >> 16) & 0xFFFF));
}

void ReadScenarioDate() {
    // Cleared first, so every early return below leaves an empty date in the report instead of one
    // from an earlier call.
    ScenarioDateText[0] = '\0';
    if (ScriptPosition.scenario < 0) return;
    char path[kPathSize];
    FormatText(path, sizeof path, "%s\\sall.SNL", DataFolder);
    const GameFile file = OpenGameFile(path, kOpenRead, 1);
    if (file == kInvalidGameFile) {
        FatalError(MainWindow, kFatalFileOpen, path);
        PumpOnceAndCheckQuit(MainWindow);
        return;
    }
    s64 seconds = 0;
    const s32 timed = GetGameFileWriteTime(file, &seconds);
    CloseGameFile(file);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local;
    if (timed == 0 || localtime_r(&t, &local) == nullptr) return;
    // tm_year counts from 1900 and tm_mon from 0, so 103 and 4 print as 2003/05. The usual result
    // is 16 characters plus the terminator, which fits the 20-byte buffer.
    FormatText(ScenarioDateText, "%04u/%02u/%02u %02u:%02u", static_cast<unsigned>(local.tm_year + 1900),
               static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
               static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min));
}

// Succeeds only when major, minor and letter are all found. On failure some outputs may already be
// written, which is harmless to GetDirectXVersion because the file query it then calls resets all
// three.
HResult QueryDirectXVersionDiag(u32* major, u32* minor, char* letter) {
    const platform::DeviceDescription d = platform::DescribeDevices();
    if (!d.available) return E_FAIL;
    bool found_major = false, found_minor = false, found_letter = false;
    if (d.has_major) *major = d.major, found_major = true;
    if (d.has_minor) *minor = d.minor, found_minor = true;
    if (d.has_letter && !d.letter.empty()) {
        char converted[10];
        CopyText(converted, sizeof converted, Utf8ToSjis(d.letter).c_str());
        if (converted[0] != '\0') *letter = converted[0], found_letter = true;
    }
    return found_major && found_minor && found_letter ? S_OK : E_FAIL;
}

HResult QueryDirectXVersionFiles(u32* major, u32* minor, char* letter) {
    *major = 0;
    *minor = 0;
    *letter = ' ';
    std::string folder;
    // Without a system folder the result is still S_OK, with version 0.0 and a blank letter.
    if (!platform::GetSystemFolder(&folder)) return S_OK;
    for (const FileRow& row : kFileRows) {
        char path[kPathSize];
        FormatText(path, sizeof path, "%s\\%s", folder.c_str(), row.file);
        u64 version = 0;
        if (ReadDllVersion(path, &version) != S_OK || !RowHolds(row, version)) continue;
        *major = row.major;
        *minor = row.minor;
        *letter = row.letter;
    }
    return S_OK;
}

s32 GetDirectXVersion(char* text, size_t room) {
    if (text != nullptr && room > 0) text[0] = '\0';
    u32 major = 0, minor = 0;
    char letter = ' ';
    if (QueryDirectXVersionDiag(&major, &minor, &letter) != S_OK) QueryDirectXVersionFiles(&major, &minor, &letter);
    // Brings both sources to lower case, so major 9, minor 0 and 'C' print as "9.0c", while a
    // blank letter gives "9.0".
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    if (text == nullptr || room == 0) return 0;
    if (letter == ' ') FormatText(text, room, "%d.%d", static_cast<int>(major), static_cast<int>(minor));
    else FormatText(text, room, "%d.%d%c", static_cast<int>(major), static_cast<int>(minor), letter);
    return 0;
}

// Appends to the text, so the caller must pass a terminated string; it stays unchanged when no
// description is available. Devices are numbered from 0.
void DescribeDisplayDevices(char* text, size_t room) {
    const Texts& t = TheTexts();
    const platform::DeviceDescription d = platform::DescribeDevices();
    if (!d.available) return;
    const char* presenter = IsDirect3DUnavailable() == 1 ? "Not Available" : "Enabled";
    for (size_t i = 0; i < d.displays.size(); ++i) {
        const platform::DisplayDevice& dev = d.displays[i];
        const std::string* values[6] = {&dev.chip, &dev.memory, &dev.ddi, &dev.direct_draw, &dev.direct3d, &dev.agp};
        Append(text, room, t.device_heading.c_str(), static_cast<int>(i));
        Append(text, room, "%s", DeviceValue(dev.name).c_str());
        for (size_t f = 0; f < 6; ++f) {
            // The presenter speaks for Direct3D where the device does not.
            const std::string value = (f == 4 && values[f]->empty()) ? std::string(presenter) : DeviceValue(*values[f]);
            Append(text, room, "%s%s", t.device_fields[f].c_str(), value.c_str());
        }
    }
}

void DescribeSoundDevices(char* text, size_t room) {
    const platform::DeviceDescription d = platform::DescribeDevices();
    if (!d.available) return;
    for (const std::string& name : d.sounds) {
        if (name.empty()) continue;
        Append(text, room, "%s%s", TheTexts().sound_name.c_str(), DeviceValue(name).c_str());
    }
}

// Only pointers are passed, so the caller must provide kDirectXVersionRoom bytes for the version
// and kDeviceListRoom bytes for the list.
void DescribeDirectXAndDevices(char* version_text, char* device_text) {
    GetDirectXVersion(version_text, kDirectXVersionRoom);
    // Both parts start zeroed because the two describers append and may write nothing at all.
    char display[kDevicePartRoom] = {};
    char sound[kDevicePartRoom] = {};
    DescribeDisplayDevices(display, sizeof display);
    DescribeSoundDevices(sound, sizeof sound);
    FormatText(DeviceListText, TheTexts().device_list.c_str(), display, sound);
    CopyText(device_text, kDeviceListRoom, DeviceListText);
}

void ShowSystemInfo(platform::Hwnd hwnd) {
    const Texts& t = TheTexts();
    const char* os = GetOsVersionText();
    if (os == nullptr || *os == '\0') os = t.os_unknown.c_str();
    // Asked before any gathering; with any answer but Yes the buffers keep their earlier contents.
    if (platform::MessageBox(hwnd, t.question.c_str(), ProductTitle(), platform::MB_YESNO) != platform::IDYES) return;
    UpdateCursor(hwnd, 1);

    // The system folder of this platform is the file system's root.
    const std::string root = platform::EnginePathFromNative(platform::SystemRoot());
    u64 free_bytes = 0;
    // A failed query is reported as zero free bytes.
    if (GetDiskFreeBytes(root.c_str(), &free_bytes) == 0) free_bytes = 0;
    char free_text[16];
    FormatByteSize(free_bytes, free_text, sizeof free_text);

    ReadExeVersion();
    ReadScenarioDate();
    char version[kDirectXVersionRoom];
    char devices[kDeviceListRoom];
    DescribeDirectXAndDevices(version, devices);

    char status[256];
    if (IsDirect3DUnavailable() == 1) {
        CopyText(status, sizeof status, t.unused.c_str());
    } else {
        const Size tile = GetTileSize();
        FormatText(status, sizeof status, t.in_use.c_str(), tile.width, tile.height);
    }
    // In install mode 0 the data folder line names DiscDataFolder, while the start-up folder line
    // shows DataFolder in every mode.
    const char* data_folder = InstallMode == 0 ? DiscDataFolder : DataFolder;
    FormatText(SystemReportText, t.report.c_str(), os, InstallModeText(), DataFolder, SaveFolder, data_folder,
               root.c_str(), free_text, GameVersionLabel, ExeVersionText, ScenarioDateText, version, status, devices);
    UpdateCursor(hwnd, platform::kNoCursor);

    // Runs until EndDialog is called. WM_INITDIALOG reads SystemReportText during this call, so
    // the report has to be complete by now.
    platform::DialogBoxParam(kSystemInfoDialog, MainWindow, SystemInfoDialogProc, 0);
    // The Enter that closed the dialog is not the game's.
    KeyLatches.enter = 0;
}

platform::sptr SystemInfoDialogProc(platform::Hwnd dialog, u32 message, platform::uptr wparam, platform::sptr) {
    switch (message) {
        case platform::WM_INITDIALOG:
            platform::SendDlgItemMessage(dialog, kReportEditId, platform::WM_SETTEXT, 0,
                                         reinterpret_cast<platform::sptr>(SystemReportText));
            return 1;
        case platform::WM_COMMAND:
            // The low word is the control's identifier and the high word a notification code.
            // Notifications from the edit control arrive here too and fall to the default case.
            switch (static_cast<u32>(wparam & 0xFFFF)) {
                case platform::IDOK: platform::EndDialog(dialog, 1); break;
                // The report as gathered, whatever was typed into the edit.
                case kCopyButtonId: CopyTextToClipboard(dialog, SystemReportText); break;
                default: break;
            }
            return 1;
        case platform::WM_CLOSE:
            platform::EndDialog(dialog, 1);
            return 1;
        default: return 0;
    }
}

// Copies the text into a global memory block and hands that block to the clipboard. Each failure
// undoes what was done so far, shows its own message and returns.
void CopyTextToClipboard(platform::Hwnd owner, const char* text) {
    const Texts& t = TheTexts();
    const std::string caption = WarningBoxCaption();
    auto say = [&](const std::string& message) {
        platform::MessageBox(owner, message.c_str(), caption.c_str(), platform::MB_OK | platform::MB_TOPMOST);
    };
    const size_t length = std::strlen(text);
    platform::MemoryBlock block = platform::GlobalAlloc(length + 10);
    if (block == nullptr) return say(t.copy_failed);
    char* bytes = platform::GlobalLock(block);
    if (bytes == nullptr) {
        platform::GlobalFree(block);
        return say(t.copy_failed);
    }
    // Copies one byte more than the length, because clipboard text must carry its terminator.
    std::memcpy(bytes, text, length + 1);
    // For failures before the handover, while the block still belongs to this function.
    auto release = [&] {
        platform::GlobalUnlock(block);
        platform::GlobalFree(block);
    };
    if (!platform::OpenClipboard(platform::kNoWindow)) {
        release();
        return say(t.open_failed);
    }
    // From here on the clipboard is open, so every way out must close it; otherwise other programs
    // could not open it.
    if (!platform::EmptyClipboard()) {
        release();
        platform::CloseClipboard();
        return say(t.empty_failed);
    }
    if (!platform::SetClipboardData(block)) {
        release();
        platform::CloseClipboard();
        return say(t.set_failed);
    }
    // After a successful SetClipboardData the clipboard owns the block, so it is unlocked but not
    // freed. Calling release() here would destroy the data just handed over.
    platform::GlobalUnlock(block);
    platform::CloseClipboard();
    say(t.copied);
}

// Keeps the pointer itself, so the source must outlive its use; null restores the built-in one.
void SetVersionSourceForTest(const VersionSource* source) { g_versions = source != nullptr ? source : &kBuildVersions; }

void ResetSystemInfoState() {
    SystemReportText[0] = '\0';
    DeviceListText[0] = '\0';
    ExeVersionText[0] = '\0';
    // The label is restored, not cleared, because no reader in this code fills it again.
    CopyText(GameVersionLabel, sizeof GameVersionLabel, VELMORA_GAME_VERSION_LABEL);
    ScenarioDateText[0] = '\0';
    g_versions = &kBuildVersions;
}

}  // namespace velmora
