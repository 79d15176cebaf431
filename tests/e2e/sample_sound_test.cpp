// The sample game in-process on the headless backend: its capture holds the
// title music, at the music volume once its fade-in is over. (The voice of
// its first spoken line is checked where the story is played through.)
#include <gtest/gtest.h>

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
#include "text/stand_ins.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr u32 kRunMs = 3000;

// Ends the run after kRunMs of virtual time, as the session would.
class TimedBackend : public platform::HeadlessBackend {
public:
    void PollEvents(std::vector<platform::RawEvent>& out) override {
        if (!asked_ && Now() >= kRunMs) {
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

}  // namespace
}  // namespace velmora
