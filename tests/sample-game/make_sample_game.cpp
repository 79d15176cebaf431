// Builds the sample game's data folder: every scenario source "NNN*.vsc" (or
// "start.vsc" for scenario 5) in the sample-game folder is assembled and the
// blocks packed into "sall.snl" in the folder named on the command line; the
// pictures the game shows are drawn here and packed beside it, and the title
// music ("ball.dat", track 0) and the voices ("vall00.dat") are made with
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
#include "support/help_pictures.h"
#include "sample-game/pictures.h"
#include "support/ogg_maker.h"
#include "support/png_maker.h"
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

// An RGBA picture of one colour, to be painted on.
struct Canvas {
    velmora::testing::PngPicture png;
    Canvas(velmora::u32 w, velmora::u32 h) {
        png.width = w;
        png.height = h;
        png.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
        png.samples.assign(static_cast<size_t>(w) * h * 4, 0);
    }
    void Fill(int x0, int y0, int x1, int y1, velmora::u32 argb) {
        for (int y = std::max(y0, 0); y < std::min<int>(y1, png.height); ++y)
            for (int x = std::max(x0, 0); x < std::min<int>(x1, png.width); ++x) {
                velmora::u8* p = &png.samples[(static_cast<size_t>(y) * png.width + x) * 4];
                p[0] = static_cast<velmora::u8>(argb >> 16);
                p[1] = static_cast<velmora::u8>(argb >> 8);
                p[2] = static_cast<velmora::u8>(argb);
                p[3] = static_cast<velmora::u8>(argb >> 24);
            }
    }
    // A panel: translucent body, an opaque rim a lighter shade.
    void Frame(int x0, int y0, int x1, int y1, velmora::u32 body, velmora::u32 rim) {
        Fill(x0, y0, x1, y1, rim);
        Fill(x0 + 3, y0 + 3, x1 - 3, y1 - 3, body);
    }
};

// The panel of a text style in one of the five "messwa" designs. Styles 0
// and 1 are message windows with a name plate above the text; style 2 is
// the backlog view over the whole screen.
Canvas TextPanel(int style, int design) {
    using velmora::testing::kSamplePanelBodies;
    using velmora::testing::kSamplePanelRims;
    const velmora::u32 body = kSamplePanelBodies[design];
    const velmora::u32 rim = kSamplePanelRims[design];
    switch (style) {
        case 0: {
            Canvas c(800, 151);
            c.Frame(20, 40, 780, 148, body, rim);
            c.Frame(40, 4, 260, 44, body | 0xFF000000u, rim);
            return c;
        }
        case 1: {
            Canvas c(800, 240);
            c.Frame(80, 64, 720, 236, body, rim);
            c.Frame(90, 66, 330, 100, body | 0xFF000000u, rim);
            return c;
        }
        default: {
            Canvas c(800, 600);
            c.Fill(0, 0, 800, 600, (body & 0x00FFFFFFu) | 0xD0000000u);
            return c;
        }
    }
}

// The choice skin: three bands of 46 lines (normal, hover, pressed), each a
// left cap, a middle tile and a right cap, with rounded corners.
Canvas ChoiceSkin() {
    using velmora::testing::kSampleChoiceBands;
    using velmora::testing::kSampleChoiceRim;
    Canvas c(188, 3 * 46);
    for (int band = 0; band < 3; ++band) {
        const int top = 46 * band;
        c.Fill(0, top + 2, 188, top + 44, kSampleChoiceRim);
        c.Fill(2, top, 186, top + 46, kSampleChoiceRim);
        c.Fill(2, top + 3, 186, top + 43, kSampleChoiceBands[band]);
    }
    return c;
}

// The pictures of the text road in the slots of the two archives they go in
// (an empty picture stands for the entry before it): the panels at style
// base + design in pall0.dat (0, 10 and 20 up), the choice skin as picture 0
// of gall0.dat.
void AddTextPictures(std::vector<velmora::testing::PngPicture>* parts,
                     std::vector<velmora::testing::PngPicture>* cgs) {
    auto put = [](std::vector<velmora::testing::PngPicture>* list, size_t slot, velmora::testing::PngPicture p) {
        if (list->size() <= slot) list->resize(slot + 1);
        (*list)[slot] = std::move(p);
    };
    for (int style = 0; style < 3; ++style)
        for (int design = 0; design < 5; ++design)
            put(parts, static_cast<size_t>(10 * style + design), TextPanel(style, design).png);
    put(cgs, 0, ChoiceSkin().png);
}

// The help archive: the frame and buttons of the game's own message box.
bool WriteSampleHelp(const std::filesystem::path& folder) {
    if (velmora::testing::WriteHelpArchive(folder.string())) return true;
    std::fprintf(stderr, "make_sample_game: cannot write the help archive in %s\n", folder.c_str());
    return false;
}

// The game's own pictures, and the plain system parts (pall 40) and wipe-tile
// source (gall 2) that the engine loads at start.
bool WriteSamplePictures(const std::filesystem::path& folder) {
    using velmora::testing::SolidPicture;
    std::vector<velmora::testing::PngPicture> parts(41);
    std::vector<velmora::testing::PngPicture> cgs(3);
    AddTextPictures(&parts, &cgs);
    parts[40] = SolidPicture(64, 32, true, 0xFFC0C0C0);
    cgs[2] = SolidPicture(488, 8, false, 0xFFFFFF);
    if (!velmora::testing::WritePictureArchive((folder / "pall0.dat").string(), parts) ||
        !velmora::testing::WritePictureArchive((folder / "gall0.dat").string(), cgs)) {
        std::fprintf(stderr, "make_sample_game: cannot write the picture archives in %s\n", folder.c_str());
        return false;
    }
    return WriteSampleHelp(folder);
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
    if (!WriteSamplePictures(argv[1])) return 1;
    if (!WriteSounds(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write the sound archives in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
