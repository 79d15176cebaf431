// The message renderer against the bare glyph path, on the real FreeType
// source with anti-aliasing on and the glyph cache warm, in text window 0 of
// the headless engine.
// - BM_RenderPage: a full page (3 lines of 26 characters, one ruby) through
//   RenderMessage at speed 0: layout, logging and drawing. Goal: at most 1.5
//   times BM_GlyphRunPage.
// - BM_GlyphRunPage: DrawGlyphRun of the same characters and ruby.
// - BM_WindowPresent: the whole-window present each new page makes, which
//   the page's time includes.
// - BM_OneCharacter: a one-character message at speed 1 (a 3 ms delay on
//   the virtual clock, which costs no real time): the page's window present
//   and the character's own. Goal: under a tenth of the delay ("budget_us").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/compose.h"
#include "graphics/surfaces.h"
#include "headless_engine.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/windows.h"
#include "script/message_queue.h"
#include "support/engine_env.h"
#include "text/fonts.h"
#include "text/glyphs.h"
#include "text/message_renderer.h"
#include "text/text_windows.h"

namespace {

using namespace velmora;

// The page as the scenario writes it, and the same characters bare.
struct PageText {
    std::vector<std::string> lines;
    std::vector<std::string> bare;
    std::string ruby;
};

const PageText& Page() {
    static const PageText page = [] {
        PageText p;
        p.lines = {Utf8ToSjis("[ほうかご]") + "\xA2" + Utf8ToSjis("放課後") + "\xA3" +
                       Utf8ToSjis("の教室に残っていたのは、私と彼女の二人だけだ"),
                   Utf8ToSjis("窓の外では夕日が校舎を赤く染めていて、遠くから"),
                   Utf8ToSjis("運動部の掛け声が聞こえてくる。ねえ、覚えてる？")};
        p.bare = {Utf8ToSjis("放課後の教室に残っていたのは、私と彼女の二人だけだ"), p.lines[1], p.lines[2]};
        p.ruby = Utf8ToSjis("ほうかご");
        return p;
    }();
    return page;
}

// The engine as a message sees it: the main window over the surfaces, the
// panels, window 0 current, FreeType glyphs.
class Engine : public bench::HeadlessEngine {
public:
    Engine() {
        source_ = platform::CreateFreeTypeGlyphSource();
        ok_ = ok_ && source_ != nullptr;
        if (!ok_) return;
        platform::SetGlyphSource(source_.get());
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        Settings.chranti = 1;
        SetGlyphAntialias(1);
        CurrentTextWindow = 0;
        ok_ = LoadTextWindowPanels(MainWindow, 0, 0) != 0;
    }

private:
    std::unique_ptr<platform::GlyphSource> source_;
};

// Made once and kept to the end of the process: its tables must outlive
// every static that the engine's teardown would touch.
Engine& TheEngine() {
    static Engine* engine = new Engine;
    return *engine;
}

void RenderLines(const std::vector<std::string>& lines) {
    for (const std::string& s : lines) QueueMessageLine(kLinePlain, MessageLineRef::Engine(s.c_str()));
    ResetWindowText(MainWindow, 0);
    RenderMessage(MainWindow, 1, kRenderLive);
}

// range(0) 1: the main window is shown, so every present also paints the
// headless backend's picture of it (a platform cost, about 1 ns a pixel);
// 0: hidden, the renderer's own work with its composes.
void BM_RenderPage(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    platform::ShowWindow(MainWindow, state.range(0) != 0 ? platform::SW_SHOW : platform::SW_HIDE);
    Settings.speed = 0;
    RenderLines(Page().lines);  // warms the cache
    for (auto _ : state) RenderLines(Page().lines);
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
    state.SetItemsProcessed(state.iterations() * 78);
}
BENCHMARK(BM_RenderPage)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GlyphRunPage(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    const Image& layer = TextWindowTable[0].textLayer;
    platform::DeleteFont(MessageFont);
    platform::DeleteFont(RubyFont);
    CellAdvance = 24;
    MessageFont = CreateMessageFont(0, -1);
    RubyFont = CreateRubyFont(0, -1);
    const platform::Hdc dc = GlyphDeviceContext();
    auto page = [&] {
        const platform::Hfont before = platform::SelectFont(dc, RubyFont);
        benchmark::DoNotOptimize(
            DrawGlyphRun(dc, layer, Page().ruby.c_str(), Point{71, 36}, 12, 0xFFFFFF, 0x333333, ShadowKind::BelowRight));
        platform::SelectFont(dc, MessageFont);
        for (size_t i = 0; i < Page().bare.size(); ++i) {
            benchmark::DoNotOptimize(DrawGlyphRun(dc, layer, Page().bare[i].c_str(),
                                                  Point{70, 44 + 37 * static_cast<s32>(i)}, 24, 0xFFFFFF, 0x333333,
                                                  ShadowKind::BelowRight));
        }
        platform::SelectFont(dc, before);
    };
    page();
    for (auto _ : state) page();
    state.SetItemsProcessed(state.iterations() * 78);
}
BENCHMARK(BM_GlyphRunPage)->Unit(benchmark::kMicrosecond);

void BM_OneCharacter(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    static const std::vector<std::string> one = {Utf8ToSjis("あ")};
    platform::ShowWindow(MainWindow, state.range(0) != 0 ? platform::SW_SHOW : platform::SW_HIDE);
    Settings.speed = 1;
    RenderLines(one);
    // At speed 1 the renderer composes and presents the character at once.
    for (auto _ : state) RenderLines(one);
    Settings.speed = 0;
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
    state.counters["budget_us"] = 300;
}
BENCHMARK(BM_OneCharacter)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The present every page opens with: the whole window composed (panel and
// text layer blended over the scene) and uploaded, the window hidden.
void BM_WindowPresent(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    platform::ShowWindow(MainWindow, platform::SW_HIDE);
    for (auto _ : state) PresentCurrentWindow();
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
}
BENCHMARK(BM_WindowPresent)->Unit(benchmark::kMicrosecond);

}  // namespace

