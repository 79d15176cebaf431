// Saving and loading in the sample game, played in-process on the headless
// backend through its menu: the story is saved into slot 1 while the keeper
// speaks (music, the looping surf and his humming all on), into slot 2 while
// the dawn's choice is open, played on to an ending where the surf and the
// humming have stopped, and loaded back from both slots. Each load must put
// back the page, the picture, the music, and the looping effect and the
// background voice, which the capture must hold from the load on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/le.h"
#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/scene_layers.h"
#include "media/music.h"
#include "media/sound_channels.h"
#include "media/sound_ids.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "script/command_table.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "sample_player.h"
#include "support/engine_env.h"
#include "support/name_typist.h"
#include "support/ogg_maker.h"
#include "text/buttons.h"
#include "text/choice_box.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr s32 kStory = 48;
constexpr s32 kSurfSound = 2, kHumSound = 3;
constexpr s32 kSurfChannel = 2, kHumChannel = 4;
// The scene above the message window.
constexpr s32 kSceneRows = 440;

struct Page {
    s32 scenario = -1;
    s32 label = -1;
    std::vector<std::string> lines;
    size_t capture_frames = 0;  // how much sound had played when it was shown
};
struct Choice {
    s32 scenario = -1;
    std::vector<std::string> rows;
};

// What the run saw.
struct Log {
    std::vector<Page> pages;
    std::vector<Choice> choices;
    s32 menus_opened = 0;
    std::vector<u32> saved_scene;    // at the keeper's page when slot 1 was saved
    std::vector<u32> loaded_scene;   // at the same page after the load of slot 1
    s32 saved_background = -2, loaded_background = -3;
    s32 loaded_track = -2;
    MenuItemStates menus_after_load{0, 0, 0};
    bool music_playing = false;
    bool surf_looping = false;
    SoundChannelRecord hum;
    s32 surf_gain = 0, hum_gain = 0;
    size_t page_after_load = 0;  // index in pages of the keeper's page after the load
};
Log g_log;

CommandHandler g_show_message = nullptr;
CommandHandler g_choice = nullptr;

std::vector<std::string> QueuedLines(s32 count) {
    std::vector<std::string> lines;
    for (s32 i = 0; i < count && i < MessageQueue.count; ++i) {
        const char* text = MessageLineText(i);
        lines.emplace_back(text != nullptr ? text : "");
    }
    return lines;
}

class Player;
Player* g_player = nullptr;

s32 RecordPage(Hwnd hwnd, const CommandArgs& args);
s32 RecordChoice(Hwnd hwnd, const CommandArgs& args) {
    g_log.choices.push_back(Choice{ScriptPosition.scenario, QueuedLines(args.E(0))});
    g_log.menus_opened += 1;
    return g_choice(hwnd, args);
}

std::vector<u32> ScenePixels() {
    const WindowPicture* p = GetWindowPicture(MainWindow);
    if (p == nullptr || p->width != 800) return {};
    std::vector<u32> out;
    for (s32 y = 0; y < kSceneRows; ++y)
        for (s32 x = 0; x < 800; ++x) out.push_back(p->pixels[static_cast<size_t>(y) * p->width + x] & 0xFFFFFF);
    return out;
}

// Plays the plan: the title's first button; the keeper's page saved into slot
// 1 from the menu; the dawn's choice saved into slot 2, then "keep the
// light"; at the ending the music muted (so that the capture holds only what
// the load restarts) and slot 1 loaded; after two seconds of the restored
// page, slot 2 loaded; the choice it brings back ends the run.
class Player : public testing::IdlePlayer {
private:
    static constexpr u32 kGiveUpMs = 600000;

    void Menu(u32 id) { PostMessage(MainWindow, WM_COMMAND, id, 0); }
    void Pick(u32 now, s32 row) {
        u32 t = now + 50;
        for (s32 i = 0; i <= row; ++i, t += 60) Key(t, VK_DOWN);
        Key(t + 60, VK_RETURN);
    }
    testing::NameTypist typist_;

    void Act() override {
        const u32 now = Now();
        if (!voices_on_) {
            voices_on_ = true;
            // The player switches the background voices on, as the
            // settings let one do; they start off.
            Settings.bgv = 1;
        }
        if (finished_) return Quit(now);
        if (GiveUpAfter(kGiveUpMs)) return;
        if (typist_.Act(*this)) return;  // the heroine's name before the story
        const s32 scenario = ScriptPosition.scenario;
        if (testing::TitleWaits() && !title_answered_) {
            title_answered_ = true;
            return testing::ClickTitleButton(*this, now, 1);
        }
        if (MenuWaitState == 1 && ChoiceBoxClosed == 0 && answered_ != g_log.menus_opened) {
            answered_ = g_log.menus_opened;
            if (scenario == 3) return Pick(now, saves_++ == 0 ? 0 : 1);
            if (scenario == 2) {
                loading_ = true;
                return Pick(now, loads_++ == 0 ? 0 : 1);
            }
            if (scenario == kStory) {
                if (loads_ == 2) {
                    finished_ = true;
                    return;
                }
                if (saves_ == 1) return Menu(kMenuSave);  // saved with the choice open
                return Pick(now, 1);                      // keep the light
            }
            return;
        }
        if (ClickWaitState != 2) return;
        const s32 label = ScriptPosition.label;
        if (scenario == kStory && label == 3 && saves_ == 0 && !asked_save_) {
            asked_save_ = true;
            g_log.saved_scene = ScenePixels();
            g_log.saved_background = BackgroundId;
            return Menu(kMenuSave);
        }
        if (scenario == kStory && label == 21 && loads_ == 0) {
            ChannelVolumes[kMusicChannel] = 0;
            return Menu(kMenuLoad);
        }
        if (scenario == kStory && label == 3 && loads_ == 1 && loading_) {
            loading_ = false;
            g_log.page_after_load = g_log.pages.size() - 1;
            g_log.loaded_scene = ScenePixels();
            g_log.loaded_background = BackgroundId;
            g_log.loaded_track = CurrentBgmTrack;
            g_log.menus_after_load = MenuItemEnabled;
            g_log.music_playing = IsSoundPlaying(MainWindow, kMusicChannel) != 0;
            g_log.surf_looping = IsSoundLooping(MainWindow, kSurfChannel) != 0;
            g_log.hum = SoundChannelTable[kHumChannel];
            g_log.surf_gain = VolumeToGain(VolumeToAttenuation(ChannelVolumes[kSurfChannel]));
            g_log.hum_gain = VolumeToGain(VolumeToAttenuation(ChannelVolumes[kHumChannel]));
            listen_until_ = now + 2000;
            return;
        }
        if (listen_until_ != 0) {
            if (now < listen_until_) return;
            listen_until_ = 0;
            return Menu(kMenuLoad);
        }
        ScheduleButton(now + 30, VK_LBUTTON, true, 400, 560);
        ScheduleButton(now + 40, VK_LBUTTON, false, 400, 560);
    }

    s32 answered_ = 0;
    bool title_answered_ = false;
    s32 saves_ = 0;
    s32 loads_ = 0;
    bool asked_save_ = false;
    bool loading_ = false;
    u32 listen_until_ = 0;
    bool voices_on_ = false;
    bool finished_ = false;
};

s32 RecordPage(Hwnd hwnd, const CommandArgs& args) {
    Page page{ScriptPosition.scenario, ScriptPosition.label, QueuedLines(MessageQueue.count),
              g_player != nullptr ? g_player->Capture().size() / 2 : 0};
    g_log.pages.push_back(page);
    return g_show_message(hwnd, args);
}

std::vector<u8> ReadAll(const fs::path& path) {
    std::vector<u8> out(fs::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    out.resize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
    return out;
}

// The Ogg stream of a sound entry of vall00.dat: entries follow the count
// and their sizes; each is the loop start, then the stream.
std::vector<s16> DecodedSound(const std::vector<u8>& archive, s32 entry, s32* channels) {
    const s32 count = ReadS32(archive.data());
    size_t at = 4 + 4 * static_cast<size_t>(count);
    for (s32 i = 0; i < entry; ++i) at += ReadU32(&archive[4 + 4 * i]);
    const u32 size = ReadU32(&archive[4 + 4 * entry]);
    testing::DecodedOgg d = testing::DecodeWithOvRead(std::vector<u8>(archive.begin() + at + 4, archive.begin() + at + size));
    *channels = d.channels;
    return d.samples;
}

// Sample c (0 left, 1 right) of frame f of a decoded sound at a gain, as the
// mixer adds it; 0 before the sound starts, and it loops.
s32 Mixed(const std::vector<s16>& s, s32 channels, s64 f, s32 c, s32 gain) {
    if (f < 0) return 0;
    const s64 frames = static_cast<s64>(s.size()) / channels;
    const s16 v = s[static_cast<size_t>((f % frames) * channels + (channels == 1 ? 0 : c))];
    return (static_cast<s32>(v) * gain) >> 16;
}

TEST(SaveLoad, ASavedSceneComesBackWithItsPictureMusicAndLoopingSounds) {
    testing::EngineEnv env;
    if (!testing::CopySampleGame(env)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    g_log = Log{};
    g_show_message = CommandTable[FindCommand("ShowMessage")].handler;
    g_choice = CommandTable[FindCommand("RunChoiceMenu")].handler;
    CommandTable[FindCommand("ShowMessage")].handler = &RecordPage;
    CommandTable[FindCommand("RunChoiceMenu")].handler = &RecordChoice;
    Player player;
    g_player = &player;
    player.Play(env);
    g_player = nullptr;
    CommandTable[FindCommand("ShowMessage")].handler = g_show_message;
    CommandTable[FindCommand("RunChoiceMenu")].handler = g_choice;
    ASSERT_FALSE(player.gave_up) << "the plan did not run to its end; pages " << g_log.pages.size() << ", choices "
                                   << g_log.choices.size();

    // The keeper's page came back after the load, as it was saved.
    ASSERT_GT(g_log.page_after_load, 0u);
    const Page& keeper = g_log.pages[g_log.page_after_load];
    EXPECT_EQ(keeper.scenario, kStory);
    EXPECT_EQ(keeper.label, 3);
    const std::vector<std::string> keeper_lines = {Utf8ToSjis("【灯台守の老人】"),
                                                   Utf8ToSjis("「ふたりとも、夜明けまでに決めておくれ。"),
                                                   Utf8ToSjis("　この灯りを消すか、守りつづけるかを」")};
    EXPECT_EQ(keeper.lines, keeper_lines);
    EXPECT_EQ(g_log.loaded_background, g_log.saved_background);
    // The menus greyed during the load are offered again at the page.
    EXPECT_EQ(g_log.menus_after_load.load, 1);
    EXPECT_EQ(g_log.menus_after_load.save, 1);
    EXPECT_EQ(g_log.menus_after_load.settings, 1);
    ASSERT_FALSE(g_log.saved_scene.empty());
    ASSERT_EQ(g_log.loaded_scene.size(), g_log.saved_scene.size());
    size_t differing = 0;
    for (size_t i = 0; i < g_log.saved_scene.size(); ++i) differing += g_log.saved_scene[i] != g_log.loaded_scene[i];
    EXPECT_EQ(differing, 0u) << "the restored picture differs from the saved one";

    // The music plays its track again; the surf loops, the humming is kept
    // for its speaker.
    EXPECT_EQ(g_log.loaded_track, 0);
    EXPECT_TRUE(g_log.music_playing);
    EXPECT_TRUE(g_log.surf_looping);
    EXPECT_EQ(g_log.hum.soundId, kHumSound);
    EXPECT_EQ(g_log.hum.bgvState, 2);

    // The dawn's choice, open when slot 2 was saved, came back after the
    // save screen and again after the load of slot 2.
    std::vector<std::string> rows = {Utf8ToSjis("灯りを消す"), Utf8ToSjis("灯りを守る")};
    s32 story_choices = 0;
    for (const Choice& c : g_log.choices) {
        if (c.scenario != kStory) continue;
        ++story_choices;
        EXPECT_EQ(c.rows, rows);
    }
    EXPECT_EQ(story_choices, 3);

    // With the music muted, the capture from the load on is the surf and the
    // humming, each from its start: find the surf by its noise, then the
    // rest must be the humming, sample for sample.
    const std::vector<u8> sounds = ReadAll(fs::path(env.game_folder()) / "vall00.dat");
    s32 surf_channels = 0, hum_channels = 0;
    const std::vector<s16> surf = DecodedSound(sounds, kSurfSound, &surf_channels);
    const std::vector<s16> hum = DecodedSound(sounds, kHumSound, &hum_channels);
    ASSERT_GT(g_log.surf_gain, 0);
    ASSERT_GT(g_log.hum_gain, 0);
    const std::vector<s16>& capture = player.Capture();
    const s64 shown = static_cast<s64>(keeper.capture_frames);
    ASSERT_GT(static_cast<s64>(capture.size()) / 2, shown + 44100);
    s64 surf_at = -1;
    double best = 0;
    for (s64 p = std::max<s64>(0, shown - 44100); p <= shown; ++p) {
        double sum = 0;
        for (s64 f = 0; f < 1024; ++f)
            for (s32 c = 0; c < 2; ++c) sum += double(capture[2 * (p + f) + c]) * Mixed(surf, surf_channels, f, c, 65536);
        if (sum > best) {
            best = sum;
            surf_at = p;
        }
    }
    ASSERT_GE(surf_at, 0) << "the surf is not in the capture after the load";
    auto rest = [&](s64 f, s32 c) {
        return capture[2 * f + c] - Mixed(surf, surf_channels, f - surf_at, c, g_log.surf_gain);
    };
    // From the humming's own start, so that silence never passes for it.
    auto hum_fits = [&](s64 at, s64 frames) {
        const s64 from = std::max(surf_at, at);
        for (s64 f = from; f < from + frames; ++f)
            for (s32 c = 0; c < 2; ++c)
                if (std::abs(rest(f, c) - Mixed(hum, hum_channels, f - at, c, g_log.hum_gain)) > 1) return false;
        return true;
    };
    s64 hum_at = -1;
    for (s64 q = surf_at - 4410; q <= surf_at + 4410 && hum_at < 0; ++q)
        if (hum_fits(q, 4410)) hum_at = q;
    ASSERT_GE(hum_at, 0) << "after the surf, the capture holds something other than the humming";
    EXPECT_TRUE(hum_fits(hum_at, 44100)) << "a second of surf and humming from the load on";
}

}  // namespace
}  // namespace velmora
