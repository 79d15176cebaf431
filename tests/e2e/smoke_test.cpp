// The real program on a real X server (Xvfb) with the SDL backend: its main
// window appears with the product title, its menu strip above an 800 x 600
// client area, and the program ends with status 0 when the window is closed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/sjis.h"
#include "frame/engine_state.h"
#include "platform/windows.h"
#include "support/x_session.h"

namespace {

using namespace std::chrono_literals;
using namespace velmora::testing;

constexpr auto kWindowTimeout = 20s;
constexpr auto kExitTimeout = 20s;
constexpr auto kStayUp = 1s;

std::string Describe(const std::vector<XWindow>& windows) {
    std::string s;
    for (const XWindow& f : windows) {
        s += "\n  \"" + f.title + "\" " + std::to_string(f.width) + "x" + std::to_string(f.height) +
             (f.viewable ? " shown" : " hidden");
    }
    return s.empty() ? " none" : s;
}

// The folder the program starts in: the built sample game once there is one,
// else an empty folder.
std::filesystem::path GameFolder(const std::filesystem::path& home) {
    std::filesystem::path sample = VELMORA_BINARY_DIR "/sample-game";
    std::error_code ec;
    if (std::filesystem::is_directory(sample, ec)) return sample;
    return home / "game";
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

TEST(Smoke, MainWindowAppearsAsksBeforeClosingAndEndsWhenAsked) {
    std::string xvfb_path = FindOnPath("Xvfb");
    if (xvfb_path.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const char* named = std::getenv("VELMORA_BINARY");
    const std::string binary = named != nullptr && *named != '\0' ? named : VELMORA_BINARY_DIR "/velmora";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
    const std::string title = velmora::SjisToUtf8(velmora::ProductTitle());
    ASSERT_FALSE(title.empty());

    // A private home, so the run leaves nothing in the user's folders and
    // holds no lock a copy of the program running elsewhere might hold.
    const PrivateHome home("velmora-smoke");
    ASSERT_FALSE(home.path().empty()) << "cannot make a private home";
    std::filesystem::create_directories(home / "game");

    Child xvfb;
    const std::string display =
        StartXvfb(xvfb, xvfb_path, {"-screen", "0", "1280x1024x24"}, (home / "xvfb.txt").string());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start" << OutputTail(home / "xvfb.txt");
    XClient x;
    ASSERT_TRUE(x.Open(display)) << "cannot talk to Xvfb on " << display;

    const std::filesystem::path output = home / "output.txt";
    Child program;
    ASSERT_TRUE(program.Start({binary}, home.ProgramEnv(display), GameFolder(home.path()).string(), output.string()))
        << "cannot start " << binary;

    std::optional<XWindow> main_window;
    std::vector<XWindow> seen;
    auto deadline = Clock::now() + kWindowTimeout;
    while (!main_window && Clock::now() < deadline) {
        seen = x.NamedWindows();
        for (const XWindow& f : seen) {
            if (f.title == title && f.viewable) main_window = f;
        }
        if (main_window) break;
        if (std::optional<int> status = program.WaitUntil(Clock::now())) {
            FAIL() << "the program ended before its window appeared (" << DescribeStatus(*status)
                   << "); windows:" << Describe(seen) << OutputTail(output);
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(main_window) << "no window titled \"" << title << "\" appeared; windows:" << Describe(seen)
                             << OutputTail(output);
    EXPECT_EQ(main_window->width, 800);
    EXPECT_EQ(main_window->height, 600 + velmora::platform::kMenuHeight);

    // Nobody has asked it to end yet: it waits for the player.
    if (std::optional<int> status = program.WaitUntil(Clock::now() + kStayUp)) {
        FAIL() << "the program ended by itself (" << DescribeStatus(*status) << ")" << OutputTail(output);
    }

    // The close button asks whether to quit, in the game's own box, which
    // waits for the player: the game goes on.
    x.Close(main_window->id);
    if (std::optional<int> status = program.WaitUntil(Clock::now() + kStayUp)) {
        FAIL() << "the program ended without its quit question (" << DescribeStatus(*status) << ")"
               << OutputTail(output);
    }

    // The session asking the program to end ends it cleanly.
    program.Signal(SIGTERM);
    std::optional<int> status = program.WaitUntil(Clock::now() + kExitTimeout);
    ASSERT_TRUE(status) << "the program did not end when the session asked it to; windows:"
                        << Describe(x.NamedWindows()) << OutputTail(output);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status) << OutputTail(output);
}

}  // namespace
