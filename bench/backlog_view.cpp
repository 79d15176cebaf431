// A page change of the backlog view as a thumb drag makes it, against the
// present of the whole canvas in the same run, on the real FreeType source
// in the headless engine.
// - BM_BacklogPageChange: ShowBacklogPage between two positions of a log of
//   15-row pages with ruby: reset, kind-2 render, thumb and the present of
//   the text area and the bar. Goal: at most twice BM_PresentFullCanvas, so
//   the view keeps up with the pointer.
// - BM_PresentFullCanvas: PresentRect of the 800 x 600 canvas with repaint.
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
#include "support/scene_pictures.h"
#include "text/backlog_viewer.h"
#include "text/fonts.h"
#include "text/glyphs.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/text_windows.h"

namespace {

using namespace velmora;

class Engine : public bench::HeadlessEngine {
public:
    Engine() {
        source_ = platform::CreateFreeTypeGlyphSource();
        ok_ = ok_ && source_ != nullptr;
        if (!ok_) return;
        platform::SetGlyphSource(source_.get());
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        Settings.chranti = 1;
        Settings.speed = 0;
        SetGlyphAntialias(1);
        CurrentTextWindow = 0;
        ok_ = LoadTextWindowPanels(MainWindow, 0, 0) != 0;
        // Pages of three lines with ruby, logged; then the page shown.
        lines_ = {Utf8ToSjis("[ほうかご]") + "\xA2" + Utf8ToSjis("放課後") + "\xA3" +
                      Utf8ToSjis("の教室に残っていたのは、私と彼女の二人だけだ"),
                  Utf8ToSjis("窓の外では夕日が校舎を赤く染めていて、遠くから"),
                  Utf8ToSjis("運動部の掛け声が聞こえてくる。ねえ、覚えてる？")};
        for (s32 page = 0; ok_ && page < 20; ++page) {
            for (const std::string& s : lines_) QueueMessageLine(kLinePlain, MessageLineRef::Engine(s.c_str()));
            ShowMessage(MainWindow, 1, 0);
            if (page == 19) break;
            CommitPageToBacklog(MainWindow);
            ResetWindowText(MainWindow, 0);
        }
        BacklogStepUp(MainWindow);
        ok_ = ok_ && BacklogOpen != 0;
    }

private:
    std::unique_ptr<platform::GlyphSource> source_;
    std::vector<std::string> lines_;
};

Engine& TheEngine() {
    static Engine* engine = new Engine;
    return *engine;
}

void BM_BacklogPageChange(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    // Neighbouring page starts: each shows four pages, 15 rows.
    const s32 a = BacklogOldest;
    const s32 b = FindPageStart(a, 1);
    bool flip = false;
    for (auto _ : state) {
        ShowBacklogPage(MainWindow, flip ? a : b, 0);
        flip = !flip;
    }
}
BENCHMARK(BM_BacklogPageChange)->Unit(benchmark::kMicrosecond);

void BM_PresentFullCanvas(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1));
}
BENCHMARK(BM_PresentFullCanvas)->Unit(benchmark::kMicrosecond);

}  // namespace
