// Builds the sample game's data folder: every scenario source "NNN*.vsc" (or
// "start.vsc" for scenario 5) in the sample-game folder is assembled and the
// blocks packed into "sall.snl" in the folder named on the command line; the
// pictures the game shows are drawn here and packed beside it, and the title
// music ("ball.dat", track 0) and the sounds ("vall00.dat": a voice, the
// surf effect and a background voice) are made with libvorbisenc.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/glyph_source.h"
#include "platform/sdl/freetype_glyphs.h"
#include "sample-game/pictures.h"
#include "support/anim_entries.h"
#include "support/archive_writer.h"
#include "support/help_pictures.h"
#include "support/interface_parts.h"
#include "support/name_entry_pictures.h"
#include "support/movie_maker.h"
#include "support/ogg_maker.h"
#include "support/png_maker.h"
#include "support/scenario_assembler.h"
#include "support/scene_pictures.h"

// fontconfig keeps its configuration for the whole process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace {

using velmora::s64;
using velmora::testing::OggParams;

constexpr float kPi = 3.14159265f;

// Track 0: a pentatonic arpeggio over a bass, 32 notes of 300 ms, looping
// from its start.
std::vector<velmora::u8> TitleMusic() {
    static const float kNotes[] = {392.0f, 440.0f, 523.3f, 587.3f, 659.3f, 587.3f, 523.3f, 440.0f};
    static const float kBass[] = {98.0f, 130.8f, 110.0f, 146.8f};
    OggParams params;
    params.frames = 32 * 13230;
    params.quality = 0.3f;
    params.sample = [](s64 f, velmora::s32 c) {
        s64 note = f / 13230;
        float t = static_cast<float>(f % 13230) / 44100.0f;
        float hz = kNotes[(note + (note / 8)) % 8];
        float lead = 0.22f * std::exp(-4.0f * t) * std::sin(2.0f * kPi * hz * t);
        float bt = static_cast<float>(f % (8 * 13230)) / 44100.0f;
        float bass = 0.12f * std::sin(2.0f * kPi * kBass[(note / 8) % 4] * bt);
        return c == 0 ? lead + bass : 0.8f * lead + bass;
    };
    return velmora::testing::MakeOgg(params);
}

// Voice 1: a second and a half of voiced syllables, mono.
std::vector<velmora::u8> Voice() {
    OggParams params;
    params.channels = 1;
    params.frames = 66150;
    params.quality = 0.3f;
    params.sample = [](s64 f, velmora::s32) {
        float t = static_cast<float>(f) / 44100.0f;
        float syllable = std::max(0.0f, std::sin(kPi * 5.0f * t));
        float pitch = 210.0f + 30.0f * std::sin(2.0f * kPi * 0.7f * t);
        float v = 0.0f;
        for (int h = 1; h <= 5; ++h) v += std::sin(2.0f * kPi * pitch * h * t) / static_cast<float>(h);
        return 0.3f * syllable * v;
    };
    return velmora::testing::MakeOgg(params);
}

// Sound 2: two seconds of surf, the swell of filtered noise, looping as the
// harbour's effect.
std::vector<velmora::u8> Surf() {
    OggParams params;
    params.frames = 88200;
    params.sample = [](s64 f, velmora::s32 c) {
        // A cheap hash for noise that is the same on every build.
        velmora::u32 x = static_cast<velmora::u32>(f * 2654435761u + static_cast<velmora::u32>(c) * 40503u);
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        float noise = static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
        float t = static_cast<float>(f) / 44100.0f;
        return 0.12f * noise * (0.6f + 0.4f * std::sin(kPi * t));
    };
    return velmora::testing::MakeOgg(params);
}

// Sound 3: the keeper humming in the background, a slow low tune, mono.
std::vector<velmora::u8> Humming() {
    OggParams params;
    params.channels = 1;
    params.frames = 132300;
    params.sample = [](s64 f, velmora::s32) {
        static const float kTune[] = {196.0f, 220.0f, 246.9f, 220.0f};
        float t = static_cast<float>(f) / 44100.0f;
        float hz = kTune[(f / 33075) % 4];
        return 0.15f * std::sin(2.0f * kPi * hz * t) * std::min(1.0f, 4.0f * t);
    };
    return velmora::testing::MakeOgg(params);
}

bool WriteSounds(const std::filesystem::path& folder) {
    using namespace velmora::testing;
    ArchiveWriter music;
    music.Add(SoundEntry(0, TitleMusic()));
    ArchiveWriter voices;
    voices.AddAlias();
    voices.Add(SoundEntry(0, Voice()));
    voices.Add(SoundEntry(0, Surf()));
    voices.Add(SoundEntry(0, Humming()));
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

// The story's pictures: the two backgrounds, the tall sky the story pans
// over, the rule picture of its wipe, the friend's sprite and the lamp's
// two-cell animation (dark, then lit).
bool AddStoryPictures(const std::filesystem::path& folder, std::vector<velmora::testing::PngPicture>* parts,
                      std::vector<velmora::testing::PngPicture>* cgs) {
    using namespace velmora::testing;
    auto put = [](std::vector<PngPicture>* list, size_t slot, PngPicture p) {
        if (list->size() <= slot) list->resize(slot + 1);
        (*list)[slot] = std::move(p);
    };
    Canvas harbour(800, 600);
    harbour.Fill(0, 0, 800, 400, kSampleNightSky);
    harbour.Fill(0, 400, 800, 600, kSampleNightSea);
    harbour.Fill(560, 180, 600, 400, kSampleTower);
    harbour.Fill(550, 160, 610, 180, kSampleTower);
    // The lamp burns in the picture itself, so that the blink rests where a
    // restored scene, drawn from the picture, shows it too.
    harbour.Fill(kSampleLampX, kSampleLampY, kSampleLampX + 12, kSampleLampY + 12, kSampleLampLit);
    for (int i = 0; i < 40; ++i) harbour.Fill((i * 197) % 800, (i * 83) % 360, (i * 197) % 800 + 2, (i * 83) % 360 + 2,
                                              0xFFE0E0F0);
    Canvas dawn(800, 600);
    dawn.Fill(0, 0, 800, 400, kSampleDawnSky);
    dawn.Fill(0, 400, 800, 600, kSampleDawnSea);
    dawn.Fill(560, 180, 600, 400, kSampleTower);
    dawn.Fill(550, 160, 610, 180, kSampleTower);
    // The sky from night at the top to dawn at the bottom, twice the screen's height.
    Canvas sky(800, 1200);
    for (int y = 0; y < 1200; y += 8) {
        const velmora::u32 t = static_cast<velmora::u32>(y * 255 / 1199);
        const velmora::u32 r = (0x10 * (255 - t) + 0xE0 * t) / 255, g = (0x18 * (255 - t) + 0x90 * t) / 255,
                           b = (0x38 * (255 - t) + 0x60 * t) / 255;
        sky.Fill(0, y, 800, y + 8, 0xFF000000u | r << 16 | g << 8 | b);
    }
    // The rule: grey levels rising from left to right.
    Canvas rule(800, 600);
    for (int x = 0; x < 800; ++x) {
        const velmora::u32 v = static_cast<velmora::u32>(x * 255 / 799);
        rule.Fill(x, 0, x + 1, 600, 0xFF000000u | v << 16 | v << 8 | v);
    }
    Canvas friend_(160, 360);
    friend_.Fill(60, 10, 100, 60, 0xFFE8C8B0);   // face
    friend_.Fill(50, 0, 110, 20, 0xFF302020);    // hair
    friend_.Fill(30, 60, 130, 330, kSampleCoat);  // coat
    friend_.Fill(45, 330, 70, 360, 0xFF202020);  // legs
    friend_.Fill(90, 330, 115, 360, 0xFF202020);
    put(cgs, kSampleHarbourCg, harbour.png);
    put(cgs, kSampleDawnCg, dawn.png);
    put(cgs, kSampleTallSkyCg, sky.png);
    put(cgs, kSampleRuleCg, rule.png);
    put(parts, kSampleSprite, friend_.png);
    const std::vector<velmora::u8> lamp =
        AnmEntryBytes({CellFrame(0, 20, kSampleLampX, kSampleLampY), CellFrame(1, 20, kSampleLampX, kSampleLampY)},
                      {SolidCell(12, 12, kSampleLampDark & 0xFFFFFF), SolidCell(12, 12, kSampleLampLit & 0xFFFFFF)});
    return WriteAnimArchive((folder / "anim00.anm").string(), {lamp}, true);
}

// The settings screen's picture, with a dark band behind each slider, and
// its sheet: the filled and the empty slider, then the back button's normal,
// hover, pressed and disabled pictures with a lighter rim.
void AddSettingsPictures(std::vector<velmora::testing::PngPicture>* cgs) {
    using namespace velmora::testing;
    Canvas screen(800, 600);
    screen.Fill(0, 0, 800, 600, kSampleSettingsBack);
    for (int y : kSampleSliderY) screen.Fill(100, y - 12, 700, y + kSampleSliderH + 12, 0xFF101820);
    Canvas sheet(4 * kSampleBackW, kSampleSliderH + kSampleBackH);
    sheet.Frame(0, 0, kSampleSliderW, kSampleSliderH, kSampleSliderFill, 0xFFF0E0C0);
    sheet.Frame(kSampleSliderW, 0, 2 * kSampleSliderW, kSampleSliderH, kSampleSliderTrack, 0xFF8090A0);
    for (int state = 0; state < 4; ++state)
        sheet.Frame(state * kSampleBackW, kSampleSliderH, (state + 1) * kSampleBackW, kSampleSliderH + kSampleBackH,
                    kSampleBackButton[state], 0xFFC0D0E0);
    if (cgs->size() <= static_cast<size_t>(kSampleSettingsSheet)) cgs->resize(kSampleSettingsSheet + 1);
    (*cgs)[kSampleSettingsCg] = screen.png;
    (*cgs)[kSampleSettingsSheet] = sheet.png;
}

// Writes a UTF-8 text into a picture in the gothic face, `height` pixels,
// its top-left at (x, y); centred on x when `centre`. Nothing when the
// machine has no such face.
void Letter(velmora::testing::PngPicture* p, int x, int y, int height, const char* utf8, velmora::u32 argb,
            bool centre) {
    using namespace velmora::platform;
    static std::unique_ptr<GlyphSource> source = CreateFreeTypeGlyphSource();
    if (source == nullptr) return;
    if (CurrentGlyphSource() != source.get()) SetGlyphSource(source.get());
    const std::string text = velmora::Utf8ToSjis(utf8);
    static const Hdc dc = CreateMemoryDc();
    const Hfont font = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS,
                                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN,
                                  "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
    SelectFont(dc, font);
    TextMetrics tm;
    GetTextMetrics(dc, &tm);
    std::vector<velmora::u32> codes;
    for (size_t i = 0; i < text.size();) {
        const size_t n = velmora::SjisCharLength(text.c_str() + i);
        codes.push_back(n == 2 ? (static_cast<velmora::u8>(text[i]) << 8) | static_cast<velmora::u8>(text[i + 1])
                               : static_cast<velmora::u8>(text[i]));
        i += n;
    }
    auto glyph = [&](velmora::u32 code, GlyphMetrics* gm, std::vector<velmora::u8>* bits) {
        const velmora::u32 size = GetGlyphOutline(dc, code, GGO_BITMAP, gm, 0, nullptr, nullptr);
        bits->assign(size == GDI_ERROR ? 0 : size, 0);
        if (size != GDI_ERROR && size > 0) GetGlyphOutline(dc, code, GGO_BITMAP, gm, size, bits->data(), nullptr);
        return size != GDI_ERROR;
    };
    GlyphMetrics gm;
    std::vector<velmora::u8> bits;
    int width = 0;
    for (velmora::u32 c : codes)
        if (glyph(c, &gm, &bits)) width += gm.gmCellIncX;
    int pen = centre ? x - width / 2 : x;
    for (velmora::u32 c : codes) {
        if (!glyph(c, &gm, &bits)) continue;
        const velmora::u32 stride = GlyphBitmapStride(gm.gmBlackBoxX);
        for (velmora::u32 row = 0; row < gm.gmBlackBoxY && !bits.empty(); ++row)
            for (velmora::u32 col = 0; col < gm.gmBlackBoxX; ++col) {
                if ((bits[row * stride + col / 8] & (0x80 >> (col % 8))) == 0) continue;
                const int px = pen + gm.gmptGlyphOrigin.x + static_cast<int>(col);
                const int py = y + tm.tmAscent - gm.gmptGlyphOrigin.y + static_cast<int>(row);
                if (px >= 0 && py >= 0 && px < static_cast<int>(p->width) && py < static_cast<int>(p->height))
                    velmora::testing::SetPicturePixel(p, static_cast<velmora::u32>(px), static_cast<velmora::u32>(py), argb);
            }
        pen += gm.gmCellIncX;
    }
    DeleteFont(font);
}

// The name entry's pictures with words on them: the buttons' names and the
// screen's heading, field and areas.
void LabelNameEntry(velmora::testing::PngPicture* sheet, velmora::testing::PngPicture* background) {
    const char* const names[8] = {"ひらがな", "カタカナ", "漢字", "キーボード", "デフォルト", "消去", "一字削除", "決定"};
    for (int i = 0; i < 8; ++i)
        for (int s = 0; s < 3; ++s) {
            // The words in place of the marks the plain sheet tells its buttons apart by.
            for (int y = 1; y < 23; ++y)
                for (int x = 1; x < 87; ++x)
                    velmora::testing::SetPicturePixel(sheet, static_cast<velmora::u32>(88 * s + x),
                                                      static_cast<velmora::u32>(24 * i + y),
                                                      velmora::testing::NameButtonColour(s));
            Letter(sheet, 88 * s + 44, 24 * i + 4, 16, names[i], 0xFFFFFFFF, true);
        }
    auto fill = [&](int x0, int y0, int x1, int y1, velmora::u32 argb) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                velmora::testing::SetPicturePixel(background, static_cast<velmora::u32>(x), static_cast<velmora::u32>(y), argb);
    };
    fill(337, 57, 797, 103, 0xFFFFF8EC);
    fill(112, 123, 788, 199, 0xFFF8F0DC);
    fill(112, 210, 788, 586, 0xFFF8F0DC);
    Letter(background, 12, 64, 24, "なまえ", 0xFF604830, false);
    Letter(background, 112, 20, 20, "ヒロインの名前を決めてください（全角９文字まで）", 0xFF604830, false);
    velmora::platform::SetGlyphSource(nullptr);
}

// The title's picture: the night sky over the sea, the lighthouse on the
// right with its beam sweeping left, and the game's name in the sky; its
// sheet: each title button's four states, labelled in the gothic face.
void AddTitlePictures(std::vector<velmora::testing::PngPicture>* cgs) {
    using namespace velmora::testing;
    using velmora::u32;
    auto mix = [](u32 a, u32 b, int t) {  // t of 256 parts of b
        auto ch = [&](int shift) { return (((a >> shift) & 0xFF) * (256 - t) + ((b >> shift) & 0xFF) * t) / 256; };
        return 0xFF000000u | ch(16) << 16 | ch(8) << 8 | ch(0);
    };
    constexpr int kHorizon = 430;
    constexpr u32 kLamp = 0xFFF8E080;
    Canvas screen(800, 600);
    for (int y = 0; y < kHorizon; y += 4) screen.Fill(0, y, 800, y + 4, mix(kSampleTitleSky, 0xFF304870, y * 256 / kHorizon));
    for (int y = kHorizon; y < 600; y += 4) screen.Fill(0, y, 800, y + 4, mix(0xFF102448, 0xFF040C20, (y - kHorizon) * 256 / 170));
    for (int i = 0; i < 90; ++i) {
        const int x = (i * 389 + 17) % 800, y = (i * 151 + 5) % (kHorizon - 40);
        screen.Fill(x, y, x + 1 + i % 2, y + 1 + i % 2, mix(0xFFE8E8F8, kSampleTitleSky, (i % 5) * 40));
    }
    // The beam: a wedge from the lamp to the left, fading with distance.
    const int lamp_x = 645, lamp_y = 231;
    for (int x = 0; x < lamp_x; ++x) {
        const int spread = (lamp_x - x) / 8 + 2;
        const int strength = 90 * x / lamp_x + 10;
        for (int y = std::max(0, lamp_y - spread); y < std::min(kHorizon, lamp_y + spread); ++y) {
            velmora::u8* p = &screen.png.samples[(static_cast<size_t>(y) * 800 + x) * 4];
            const u32 here = 0xFF000000u | u32{p[0]} << 16 | u32{p[1]} << 8 | p[2];
            screen.Fill(x, y, x + 1, y + 1, mix(here, kLamp, strength * (spread - std::abs(y - lamp_y)) / spread));
        }
    }
    // The tower, narrowing upwards, its gallery and the lit lamp room.
    for (int y = 250; y < kHorizon; ++y) {
        const int half = 12 + (y - 250) * 10 / (kHorizon - 250);
        screen.Fill(lamp_x - half, y, lamp_x + half, y + 1, ((y - 250) / 30) % 2 == 0 ? 0xFFD8D4C8 : 0xFFA83830);
    }
    screen.Fill(lamp_x - 22, 244, lamp_x + 22, 250, 0xFF303440);
    screen.Fill(lamp_x - 10, 222, lamp_x + 10, 244, kLamp);
    screen.Fill(lamp_x - 14, 214, lamp_x + 14, 222, 0xFF303440);
    // The lamp's light on the water.
    for (int i = 0; i < 14; ++i) {
        const int y = kHorizon + 6 + i * 11, w = 40 - i * 2;
        screen.Fill(lamp_x - w / 2 + (i % 3) * 4, y, lamp_x + w / 2 + (i % 3) * 4, y + 2, mix(0xFF102448, kLamp, 150 - i * 9));
    }
    Letter(&screen.png, 402, 92, 56, "夜明けの灯台", 0xFF050810, true);
    Letter(&screen.png, 400, 90, 56, "夜明けの灯台", 0xFFF8F0D8, true);
    Letter(&screen.png, 400, 170, 24, "～　小さな港のものがたり　～", 0xFFC8D0E8, true);

    const char* const labels[kSampleTitleButtons] = {"はじめから", "まえがきを読む"};
    constexpr int w = kSampleTitleButtonW, h = kSampleTitleButtonH;
    Canvas sheet(4 * w, kSampleTitleButtons * h);
    for (int row = 0; row < kSampleTitleButtons; ++row)
        for (int state = 0; state < 4; ++state) {
            const int x0 = state * w, y0 = row * h;
            // Rounded corners: the rim leaves the corner pixels clear.
            sheet.Fill(x0 + 2, y0, x0 + w - 2, y0 + h, kSampleTitleRims[state]);
            sheet.Fill(x0, y0 + 2, x0 + w, y0 + h - 2, kSampleTitleRims[state]);
            sheet.Fill(x0 + 1, y0 + 1, x0 + w - 1, y0 + h - 1, kSampleTitleRims[state]);
            sheet.Fill(x0 + 2, y0 + 2, x0 + w - 2, y0 + h - 2, kSampleTitleBodies[state]);
            const u32 ink = state == 3 ? 0xFF909090 : state == 1 ? 0xFFFFF4D0 : 0xFFFFFFFF;
            Letter(&sheet.png, x0 + w / 2, y0 + (h - 24) / 2 + (state == 2 ? 1 : 0), 24, labels[row], ink, true);
        }
    velmora::platform::SetGlyphSource(nullptr);
    if (cgs->size() <= static_cast<size_t>(kSampleTitleSheet)) cgs->resize(kSampleTitleSheet + 1);
    (*cgs)[kSampleTitleCg] = screen.png;
    (*cgs)[kSampleTitleSheet] = sheet.png;
}

// The game's own pictures, and the system-button sheet (pall 40) and the
// wipe-tile source (gall 2) that the engine loads at start.
bool WriteSamplePictures(const std::filesystem::path& folder) {
    using velmora::testing::SolidPicture;
    std::vector<velmora::testing::PngPicture> parts(42);
    std::vector<velmora::testing::PngPicture> cgs(3);
    AddTextPictures(&parts, &cgs);
    if (!AddStoryPictures(folder, &parts, &cgs)) {
        std::fprintf(stderr, "make_sample_game: cannot write the animation archive in %s\n", folder.c_str());
        return false;
    }
    AddSettingsPictures(&cgs);
    AddTitlePictures(&cgs);
    parts[40] = velmora::testing::SystemButtonSheet();
    cgs[2] = SolidPicture(488, 8, false, 0xFFFFFF);
    // The name entry's background (gall 1) and its buttons and highlights (pall 41).
    cgs[1] = velmora::testing::NameEntryBackground();
    parts[41] = velmora::testing::NameEntrySheet();
    LabelNameEntry(&parts[41], &cgs[1]);
    if (!velmora::testing::WritePictureArchive((folder / "pall0.dat").string(), parts) ||
        !velmora::testing::WritePictureArchive((folder / "gall0.dat").string(), cgs)) {
        std::fprintf(stderr, "make_sample_game: cannot write the picture archives in %s\n", folder.c_str());
        return false;
    }
    return true;
}

// "thelp.dat": the popup's frame skin (entry 0), the message box's button
// sheet (entry 1) and the hover hints of the system buttons.
bool WriteSampleHelp(const std::filesystem::path& folder) {
    using velmora::testing::ArchiveWriter;
    const std::map<int, const char*> hints = {
        {4, "保存した場面から再開します。"},     {7, "文字の速さや音量を変えます。"},
        {40, "文章の窓をしばらく隠します。"},    {41, "既に読んだ文章を飛ばします。"},
        {42, "まだ読んでいない文章も飛ばします。"}, {43, "右クリックでも閉じられます。"},
        {44, "ホイールを回しても読み返せます。"}, {45, "文章を自動で読み進めます。"},
        {46, "今の台詞の声をもう一度聞きます。"}, {47, "これまでの文章を読み返します。"},
        {48, "声のある行を押すと聞き直せます。"}, {49, "つまみを動かして選びます。"},
        {50, "今の場面を保存します。"},
    };
    ArchiveWriter help;
    help.Add(velmora::testing::PictureEntry(velmora::testing::PopupFrameSkin()));
    help.Add(velmora::testing::PictureEntry(velmora::testing::MessageBoxButtonSheet()));
    for (int i = 2; i <= 50; ++i) {
        auto it = hints.find(i);
        help.Add(velmora::testing::StoredEntry(
            velmora::testing::Bytes(it == hints.end() ? std::string() : velmora::Utf8ToSjis(it->second))));
    }
    return help.WriteTo((folder / "thelp.dat").string());
}

// Movie 0: a second of the sea at dawn, told in flat colours one frame
// after another, over a low tone.
bool WriteSampleMovies(const std::filesystem::path& folder) {
    velmora::testing::MovieParams params;
    params.width = 320;
    params.height = 240;
    params.frames = 25;
    params.tone_hz = 330.0f;
    params.amplitude = 0.2f;
    return velmora::testing::WriteMovieArchives(folder.string(), {velmora::testing::MakeMovie(params)});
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
    if (!WriteSampleHelp(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write %s/thelp.dat\n", argv[1]);
        return 1;
    }
    if (!WriteSounds(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write the sound archives in %s\n", argv[1]);
        return 1;
    }
    if (!WriteSampleMovies(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write the movie archive in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
