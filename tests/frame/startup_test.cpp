// Start-up and shutdown: the command line, the first run's return kind, the
// DirectX question, the single instance, and a clean end after a fatal error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/format.h"
#include "base/le.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/windows.h"
#include "script/variables.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

using namespace platform;

TEST(CommandLine, LaunchModeFromTheArgumentsOnly) {
    struct Case {
        const char* args;
        s32 mode;
    };
    const Case cases[] = {
        {"", 1},          {"/s", 2},         {"/b", 3},     {"/b /s", 2},  {"/s /b", 2},
        {"-x/sfoo", 2},   {"/S", 1},         {"/B", 1},     {"/bx", 3},
    };
    for (const Case& c : cases) {
        ParseCommandLine(c.args);
        EXPECT_EQ(LaunchMode, c.mode) << '"' << c.args << '"';
    }
}

TEST(FirstRun, ReturnKindAndNextLaunchMode) {
    testing::EngineEnv env;
    struct Case {
        s32 launch;
        u32 kind;
        s32 next;
    };
    const Case cases[] = {{1, 0, 0}, {2, 1, 0}, {3, 2, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        LaunchMode = c.launch;
        SetVarBits(249, 0x1C0, 7);
        ShowMainWindow();
        EXPECT_EQ(GetVarBits(249, 0x1C0), c.kind) << c.launch;
        EXPECT_EQ(LaunchMode, c.next) << c.launch;
    }
}

void SetUserDword(const char* name, u32 value) {
    RegistryValue v;
    v.type = REG_DWORD;
    v.data.resize(4);
    WriteU32(v.data.data(), value);
    ASSERT_TRUE(SetRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", name, v));
}

TEST(DirectXQuestion, AskedOnlyWithCtrlHeld) {
    // Ctrl 1: pressed, as a key message; 2: held since before the start, so
    // only the desktop's key state knows it.
    struct Case {
        int ctrl;
        s32 answer;
        u32 fsmode;
        s32 nodx;
        s32 screen_mode;
        size_t boxes;
    };
    const Case cases[] = {
        {0, IDNO, 2, 0, 2, 0}, {1, IDYES, 2, 0, 2, 1}, {1, IDNO, 2, 1, 1, 1}, {1, IDNO, 1, 1, 1, 1},
        {1, IDNO, 0, 1, 0, 1}, {1, IDYES, 0, 0, 0, 1}, {2, IDNO, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        testing::EngineEnv env;
        SetUserDword("fsmode", c.fsmode);
        if (c.ctrl == 1) env->ScheduleKey(0, VK_CONTROL, true);
        if (c.ctrl == 2) env->set_held_keys({VK_SHIFT, VK_CONTROL});
        env->QueueBoxAnswer(c.answer);
        ASSERT_EQ(PrepareEnvironment(), 1);
        EXPECT_EQ(Settings.nodx, c.nodx) << c.ctrl << c.answer << c.fsmode;
        EXPECT_EQ(ScreenMode, c.screen_mode) << c.ctrl << c.answer << c.fsmode;
        ASSERT_EQ(env->Boxes().size(), c.boxes);
        if (c.boxes == 1) {
            EXPECT_EQ(env->Boxes()[0].request.text_utf8, "DirectXを使用しますか。");
            EXPECT_EQ(env->Boxes()[0].request.caption_utf8, "Velmora　警告");
            EXPECT_EQ(env->Boxes()[0].request.flags, MB_YESNO);
        }
    }
}

// The lock of a copy that shares the saves: in the save folder, so copies
// with different runtime folders (two logins) still see each other.
std::string SaveFolderLock(const testing::EngineEnv& env) {
    return env.documents() + "/Orlenk/Velmora/velmora-single-instance.lock";
}

// Another copy: its own open of the lock file, so flock sees two holders.
int HoldLock(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(SingleInstance, SecondCopyWithAnotherRuntimeFolderEndsSilently) {
    testing::EngineEnv env;
    ASSERT_EQ(MakeSaveFolder(), 1);
    int fd = HoldLock(SaveFolderLock(env));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::mkdir((env.root() + "/runtime2").c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", (env.root() + "/runtime2").c_str(), 1);
    u32 start = env->Now();
    EXPECT_EQ(WinMain(""), 0);
    EXPECT_TRUE(env->Boxes().empty());
    EXPECT_TRUE(env->Windows().empty());
    EXPECT_EQ(ExitStatus, 0);
    // It waited its second for the lock, on the virtual clock.
    EXPECT_GE(env->Now() - start, 1000u);
    ::close(fd);
}

TEST(SingleInstance, LockIsReleasedForTheExitLaunch) {
    testing::EngineEnv env;
    ASSERT_EQ(AcquireInstanceMutex(), 1);
    EXPECT_EQ(platform::InstanceLockPath(), SaveFolderLock(env));
    EXPECT_LT(HoldLock(SaveFolderLock(env)), 0);
    ReleaseInstanceMutex();
    int fd = HoldLock(SaveFolderLock(env));
    EXPECT_GE(fd, 0);
    ::close(fd);
}

// A save folder that cannot hold the lock gives way to the program's own
// folder under the runtime folder, or without one under the temporary
// folder; with neither the program says why and ends with status 1.
TEST(SingleInstance, TheLockFallsBackToAPrivateFolderOrSaysWhy) {
    struct Case {
        const char* what;
        bool runtime;
        bool temp;
        const char* lock;  // under the root; empty: none
    };
    const Case cases[] = {
        {"runtime folder", true, true, "/runtime/velmora/velmora-single-instance.lock"},
        {"no runtime folder", false, true, "/tmp/velmora-0/velmora-single-instance.lock"},
        {"nowhere", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::EngineEnv env;
        // A file where the maker folder belongs: no save folder can be made.
        { std::ofstream(env.documents() + "/Orlenk") << "x"; }
        if (!c.runtime) ::unsetenv("XDG_RUNTIME_DIR");
        if (!c.temp) ::setenv("TMPDIR", (env.root() + "/missing").c_str(), 1);
        std::string lock = *c.lock != '\0' ? env.root() + c.lock : "";
        if (!lock.empty() && ::getuid() != 0) lock.replace(lock.find("velmora-0"), 9, "velmora-" + std::to_string(::getuid()));
        if (!lock.empty()) {
            EXPECT_EQ(AcquireInstanceMutex(), 1);
            EXPECT_EQ(platform::InstanceLockPath(), lock);
            EXPECT_TRUE(env->Boxes().empty());
        } else {
            EXPECT_EQ(WinMain(""), 0);
            EXPECT_EQ(ExitStatus, 1);
            ASSERT_EQ(env->Boxes().size(), 2u);
            EXPECT_NE(env->Boxes()[0].request.text_utf8.find("起動を中止します"), std::string::npos);
            EXPECT_NE(env->Boxes()[1].request.text_utf8.find("エラーコード"), std::string::npos);
            EXPECT_TRUE(env->Windows().empty());
        }
        ReleaseInstanceMutex();
    }
}

// Installer leftovers go only from the program's own folder; the shared
// temporary folder holds files of every program.
TEST(Leftovers, OnlyTheProgramsOwnFolderIsCleaned) {
    testing::EngineEnv env;
    const std::string shared = env.root() + "/tmp";
    const std::string own = env.root() + "/runtime/velmora";
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    for (const std::string& folder : {shared, own}) {
        std::ofstream(folder + "/setup.lst") << "x";
        std::ofstream(folder + "/orlenkCopy.exe") << "x";
    }
    DeleteInstallerLeftovers();
    EXPECT_EQ(::access((shared + "/setup.lst").c_str(), F_OK), 0);
    EXPECT_EQ(::access((shared + "/orlenkCopy.exe").c_str(), F_OK), 0);
    EXPECT_NE(::access((own + "/setup.lst").c_str(), F_OK), 0);
    EXPECT_NE(::access((own + "/orlenkCopy.exe").c_str(), F_OK), 0);

    // A folder of that name that others may write is not the program's.
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    std::ofstream(own + "/setup.lst") << "x";
    DeleteInstallerLeftovers();
    EXPECT_EQ(::access((own + "/setup.lst").c_str(), F_OK), 0);
}

// Components of up to 200 bytes below `root`, to exactly `length` bytes.
std::string DeepFolder(const std::string& root, size_t length) {
    std::string folder = root;
    while (folder.size() + 1 < length) folder += "/" + std::string(std::min<size_t>(200, length - folder.size() - 1), 'd');
    std::filesystem::create_directories(folder);
    return folder;
}

// Folders that leave no room for the names the engine puts in them are
// refused with the caller's message, never cut to fit.
TEST(Folders, TooLongToHoldTheirFilesAreRefused) {
    {
        testing::EngineEnv env;
        std::string game = DeepFolder(env.root(), kPathSize - 50);
        ASSERT_EQ(::chdir(game.c_str()), 0);
        EXPECT_EQ(WinMain(""), 0);
        ASSERT_FALSE(env->Boxes().empty());
        EXPECT_NE(env->Boxes().back().request.text_utf8.find("作業フォルダの取得に失敗しました"), std::string::npos);
    }
    {
        testing::EngineEnv env;
        std::string documents = DeepFolder(env.root(), kPathSize - 70);
        ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
        EXPECT_EQ(PrepareSaveFolder(), 0);
        EXPECT_FALSE(std::filesystem::exists(documents + "/Orlenk"));
    }
}

TEST(Shutdown, AllocationFailureShowsOneFatalBoxAndEndsCleanly) {
    testing::EngineEnv env;
    SetAllocLimitForTest(100000);  // the 200000-byte scenario buffer fails
    EXPECT_EQ(WinMain(""), 1);
    SetAllocLimitForTest(0);
    ASSERT_EQ(env->Boxes().size(), 1u);
    EXPECT_NE(env->Boxes()[0].request.text_utf8.find("200000 Byte"), std::string::npos);
    EXPECT_EQ(EngineState, 3);
    EXPECT_FALSE(IsWindow(MainWindow));
    // A second shutdown finds nothing left to free or destroy.
    FreeEngineBuffers(kNoWindow);
    EXPECT_EQ(DestroyMainWindowAndTimer(MainWindow), 1);
}

TEST(Shutdown, ScreenSaverComesBackOn) {
    testing::EngineEnv env;
    env->set_screen_saver(true);
    SetAllocLimitForTest(0);
    ASSERT_EQ(InitProcess(), 1);  // the game folder, where the panels are found
    ASSERT_EQ(PrepareEnvironment(), 1);
    ASSERT_EQ(CreateMainWindowAndTimer(), 1);
    // No scenario archive: the first run cannot load and the game ends.
    env->QueueBoxAnswer(IDCANCEL);
    EXPECT_EQ(RunGame(MainWindow), 1);
    EXPECT_TRUE(env->ScreenSaverActive());
    DestroyMainWindowAndTimer(MainWindow);
    EXPECT_FALSE(IsWindow(MainWindow));
}

TEST(Windows, MainWindowHasTheCanvasSizeAndTitle) {
    testing::EngineEnv env;
    ASSERT_EQ(PrepareEnvironment(), 1);
    ASSERT_EQ(CreateMainWindowAndTimer(), 1);
    Rect client;
    ASSERT_TRUE(GetClientRect(MainWindow, &client));
    EXPECT_EQ(client, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(SjisToUtf8(GetWindowTitle(MainWindow)), "Velmora");
    EXPECT_TRUE(IsWindow(ModalWindow));
    EXPECT_EQ(GetWindowOwner(ModalWindow), MainWindow);
    // Centred by the built-in window position.
    Rect frame;
    GetWindowRect(MainWindow, &frame);
    Rect desktop = env->DesktopRect();
    EXPECT_EQ(frame.left, (desktop.right - desktop.left) / 2 - 400);
    DestroyMainWindowAndTimer(MainWindow);
}

}  // namespace
}  // namespace velmora
