// Ctrl held down before the program starts reaches the DirectX question on
// the real backend, though no window of the program has had the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/x_session.h"

namespace {

using namespace std::chrono_literals;
using namespace velmora::testing;

TEST(CtrlAtStart, HeldOnTheDesktopTheProgramAsksAboutDirectX) {
    const std::string xvfb_path = FindOnPath("Xvfb");
    if (xvfb_path.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const char* named = std::getenv("VELMORA_BINARY");
    const std::string binary = named != nullptr && *named != '\0' ? named : VELMORA_BINARY_DIR "/velmora";

    const PrivateHome home("velmora-ctrl");
    ASSERT_FALSE(home.path().empty());
    std::filesystem::create_directories(home / "game");
    Child xvfb;
    const std::string display = StartXvfb(xvfb, xvfb_path, {"-screen", "0", "1024x768x24"}, (home / "xvfb.txt").string());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start" << OutputTail(home / "xvfb.txt");
    XClient x;
    ASSERT_TRUE(x.Open(display));

    if (!x.HoldControl(true)) GTEST_SKIP() << "the X test extension is not available";

    // Under Xvfb no box can be shown: its text goes to the output, and it
    // answers as a closed box does.
    const std::filesystem::path output = home / "output.txt";
    Child program;
    ASSERT_TRUE(program.Start({binary}, home.ProgramEnv(display), (home / "game").string(), output.string()));
    const auto deadline = Clock::now() + 20s;
    bool asked = false;
    while (!asked && Clock::now() < deadline) {
        asked = OutputTail(output).find("DirectXを使用しますか。") != std::string::npos;
        if (!asked) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(asked) << OutputTail(output);
    x.HoldControl(false);
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.WaitUntil(Clock::now() + 20s).has_value());
}

}  // namespace
