// Start-up and shutdown: the command line, the first run's return kind, the
// DirectX question, the single instance, and a clean end after a fatal error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "base/le.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "script/variables.h"
#include "support/engine_env.h"
#include "support/interface_parts.h"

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
    struct Case {
        bool ctrl;
        s32 answer;
        u32 fsmode;
        s32 nodx;
        s32 screen_mode;
        size_t boxes;
    };
    const Case cases[] = {
        {false, IDNO, 2, 0, 2, 0},  {true, IDYES, 2, 0, 2, 1}, {true, IDNO, 2, 1, 1, 1},
        {true, IDNO, 1, 1, 1, 1},   {true, IDNO, 0, 1, 0, 1},  {true, IDYES, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        testing::EngineEnv env;
        SetUserDword("fsmode", c.fsmode);
        if (c.ctrl) env->ScheduleKey(0, VK_CONTROL, true);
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

TEST(SingleInstance, SecondCopyEndsSilently) {
    testing::EngineEnv env;
    // Another copy holds the lock.
    std::string lock = env.root() + "/runtime/velmora-single-instance.lock";
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    u32 start = env->Now();
    EXPECT_EQ(WinMain(""), 0);
    EXPECT_TRUE(env->Boxes().empty());
    EXPECT_TRUE(env->Windows().empty());
    // It waited its second for the lock, on the virtual clock.
    EXPECT_GE(env->Now() - start, 1000u);
    ::close(fd);
}

TEST(SingleInstance, LockIsReleasedForTheExitLaunch) {
    testing::EngineEnv env;
    ASSERT_EQ(AcquireInstanceMutex(), 1);
    std::string lock = env.root() + "/runtime/velmora-single-instance.lock";
    int fd = ::open(lock.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ReleaseInstanceMutex();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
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
    ASSERT_TRUE(testing::WriteInterfaceParts(env.game_folder()));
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
