// Builds the sample game's data folder: every scenario source "NNN*.vsc" (or
// "start.vsc" for scenario 5) in the sample-game folder is assembled and the
// blocks packed into "sall.snl" in the folder named on the command line,
// beside the picture archives that the engine loads at start; the title music
// ("ball.dat", track 0) and the voices ("vall00.dat") are made with
// libvorbisenc.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/ogg_maker.h"
#include "support/scenario_assembler.h"
#include "support/scene_pictures.h"

namespace {

using velmora::s64;
using velmora::testing::OggSpec;

constexpr float kPi = 3.14159265f;

// Track 0: a pentatonic arpeggio over a bass, 32 notes of 300 ms, looping
// from its start.
std::vector<velmora::u8> TitleMusic() {
    static const float kNotes[] = {392.0f, 440.0f, 523.3f, 587.3f, 659.3f, 587.3f, 523.3f, 440.0f};
    static const float kBass[] = {98.0f, 130.8f, 110.0f, 146.8f};
    OggSpec spec;
    spec.frames = 32 * 13230;
    spec.quality = 0.3f;
    spec.sample = [](s64 f, velmora::s32 c) {
        s64 note = f / 13230;
        float t = static_cast<float>(f % 13230) / 44100.0f;
        float hz = kNotes[(note + (note / 8)) % 8];
        float lead = 0.22f * std::exp(-4.0f * t) * std::sin(2.0f * kPi * hz * t);
        float bt = static_cast<float>(f % (8 * 13230)) / 44100.0f;
        float bass = 0.12f * std::sin(2.0f * kPi * kBass[(note / 8) % 4] * bt);
        return c == 0 ? lead + bass : 0.8f * lead + bass;
    };
    return velmora::testing::MakeOgg(spec);
}

// Voice 1: a second and a half of voiced syllables, mono.
std::vector<velmora::u8> Voice() {
    OggSpec spec;
    spec.channels = 1;
    spec.frames = 66150;
    spec.quality = 0.3f;
    spec.sample = [](s64 f, velmora::s32) {
        float t = static_cast<float>(f) / 44100.0f;
        float syllable = std::max(0.0f, std::sin(kPi * 5.0f * t));
        float pitch = 210.0f + 30.0f * std::sin(2.0f * kPi * 0.7f * t);
        float v = 0.0f;
        for (int h = 1; h <= 5; ++h) v += std::sin(2.0f * kPi * pitch * h * t) / static_cast<float>(h);
        return 0.3f * syllable * v;
    };
    return velmora::testing::MakeOgg(spec);
}

bool WriteSounds(const std::filesystem::path& folder) {
    using namespace velmora::testing;
    ArchiveWriter music;
    music.Add(SoundEntry(0, TitleMusic()));
    ArchiveWriter voices;
    voices.AddAlias();
    voices.Add(SoundEntry(0, Voice()));
    return music.WriteTo((folder / "ball.dat").string()) && voices.WriteTo((folder / "vall00.dat").string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "start" is scenario 5; other sources begin with their number.
int ScenarioNumber(const std::string& stem) {
    if (stem == "start") return 5;
    size_t digits = 0;
    while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9') ++digits;
    if (digits == 0) return -1;
    return std::stoi(stem.substr(0, digits));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_game OUTPUT_FOLDER\n");
        return 2;
    }
    std::filesystem::path source = SAMPLE_GAME_SOURCE;
    std::map<velmora::s32, std::vector<velmora::u8>> blocks;
    try {
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            if (entry.path().extension() != ".vsc") continue;
            int n = ScenarioNumber(entry.path().stem().string());
            if (n < 0) continue;
            blocks[n] = velmora::testing::AssembleScenario(ReadFile(entry.path()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
    std::filesystem::create_directories(argv[1]);
    if (!velmora::testing::WriteScenarioArchive(argv[1], blocks)) {
        std::fprintf(stderr, "make_sample_game: cannot write %s/sall.snl\n", argv[1]);
        return 1;
    }
    // The pictures the engine loads at start.
    if (!velmora::testing::WriteInterfacePictures(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write the picture archives in %s\n", argv[1]);
        return 1;
    }
    if (!WriteSounds(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write the sound archives in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
