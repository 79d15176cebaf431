// Alt+Enter in the real program (SDL on Xvfb) with "fsmodedef" 2: the window
// becomes a borderless one over the whole screen showing the canvas scaled
// between black bars, and a second Alt+Enter brings the window back with
// the same picture as before.
#include <unistd.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/settings.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "support/x_session.h"

namespace {

using namespace std::chrono_literals;
using namespace velmora::testing;
namespace fs = std::filesystem;
using velmora::u32;

constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr int kStrip = velmora::platform::kMenuHeight;
// 1280 x 1024: the canvas scaled by 1.6 to 1280 x 960, 32 pixels of bar
// above and below.
constexpr double kScale = 1.6;
constexpr int kBar = 32;

// A shown window of this size other than the root; 0 when there is none.
unsigned long FindWindow(XClient& x, int width, int height) {
    std::vector<XWindow> windows = x.Windows();
    for (size_t i = 1; i < windows.size(); ++i)
        if (windows[i].viewable && windows[i].width == width && windows[i].height == height) return windows[i].id;
    return 0;
}

unsigned long WaitForWindow(XClient& x, Child& program, int width, int height) {
    for (auto deadline = Clock::now() + 20s; Clock::now() < deadline;) {
        if (program.WaitUntil(Clock::now())) return 0;
        if (unsigned long w = FindWindow(x, width, height)) return w;
        std::this_thread::sleep_for(100ms);
    }
    return 0;
}

void AltEnter(XClient& x) {
    x.Key(XK_Alt_L, true);
    x.Key(XK_Return, true);
    std::this_thread::sleep_for(50ms);
    x.Key(XK_Return, false);
    x.Key(XK_Alt_L, false);
}

// The canvas part of the window.
std::vector<u32> CanvasShot(XClient& x, unsigned long window) {
    std::vector<u32> whole = x.Screenshot(window, 800, 600 + kStrip);
    if (whole.size() != static_cast<size_t>(800 * (600 + kStrip))) return {};
    return std::vector<u32>(whole.begin() + 800 * kStrip, whole.end());
}

// Pixels of the full screen that differ from the canvas scaled by nearest
// texel (the bars black).
size_t Mismatches(const std::vector<u32>& screen, const std::vector<u32>& canvas, std::string* first) {
    size_t n = 0;
    for (int y = 0; y < kScreenH; ++y) {
        for (int x = 0; x < kScreenW; ++x) {
            u32 want = 0;
            if (y >= kBar && y < kScreenH - kBar) {
                const int cx = std::min(799, static_cast<int>((x + 0.5) / kScale));
                const int cy = std::min(599, static_cast<int>((y - kBar + 0.5) / kScale));
                want = canvas[static_cast<size_t>(cy) * 800 + static_cast<size_t>(cx)];
            }
            const u32 shown = screen[static_cast<size_t>(y) * kScreenW + static_cast<size_t>(x)];
            if (shown == want) continue;
            if (n++ == 0)
                *first = "at " + std::to_string(x) + "," + std::to_string(y) + ": shown " + std::to_string(shown) +
                         ", expected " + std::to_string(want);
        }
    }
    return n;
}

TEST(FullScreenSmoke, AltEnterShowsTheScaledCanvasBetweenBarsAndComesBack) {
    const std::string xvfb_path = FindOnPath("Xvfb");
    if (xvfb_path.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path game = VELMORA_BINARY_DIR "/sample-game";
    if (!fs::exists(game / "sall.snl")) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    const std::string binary = VELMORA_BINARY_DIR "/velmora";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary;

    const PrivateHome home("velmora-fullscreen");
    ASSERT_FALSE(home.path().empty()) << "cannot make a private home";
    // The virtual full screen is what Alt+Enter enters.
    velmora::platform::SetRegistryFile(velmora::platform::RegistryRoot::CurrentUser,
                                       (home / "config/velmora/registry.txt").string());
    fs::create_directories(home / "config/velmora");
    ASSERT_EQ(velmora::WriteUserDword(velmora::kRegistrySubKey, "fsmodedef", 2), 1);
    velmora::platform::ResetRegistry();

    Child xvfb;
    const std::string display = StartXvfb(xvfb, xvfb_path, {"-screen", "0", "1280x1024x24", "-wr"},
                                          (home / "xvfb.txt").string());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start" << OutputTail(home / "xvfb.txt");
    XClient x;
    ASSERT_TRUE(x.Open(display)) << "cannot talk to Xvfb on " << display;

    const fs::path output = home / "output.txt";
    Child program;
    ASSERT_TRUE(program.Start({binary}, home.ProgramEnv(display), game.string(), output.string()));
    unsigned long window = WaitForWindow(x, program, 800, 600 + kStrip);
    ASSERT_NE(window, 0u) << "no window with an 800 x 600 canvas appeared" << OutputTail(output);
    // The title fades in: its picture is the one that holds still for half a
    // second (a loaded machine can take longer than the fade's own time).
    std::vector<u32> canvas = CanvasShot(x, window);
    for (auto deadline = Clock::now() + 20s; Clock::now() < deadline;) {
        std::this_thread::sleep_for(500ms);
        std::vector<u32> again = CanvasShot(x, window);
        const bool plain = !again.empty() && std::count(again.begin(), again.end(), again[0]) ==
                                                 static_cast<long>(again.size());
        if (again == canvas && !canvas.empty() && !plain) break;
        canvas = std::move(again);
    }
    ASSERT_EQ(canvas.size(), 800u * 600u);
    ASSERT_NE(std::count(canvas.begin(), canvas.end(), canvas[0]), static_cast<long>(canvas.size()))
        << "the canvas shows nothing to compare";

    // Keys go to the window under the pointer.
    ASSERT_TRUE(x.MovePointer(400, 300)) << "no test extension";
    AltEnter(x);
    unsigned long full = WaitForWindow(x, program, kScreenW, kScreenH);
    std::string seen;
    for (const XWindow& w : x.Windows())
        seen += " " + std::to_string(w.width) + "x" + std::to_string(w.height) + (w.viewable ? "" : "(hidden)");
    ASSERT_NE(full, 0u) << "no window over the whole screen; windows:" << seen << OutputTail(output);
    size_t mismatches = 0;
    std::string first;
    for (auto deadline = Clock::now() + 10s;;) {
        const std::vector<u32> screen = x.Screenshot(full, kScreenW, kScreenH);
        ASSERT_EQ(screen.size(), static_cast<size_t>(kScreenW) * kScreenH);
        first.clear();
        mismatches = Mismatches(screen, canvas, &first);
        // A renderer may round a texel edge the other way: a line of pixels at most.
        if (mismatches < static_cast<size_t>(kScreenW) * kScreenH / 100 || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_LT(mismatches, static_cast<size_t>(kScreenW) * kScreenH / 100) << first << OutputTail(output);

    x.MovePointer(640, 512);
    AltEnter(x);
    window = WaitForWindow(x, program, 800, 600 + kStrip);
    ASSERT_NE(window, 0u) << "the window did not come back" << OutputTail(output);
    std::vector<u32> back;
    for (auto deadline = Clock::now() + 10s;;) {
        back = CanvasShot(x, window);
        if (back == canvas || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(back == canvas) << "the window shows another picture after coming back" << OutputTail(output);
}

}  // namespace
