// The sample game in-process on the headless backend: its capture holds the
// title music, at the music volume once its fade-in is over. (The voice of
// its first spoken line is checked where the story is played through.)
// The End key minimises the game, which goes silent until it is restored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/format.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "media/music.h"
#include "media/sound_channels.h"
#include "media/sound_ids.h"
#include "platform/headless/headless.h"
#include "support/engine_env.h"
#include "support/ogg_maker.h"
#include "text/message_renderer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr u32 kRunMs = 3000;

// Ends the run after kRunMs of virtual time, as the session would.
class TimedBackend : public platform::HeadlessBackend {
public:
    explicit TimedBackend(u32 run_ms = kRunMs) : run_ms_(run_ms) {}
    void PollEvents(std::vector<platform::RawEvent>& out) override {
        if (!asked_ && Now() >= run_ms_) {
            asked_ = true;
            track = CurrentBgmTrack;
            platform::RawEvent quit;
            quit.kind = platform::RawEvent::Kind::Quit;
            Schedule(Now(), quit);
        }
        HeadlessBackend::PollEvents(out);
    }
    s32 track = -2;

private:
    u32 run_ms_;
    bool asked_ = false;
};

std::vector<u8> ReadAll(const fs::path& path) {
    std::vector<u8> out(fs::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    size_t n = std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    out.resize(n);
    return out;
}

TEST(SampleSound, TheTitleMusicPlays) {
    const fs::path game = VELMORA_BINARY_DIR "/sample-game";
    if (!fs::exists(game / "ball.dat")) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    testing::EngineEnv env;
    for (const auto& entry : fs::directory_iterator(game))
        fs::copy_file(entry.path(), fs::path(env.game_folder()) / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    TimedBackend run;
    platform::SetBackend(&run);
    WinMain("");
    platform::SetBackend(&env.backend());
    EXPECT_EQ(run.track, 0);

    // Track 0 as ov_read gives it, at the music volume, wherever in the
    // first 300 ms it started.
    std::vector<u8> archive = ReadAll(game / "ball.dat");
    ASSERT_GT(archive.size(), 16u);
    const u32 entry_size = archive[4] | (archive[5] << 8) | (archive[6] << 16) | (static_cast<u32>(archive[7]) << 24);
    std::vector<u8> ogg(archive.begin() + 8 + 4, archive.begin() + 8 + entry_size);
    std::vector<s16> ref = testing::DecodeWithOvRead(ogg).samples;
    const std::vector<s16>& capture = run.Capture();
    ASSERT_GE(capture.size(), 2u * 44100 * 2);
    const s32 gain = platform::VolumeToGain(VolumeToAttenuation(ChannelVolumes[0]));
    ASSERT_GT(gain, 0);
    const size_t from = 2 * 57330;  // 1.3 s in: the fade is over
    auto matches = [&](size_t start, size_t frames) {
        for (size_t i = 0; i < 2 * frames; ++i) {
            if (capture[from + i] != (ref[from - 2 * start + i] * gain) >> 16) return false;
        }
        return true;
    };
    size_t start = 0;
    bool found = false;
    for (size_t p = 0; p < 13230 && !found; ++p) {
        if (matches(p, 64)) {
            start = p;
            found = true;
        }
    }
    ASSERT_TRUE(found) << "the title music is not in the capture";
    EXPECT_TRUE(matches(start, 22050));
}

// The loudest sample of the capture between two times.
s32 Peak(const std::vector<s16>& capture, u32 from_ms, u32 to_ms) {
    s32 peak = 0;
    const size_t end = std::min(capture.size(), static_cast<size_t>(to_ms) * 441 / 10 * 2);
    for (size_t i = static_cast<size_t>(from_ms) * 441 / 10 * 2; i < end; ++i)
        peak = std::max(peak, std::abs(static_cast<s32>(capture[i])));
    return peak;
}

TEST(SampleSound, MinimisingSilencesTheGameAndRestoringResumesIt) {
    const fs::path game = VELMORA_BINARY_DIR "/sample-game";
    if (!fs::exists(game / "ball.dat")) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    testing::EngineEnv env;
    for (const auto& entry : fs::directory_iterator(game))
        fs::copy_file(entry.path(), fs::path(env.game_folder()) / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    TimedBackend run(6000);
    run.ScheduleKey(2000, platform::VK_END, true);
    run.ScheduleKey(2050, platform::VK_END, false);
    run.ScheduleWindowEvent(4000, platform::RawEvent::Kind::Restored);
    platform::SetBackend(&run);
    WinMain("");
    platform::SetBackend(&env.backend());
    const std::vector<s16>& capture = run.Capture();
    ASSERT_GE(capture.size(), 2u * 44100 * 5);
    // The capture starts when the output opens, a little after the clock.
    EXPECT_GT(Peak(capture, 1400, 1700), 0) << "the title music plays";
    EXPECT_EQ(Peak(capture, 2300, 3600), 0) << "minimised, the game is silent";
    EXPECT_GT(Peak(capture, 4300, 5500), 0) << "restored, the music goes on";
}

}  // namespace
}  // namespace velmora
