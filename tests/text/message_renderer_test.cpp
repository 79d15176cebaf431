// The message renderer in window 0 (style 0) on the fake glyph source:
// speaker lines, pages, read colours, the show modes, redrawing from the log
// and the voices, followed through the recorder of the text entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "support/test_sounds.h"
#include "text/backlog_viewer.h"
#include "text/fonts.h"
#include "text/line_layout.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_env.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

using testing::J;
using testing::TextDraw;

class RendererTest : public ::testing::Test {
protected:
    RendererTest() {
        CurrentTextWindow = 0;
        MessageWindowId = 0;
        CurrentVoiceId = -1;
        SkipMode = AutoMode = BacklogOpen = 0;
        ScriptPosition.scenario = 10;
        ScriptPosition.label = 3;
        for (SoundChannelRecord& r : SoundChannelTable) r = SoundChannelRecord{};
        Settings.bgv = 0;
        EXPECT_TRUE(testing::ReadyTestSounds(env.engine()));
    }

    // The sound a channel is playing, -1 when it is silent.
    static s32 PlayingId(s32 channel) {
        return IsSoundPlaying(MainWindow, channel) != 0 ? SoundChannelTable[channel].soundId : -1;
    }

    // Queues the lines (kept alive here) and shows them.
    void Show(const std::vector<std::string>& lines, s32 mode = 1, s32 n = 0) {
        queued_ = lines;
        for (const std::string& s : queued_) QueueMessageLine(kLinePlain, MessageLineRef::Engine(s.c_str()));
        ShowMessage(MainWindow, mode, n);
    }

    // What went into the text layers, not the wait indicator's image.
    std::vector<TextDraw> Layer() const {
        std::vector<TextDraw> out;
        for (const TextDraw& d : recorder.draws)
            if (d.target != &WaitIndicatorImage) out.push_back(d);
        return out;
    }
    std::vector<TextDraw> Chars() const {
        std::vector<TextDraw> out;
        for (const TextDraw& d : Layer())
            if (d.entry == TextEntry::Message) out.push_back(d);
        return out;
    }
    std::string Drawn() const {
        std::string out;
        for (const TextDraw& d : Chars()) out += d.text;
        return out;
    }

    testing::TextEnv env;
    testing::TextRecorder recorder;
    std::vector<std::string> queued_;
};

TEST_F(RendererTest, SpeakerLines) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string drawn;
        Point text_at;  // where the first text line starts
        s32 colour;     // of the text line, with the speaker-colour option on
        s32 limit;
    };
    const Case cases[] = {
        {"a default speaker", {J("【ヴェルモラ】"), J("おはよう")}, J("【ヴェルモラ】おはよう"), {70, 48}, 24, 4},
        {"an empty name draws nothing", {J("【】"), J("風の音")}, J("風の音"), {70, 48}, 20, 4},
        // A display name, then the default name it stands for: only the
        // bracket shows.
        {"a display name", {J("【旅人】ヴェルモラ"), J("やあ")}, J("【旅人】やあ"), {70, 48}, 24, 4},
        {"the leading part of a name", {J("【シ】"), J("ええ")}, J("【シ】ええ"), {70, 48}, 25, 4},
        {"no speaker line", {J("一行目")}, J("一行目"), {70, 44}, 20, 3},
    };
    SetVarBits(249, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPageBufferAndBacklog();
        recorder.Clear();
        Show(c.lines);
        EXPECT_EQ(Drawn(), c.drawn);
        EXPECT_EQ(PageLineLimit, c.limit);
        const std::vector<TextDraw> chars = Chars();
        const size_t first_text = c.drawn.size() - c.lines.back().size();  // bytes before the last line
        size_t bytes = 0, k = 0;
        while (k < chars.size() && bytes < first_text) bytes += chars[k++].text.size();
        ASSERT_LT(k, chars.size());
        EXPECT_EQ(chars[k].at, c.text_at);
        EXPECT_EQ(chars[k].colour, ScriptColour(c.colour));
        // The speaker line is logged whole.
        EXPECT_EQ(std::string(PageBuffer.text[0]), c.lines[0]);
    }
}

TEST_F(RendererTest, SpeakerLineStopsThatSpeakersBackgroundVoice) {
    Settings.bgv = 1;  // the background voices start with their switch on
    ASSERT_EQ(PlaySoundById(MainWindow, 30, 1, 0, 4), 4);
    ASSERT_EQ(PlaySoundById(MainWindow, 31, 1, 0, 5), 5);
    Settings.bgv = 0;
    SoundChannelTable[4] = SoundChannelRecord{30, 2, 0, 2};
    SoundChannelTable[5] = SoundChannelRecord{31, 1, 0, 2};
    Show({J("【旅人】ヴェルモラ"), J("やあ")});
    EXPECT_EQ(IsSoundPlaying(MainWindow, 5), 0);
    EXPECT_EQ(SoundChannelTable[5].bgvState, 1);
    EXPECT_NE(IsSoundPlaying(MainWindow, 4), 0);

    // With background voices on, it plays again once the message is drawn.
    Settings.bgv = 1;
    Show({J("【旅人】ヴェルモラ"), J("またね")});
    EXPECT_EQ(PlayingId(5), 31);
    EXPECT_NE(IsSoundLooping(MainWindow, 5), 0);
    EXPECT_EQ(SoundChannelTable[5].bgvState, 2);
    EXPECT_EQ(SoundChannelTable[6].bgvState, 0);  // nothing there, nothing playing
}

TEST_F(RendererTest, StyleZeroPagesWithoutSpeakerHoldThreeLines) {
    Show({J("一"), J("二"), J("三")});
    std::vector<s32> ys;
    for (const TextDraw& d : Chars()) ys.push_back(d.at.y);
    EXPECT_EQ(ys, (std::vector<s32>{44, 81, 118}));
    EXPECT_EQ(PageLineCount, 3);
}

TEST_F(RendererTest, OverflowWaitsForAClickAndCommitsThePage) {
    env.ClickIn(200);
    env.ClickIn(400);
    const u32 start = env.backend().Now();
    Show({J("一"), J("二"), J("三"), J("四")}, 0);
    EXPECT_GE(env.backend().Now(), start + 400);  // the page-full wait and the one at the end
    ASSERT_EQ(BacklogWriteIndex, 3);
    EXPECT_EQ(std::string(BacklogRing.text[0]), J("一"));
    EXPECT_EQ(std::string(BacklogRing.text[2]), J("三"));
    EXPECT_EQ(std::string(PageBuffer.text[0]), J("四"));
    EXPECT_EQ(Chars().back().at, (Point{70, 44}));  // on a new page
    EXPECT_EQ(TextWindowTable[0].pageRingIndex, 3);
    EXPECT_EQ(PageRingIndex, 3);
}

TEST_F(RendererTest, ReadTextColoursFromScenario48) {
    SetVarBits(249, 1, 1);
    Settings.mcolkidoku = 1;
    struct Case {
        s32 scenario;
        s32 read;
        u32 speaker, plain;
    };
    const u32 c20 = ScriptColour(20), c24 = ScriptColour(24);
    const Case cases[] = {
        {47, 1, c24, c20},
        {48, 0, c24, c20},
        {48, 1, ScriptColour(26), ScaleLuma(c20, 0.8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario * 10 + c.read);
        ScriptPosition.scenario = c.scenario;
        MarkTextRead(MainWindow, c.read);
        ResetPageBufferAndBacklog();
        recorder.Clear();
        Show({J("【ヴェルモラ】"), J("あ")});
        EXPECT_EQ(Chars().back().colour, c.speaker);
        recorder.Clear();
        MarkTextRead(MainWindow, c.read);
        Show({J("い")});
        EXPECT_EQ(Chars().back().colour, c.plain);
        MarkTextRead(MainWindow, 0);
    }
}

TEST_F(RendererTest, ModesTwoAndThreeDrawAtOnce) {
    Settings.speed = 5;
    const u32 start = env.backend().Now();
    Show({J("あいうえお")}, 2);
    EXPECT_LT(env.backend().Now() - start, 20u);  // no delays, no click wait, no shake
    EXPECT_EQ(Settings.speed, 5);

    struct Case {
        s32 speed;
        s32 before;  // shakes made before the text, 100 ms each
    };
    for (const Case& c : {Case{0, 0}, Case{2, 3}}) {
        SCOPED_TRACE(c.speed);
        Settings.speed = c.speed;
        s32 at_text = -1;
        recorder.Clear();
        env.ClickIn(500);  // after the three shakes
        queued_ = {J("揺れる")};
        QueueMessageLine(kLinePlain, MessageLineRef::Engine(queued_[0].c_str()));
        // The shakes before the text show in the clock by the time it is drawn.
        TextEntryHook = nullptr;
        struct Probe {
            static void Note(TextEntry, const Image&, const char*, Point, u32) {
                if (*At() < 0) *At() = static_cast<s32>(platform::Milliseconds());
            }
            static s32* At() {
                static s32 v;
                return &v;
            }
        };
        *Probe::At() = -1;
        TextEntryHook = &Probe::Note;
        const u32 t0 = env.backend().Now();
        ShowMessage(MainWindow, 3, 3);
        at_text = *Probe::At();
        EXPECT_EQ((static_cast<u32>(at_text) - t0) / 100, static_cast<u32>(c.before));
        EXPECT_GE(env.backend().Now(), t0 + 500);  // three shakes, then the click wait
        EXPECT_EQ(Settings.speed, c.speed);
    }
}

TEST_F(RendererTest, RedrawFromTheLogRepeatsTheLiveDraw) {
    Show({J("【ヴェルモラ】"), J("今日は[は]\xA2晴\xA3れ"), J("@3色と%A")});
    const std::vector<TextDraw> live = Layer();
    ASSERT_FALSE(live.empty());

    // From the page buffer (the page shown is not logged yet) ...
    recorder.Clear();
    RenderMessage(MainWindow, TextWindowTable[0].pageRingIndex, kRenderFromLog);
    EXPECT_EQ(Layer(), live);
    // ... and from the ring once it is.
    CommitPageToBacklog(MainWindow);
    recorder.Clear();
    RenderMessage(MainWindow, 0, kRenderFromLog);
    EXPECT_EQ(Layer(), live);
    EXPECT_EQ(TextWindowTable[0].pageRingIndex, 0);
}

TEST_F(RendererTest, SavedWindowsComeBackWithTheirPages) {
    Show({J("【ヴェルモラ】"), J("戻る頁")});
    const std::vector<TextDraw> live = Layer();
    FaceLayer.hidden = 0;
    FaceLayer.id = 12;
    SaveAndHideTextWindows(0);
    FaceLayer.hidden = 1;
    FaceHiddenByBacklog = 1;
    recorder.Clear();
    CurrentTextWindow = 2;
    RestoreSavedTextWindows(MainWindow);
    EXPECT_EQ(Layer(), live);
    EXPECT_EQ(IsTextWindowShown(0), 1);
    EXPECT_EQ(FaceLayer.hidden, 0);
    EXPECT_EQ(FaceHiddenByBacklog, 0);

    // Closing hides the window and, when asked, clears its layer.
    CurrentTextWindow = 0;
    const Image& layer = TextWindowTable[0].textLayer;
    bool inked = false;
    for (s64 i = 0; i < ImageByteSize(layer) && !inked; ++i) inked = layer.bits[i] != 0;
    EXPECT_TRUE(inked);
    CloseCurrentTextWindow(MainWindow, 1);
    EXPECT_EQ(IsTextWindowShown(0), 0);
    bool clear = true;
    for (s64 i = 0; i < ImageByteSize(layer) && clear; ++i) clear = layer.bits[i] == 0;
    EXPECT_TRUE(clear);
    FaceLayer = FaceLayerState{};
}

TEST_F(RendererTest, LineVoicePlaysWithTheFirstTextLine) {
    CurrentVoiceId = 17;
    Show({J("【ヴェルモラ】"), J("声")});
    EXPECT_EQ(PlayingId(1), 17);
    EXPECT_EQ(IsSoundLooping(MainWindow, 1), 0);
    EXPECT_EQ(CurrentVoiceId, -1);  // the message's voice is forgotten after it
    EXPECT_EQ(BacklogRing.voices[BacklogWriteIndex], 18);

    // The line's category picks the setting: word 15 bit 0 set "voice", clear
    // "voice2" (the voice channel itself also needs "voice" on).
    struct Case {
        u32 category;
        s32 voice, voice2;
        s32 played;
    };
    for (const Case& c : {Case{1, 1, 0, 1}, Case{1, 0, 1, 0}, Case{0, 1, 1, 1}, Case{0, 1, 0, 0}}) {
        SCOPED_TRACE(c.category * 100 + c.voice * 10 + c.voice2);
        SetVarBits(15, 1, c.category);
        Settings.voice = c.voice;
        Settings.voice2 = c.voice2;
        StopSound(MainWindow, 1, 0);
        CurrentVoiceId = 20;
        Show({J("【ヴェルモラ】"), J("声")});
        EXPECT_EQ(PlayingId(1), c.played != 0 ? 20 : -1);
    }
    SetVarBits(15, 1, 0);
    Settings.voice = Settings.voice2 = 1;

    StopSound(MainWindow, 1, 0);
    CurrentVoiceId = 18;
    ResumeRerunFlag = 1;
    Show({J("【ヴェルモラ】"), J("声")});
    EXPECT_EQ(PlayingId(1), -1);
    EXPECT_EQ(ResumeRerunFlag, 0);
}

TEST_F(RendererTest, BacklogPageReadsTheVoiceOfThePageShown) {
    for (s32 voice : {41, -1}) {
        SCOPED_TRACE(voice);
        ResetPageBufferAndBacklog();
        CurrentTextWindow = 0;
        Show({J("古い頁")});
        CommitPageToBacklog(MainWindow);
        ResetWindowText(MainWindow, 0);
        CurrentVoiceId = voice;
        queued_ = {J("今の頁")};
        QueueMessageLine(kLinePlain, MessageLineRef::Engine(queued_[0].c_str()));
        ResetWindowText(MainWindow, 0);
        RenderMessage(MainWindow, 1, kRenderLive);
        CurrentVoiceId = 5;

        CurrentTextWindow = kBacklogWindow;
        ASSERT_EQ(LoadTextWindowPanels(MainWindow, 2, kBacklogWindow), 1);
        recorder.Clear();
        RenderMessage(MainWindow, 0, kRenderBacklogPage);
        EXPECT_EQ(Drawn(), J("古い頁今の頁"));
        EXPECT_EQ(CurrentVoiceId, voice);  // the ring keeps the id + 1
        EXPECT_EQ(BacklogRowRing[0], 0);
        EXPECT_EQ(BacklogRowRing[1], -1);  // the row between the pages
        HideTextWindow(kBacklogWindow, 0);
    }
}

TEST_F(RendererTest, BacklogPageOfADamagedLogEnds) {
    // Every slot a nameless speaker line, none a page start, no end mark: no
    // line takes a row, and the page still ends.
    for (s32 i = 0; i < kLogLines; ++i) {
        std::strcpy(BacklogRing.text[i], J("【】").c_str());
        BacklogRing.lines[i] = BacklogRing.text[i];
        BacklogRing.flags[i] = 0;
    }
    BacklogWriteIndex = 1023;  // not even the end mark is empty
    CurrentTextWindow = kBacklogWindow;
    ASSERT_EQ(LoadTextWindowPanels(MainWindow, 2, kBacklogWindow), 1);
    RenderMessage(MainWindow, 0, kRenderBacklogPage);
    EXPECT_EQ(Drawn(), "");
    HideTextWindow(kBacklogWindow, 0);
}

}  // namespace
}  // namespace velmora
