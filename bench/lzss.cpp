// LZSS decoding against memcpy of the same output, and the archive lookup on
// a 1024-entry table.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/archive.h"
#include "frame/files.h"
#include "frame/lzss.h"
#include "support/archive_writer.h"
#include "support/lzss_encoder.h"

namespace {

using namespace velmora;

// Scenario-like text: words from a small vocabulary with numbers mixed in.
std::vector<u8> SampleText(size_t size) {
    static const char* const kWords[] = {"the ", "player ", "reads ", "text ", "over ", "background ",
                                         "pictures ", "and ", "sprite ", "music ", "\n", "voice "};
    std::mt19937 rng(11);
    std::string out;
    while (out.size() < size) {
        out += kWords[rng() % std::size(kWords)];
        if (rng() % 7 == 0) out += std::to_string(rng() % 1000);
    }
    out.resize(size);
    return std::vector<u8>(out.begin(), out.end());
}

// A picture-like mix: runs, gradients and noise.
std::vector<u8> SampleBinary(size_t size) {
    std::mt19937 rng(5);
    std::vector<u8> out(size);
    for (size_t i = 0; i < size; ++i) {
        size_t block = (i / 4096) % 3;
        out[i] = block == 0 ? 0 : block == 1 ? static_cast<u8>(i / 16) : static_cast<u8>(rng() % 8);
    }
    return out;
}

const std::vector<u8>& Plain(int kind) {
    static const std::vector<u8> text = SampleText(1 << 20);
    static const std::vector<u8> binary = SampleBinary(1 << 20);
    return kind == 0 ? text : binary;
}

const std::vector<u8>& Packed(int kind) {
    static const std::vector<u8> text = testing::EncodeLzss(Plain(0));
    static const std::vector<u8> binary = testing::EncodeLzss(Plain(1));
    return kind == 0 ? text : binary;
}

void BM_DecodeLzss(benchmark::State& state) {
    int kind = static_cast<int>(state.range(0));
    const std::vector<u8>& plain = Plain(kind);
    const std::vector<u8>& packed = Packed(kind);
    std::vector<u8> out(plain.size());
    for (auto _ : state) {
        s32 ok = DecodeLzss(out.data(), static_cast<u32>(out.size()), packed.data(), packed.size());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    if (out != plain) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
    state.SetLabel(kind == 0 ? "text" : "binary");
}
BENCHMARK(BM_DecodeLzss)->Arg(0)->Arg(1);

// The reference: copying the decoded bytes once.
void BM_MemcpyOutput(benchmark::State& state) {
    const std::vector<u8>& plain = Plain(static_cast<int>(state.range(0)));
    std::vector<u8> out(plain.size());
    for (auto _ : state) {
        std::memcpy(out.data(), plain.data(), plain.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_MemcpyOutput)->Arg(0)->Arg(1);

struct LookupArchive {
    LookupArchive() {
        char tmpl[] = "/tmp/velmora-bench-XXXXXX";
        folder = ::mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
        path = folder + "/gall2.dat";
        testing::ArchiveWriter w;
        for (int i = 0; i < 1024; ++i) {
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
        SeekGameFile(f, 0, 0, kSeekBegin);
        u32 size = SeekArchiveEntry(platform::kNoWindow, 1023, f, 0);
        benchmark::DoNotOptimize(size);
    }
    CloseGameFile(f);
}
BENCHMARK(BM_ArchiveTableWalk);

}  // namespace
