// The real backend's sound under SDL's dummy audio driver: the device opens,
// the worker thread ends a sound that has run out, and ShutdownSound joins it;
// and the desktop's own sound theme, which plays or is refused off 44.1 kHz.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/sdl/sdl_backend.h"
#include "sound_env.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// These tests run whole sounds through a real output path. The first two build a SoundEnv, put the
// SDL backend in place of its headless one, and hand the headless one back before SDL's is
// destroyed. The third stays on the headless backend, where time is virtual and the output is
// captured, and compares each file with a separate decode from ReadAll's bytes. A file that cannot
// be opened reads as empty.
std::vector<u8> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SdlSound, TheWorkerThreadEndsASoundAndShutdownJoinsIt) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::SoundEnv env;
    // The driver variables are set before the backend is made. They last for the whole process, so
    // each SDL test sets its own.
    std::unique_ptr<platform::Backend> sdl = platform::CreateSdlBackend();
    ASSERT_TRUE(sdl);
    platform::SetBackend(sdl.get());
    ASSERT_EQ(InitSound(platform::kNoWindow), 1);
    ASSERT_EQ(PlayStream(env.OpenOgg(testing::ToneOgg(300)), 2, 0, 0), 1);
    // Only the worker can end it; the wall clock bounds the wait, not the test.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (IsStreamPlaying(2) != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(IsStreamPlaying(2), 0);
    // Must run while SDL's backend is still installed, so that what is closed is its device.
    ShutdownSound(platform::kNoWindow);
    EXPECT_FALSE(platform::SoundDeviceOpen());
    EXPECT_EQ(IsStreamPlaying(2), 0);
    // Swapped back first, so the global backend pointer is not left on a destroyed object.
    platform::SetBackend(&env.backend());
    sdl.reset();
}

TEST(SdlSound, NoOutputDeviceMeansNoSound) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::SoundEnv env;
    std::unique_ptr<platform::Backend> sdl = platform::CreateSdlBackend();
    ASSERT_TRUE(sdl);
    platform::SetBackend(sdl.get());
    EXPECT_EQ(InitSound(platform::kNoWindow), 0);
    EXPECT_FALSE(platform::SoundDeviceOpen());
    platform::SetBackend(&env.backend());
    sdl.reset();
}

TEST(DesktopSounds, EachPlaysOrIsRefusedOff44100Hz) {
    const std::filesystem::path folder = "/usr/share/sounds/freedesktop/stereo";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
    testing::SoundEnv env;
    ASSERT_TRUE(env.Start());
    int played = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".oga") continue;
        std::vector<u8> bytes = ReadAll(entry.path());
        testing::DecodedOgg reference = testing::DecodeWithOvRead(bytes);
        // Mono passes too; StereoReference doubles its samples to match the stereo capture.
        const bool playable = reference.rate == 44100 && reference.channels <= 2;
        const u64 f0 = env.Frame();
        EXPECT_EQ(PlayStream(env.OpenOgg(bytes), 2, 0, 0), playable ? 1 : 0) << entry.path();
        env.Pass(200);
        if (playable) {
            ++played;
            std::vector<s16> ref = testing::StereoReference(bytes);
            // 200 ms is 8820 frames, or 17640 samples; a shorter sound is compared whole, and a
            // longer one only that far.
            const size_t n = std::min<size_t>(ref.size(), 2 * (env.Frame() - f0));
            const std::vector<s16>& c = env->Capture();
            EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + n, c.begin() + 2 * f0)) << entry.path();
        } else {
            ++refused;
            EXPECT_EQ(IsStreamPlaying(2), 0) << entry.path();
        }
        // Stops a long sound at once, so the next file starts on a quiet channel.
        FadeOutStream(2, 0);
    }
    // A folder without a single .oga file would otherwise pass untested.
    EXPECT_GT(played + refused, 0);
}

}  // namespace
}  // namespace velmora
