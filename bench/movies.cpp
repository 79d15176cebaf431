// Movies: decoding, scaling to 800 x 600 and presenting one frame of a
// generated movie, per frame, beside memcpy of a frame in the same run and
// beside the 40 ms a frame lasts at 25 frames a second. The goal: under a
// tenth of the interval on one core ("interval_share" below 0.1).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/movie_service.h"
#include "platform/sdl/ffmpeg_movie.h"
#include "support/movie_maker.h"

namespace {

using namespace velmora;

constexpr s32 kWidth = 800;
constexpr s32 kHeight = 600;
constexpr double kIntervalSeconds = 0.040;

const std::vector<u8>& Movie() {
    static const std::vector<u8> movie = [] {
        testing::MovieParams params;
        params.width = 352;
        params.height = 288;
        params.frames = 50;
        params.noisy = true;
        return testing::MakeMovie(params);
    }();
    return movie;
}

// The movie's bytes as a source filter offers them.
class BytesSource : public platform::MovieSource {
public:
    explicit BytesSource(const std::vector<u8>& bytes) : bytes_(bytes) {}
    s32 ReadAt(s64 position, u8* buffer, s32 count) override {
        if (position < 0 || position > static_cast<s64>(bytes_.size())) return -1;
        const s64 n = std::min<s64>(count, static_cast<s64>(bytes_.size()) - position);
        std::memcpy(buffer, bytes_.data() + position, static_cast<size_t>(n));
        return static_cast<s32>(n);
    }
    s64 Length() override { return static_cast<s64>(bytes_.size()); }
    const char* MediaSubtype() const override { return platform::kMediaSubtypeMpeg1System; }
    u32 AddRef() override { return 1; }
    u32 Release() override { return 1; }

private:
    const std::vector<u8>& bytes_;
};

void Interval(benchmark::State& state) {
    // Seconds per frame over the interval a frame lasts.
    state.counters["interval_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kIntervalSeconds,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MovieFrame(benchmark::State& state) {
    BytesSource source(Movie());
    std::unique_ptr<platform::MovieDecoder> decoder;
    platform::MovieFrame frame;
    std::vector<s16> audio;
    platform::MovieTime at = 0;
    std::vector<u32> shown(static_cast<size_t>(kWidth) * kHeight);
    auto open = [&] {
        decoder = platform::CreateFfmpegMovieDecoder();
        decoder->SetOutputSize(kWidth, kHeight);
        return decoder->OpenSource(&source);
    };
    if (!open()) {
        state.SkipWithError("the decoder cannot open the movie");
        return;
    }
    for (auto _ : state) {
        for (;;) {
            const platform::MovieDecoder::Step step = decoder->Next(&frame, &audio, &at);
            if (step == platform::MovieDecoder::Step::Video) break;
            if (step != platform::MovieDecoder::Step::Audio && !open()) {
                state.SkipWithError("the decoder cannot open the movie again");
                return;
            }
        }
        // Presenting: the picture copied out to the window's texture.
        std::memcpy(shown.data(), frame.pixels.data(), shown.size() * sizeof(u32));
        benchmark::DoNotOptimize(shown.data());
    }
    Interval(state);
}
BENCHMARK(BM_MovieFrame)->Unit(benchmark::kMillisecond);

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<u32> from(static_cast<size_t>(kWidth) * kHeight, 0xFF336699u);
    std::vector<u32> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(u32));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Interval(state);
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
