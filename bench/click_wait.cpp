// CPU used while the game waits for a click at the end of a message, on the
// real clock: the wait sleeps 1 ms a pass, pumps once and polls the keys, so
// it must stay near the cost of its sleeps (goal: under 2% of one core).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

#include "frame/frame_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/windows.h"
#include "script/waits.h"

namespace velmora {
namespace {

// A backend on the machine's clock whose player clicks once, a second after
// being told to wait.
class ClickingBackend : public platform::Backend {
public:
    u32 Milliseconds() override {
        using namespace std::chrono;
        return static_cast<u32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void Sleep(u32 ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void PollEvents(std::vector<platform::RawEvent>& out) override {
        if (clicked_ || std::chrono::steady_clock::now() - armed_ < std::chrono::seconds(1)) return;
        clicked_ = true;
        platform::RawEvent e;
        e.kind = platform::RawEvent::Kind::ButtonDown;
        e.vk = platform::VK_LBUTTON;
        e.x = e.y = 100;
        out.push_back(e);
        e.kind = platform::RawEvent::Kind::ButtonUp;
        out.push_back(e);
    }
    s32 ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
    bool StartProgram(const std::vector<std::string>&, const std::string&) override { return false; }
    bool OpenDocument(const std::string&, const std::string&) override { return false; }

    void Arm() {
        armed_ = std::chrono::steady_clock::now();
        clicked_ = false;
    }

private:
    std::chrono::steady_clock::time_point armed_;
    bool clicked_ = true;
};

double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_ClickWaitCpuPerSecond(benchmark::State& state) {
    ClickingBackend backend;
    platform::ResetPlatform();
    ResetFrameState();
    ResetWaitsState();
    platform::SetBackend(&backend);
    platform::WindowClassDesc c;
    c.name = "velmora";
    c.proc = &MainWndProc;
    platform::RegisterWindowClass(c);
    MainWindow = platform::CreateWindowRecord(0, "velmora", "Velmora", platform::WS_CAPTION, 0, 0, 806, 646,
                                              platform::kNoWindow, 0);
    platform::ShowWindow(MainWindow, platform::SW_SHOW);
    platform::SetActiveWindow(MainWindow);
    platform::SetTimer(MainWindow, 1, 50, &OnTimerTick);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        backend.Arm();
        double cpu0 = CpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        WaitForClickAtMessageEnd(MainWindow, 0);
        cpu += CpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["ticks"] = TickCounter;
    platform::DestroyWindow(MainWindow);
    platform::SetBackend(nullptr);
}
BENCHMARK(BM_ClickWaitCpuPerSecond)->Iterations(2)->Unit(benchmark::kMillisecond);

// The reference in the same run: the 1 ms sleeps alone, which every wait
// must make; the wait's own share is the difference.
void BM_SleepOnlyCpuPerSecond(benchmark::State& state) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double cpu0 = CpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        cpu += CpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_SleepOnlyCpuPerSecond)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
