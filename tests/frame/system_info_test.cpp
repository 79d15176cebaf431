// The system report: the version probes and their tables, the report's text
// from a fake machine (a root folder of description files and the headless
// backend's answers), its rooms, the question and the archive failure, and
// the copy to the clipboard.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/presenter.h"
#include "platform/presenter.h"
#include "frame/pump.h"
#include "frame/screen_state.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "frame/system_info.h"
#include "platform/clipboard.h"
#include "platform/device_info.h"
#include "platform/dialogs.h"
#include "platform/windows.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "script/scenario.h"
#include "support/call_later.h"
#include "support/engine_env.h"
#include "support/fake_glyphs.h"

namespace velmora {
namespace {

std::string Sjis(const std::string& utf8) { return Utf8ToSjis(utf8); }

TEST(SystemInfoVersions, PackAndCompare) {
    // 4, 5, 0 and 155 land in four 16-bit fields with the first part on top, and 155 is 0x9B. A
    // plain comparison of the packed numbers therefore ranks the first part above the second, and
    // so on down.
    EXPECT_EQ(PackVersion(4, 5, 0, 155), 0x000400050000009Bull);
    EXPECT_EQ(PackVersion(0x12345, 1, 0x10002, 3), 0x2345000100020003ull);  // each part cut to 16 bits
    const struct {
        u64 x, y;
        s32 result;
    } cases[] = {
        {PackVersion(4, 5, 0, 155), PackVersion(4, 5, 0, 155), 0},
        {PackVersion(4, 5, 0, 156), PackVersion(4, 5, 0, 155), 1},
        {PackVersion(4, 4, 9, 9), PackVersion(4, 5, 0, 0), -1},
        {PackVersion(5, 0, 0, 0), PackVersion(4, 65535, 65535, 65535), 1},
        {PackVersion(0x8000, 0, 0, 0), PackVersion(1, 0, 0, 0), 1},  // unsigned halves
        {PackVersion(1, 0, 0, 0x8000), PackVersion(1, 0, 0, 1), 1},
        {0, ~0ull, -1},
    };
    // The rows cover equal versions, a difference in the last part alone, and a first part that
    // outweighs three full parts below it. The rows with 0x8000 set the top bit of a 32-bit half,
    // which a signed comparison would read as negative and rank below 1.
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersion64(c.x, c.y), c.result) << std::hex << c.x << " " << c.y;
    }
}

// What the fake version source answers from. The callbacks take no context argument, so the table
// lives at file scope; TearDown empties it so that one test's files do not show up in the next.
std::map<std::string, u64> g_files;
u64 g_program = 0;

bool FakeProgram(u64* v) {
    *v = g_program;
    return true;
}
// Looks up the part of the path after the last backslash, so a test names a file "ddraw.dll"
// whatever folder the probe puts before it. The name must match in case as well. An entry with
// version 0 still counts as a file that exists; a missing one returns false and leaves *v as it
// was.
bool FakeFile(const char* path, u64* v) {
    const char* name = std::strrchr(path, '\\');
    auto it = g_files.find(name != nullptr ? name + 1 : path);
    if (it == g_files.end()) return false;
    *v = it->second;
    return true;
}
const VersionSource kFakeVersions{&FakeProgram, &FakeFile};

// Lays out a fake machine under a temporary root and opens the main window that the question and
// the dialog need. Tests change single files or globals and then call Report(), which runs the
// whole command from question to closed dialog.
class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = env.root() + "/machine";
        // The value carries escaped quotes, which the report must show as plain quotes. NAME and
        // VERSION are there too, so the expected text also shows that PRETTY_NAME is preferred to
        // them.
        Write("etc/os-release", "NAME=Testix\nPRETTY_NAME=\"Testix GNU/Linux 3 (\\\"quartz\\\")\"\nVERSION=3\n");
        Write("sys/class/drm/card0/device/vendor", "0x8086\n");
        Write("sys/class/drm/card0/device/device", "0x46a6\n");
        Write("sys/class/drm/card1/device/vendor", "0x1002\n");
        Write("sys/class/drm/card1/device/device", "0x73bf\n");
        // 17163091968 / 1048576 = 16368, the "16368 MB" of the expected text. card0 gets no such
        // file, so its VRAM line says that the amount could not be obtained.
        Write("sys/class/drm/card1/device/mem_info_vram_total", "17163091968\n");
        // A connector and a render node stand beside the cards in the same folder. The expected
        // list has just two devices, so neither of these may be taken for an adapter.
        Write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
        Write("sys/class/drm/renderD128/dev", "226:128\n");
        ::symlink("../../../bus/pci/drivers/i915", (root + "/sys/class/drm/card0/device/driver").c_str());
        ::symlink("../../../bus/pci/drivers/amdgpu", (root + "/sys/class/drm/card1/device/driver").c_str());
        // The targets of the two driver links are not created under the root. The names "i915" and
        // "amdgpu" can thus come from the link text alone, not from opening what it points to.
        platform::SetSystemRootForTest(root);
        platform::SetKernelNameForTest(&kernel);
        env->set_video_driver("x11 / opengl");
        env->set_sound_devices({"Built-in Audio Analog Stereo", "USB Headset"});
        CopyText(DataFolder, sizeof DataFolder, platform::EnginePathFromNative(env.game_folder()).c_str());
        CopyText(SaveFolder, sizeof SaveFolder, "/saves/velmora");
        CopyText(DiscDataFolder, sizeof DiscDataFolder, "/media/disc/data");
        // With 1 the report names the standard installation and gives DataFolder as the data
        // folder. With 0 it names the minimum one and gives DiscDataFolder, as the second half of
        // ReportOfAFakeMachine checks.
        InstallMode = 1;
        // -1 stands for no current scenario: the report then leaves the scenario date empty and
        // raises no error for a missing archive.
        ScriptPosition.scenario = -1;
        // The dialog opens over the game's window.
        ASSERT_EQ(CreateMainWindows(), 1);
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::SetActiveWindow(MainWindow);
    }
    // Undoes what lives outside the fixture: the window handle, the presenter that one test turns
    // on, the fake file table and the time zone. tzset must follow unsetenv, as the C library goes
    // on using the zone it read before.
    void TearDown() override {
        platform::DestroyWindow(MainWindow);
        MainWindow = platform::kNoWindow;
        ReleaseDirect3D();
        g_files.clear();
        ::unsetenv("TZ");
        ::tzset();
    }
    // Takes a name relative to the fake root, creates the folders above it and replaces a file
    // already there. Binary mode keeps the bytes as given.
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }

    // Answers the question with Yes, closes the dialog with Enter and
    // returns the report.
    std::string Report() {
        // The answer and the key press are queued first because ShowSystemInfo returns only after
        // the dialog has closed. Without them the call would have nothing to end it.
        env->QueueBoxAnswer(platform::IDYES);
        PressEnter(env->Now() + 50);
        ShowSystemInfo(MainWindow);
        EXPECT_EQ(platform::ActiveDialog(), platform::kNoWindow);
        // The report stays in its global buffer after the dialog has gone; the string returned is
        // a copy that later reports do not change.
        return SystemReportText;
    }
    // Schedules the key going down and, 10 ms later, coming up again, so that no key is left held
    // for what follows.
    void PressEnter(u32 at) {
        env->ScheduleKey(at, platform::VK_RETURN, true);
        env->ScheduleKey(at + 10, platform::VK_RETURN, false);
    }

    // Builds the expected lines of one adapter in UTF-8; callers convert the whole text with
    // Sjis(). The DirectDraw and AGP lines have no source on the fake machine and carry the "could
    // not be obtained" text for both cards.
    static std::string Display(int n, const std::string& name, const std::string& chip, const std::string& vram,
                               const std::string& d3d) {
        const std::string none = "取得出来ませんでした";
        return "\r\n\r\n\tデバイス" + std::to_string(n) + "\r\n\t名前：" + name + "\r\n\tチップ：" + chip +
               "\r\n\tVRAM容量：" + vram + "\r\n\tDDI：x11 / opengl\r\n\tDirectDraw：" + none + "\r\n\tDirect3D：" + d3d +
               "\r\n\tAGP：" + none;
    }
    // The whole expected device part: both cards in order of number, then the sound devices. The
    // same Direct3D status goes to both cards, since it tells the state of the presenter rather
    // than of one adapter.
    std::string Devices(const std::string& d3d) const {
        return Display(0, "i915", "PCI 8086:46a6", "取得出来ませんでした", d3d) +
               Display(1, "amdgpu", "PCI 1002:73bf", "16368 MB", d3d) +
               "\r\n\r\nサウンドデバイス\r\n\r\n\t名前：Built-in Audio Analog Stereo\r\n\r\n\t名前：USB Headset\r\n";
    }

    testing::EngineEnv env;
    testing::FakeGlyphSource glyphs;
    std::string root;
    platform::KernelName kernel{"Linux", "6.1.0-test", "x86_64"};
};

TEST_F(SystemInfoTest, OsTextFromTheReleaseFileOrTheKernel) {
    // A kernel name with nothing in it. It makes OsDescription turn to proc/version, or to an
    // empty text if that is missing too.
    const platform::KernelName none;
    // The rows follow the order of the sources. Without PRETTY_NAME the text is NAME and VERSION
    // joined, with single quotes taken off; usr/lib is read when etc has no file. From
    // proc/version the text up to the first bracket is kept, so the builder's name stays out. An
    // ID alone names no system, and then the kernel stands by itself.
    const struct {
        const char* etc;      // nullptr: no such file
        const char* usr_lib;
        const char* proc;
        const platform::KernelName* kernel;
        const char* text;
    } cases[] = {
        {"NAME=Testix\nVERSION='3 (x)'\n", nullptr, nullptr, &kernel, "Testix 3 (x) Linux 6.1.0-test x86_64"},
        {nullptr, "PRETTY_NAME=\"Other \\\"OS\\\"\"\n", nullptr, &kernel, "Other \"OS\" Linux 6.1.0-test x86_64"},
        {nullptr, nullptr, "Linux version 6.1.0-test (builder@host) (gcc 12) #1 SMP\n", &none,
         "Linux version 6.1.0-test"},
        {"ID=testix\n", nullptr, nullptr, &kernel, "Linux 6.1.0-test x86_64"},
        {nullptr, nullptr, nullptr, &none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // SetUp and the rows before have written files here. One left behind would answer in place
        // of the source that this row means to test.
        std::filesystem::remove_all(root + "/etc");
        std::filesystem::remove_all(root + "/usr");
        std::filesystem::remove_all(root + "/proc");
        if (c.etc != nullptr) Write("etc/os-release", c.etc);
        if (c.usr_lib != nullptr) Write("usr/lib/os-release", c.usr_lib);
        if (c.proc != nullptr) Write("proc/version", c.proc);
        platform::SetKernelNameForTest(c.kernel);
        EXPECT_EQ(platform::OsDescription(), c.text);
    }
    // With nothing to tell, the report says the check was not possible.
    EXPECT_EQ(Report().rfind(Sjis("使用OS\t\tOSチェック不能\r\n"), 0), 0u);
}

TEST_F(SystemInfoTest, FileProbeRowsAndTheDiagnosticsAnswer) {
    // The diagnostics answer is tried before the files, so it has to be made unavailable first;
    // otherwise the rows below would not reach the file probe.
    const platform::DeviceDescription no_service;  // not available: the file probe answers
    platform::SetDeviceDescriptionForTest(&no_service);
    SetVersionSourceForTest(&kFakeVersions);
    const struct {
        std::map<std::string, u64> files;
        const char* version;
    } cases[] = {
        {{}, "0.0"},
        {{{"ddraw.dll", PackVersion(4, 5, 0, 155)}}, "5.0"},
        {{{"ddraw.dll", PackVersion(4, 5, 0, 154)}}, "3.0"},
        {{{"ddraw.dll", PackVersion(4, 5, 0, 155)}, {"d3d9.dll", 0}}, "9.0"},
        {{{"d3drg8x.dll", PackVersion(4, 4, 0, 70)}}, "3.0a"},
        {{{"ddraw.dll", PackVersion(4, 8, 0, 400)}}, "8.0"},
        {{{"ddraw.dll", PackVersion(5, 1, 2258, 400)}}, "8.0"},
        {{{"ddraw.dll", PackVersion(5, 1, 2258, 399)}}, "7.0"},
        {{{"ddraw.dll", PackVersion(6, 0, 0, 0)}}, "7.0"},  // first part 6: row 11 does not hold
        {{{"d3d8.dll", PackVersion(4, 8, 1, 901)}}, "8.1a"},
        {{{"d3d8.dll", PackVersion(5, 1, 2600, 881)}}, "8.1"},
        {{{"d3d8.dll", PackVersion(4, 9, 0, 0)}, {"mpg2splt.ax", PackVersion(6, 3, 1, 885)}}, "8.1b"},
        {{{"dpnet.dll", PackVersion(5, 2, 3677, 134)}}, "8.2"},
        {{{"dpnet.dll", PackVersion(5, 2, 3677, 133)}}, "0.0"},
        {{{"dpnet.dll", PackVersion(4, 9, 0, 134)}, {"dinput.dll", PackVersion(4, 7, 0, 716)}}, "8.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        g_files = c.files;
        char text[kDirectXVersionRoom];
        // The result is 0 even for the empty table: finding nothing is not a failure, it is
        // reported as version "0.0".
        EXPECT_EQ(GetDirectXVersion(text, sizeof text), 0);
        EXPECT_STREQ(text, c.version);
    }

    // The diagnostics answer wins when it gives all three parts.
    g_files = {{"d3d9.dll", 0}};
    platform::DeviceDescription diag;
    diag.available = true;
    diag.has_major = diag.has_minor = diag.has_letter = true;
    diag.major = 9;
    // Given in upper case on purpose: the text must come out as "9.0c". The minor part is not set
    // here, and the 0 in the text is its default.
    diag.letter = "C";
    platform::SetDeviceDescriptionForTest(&diag);
    char text[kDirectXVersionRoom];
    GetDirectXVersion(text, sizeof text);
    EXPECT_STREQ(text, "9.0c");
    // A room of 3 holds two characters and the terminator, so "9.0c" is cut to "9." and the buffer
    // is not overrun.
    GetDirectXVersion(text, 3);
    EXPECT_STREQ(text, "9.");
    // Without a letter the file probe replaces what it gave.
    diag.has_letter = false;
    u32 major = 0, minor = 0;
    char letter = ' ';
    // The query fails as a whole when one part is missing, yet it has already written the major
    // part. A caller must look at the result before it uses the outputs.
    EXPECT_EQ(QueryDirectXVersionDiag(&major, &minor, &letter), E_FAIL);
    EXPECT_EQ(major, 9u);
    GetDirectXVersion(text, sizeof text);
    EXPECT_STREQ(text, "9.0");
    // The "9.0" above could have come from d3d9.dll or from the major part left by the failed
    // query. With the files gone the answer drops to "0.0", which shows that nothing of the failed
    // query is kept.
    g_files.clear();
    GetDirectXVersion(text, sizeof text);
    EXPECT_STREQ(text, "0.0");

    // Version records: the program's by the build or the source; no file has one here.
    u64 v = 0;
    EXPECT_EQ(ReadDllVersion(nullptr, &v), E_INVALIDARG);
    EXPECT_EQ(ReadDllVersion("x", nullptr), E_INVALIDARG);
    // Part one goes before the dot, parts two and three directly after it: 1, 2, 3 gives "1.23"
    // and 1, 0, 0 gives "1.00". The largest parts would make "65535.6553565535", and the text ends
    // after eight characters.
    const struct {
        u64 version;
        const char* text;
    } exe[] = {{PackVersion(1, 0, 0, 0), "1.00"}, {PackVersion(1, 2, 3, 0), "1.23"},
               {PackVersion(65535, 65535, 65535, 0), "65535.65"}};
    for (const auto& e : exe) {
        g_program = e.version;
        ReadExeVersion();
        EXPECT_STREQ(ExeVersionText, e.text);
    }
    // Null takes the fake source away. g_program still holds the last row's large version, so the
    // "1.00" below shows that the fake is no longer asked.
    SetVersionSourceForTest(nullptr);
    EXPECT_EQ(ReadDllVersion("/usr/lib\\ddraw.dll", &v), E_FAIL);
    ReadExeVersion();
    EXPECT_STREQ(ExeVersionText, "1.00");
}

TEST_F(SystemInfoTest, ReportOfAFakeMachine) {
    // The fake root takes the place of the Windows folder in the report, so the expected text
    // needs it in the engine's form of a path.
    const std::string folder = platform::EnginePathFromNative(root);
    // Builds the whole report so that one comparison checks the order, the spacing and the line
    // ends of all its parts. DataFolder is read when the lambda is called. d3d_line is the text
    // after the version number, d3d_status the word in each device's entry.
    auto expected = [&](const char* mode, const char* data, const std::string& date, const std::string& d3d_line,
                        const std::string& d3d_status, const std::string& free_text) {
        return Sjis(std::string("使用OS\t\tTestix GNU/Linux 3 (\"quartz\") Linux 6.1.0-test x86_64\r\n\r\n") +
                    "インストール方式\t" + mode + "\r\n\r\n" + "起動フォルダ\t" + DataFolder + "\r\n" +
                    "セーブフォルダ\t/saves/velmora\r\n" + "データフォルダ\t" + data + "\r\n" + "Windows フォルダ\t" +
                    folder + "（空き容量" + free_text + "）\r\n\r\n" + "ゲームバージョン\t1.00（実行ファイル　1.00／シナリオ　" +
                    date + "）\r\n\r\n" + "Direct3D \t\t0.0 " + d3d_line + "\r\n\r\n" + "グラフィックデバイス" +
                    Devices(d3d_status) + "\r\n\r\n");
    };
    // The free space is the machine's and may move; it is taken from the text.
    auto free_text = [](const std::string& report) {
        // The marks are converted first because the report is Shift-JIS. The closing one includes
        // the line end, and it is looked for only from the opening one onwards.
        const std::string open = Sjis("（空き容量"), close = Sjis("）\r\n");
        const size_t at = report.find(open);
        if (at == std::string::npos) return std::string();
        const size_t end = report.find(close, at);
        return report.substr(at + open.size(), end - at - open.size());
    };

    // No scenario current, the presenter off.
    std::string report = Report();
    const std::string space = free_text(report);
    // The figure is copied from the report into the expected text, so the comparison below cannot
    // catch a bad one. This asks at least that it has some length and ends in a unit of bytes.
    EXPECT_TRUE(space.size() >= 2 && space.back() == 'B') << space;
    EXPECT_EQ(report, expected("標準", DataFolder, "", "未使用", "Not Available", space));
    // The device part is also kept by itself, without the heading that the report puts before it.
    EXPECT_EQ(std::string(DeviceListText), Sjis(Devices("Not Available")));
    EXPECT_EQ(platform::CurrentCursor(), kCursorNormal);

    // A scenario current, the presenter on with 1024 x 1024 tiles, the disc's data.
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    // The content does not matter here: the scenario date in the report is the archive's
    // modification time.
    env.WriteGameFile("SALL.snl", "archive");
    // The time is 22:13:20 UTC on the 14th, and nine hours more make it 07:13 on the 15th; the
    // seconds are not shown. In "JST-9" the minus means east of Greenwich, the sign POSIX uses.
    // The times are set after the file is written, since writing it would set them to now.
    const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};  // 2023/11/15 07:13 at +9
    ASSERT_EQ(::utimes((env.game_folder() + "/SALL.snl").c_str(), times), 0);
    ScriptPosition.scenario = 0;
    const platform::DeviceCaps caps{4, 0xFFFFF, 2048, 2048};  // 1024 x 1024 tiles
    // The capabilities have to be in the backend before the presenter starts, because the tile
    // size in the report follows from them.
    env.backend().set_renderer_caps(platform::DeviceType::Hal, &caps);
    // Turns the presenter on. This changes the Direct3D line from unused to in use with a texture
    // size, and both devices from "Not Available" to "Enabled".
    ASSERT_EQ(InitVirtualFullScreen(), 0);
    InstallMode = 0;
    report = Report();
    EXPECT_EQ(report, expected("最小", "/media/disc/data", "2023/11/15 07:13", "使用中 テクスチャサイズ（1024×1024）",
                               "Enabled", free_text(report)));
    // A scenario is current and its archive was found, so no fatal error was raised. With the
    // archive missing the state is 3, as a later test shows.
    EXPECT_EQ(EngineState, 0);
}

TEST_F(SystemInfoTest, RoomsCutTextsAtCharactersInOrder) {
    // A sound device name far over 99 bytes, and more devices than the rooms hold.
    std::string long_name;
    // One character takes 3 bytes in UTF-8 and 2 in Shift-JIS, so the name is 160 bytes long in
    // the report's encoding, well past its room.
    for (int i = 0; i < 80; ++i) long_name += "音";
    std::vector<std::string> many{long_name};
    for (int i = 0; i < 60; ++i) many.push_back("Device " + std::to_string(i));
    env->set_sound_devices(many);

    char sound[kDevicePartRoom] = {};
    DescribeSoundDevices(sound, sizeof sound);
    const std::string heading = Sjis("\r\n\r\n\t名前：");
    // The 98 bytes are counted from the end of the heading; an odd number would mean half a
    // character.
    const std::string first = std::string(sound).substr(heading.size(), 98);
    EXPECT_EQ(first, Sjis(long_name).substr(0, 98));  // 49 characters: the 50th would pass 99 bytes
    // The next device's heading follows the cut name at once: a name that is too long loses its
    // own tail and does not disturb the entry after it.
    EXPECT_EQ(std::string(sound).substr(heading.size() + 98, heading.size()), heading);

    char version[kDirectXVersionRoom];
    char devices[kDeviceListRoom];
    // Fills the caller's two buffers and DeviceListText in one go, so the next lines can compare
    // the two copies of the list.
    DescribeDirectXAndDevices(version, devices);
    const std::string list = DeviceListText;
    // The list is full to the byte before the terminator. This exact size holds because the cut
    // happens to fall between characters; other texts or another room could put it inside a
    // two-byte character and make the list one byte shorter.
    EXPECT_EQ(list.size(), kDeviceListRoom - 1);
    EXPECT_EQ(std::string(devices), list);
    // The display part comes first, whole; the sound part follows in order.
    const std::string display = Sjis(Display(0, "i915", "PCI 8086:46a6", "取得出来ませんでした", "Not Available") +
                                     Display(1, "amdgpu", "PCI 1002:73bf", "16368 MB", "Not Available"));
    EXPECT_EQ(list.rfind(display + Sjis("\r\n\r\nサウンドデバイス") + heading, 0), 0u);
    size_t last = 0;
    for (int i = 0; i < 60; ++i) {
        // The line end in the search keeps "Device 1" from matching "Device 10". It also means
        // that the entry cut off by the end of the room is not found, which ends the loop.
        const size_t at = list.find("Device " + std::to_string(i) + "\r");
        if (at == std::string::npos) break;
        EXPECT_GT(at, last);
        last = at;
    }
    // The loop may stop at its first step without checking anything, so this makes sure that at
    // least one device was found.
    EXPECT_GT(last, 0u);
    // SjisCutLength gives the length that ends on a whole character. If it equals the full size,
    // the text does not stop after a lone lead byte.
    EXPECT_EQ(SjisCutLength(list.c_str(), list.size()), list.size());

    // A report longer than its room is cut too, on a character.
    std::string folder_name(3000, 'f');
    CopyText(SaveFolder, sizeof SaveFolder, (std::string("/") + folder_name + Sjis("音")).c_str());
    const std::string report = Report();
    EXPECT_EQ(report.size(), kSystemReportRoom - 1);
    EXPECT_EQ(SjisCutLength(report.c_str(), report.size()), report.size());
    // The folder name is there in full: what is lost comes off the end of the report, not out of a
    // line in the middle.
    EXPECT_NE(report.find(Sjis("セーブフォルダ\t/") + folder_name), std::string::npos);
}

TEST_F(SystemInfoTest, NoGathersNothingAndAMissingArchiveIsFatal) {
    env->QueueBoxAnswer(platform::IDNO);
    ShowSystemInfo(MainWindow);
    ASSERT_EQ(env->Boxes().size(), 1u);
    EXPECT_EQ(Sjis(env->Boxes()[0].request.text_utf8), Sjis("起動情報を取得します。よろしいですか。"));
    EXPECT_EQ(env->Boxes()[0].request.flags, platform::MB_YESNO);
    // Gathering starts after Yes, so a No leaves the report, the device list and the program
    // version empty.
    EXPECT_STREQ(SystemReportText, "");
    EXPECT_STREQ(DeviceListText, "");
    EXPECT_STREQ(ExeVersionText, "");

    // A scenario current but no archive: fatal error 2, then the report.
    ScriptPosition.scenario = 3;
    const std::string report = Report();
    // The list of boxes goes on from the first half of the test: the question answered No, the
    // question answered Yes, and then the fatal error at index 2.
    ASSERT_EQ(env->Boxes().size(), 3u);
    const std::string fatal = Sjis(env->Boxes()[2].request.text_utf8);
    // The message gives the path as the engine builds it, with a backslash and its own mix of
    // capitals. ReportOfAFakeMachine has the file as "SALL.snl" and it is found, so the lookup
    // does not depend on case.
    EXPECT_NE(fatal.find(Sjis("ファイルオープン[") + DataFolder + "\\sall.SNL]"), std::string::npos);
    EXPECT_EQ(EngineState, 3);
    // The fatal error does not stop the report. The date stays empty, and the device section that
    // comes after it is still gathered.
    EXPECT_NE(report.find(Sjis("／シナリオ　）\r\n")), std::string::npos);
    EXPECT_NE(report.find(Sjis("グラフィックデバイス")), std::string::npos);
}

TEST_F(SystemInfoTest, CopyToTheClipboardStepByStep) {
    CopyText(SystemReportText, sizeof SystemReportText, Sjis("使用OS\t\tテスト\r\n").c_str());
    // The steps a copy goes through, each made to fail once. Alloc and Lock share one message, as
    // both mean that the text could not be put into memory for the clipboard.
    const struct {
        platform::ClipboardStep step;
        const char* message;
    } failures[] = {
        {platform::ClipboardStep::Alloc, "クリップボードへのコピーに失敗しました"},
        {platform::ClipboardStep::Lock, "クリップボードへのコピーに失敗しました"},
        {platform::ClipboardStep::Open, "クリップボードを開くのに失敗しました"},
        {platform::ClipboardStep::Empty, "クリップボードを空にするのに失敗しました"},
        {platform::ClipboardStep::Set, "クリップボードへのデータのセットに失敗しました"},
    };
    const std::string caption = std::string(ProductTitle()) + Sjis("　警告");
    for (const auto& f : failures) {
        SCOPED_TRACE(f.message);
        // The failure holds for one copy. The loop sets it anew for each step, and the copy after
        // the loop succeeds without anything being switched off.
        env->FailClipboardStep(f.step);
        CopyTextToClipboard(MainWindow, SystemReportText);
        const auto& box = env->Boxes().back();
        EXPECT_EQ(box.request.text_utf8, f.message);
        EXPECT_EQ(Sjis(box.request.caption_utf8), caption);
        EXPECT_EQ(box.request.flags, platform::MB_OK | platform::MB_TOPMOST);
        // No failed step may leave a text behind, not even Set, which fails after the clipboard
        // has been opened and emptied.
        EXPECT_TRUE(env->ClipboardTexts().empty());
        EXPECT_EQ(platform::ClipboardText(), "");
    }
    // Each failure let the clipboard go: the next copy opens it again.
    CopyTextToClipboard(MainWindow, SystemReportText);
    EXPECT_EQ(env->Boxes().back().request.text_utf8, "クリップボードへデータをセットしました。");
    ASSERT_EQ(env->ClipboardTexts().size(), 1u);
    // The text reaches the system as UTF-8, while ClipboardText gives it back in the engine's
    // Shift-JIS; the next line checks that way round.
    EXPECT_EQ(env->ClipboardTexts()[0], "使用OS\t\tテスト\r\n");
    EXPECT_EQ(platform::ClipboardText(), SystemReportText);
}

// The edit's text before and after the typing. Both are taken by callbacks without arguments while
// ShowSystemInfo is still running, so they are kept at file scope.
std::string g_edit_before, g_edit_after;

// Reads from the active dialog, so it must run while the report is open. The 64 extra bytes leave
// space for typed text even when the report fills its own room.
std::string EditText() {
    char text[kSystemReportRoom + 64];
    platform::GetDlgItemText(platform::ActiveDialog(), kReportEditId, text, sizeof text);
    return text;
}
void ReadTheEditAfter() { g_edit_after = EditText(); }
void ReadTheEditBefore() {
    g_edit_before = EditText();
    // Booked from inside the first read, so the two delays add up: 10 + 40 puts the second read at
    // about 50 ms, after the typing at 30 and before the copy at 100.
    testing::Later(40, &ReadTheEditAfter);
}

TEST_F(SystemInfoTest, TheDialogShowsTheReportAndCopiesItAsGathered) {
    env->QueueBoxAnswer(platform::IDYES);
    // The time base for the whole script. Everything is scheduled before ShowSystemInfo, which
    // blocks: read at 10, type at 30, read at 50, copy at 100, back to the edit at 150, Enter at
    // 200.
    const u32 t = env->Now();
    env->ScheduleText(t + 30, "typed");
    testing::Later(10, &ReadTheEditBefore);
    env->ScheduleDialogClick(t + 100, kCopyButtonId);
    // Back in the edit, Enter is the default button's (on the copy button it
    // would copy again).
    env->ScheduleDialogClick(t + 150, kReportEditId);
    PressEnter(t + 200);
    // Set beforehand so that the check at the end proves the dialog clears the latch; a latch that
    // was 0 from the start would prove nothing.
    KeyLatches.enter = 1;
    ShowSystemInfo(MainWindow);

    const std::string report = SystemReportText;
    EXPECT_EQ(report.rfind(Sjis("使用OS\t\tTestix"), 0), 0u);
    // The edit showed the report and took what was typed...
    EXPECT_EQ(g_edit_before, report);
    // Shows that the typing did change the edit. Without this, a copy equal to the report would
    // say nothing about where the copy was taken from.
    EXPECT_NE(g_edit_after, report);
    EXPECT_NE(g_edit_after.find("typed"), std::string::npos);
    // ...but the copy is the report as it was gathered.
    ASSERT_EQ(env->ClipboardTexts().size(), 1u);
    EXPECT_EQ(env->ClipboardTexts()[0], SjisToUtf8(report));
    EXPECT_EQ(platform::ClipboardText(), report);
    EXPECT_EQ(env->Boxes().back().request.text_utf8, "クリップボードへデータをセットしました。");
    // Enter closed it, and the game does not see that Enter.
    EXPECT_EQ(platform::ActiveDialog(), platform::kNoWindow);
    EXPECT_EQ(KeyLatches.enter, 0);
}

}  // namespace
}  // namespace velmora
