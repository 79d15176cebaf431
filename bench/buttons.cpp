// The pointer moving over the message window, against the redraw of one
// system button in the same run, in the headless engine.
// - BM_MouseMoveSameHover: WM_MOUSEMOVE to the main window with the pointer
//   over the window's body, where no button is: the hit test finds the same
//   (no) item, so nothing is drawn. Goal: under a tenth of
//   BM_OneButtonRedraw, so moving the pointer costs next to nothing.
// - BM_OneButtonRedraw: one button drawn (its background from the pristine
//   panel, its hover sprite blended on) and its rectangle presented with
//   repaint, as a change of hover does.
#include <benchmark/benchmark.h>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "headless_engine.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace {

using namespace velmora;

constexpr s32 kWindowY = 449;

class Engine : public bench::HeadlessEngine {
public:
    Engine() {
        if (!ok_) return;
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::SetActiveWindow(MainWindow);
        GameStarted = 1;
        CurrentTextWindow = 0;
        ok_ = LoadSystemParts(MainWindow) != 0 && LoadTextWindowPanels(MainWindow, 0, 0) != 0 &&
              ShowTextWindowOnTop(0) != 0;
        DrawPanelHover(MainWindow, -1);
        PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1);
        // The hover path is live: the pointer over the save button finds it.
        const SystemButtonPlace& save = SystemButtonPlaces[4];
        Point p{save.x + save.w / 2, kWindowY + save.y + save.h / 2};
        platform::ClientToScreen(MainWindow, &p);
        platform::SetCursorPos(p.x, p.y);
        ok_ = ok_ && UpdateHover(MainWindow) == 4;
    }
};

Engine& TheEngine() {
    static Engine* engine = new Engine;
    return *engine;
}

void BM_MouseMoveSameHover(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    // The window's body, left of the buttons.
    Point p{300, kWindowY + 90};
    platform::ClientToScreen(MainWindow, &p);
    platform::SetCursorPos(p.x, p.y);
    const platform::sptr at = 300 | (kWindowY + 90) << 16;
    UpdateHover(MainWindow);
    for (auto _ : state) benchmark::DoNotOptimize(platform::SendMessage(MainWindow, platform::WM_MOUSEMOVE, 0, at));
    if (SystemButtonHover != -1) state.SkipWithError("the pointer found a button");
}
BENCHMARK(BM_MouseMoveSameHover)->Unit(benchmark::kMicrosecond);

void BM_OneButtonRedraw(benchmark::State& state) {
    if (!TheEngine().ok()) {
        state.SkipWithError("the headless engine cannot start");
        return;
    }
    const SystemButtonPlace& b = SystemButtonPlaces[4];
    const Image& live = GetWindowImage(0);
    const Rect area{b.x, b.y, b.x + b.spriteW, b.y + kButtonSpriteHeight};
    const Rect hover{b.spriteX, kButtonSpriteHeight, b.spriteX + b.spriteW, 2 * kButtonSpriteHeight};
    for (auto _ : state) {
        Blit(live, Point{b.x, b.y}, GetPristinePanel(0), area, BlendMode::Copy);
        Blit(live, Point{b.x, b.y}, SystemPartsImage, hover, BlendMode::Blend);
        benchmark::DoNotOptimize(PresentRect(b.x, kWindowY + b.y, b.w, b.h, 1));
    }
}
BENCHMARK(BM_OneButtonRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
