// The sound tests' environment: an engine environment with the data folders
// in the game folder, the sound started on the headless backend, and helpers
// to write sound archives, open their entries and read the capture.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "frame/settings.h"
#include "media/music.h"
#include "media/sound_channels.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "support/engine_env.h"
#include "support/ogg_maker.h"

namespace velmora::testing {

class SoundEnv {
public:
    SoundEnv() : SoundEnv(platform::HeadlessBackend::Options{}) {}
    explicit SoundEnv(const platform::HeadlessBackend::Options& options) : env_(options) {
        CopyText(DataFolder, sizeof DataFolder, env_.game_folder().c_str());
        CopyText(DiscDataFolder, sizeof DiscDataFolder, env_.game_folder().c_str());
        InstallMode = 2;
        for (s32& v : ChannelVolumes) v = 100;
    }

    EngineEnv& env() { return env_; }
    platform::HeadlessBackend& backend() { return env_.backend(); }
    platform::HeadlessBackend* operator->() { return &env_.backend(); }
    std::string Path(const std::string& name) const { return env_.game_folder() + "/" + name; }

    bool Start() { return InitSound(platform::kNoWindow) != 0; }

    // The entry's source, its file open.
    SoundSource Open(const std::string& archive, s32 entry) {
        SoundSource s;
        std::string path = Path(archive);
        EXPECT_EQ(OpenSoundArchiveEntry(platform::kNoWindow, path.c_str(), entry, 1, &s), 1) << archive << " " << entry;
        return s;
    }
    // Writes one archive holding `ogg` with this loop start, and opens it.
    SoundSource OpenOgg(const std::vector<u8>& ogg, s32 loop_start = 0, const std::string& name = "one.dat") {
        EXPECT_TRUE(WriteSoundArchive(Path(name), {SoundEntry(loop_start, ogg)}));
        return Open(name, 0);
    }

    // Sleeps in 1 ms steps, as the engine's waits do.
    void Pass(u32 ms) {
        for (u32 i = 0; i < ms; ++i) platform::SleepFor(1);
    }
    u64 Frame() { return env_.backend().MixedFrames(); }
    // Left sample of stereo frame f of the capture.
    s16 Left(u64 f) { return env_.backend().Capture()[2 * f]; }

private:
    EngineEnv env_;
};

// The samples ov_read gives, widened to stereo.
inline std::vector<s16> StereoReference(const std::vector<u8>& ogg) {
    DecodedOgg d = DecodeWithOvRead(ogg);
    if (d.channels == 2) return d.samples;
    std::vector<s16> out;
    for (s16 s : d.samples) {
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

// The volume a channel's buffer plays at, in hundredths of a decibel.
inline s32 BufferVolume(s32 ch) {
    s32 v = 1;
    EXPECT_TRUE(platform::GetSoundBufferVolume(StreamChannels[ch].buffer, &v));
    return v;
}

// Open descriptors of the process, to see that nothing stays open.
inline int OpenFileCount() {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) ++n;
    }
    return n;
}

}  // namespace velmora::testing
