// Glyphs per second through the whole text path (layout, outline, mask,
// shadow and drawing into the canvas) on the real FreeType source, with the
// glyph cache cold and warm and anti-aliasing off and on. The budget: a
// message page (4 lines of 28 characters) at the fastest character delay of
// 3 ms takes 336 ms ("budget_ms") to show; the time of one iteration, one
// page, must stay far below that.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/sdl/freetype_glyphs.h"
#include "support/random_image.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"
#include "text/message_renderer.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace {

using namespace velmora;

constexpr int kLines = 4;
constexpr int kCharsPerLine = 28;
constexpr double kFastestDelayMs = 3.0;

// Four lines of 28 full-width characters of ordinary prose.
const std::vector<std::string>& Page() {
    static const std::vector<std::string> lines = [] {
        const char* const utf8[kLines] = {
            "放課後の教室に残っていたのは、私と彼女の二人だけだった。窓の外",
            "では夕日が校舎を赤く染めていて、遠くから運動部の掛け声が聞こえ",
            "てくる。「ねえ、覚えてる？」と彼女は小さな声で言った。あの日の",
            "約束のことを、私は一度も忘れたことがない。けれど言葉にはできず",
        };
        std::vector<std::string> out;
        for (const char* line : utf8) out.push_back(Utf8ToSjis(line).substr(0, 2 * kCharsPerLine));
        return out;
    }();
    return lines;
}

platform::GlyphSource* Source() {
    static std::unique_ptr<platform::GlyphSource> source = [] {
        auto s = platform::CreateFreeTypeGlyphSource();
        platform::SetGlyphSource(s.get());
        return s;
    }();
    return source.get();
}

void DrawPage(const Image& canvas) {
    const std::vector<std::string>& lines = Page();
    for (int i = 0; i < kLines; ++i) {
        benchmark::DoNotOptimize(DrawMessageText(canvas, lines[i].c_str(), Point{70, 48 + 37 * i}, 0xFFFFFF));
    }
}

// range(0): anti-aliasing; range(1): 1 keeps the cache warm, 0 empties it
// before every page.
void BM_MessagePage(benchmark::State& state) {
    if (Source() == nullptr) {
        state.SkipWithError("FreeType cannot start");
        return;
    }
    const bool warm = state.range(1) != 0;
    SetGlyphAntialias(static_cast<s32>(state.range(0)));
    MessageFont = CreateTextFont(FontFaceTable[1], 400, 24);
    CellAdvance = 24;
    CurrentTextWindow = 15;
    testing::TestImage canvas(800, 600, 4);
    DrawPage(canvas);
    for (auto _ : state) {
        if (!warm) ClearGlyphCache();
        DrawPage(canvas);
    }
    DeleteTextFonts();
    ClearGlyphCache();
    const double glyphs = static_cast<double>(state.iterations()) * kLines * kCharsPerLine;
    state.SetItemsProcessed(static_cast<int64_t>(glyphs));
    state.counters["budget_ms"] = kFastestDelayMs * kLines * kCharsPerLine;
}
BENCHMARK(BM_MessagePage)
    ->ArgNames({"antialias", "warm"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
