// LZSS decoding beside zlib's inflate of the same original bytes (packed by
// compress2 at level 6) and memcpy of them, in the same run, for each kind of
// data the archives hold; and the archive lookup on a 1024-entry table.
// Counters: lzss_GBps, inflate_GBps and memcpy_GBps of decoded bytes, and
// x_inflate = our throughput / inflate's (above 1 is faster).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frame/archive.h"
#include "frame/files.h"
#include "frame/lzss.h"
#include "support/archive_writer.h"
#include "support/lzss_encoder.h"
#include "support/scenario_assembler.h"

namespace {

using namespace velmora;

// Decoded size of each sample, 1 MiB; the generators below fill or cut to exactly this, so
// throughputs compare across kinds.
constexpr size_t kSampleSize = 1 << 20;

// Scenario-like text: words from a small vocabulary with numbers mixed in.
std::vector<u8> SampleText() {
    static const char* const kWords[] = {"the ", "player ", "reads ", "text ", "over ", "background ",
                                         "pictures ", "and ", "sprite ", "music ", "\n", "voice "};
    // The fixed seed repeats the same draws on every run, which keeps the packed size and the
    // timings comparable between runs.
    std::mt19937 rng(11);
    std::string out;
    while (out.size() < kSampleSize) {
        out += kWords[rng() % std::size(kWords)];
        if (rng() % 7 == 0) out += std::to_string(rng() % 1000);
    }
    // The loop stops only after passing the size, so the last word or number may be cut.
    out.resize(kSampleSize);
    return std::vector<u8>(out.begin(), out.end());
}

// Assembled scenario blocks back to back: lines of Japanese text between
// the picture, sprite, sound and wait commands and the flag tests around them.
std::vector<u8> SampleScenarios() {
    static const char* const kPhrases[] = {"今日は", "学校の", "帰り道で", "彼女に", "会った。", "「おはよう」",
                                           "空が", "青い", "……", "そう言って", "笑った。", "明日も"};
    std::mt19937 rng(17);
    std::vector<u8> out;
    while (out.size() < kSampleSize) {
        std::string source = "label 0\n";
        for (int line = 0; line < 400; ++line) {
            std::string text;
            // Draws 2 to 6 phrases a line: 2 plus a remainder of 0 to 4.
            for (int k = 2 + static_cast<int>(rng() % 5); k > 0; --k) text += kPhrases[rng() % std::size(kPhrases)];
            source += "cmd 0, \"" + text + "\"\ncmd 4\n";
            switch (rng() % 6) {
                case 0:
                    source += "cmd 21, " + std::to_string(2000 + rng() % 300) + "\n";
                    break;
                case 1:
                    source += "cmd 32, " + std::to_string(rng() % 3) + ", " + std::to_string(rng() % 800) + ", " +
                              std::to_string(rng() % 600) + ", " + std::to_string(rng() % 40) + "\n";
                    break;
                case 2:
                    source += "cmd 70, " + std::to_string(rng() % 50) + ", 0, 1\ncmd 16, " +
                              std::to_string(rng() % 60) + "\n";
                    break;
                case 3:
                    source += "set " + std::to_string(10 + rng() % 20) + ", 0xFFFF, [" +
                              std::to_string(rng() % 30) + "] 1 +\n";
                    break;
                case 4:
                    // The label carries the line number, 0 to 399, so it is unique within its
                    // block; each block is assembled on its own, so the next one can use the same
                    // names again.
                    source += "if [" + std::to_string(rng() % 30) + "] " + std::to_string(rng() % 5) +
                              " ==, @m" + std::to_string(line) + "\ncmd 72, " + std::to_string(rng() % 9000) +
                              ", 1\nm" + std::to_string(line) + ":\n";
                    break;
                default:
                    source += "cmd 11\n";
                    break;
            }
        }
        source += "end\n";
        const std::vector<u8> block = testing::AssembleScenario(source);
        out.insert(out.end(), block.begin(), block.end());
    }
    // This may cut the last block in the middle, which does no harm because the sample is only
    // packed and unpacked as bytes, never run.
    out.resize(kSampleSize);
    return out;
}

// A picture-like mix: runs, gradients and noise.
std::vector<u8> SamplePicture() {
    std::mt19937 rng(5);
    std::vector<u8> out(kSampleSize);
    for (size_t i = 0; i < kSampleSize; ++i) {
        // Stripes of 4096 bytes take turns: zeros, a ramp that rises by 1 every 16 bytes, and
        // noise of 0 to 7. A ramp stripe passes through all 256 values once: byte 5000 lies in
        // stripe 1 and gets 5000 / 16 = 312, which wraps to 56.
        size_t block = (i / 4096) % 3;
        out[i] = block == 0 ? 0 : block == 1 ? static_cast<u8>(i / 16) : static_cast<u8>(rng() % 8);
    }
    return out;
}

// Bytes that do not compress: the encoder writes them as literals and zlib
// stores them.
std::vector<u8> SampleRandom() {
    std::mt19937 rng(23);
    std::vector<u8> out(kSampleSize);
    for (u8& b : out) b = static_cast<u8>(rng());
    return out;
}

// One kind of data in three forms: the original bytes, which both decoders must reproduce, and its
// two packed forms.
struct Sample {
    const char* name;
    std::vector<u8> plain, lzss, deflated;
};

Sample MakeSample(const char* name, std::vector<u8> plain) {
    Sample s{name, std::move(plain), {}, {}};
    s.lzss = testing::EncodeLzss(s.plain);
    // compress2 takes the buffer's capacity in size and returns the packed length there, so the
    // buffer starts at the worst case and is trimmed afterwards. A failure leaves the stream
    // empty; inflate then cannot reach its end and the benchmark reports an error.
    uLongf size = compressBound(s.plain.size());
    s.deflated.resize(size);
    if (compress2(s.deflated.data(), &size, s.plain.data(), s.plain.size(), 6) != Z_OK) size = 0;
    s.deflated.resize(size);
    return s;
}

// The first call builds all four samples, before any timing starts. The index is not checked: it
// must be 0 to 3, the range the benchmark is registered with.
const Sample& SampleOf(int kind) {
    static const Sample samples[] = {MakeSample("text", SampleText()), MakeSample("scenario", SampleScenarios()),
                                     MakeSample("pictures", SamplePicture()),
                                     MakeSample("incompressible", SampleRandom())};
    return samples[kind];
}

double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs the three jobs in turn, so a change in machine speed during the run touches
// all of them alike. Only the LZSS time is handed to the library as the iteration's time; the
// other two appear just in the counters.
void BM_DecodeLzss_vs_Inflate(benchmark::State& state) {
    const Sample& sample = SampleOf(static_cast<int>(state.range(0)));
    std::vector<u8> out(sample.plain.size()), inflated(sample.plain.size()), copied(sample.plain.size());
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        state.SkipWithError("inflateInit failed");
        return;
    }
    bool ok = true;
    double oursTotal = 0, inflateTotal = 0, memcpyTotal = 0;
    for (auto _ : state) {
        const double t = Seconds([&] {
            // The result is gathered over all iterations, so one failed decode is still reported
            // after the loop.
            ok &= DecodeLzss(out.data(), static_cast<u32>(out.size()), sample.lzss.data(), sample.lzss.size()) == 1;
        });
        state.SetIterationTime(t);
        oursTotal += t;
        inflateTotal += Seconds([&] {
            // The stream is reset rather than set up anew, which keeps zlib's allocation out of
            // the measured time.
            inflateReset(&z);
            // Without ZLIB_CONST, next_in is a pointer to non-const; inflate only reads through
            // it.
            z.next_in = const_cast<Bytef*>(sample.deflated.data());
            z.avail_in = static_cast<uInt>(sample.deflated.size());
            z.next_out = inflated.data();
            z.avail_out = static_cast<uInt>(inflated.size());
            // The output buffer has exactly the decoded size, so a single Z_FINISH call must reach
            // the end of the stream; another result counts as a failure.
            ok &= inflate(&z, Z_FINISH) == Z_STREAM_END;
        });
        memcpyTotal += Seconds([&] { std::memcpy(copied.data(), sample.plain.data(), copied.size()); });
        benchmark::ClobberMemory();
    }
    inflateEnd(&z);
    // The comparison stands outside the timed parts and sees the buffers as the last iteration
    // left them.
    if (!ok || out != sample.plain || inflated != sample.plain) state.SkipWithError("decoded bytes differ");
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(out.size());
    state.counters["lzss_GBps"] = bytes / oursTotal / 1e9;
    state.counters["inflate_GBps"] = bytes / inflateTotal / 1e9;
    state.counters["memcpy_GBps"] = bytes / memcpyTotal / 1e9;
    // Both totals cover the same bytes, so the ratio of times is the ratio of speeds: 2 ms for
    // inflate against 1 ms for LZSS gives 2.
    state.counters["x_inflate"] = inflateTotal / oursTotal;
    state.counters["packed_pct"] = 100.0 * static_cast<double>(sample.lzss.size()) / static_cast<double>(out.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(sample.name);
}
BENCHMARK(BM_DecodeLzss_vs_Inflate)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct LookupArchive {
    LookupArchive() {
        char tmpl[] = "/tmp/velmora-bench-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so the template must be a writable
        // array and not a pointer to a literal.
        folder = ::mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
        path = folder + "/gall2.dat";
        testing::ArchiveWriter w;
        for (int i = 0; i < 1024; ++i) {
            // Every fifth entry, 4, 9 and so on to 1019, is an alias. The others hold 100 to 399
            // bytes; entry 1023, which the benchmarks look up, is a stored one of 100 + 123 = 223
            // bytes.
            if (i % 5 == 4) w.AddAlias();
            else w.Add(testing::StoredEntry(std::vector<u8>(100 + i % 300, static_cast<u8>(i))));
        }
        w.WriteTo(path);
    }
    ~LookupArchive() {
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    std::string folder, path;
};

// Opening the archive, finding its last entry and closing it again, as every
// picture load does.
void BM_ArchiveLookup(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; being
    // static, the archive is written once and removed at program exit.
    static LookupArchive archive;
    for (auto _ : state) {
        GameFile f = OpenGameFile(archive.path.c_str(), kOpenRead, 1);
        u32 size = SeekArchiveEntry(platform::kNoWindow, 1023, f, 0);
        CloseGameFile(f);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_ArchiveLookup);

// The table walk alone, on a file kept open.
void BM_ArchiveTableWalk(benchmark::State& state) {
    static LookupArchive archive;
    GameFile f = OpenGameFile(archive.path.c_str(), kOpenRead, 1);
    for (auto _ : state) {
        // The file stays open between iterations, so it is put back to the start, where a freshly
        // opened file stands in BM_ArchiveLookup. The cost of this seek is part of the measured
        // time.
        SeekGameFile(f, 0, 0, kSeekBegin);
        u32 size = SeekArchiveEntry(platform::kNoWindow, 1023, f, 0);
        benchmark::DoNotOptimize(size);
    }
    CloseGameFile(f);
}
BENCHMARK(BM_ArchiveTableWalk);

}  // namespace
