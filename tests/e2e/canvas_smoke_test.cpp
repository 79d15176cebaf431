// The real program in a real window (SDL on Xvfb) shows exactly the canvas
// the engine composes: the same program run in-process on the headless
// backend, on the same sample game and for the same time, gives the picture
// that a screenshot of the real window must match pixel for pixel.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/glyph_source.h"
#include "platform/headless/headless.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/windows.h"
#include "support/engine_env.h"
#include "support/x_session.h"

// Loading the system's fontconfig files loses a few blocks inside the library
// itself; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace {

using namespace std::chrono_literals;
using namespace velmora::testing;
namespace fs = std::filesystem;

// How long both runs idle before their pictures are compared.
constexpr velmora::u32 kIdleMs = 3000;

// The menu strip lies above the canvas in the window.
constexpr int kStrip = velmora::platform::kMenuHeight;

// The first shown window of the canvas size with its strip, at any depth; 0
// when there is none yet.
unsigned long FindCanvasWindow(XClient& x) {
    for (const XWindow& w : x.Windows())
        if (w.viewable && w.width == 800 && w.height == 600 + kStrip) return w.id;
    return 0;
}

// The headless backend of the twin run: once the engine has run for
// kIdleMs of virtual time or pumped kIdlePolls times (a wait that does not
// sleep yet), it keeps the main window's picture and asks the program to
// end, as the session would.
class TwinBackend : public velmora::platform::HeadlessBackend {
public:
    void PollEvents(std::vector<velmora::platform::RawEvent>& out) override {
        if (!taken_ && (Now() >= kIdleMs || polls() >= kIdlePolls)) {
            taken_ = true;
            if (const velmora::platform::WindowPicture* p = velmora::platform::GetWindowPicture(velmora::MainWindow))
                picture = *p;
            velmora::platform::RawEvent quit;
            quit.kind = velmora::platform::RawEvent::Kind::Quit;
            Schedule(Now(), quit);
        }
        HeadlessBackend::PollEvents(out);
    }

    velmora::platform::WindowPicture picture;

private:
    static constexpr velmora::u64 kIdlePolls = 50000;
    bool taken_ = false;
};

TEST(CanvasSmoke, RealWindowShowsTheComposedCanvas) {
    const std::string xvfb_path = FindOnPath("Xvfb");
    if (xvfb_path.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path game = VELMORA_BINARY_DIR "/sample-game";
    if (!fs::exists(game / "sall.snl")) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    const std::string binary = VELMORA_BINARY_DIR "/velmora";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary;

    // The twin: the same game folder, in-process on the headless backend.
    velmora::platform::WindowPicture expected;
    {
        EngineEnv env;
        for (const auto& entry : fs::directory_iterator(game))
            fs::copy_file(entry.path(), fs::path(env.game_folder()) / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
        TwinBackend twin;
        // The same fonts as the real program draws its text in.
        std::unique_ptr<velmora::platform::GlyphSource> glyphs = velmora::platform::CreateFreeTypeGlyphSource();
        velmora::platform::SetGlyphSource(glyphs.get());
        velmora::platform::SetBackend(&twin);
        velmora::WinMain("");
        velmora::platform::SetBackend(&env.backend());
        velmora::platform::SetGlyphSource(nullptr);
        expected = twin.picture;
        velmora::platform::ResetCanvas();
    }
    ASSERT_EQ(expected.width, 800);
    ASSERT_EQ(expected.height, 600);

    const PrivateHome home("velmora-canvas");
    ASSERT_FALSE(home.path().empty()) << "cannot make a private home";

    // A white root, so that a window that shows nothing does not pass for a
    // black canvas.
    Child xvfb;
    const std::string display =
        StartXvfb(xvfb, xvfb_path, {"-screen", "0", "1024x768x24", "-wr"}, (home / "xvfb.txt").string());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start" << OutputTail(home / "xvfb.txt");
    XClient x;
    ASSERT_TRUE(x.Open(display)) << "cannot talk to Xvfb on " << display;

    const fs::path output = home / "output.txt";
    Child program;
    ASSERT_TRUE(program.Start({binary}, home.ProgramEnv(display), game.string(), output.string()))
        << "cannot start " << binary;

    unsigned long window = 0;
    for (auto deadline = Clock::now() + 20s; window == 0 && Clock::now() < deadline;) {
        ASSERT_FALSE(program.WaitUntil(Clock::now())) << "the program ended early" << OutputTail(output);
        window = FindCanvasWindow(x);
        if (window == 0) std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(window, 0u) << "no window with an 800 x 600 canvas appeared" << OutputTail(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    ASSERT_FALSE(program.WaitUntil(Clock::now())) << "the program ended early" << OutputTail(output);

    // The window may still be catching up with its first paints.
    size_t mismatches = 0;
    std::string first;
    for (auto deadline = Clock::now() + 10s;;) {
        const std::vector<velmora::u32> whole = x.Screenshot(window, 800, 600 + kStrip);
        ASSERT_EQ(whole.size(), expected.pixels.size() + 800 * kStrip) << "cannot read the window";
        // The strip's right end holds no title: the menu's face colour, not
        // the white root.
        EXPECT_EQ(whole[static_cast<size_t>(kStrip / 2 * 800 + 799)], 0xF0F0F0u);
        const std::vector<velmora::u32> shot(whole.begin() + 800 * kStrip, whole.end());
        mismatches = 0;
        first.clear();
        for (size_t i = 0; i < shot.size(); ++i) {
            const velmora::u32 want = expected.pixels[i] & 0xFFFFFF;
            if (shot[i] == want) continue;
            if (mismatches++ == 0)
                first = "at " + std::to_string(i % 800) + "," + std::to_string(i / 800) + ": shown " +
                        std::to_string(shot[i]) + ", composed " + std::to_string(want);
        }
        if (mismatches == 0 || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(mismatches, 0u) << first << OutputTail(output);
}

}  // namespace
