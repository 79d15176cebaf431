// The sample game played in-process on the headless backend, from the title
// through the story to one of its endings and back to the title, once per
// branch. A player stands in for the person at the keyboard: whenever the
// game waits for a click it clicks, at the title it clicks the planned
// button, whenever a choice box is open it steers to the planned row with
// the keys. What the game shows is recorded by the show-message, choice and
// button-menu commands as they run, page by page.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "graphics/image.h"
#include "graphics/surfaces.h"
#include "media/sound_ids.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "sample-game/pictures.h"
#include "sample_player.h"
#include "script/command_table.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "support/engine_env.h"
#include "support/movie_maker.h"
#include "support/image_pixels.h"
#include "support/name_typist.h"
#include "support/text_recorder.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/name_entry.h"
#include "text/page_buffer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace platform;

// One page the game showed: where the script stood and the queued lines as
// CP932 bytes.
struct Page {
    s32 scenario = -1;
    s32 label = -1;
    std::vector<std::string> lines;
    u16 ending = 0;  // word 21 when the page was shown
    s32 voice = -1;  // the sound the voice channel took while the page showed
    std::vector<u32> shown;  // the window's pixels at kProbes as the page began, 0x00RRGGBB
    bool composed = true;    // the window showed the composed canvas there
    std::string drawn;       // the message characters drawn while the page showed
};

// The night sky, the tower and the friend's coat where the sprite stands at preset 0.
const Point kProbes[] = {{400, 100}, {580, 300}, {200, 400}};

// One choice: its rows, what the player chose and whether the open box was
// on the screen in the skin of the sample game.
struct Choice {
    s32 scenario = -1;
    std::vector<std::string> rows;
    s32 result = -2;
    bool box_shown = false;
    bool surf = false;  // the harbour's effect looping on channel 2, restored after a load
    SoundChannelRecord hum;  // the background voice's record
};

// One wait at the title's buttons: what the player chose and whether both
// buttons were on the screen in their normal state.
struct TitleMenu {
    s32 result = -2;
    bool shown = false;
};

struct PlayLog {
    std::vector<Page> pages;
    std::vector<Choice> choices;
    std::vector<TitleMenu> titles;
    s32 menus_opened = 0;  // choice commands entered
    s32 titles_opened = 0;  // the title's button menus entered
    bool box_shown = false;  // seen for the menu now waiting
    bool title_shown = false;  // seen for the title's buttons now waiting
    bool story_left = false;  // back in the title after the story
    bool sounds_left = false;  // the effect or background voice still there in the title
    std::vector<std::string> backlog;  // the log as the story's choice opened
    bool name_screen_seen = false;      // the name typed and waiting for its confirmation
    bool name_screen_composed = false;  // the window showed the composed canvas then
};
PlayLog g_log;
testing::TextRecorder* g_drawn = nullptr;

// Whether the window shows the whole composed canvas.
bool WindowShowsCanvas() {
    const WindowPicture* picture = GetWindowPicture(MainWindow);
    const Image* canvas = SurfaceImage(kSurfaceVirtualBuf);
    if (picture == nullptr || picture->width != 800 || picture->height != 600 || canvas == nullptr ||
        canvas->bits == nullptr)
        return false;
    for (s32 y = 0; y < 600; ++y) {
        const u8* c = ImageRow(*canvas, y);
        for (s32 x = 0; x < 800; ++x, c += canvas->bytesPerPixel) {
            if ((picture->pixels[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) != (u32{c[2]} << 16 | u32{c[1]} << 8 | c[0]))
                return false;
        }
    }
    return true;
}

CommandHandler g_show_message = nullptr;
CommandHandler g_choice = nullptr;
CommandHandler g_button_menu = nullptr;

std::vector<std::string> QueuedLines(s32 count) {
    std::vector<std::string> lines;
    for (s32 i = 0; i < count && i < MessageQueue.count; ++i) {
        const char* text = MessageLineText(i);
        lines.emplace_back(text != nullptr ? text : "");
    }
    return lines;
}

s32 RecordPage(Hwnd hwnd, const CommandArgs& args) {
    Page page;
    page.scenario = ScriptPosition.scenario;
    page.label = ScriptPosition.label;
    page.lines = QueuedLines(MessageQueue.count);
    page.ending = VariableWords[21];
    const WindowPicture* picture = GetWindowPicture(MainWindow);
    const Image* canvas = SurfaceImage(kSurfaceVirtualBuf);
    for (const Point& p : kProbes) {
        if (picture == nullptr || picture->width != 800 || canvas == nullptr || canvas->bits == nullptr) break;
        const u32 window = picture->pixels[static_cast<size_t>(p.y) * picture->width + p.x] & 0xFFFFFF;
        const u8* c = ImageRow(*canvas, p.y) + s64{p.x} * canvas->bytesPerPixel;
        page.shown.push_back(window);
        page.composed = page.composed && window == (u32{c[2]} << 16 | u32{c[1]} << 8 | c[0]);
    }
    g_log.pages.push_back(page);
    SoundChannelTable[kVoiceChannel].soundId = -1;
    if (g_drawn != nullptr) g_drawn->Clear();
    const s32 result = g_show_message(hwnd, args);
    g_log.pages.back().voice = SoundChannelTable[kVoiceChannel].soundId;
    if (g_drawn != nullptr) g_log.pages.back().drawn = g_drawn->MessageText();
    return result;
}

// The backlog's lines, oldest first, as CP932 bytes.
std::vector<std::string> BacklogLines() {
    std::vector<std::string> out;
    for (s32 i = 0; i < BacklogWriteIndex; ++i) {
        if (BacklogRing.lines[i] != nullptr) out.emplace_back(BacklogRing.lines[i]);
    }
    return out;
}

s32 RecordChoice(Hwnd hwnd, const CommandArgs& args) {
    Choice choice;
    choice.scenario = ScriptPosition.scenario;
    choice.rows = QueuedLines(args.E(0));
    choice.surf = IsSoundLooping(hwnd, 2) != 0 && SoundChannelTable[2].restoreLoop != 0;
    choice.hum = SoundChannelTable[4];
    if (choice.scenario == 48) g_log.backlog = BacklogLines();
    g_log.menus_opened += 1;
    g_log.box_shown = false;
    choice.result = g_choice(hwnd, args);
    choice.box_shown = g_log.box_shown;
    g_log.choices.push_back(choice);
    return choice.result;
}

s32 RecordTitleMenu(Hwnd hwnd, const CommandArgs& args) {
    if (ScriptPosition.scenario == 5 && !g_log.pages.empty() && g_log.pages.back().scenario == 48) {
        g_log.story_left = true;
        g_log.sounds_left = IsSoundPlaying(hwnd, 2) != 0 || SoundChannelTable[4].bgvState != 0;
    }
    g_log.titles_opened += 1;
    g_log.title_shown = false;
    const s32 result = g_button_menu(hwnd, args);
    if (ScriptPosition.scenario == 5) g_log.titles.push_back(TitleMenu{result, g_log.title_shown});
    return result;
}

// The box of the waiting menu as the window shows it: the first row's
// band, left of any text, in the skin's normal colour.
bool ChoiceBoxOnScreen() {
    if (ChoiceBoxClosed != 0 || ChoiceBoxImage.bits == nullptr) return false;
    const WindowPicture* shown = GetWindowPicture(MainWindow);
    if (shown == nullptr || shown->width != 800) return false;
    const Point at{ChoiceBoxPosition.x + 40, ChoiceBoxPosition.y + 20};
    if (at.x < 0 || at.y < 0 || at.x >= 800 || at.y >= 600) return false;
    const u32 pixel = shown->pixels[static_cast<size_t>(at.y) * shown->width + at.x] & 0xFFFFFF;
    // Blended over the scene, an opaque pixel may lose a unit per channel.
    return testing::NearColour(pixel, testing::kSampleChoiceBands[0] & 0xFFFFFF);
}

// Clicks through every click wait and answers every choice with the next
// row of the plan; once the story has led back to the title it ends the
// session, as the player closing the game would.
class Player : public testing::IdlePlayer {
public:
    explicit Player(std::deque<s32> picks) : picks_(std::move(picks)) {}

    void PollEvents(std::vector<RawEvent>& out) override {
        // The name screen as it waits with the name typed.
        if (typist_.typed_at() != 0 && !g_log.name_screen_seen && ClockDiff(Now(), typist_.typed_at()) >= 0 &&
            NameEntryScreenCopy.bits != nullptr) {
            g_log.name_screen_seen = true;
            g_log.name_screen_composed = WindowShowsCanvas();
            SaveWindowPicturePng(MainWindow, VELMORA_BINARY_DIR "/sample_name_screen.png");  // for a person to look at
        }
        IdlePlayer::PollEvents(out);
    }

private:
    static constexpr u32 kGiveUpMs = 600000;

    void Act() override {
        const u32 now = Now();
        // Each wait at the title: the buttons as shown, then the planned one
        // clicked; back from the story the player closes the game instead.
        if (testing::TitleWaits() && title_answered_ != g_log.titles_opened) {
            title_answered_ = g_log.titles_opened;
            g_log.title_shown = testing::TitleButtonShown(1) == 0 && testing::TitleButtonShown(2) == 0;
            if (title_answered_ == 1)  // for a person to look at
                SaveWindowPicturePng(MainWindow, VELMORA_BINARY_DIR "/sample_title.png");
            if (!g_log.story_left) {
                const s32 row = picks_.empty() ? 0 : picks_.front();
                if (!picks_.empty()) picks_.pop_front();
                testing::ClickTitleButton(*this, now, row + 1);
                return;
            }
        }
        const bool back_at_title = g_log.story_left && title_answered_ == g_log.titles_opened;
        if (back_at_title) return Quit(now);
        if (GiveUpAfter(kGiveUpMs)) return;
        if (typist_.Act(*this)) return;
        if (MenuWaitState == 1 && ChoiceBoxClosed == 0 && answered_ != g_log.menus_opened) {
            answered_ = g_log.menus_opened;
            g_log.box_shown = ChoiceBoxOnScreen();
            // Down from no focus takes the first row, each further Down the next.
            const s32 row = picks_.empty() ? 0 : picks_.front();
            if (!picks_.empty()) picks_.pop_front();
            u32 t = now + 50;
            for (s32 i = 0; i <= row; ++i, t += 60) Key(t, VK_DOWN);
            Key(t + 60, VK_RETURN);
            return;
        }
        if (ClickWaitState == 2) {
            ScheduleButton(now + 30, VK_LBUTTON, true, 400, 560);
            ScheduleButton(now + 40, VK_LBUTTON, false, 400, 560);
        }
    }
    std::deque<s32> picks_;
    testing::NameTypist typist_;
    s32 answered_ = 0;
    s32 title_answered_ = 0;
};

struct Branch {
    const char* name;
    std::vector<s32> picks;  // rows (or title buttons from 0) chosen, menu after menu
    u16 ending;              // word 21 at the ending
    std::vector<s32> endingLabels;
    std::vector<s32> otherLabels;  // the ending not taken
};

void PrintTo(const Branch& branch, std::ostream* out) { *out << branch.name; }

class SampleGame : public ::testing::TestWithParam<Branch> {
protected:
    // Plays the built game on the player; false when it is not built.
    bool Play(const Branch& branch) {
        if (!testing::CopySampleGame(env_)) return false;
        g_log = PlayLog{};
        g_show_message = CommandTable[FindCommand("ShowMessage")].handler;
        g_choice = CommandTable[FindCommand("RunChoiceMenu")].handler;
        g_button_menu = CommandTable[FindCommand("RunButtonMenu")].handler;
        CommandTable[FindCommand("ShowMessage")].handler = &RecordPage;
        CommandTable[FindCommand("RunChoiceMenu")].handler = &RecordChoice;
        CommandTable[FindCommand("RunButtonMenu")].handler = &RecordTitleMenu;
        Player player(std::deque<s32>(branch.picks.begin(), branch.picks.end()));
        testing::TextRecorder drawn;
        g_drawn = &drawn;
        SetBackend(&player);
        WinMain("");
        g_drawn = nullptr;
        SetBackend(&env_.backend());
        ResetCanvas();
        CommandTable[FindCommand("ShowMessage")].handler = g_show_message;
        CommandTable[FindCommand("RunChoiceMenu")].handler = g_choice;
        CommandTable[FindCommand("RunButtonMenu")].handler = g_button_menu;
        timed_out_ = player.gave_up;
        movie_frames_ = player.MovieFrames();
        return true;
    }

    static bool LabelRead(s32 scenario, s32 label) {
        return (ReadLabelBits[scenario * kReadWordsPerScenario + label / 16] & (1u << (label % 16))) != 0;
    }
    static std::vector<std::string> Sjis(const std::vector<const char*>& utf8) {
        std::vector<std::string> out;
        for (const char* s : utf8) out.push_back(Utf8ToSjis(s));
        return out;
    }

    testing::EngineEnv env_;
    bool timed_out_ = false;
    std::vector<HeadlessBackend::MovieFrameRecord> movie_frames_;
};

// The pages of the foreword and the story up to its choice.
const std::vector<const char*> kForeword = {"これはエンジンの見本として書かれた、短いお話です。",
                                            "クリックで読み進み、選択肢では行き先を選んでください。",
                                            "窓の右上のボタンで、飛ばしや自動送りを切り替えられます。",
                                            "ヘルプの「情報」で、起動情報を見られます。"};
const std::vector<std::vector<const char*>> kStoryPages = {
    {"夜の港に、ひとつだけ[とうだい]灯台の灯りがともっていた。", "潮の匂いが、[みなとまち]｢湊町｣の石畳をぬらしている。"},
    {"【%p】", "「今夜も灯りは消えないね。?K……シダレ、聞こえる？」"},
    {"【シダレ】", "「聞こえているよ。波の音が少しうるさいだけ」"},
    {"【灯台守の老人】", "「ふたりとも、夜明けまでに決めておくれ。", "　この灯りを消すか、守りつづけるかを」"},
};
const std::vector<const char*> kStoryRows = {"灯りを消す", "灯りを守る"};

TEST_P(SampleGame, PlaysFromTheTitleToAnEndingAndBack) {
    const Branch& branch = GetParam();
    if (!Play(branch)) GTEST_SKIP() << "the sample game is not built (target sample_game)";
    ASSERT_FALSE(timed_out_) << "the story did not lead back to the title; pages shown: " << g_log.pages.size()
                             << ", choices: " << g_log.choices.size();

    // The title's buttons: the foreword (button 2) brings the title back,
    // the first button begins the story, and the ending leads back to the
    // title once more; each time both buttons stood on the title picture.
    const bool foreword = branch.picks.front() == 1;
    // The last one waits until the player closes the game: the stop ends it.
    const std::vector<s32> title_results = foreword ? std::vector<s32>{2, 1, -1} : std::vector<s32>{1, -1};
    ASSERT_EQ(g_log.titles.size(), title_results.size());
    for (size_t i = 0; i < g_log.titles.size(); ++i) {
        SCOPED_TRACE("title " + std::to_string(i));
        EXPECT_EQ(g_log.titles[i].result, title_results[i]);
        EXPECT_TRUE(g_log.titles[i].shown) << "the title's buttons were not on the screen";
    }
    EXPECT_TRUE(g_log.story_left);

    // The pages in the order shown: perhaps the foreword, the story and the
    // ending.
    std::vector<std::vector<std::string>> expected;
    if (foreword) expected.push_back(Sjis(kForeword));
    for (const auto& page : kStoryPages) expected.push_back(Sjis(page));
    const size_t story_end = expected.size();
    expected.push_back({});  // the ending's two pages, checked below
    expected.push_back({});
    ASSERT_EQ(g_log.pages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        if (i < story_end) {
            EXPECT_EQ(g_log.pages[i].lines, expected[i]);
            EXPECT_EQ(g_log.pages[i].scenario, foreword && i == 0 ? 5 : 48);
        } else {
            EXPECT_EQ(g_log.pages[i].scenario, 48);
            EXPECT_EQ(g_log.pages[i].label, branch.endingLabels[i - story_end]);
            EXPECT_EQ(g_log.pages[i].ending, branch.ending);
        }
    }
    // The heroine's name, typed on the soft keyboard before the story, is the
    // speaker of the next page she speaks on; the name screen showed the
    // composed canvas.
    EXPECT_TRUE(g_log.name_screen_seen);
    EXPECT_TRUE(g_log.name_screen_composed) << "the window does not show the composed name screen";
    const size_t spoken = foreword ? 2u : 1u;
    EXPECT_NE(g_log.pages[spoken].drawn.find(testing::TypedName()), std::string::npos)
        << SjisToUtf8(g_log.pages[spoken].drawn);
    for (size_t i = 0; i < spoken; ++i) EXPECT_EQ(g_log.pages[i].drawn.find(testing::TypedName()), std::string::npos);

    // Only the first spoken line has a voice, and it plays with the page.
    for (size_t i = 0; i < g_log.pages.size(); ++i) {
        const bool spoken = i == (foreword ? 2u : 1u);
        EXPECT_EQ(g_log.pages[i].voice, spoken ? 1 : -1) << "page " << i;
    }

    // The backlog logged every line as shown, ruby included: the story's
    // first page stands there as written, its two lines one after the other.
    const std::vector<std::string>& logged = g_log.backlog;
    const std::vector<std::string> first = Sjis(kStoryPages[0]);
    bool found = false;
    for (size_t i = 0; i + 1 < logged.size() && !found; ++i) found = logged[i] == first[0] && logged[i + 1] == first[1];
    EXPECT_TRUE(found) << "the story's first page is not in the backlog of " << logged.size() << " lines";

    // The group ruby's brackets are the single bytes 0xA2 and 0xA3.
    const std::string& ruby_line = g_log.pages[foreword ? 1 : 0].lines[1];
    EXPECT_NE(ruby_line.find(Utf8ToSjis("[みなとまち]") + "\xA2"), std::string::npos);
    EXPECT_NE(ruby_line.find('\xA3'), std::string::npos);

    // The story's choice showed its box with the rows queued for it and gave
    // the row planned.
    ASSERT_EQ(g_log.choices.size(), 1u);
    const Choice& c = g_log.choices.front();
    EXPECT_EQ(c.scenario, 48);
    EXPECT_EQ(c.rows, Sjis(kStoryRows));
    EXPECT_EQ(c.result, branch.picks.back());
    EXPECT_TRUE(c.box_shown) << "the choice box was not on the screen in the game's skin";

    // The story's choice came with the surf looping and the background
    // voice kept for its speaker; the ending stopped both.
    const Choice& story_choice = g_log.choices.back();
    EXPECT_TRUE(story_choice.surf);
    EXPECT_EQ(story_choice.hum.soundId, 3);
    EXPECT_EQ(story_choice.hum.speakerBits, 2);
    EXPECT_EQ(story_choice.hum.bgvState, 2);
    EXPECT_FALSE(g_log.sounds_left);

    // The pictures each story page began on, as the window showed them: the
    // composed canvas, with the harbour, the friend brought in, and the
    // ending's scene after its transition.
    const u32 sky = testing::kSampleNightSky & 0xFFFFFF, tower = testing::kSampleTower & 0xFFFFFF,
              coat = testing::kSampleCoat & 0xFFFFFF, dawn = testing::kSampleDawnSky & 0xFFFFFF;
    const size_t story_start = foreword ? 1 : 0;
    std::vector<std::vector<u32>> scenes = {{sky, tower}, {sky, tower, coat}, {sky, tower, coat}, {sky, tower, coat}};
    if (branch.ending == 2) {
        scenes.push_back({dawn, tower, coat});
        scenes.push_back({dawn, tower});
    } else {
        scenes.push_back({sky, tower});
        scenes.push_back({sky, tower});
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE("story page " + std::to_string(i));
        const Page& page = g_log.pages[story_start + i];
        ASSERT_EQ(page.shown.size(), std::size(kProbes));
        EXPECT_TRUE(page.composed) << "the window does not show the composed canvas";
        for (size_t k = 0; k < scenes[i].size(); ++k)
            EXPECT_EQ(page.shown[k], scenes[i][k]) << "probe " << k;
    }
    EXPECT_NE(g_log.pages[story_start].shown[2], coat) << "the friend is not there before she walks in";

    // Read marks: every page passed, none of the ending not taken.
    EXPECT_TRUE(LabelRead(5, 1)) << "the title's menu";
    EXPECT_EQ(LabelRead(5, 2), foreword);
    for (s32 label : {0, 1, 2, 3, 4}) EXPECT_TRUE(LabelRead(48, label)) << "story label " << label;
    for (s32 label : branch.endingLabels) EXPECT_TRUE(LabelRead(48, label)) << "ending label " << label;
    for (s32 label : branch.otherLabels) EXPECT_FALSE(LabelRead(48, label)) << "other ending label " << label;

    // The dawn ending plays the sample movie: its 25 frames in order over the
    // client area, 40 ms apart.
    if (branch.ending != 2) {
        EXPECT_TRUE(movie_frames_.empty());
        return;
    }
    ASSERT_EQ(movie_frames_.size(), 25u);
    for (size_t i = 0; i < movie_frames_.size(); ++i) {
        EXPECT_EQ(testing::FrameOfColour(movie_frames_[i].centre), static_cast<s32>(i));
        EXPECT_EQ(movie_frames_[i].width, 800);
        EXPECT_EQ(movie_frames_[i].height, 600);
        if (i > 0) {
            EXPECT_NEAR(static_cast<s32>(movie_frames_[i].at - movie_frames_[i - 1].at), 40, 3) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Branches, SampleGame,
    ::testing::Values(Branch{"ForewordThenTheLightGoesOut", {1, 0, 0}, 1, {10, 11}, {20, 21}},
                      Branch{"TheLightIsKept", {0, 1}, 2, {20, 21}, {10, 11}}),
    [](const ::testing::TestParamInfo<Branch>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
