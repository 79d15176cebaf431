// Sound: a minute of a generated stream decoded through the channel's fill
// (refill-sized pieces, the archive callbacks) beside plain ov_read of the
// same file, and the device's eight-channel mix of a minute. Each reports its
// real-time factor (seconds of sound per second).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/files.h"
#include "media/sound_channels.h"
#include "media/stream_decoder.h"
#include "platform/headless/headless.h"
#include "platform/sound_device.h"
#include "support/archive_writer.h"
#include "support/ogg_maker.h"

namespace {

using namespace velmora;

// The two constants must describe the same length: 60 s at 44100 Hz is 2,646,000 frames. kFrames
// sets the length of the generated file and of the fill and mix loops, while kSeconds feeds only
// the rate, so changing one alone makes realtime_x wrong.
constexpr double kSeconds = 60.0;
constexpr s64 kFrames = 60 * 44100;

// A minute of music-like sound: two tones and a slow sweep.
const std::string& StreamFile() {
    static const std::string path = [] {
        testing::OggParams params;
        params.frames = kFrames;
        params.quality = 0.4f;
        // c shifts the first tone, 220 Hz for 0 and 250 Hz for 1, so the channels differ. The
        // amplitudes add up to at most 0.3, well inside full scale.
        params.sample = [](s64 f, s32 c) {
            float t = static_cast<float>(f) / 44100.0f;
            return 0.2f * std::sin(2.0f * 3.14159265f * (220.0f + 30.0f * c) * t) +
                   0.1f * std::sin(2.0f * 3.14159265f * (660.0f + 200.0f * std::sin(0.5f * t)) * t);
        };
        // mkdtemp writes the final name over the X's, so this has to be a writable array. It
        // returns null on failure, and the file then goes straight into /tmp.
        char tmpl[] = "/tmp/velmora-bench-XXXXXX";
        const char* folder = ::mkdtemp(tmpl);
        std::string p = std::string(folder != nullptr ? folder : "/tmp") + "/minute.ogg";
        testing::WriteNativeFile(p, testing::MakeOgg(params));
        return p;
    }();
    return path;
}

// kIsRate divides the value by the measured time: 10 iterations in 2 s give 600 / 2 = 300 times
// real time.
void RealTime(benchmark::State& state) {
    state.counters["realtime_x"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OvRead(benchmark::State& state) {
    // The first call encodes the file; making it here keeps that work out of the timed loop.
    StreamFile();
    std::vector<char> out(17640);
    for (auto _ : state) {
        OggVorbis_File vf;
        if (ov_fopen(StreamFile().c_str(), &vf) != 0) {
            state.SkipWithError("cannot open the stream");
            return;
        }
        int bitstream = 0;
        long total = 0;
        for (;;) {
            // The flags ask for little-endian, 2-byte, signed samples. A call may return fewer
            // bytes than requested, so the loop runs until 0 (end of stream) or a negative code.
            long r = ov_read(&vf, out.data(), static_cast<int>(out.size()), 0, 2, 1, &bitstream);
            if (r <= 0) break;
            total += r;
        }
        benchmark::DoNotOptimize(total);
        // Also closes the file that ov_fopen opened. Opening and clearing are timed here, while
        // the fill benchmark opens once and seeks.
        ov_clear(&vf);
    }
    RealTime(state);
}
BENCHMARK(BM_OvRead)->Unit(benchmark::kMillisecond);

void BM_FillStreamData(benchmark::State& state) {
    // The backend lives on this stack frame, so each way out of the function uninstalls it first.
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    SoundSource source;
    source.file = OpenGameFile(StreamFile().c_str(), kOpenRead, 1);
    source.offset = 0;
    source.size = static_cast<s32>(GetGameFileSize(source.file));
    if (OpenStream(0, source) == 0) {
        state.SkipWithError("cannot open the stream");
        platform::SetBackend(nullptr);
        return;
    }
    StreamChannels[0].loop = 0;
    // What the worker asks for in one round.
    std::vector<u8> out(17640);
    // Four bytes a frame (stereo, 16-bit) make 10,584,000 bytes, exactly 600 fills of 17640 bytes,
    // or 0.1 s each.
    const u64 bytes = static_cast<u64>(kFrames) * 4;
    for (auto _ : state) {
        // Rewinds so that every iteration decodes the same minute; the seek is part of the
        // measured time.
        SeekStream(0, 0);
        for (u64 done = 0; done < bytes; done += out.size()) FillStreamData(0, out.data(), static_cast<u32>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    CloseStream(0);
    platform::SetBackend(nullptr);
    RealTime(state);
}
BENCHMARK(BM_FillStreamData)->Unit(benchmark::kMillisecond);

void BM_MixEightChannels(benchmark::State& state) {
    platform::HeadlessBackend backend;
    backend.set_capture_audio(false);
    platform::SetBackend(&backend);
    platform::CreateSoundDevice();
    platform::SoundBufferDesc desc;
    desc.flags = kStreamBufferFlags;
    desc.bytes = kStreamRingBytes;
    desc.format = &platform::kDeviceFormat;
    for (s32 ch = 0; ch < 8; ++ch) {
        platform::SoundBuffer* b = platform::CreateSoundBuffer(desc);
        void* p = nullptr;
        u32 n = 0;
        platform::LockSoundBuffer(b, 0, 0, &p, &n, nullptr, nullptr, platform::kLockEntireBuffer);
        s16* s = static_cast<s16*>(p);
        // The product wraps at 32 bits and the mask keeps 0 to 8191: i = 1 gives 40503, then 7735.
        for (u32 i = 0; i < n / 2; ++i) s[i] = static_cast<s16>((i * 2654435761u >> 16) & 0x1FFF);
        // Music at its own level, the others below full volume, as in play.
        platform::SetSoundBufferVolume(b, ch == 0 ? 0 : -602 - 100 * ch);
        platform::PlaySoundBuffer(b, platform::kPlayLooping);
    }
    std::vector<s16> out(2 * 1024);
    for (auto _ : state) {
        // 2584 calls, the last one running 16 frames past the minute.
        for (s64 done = 0; done < kFrames; done += 1024) platform::MixSound(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    platform::ReleaseSoundDevice();
    platform::SetBackend(nullptr);
    RealTime(state);
}
BENCHMARK(BM_MixEightChannels)->Unit(benchmark::kMillisecond);

}  // namespace
