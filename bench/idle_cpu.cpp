// CPU used while the game waits on the real clock. Every wait sleeps 1 ms a
// pass and pumps once, so an idle engine must stay near the cost of those
// sleeps (goal: under 2% of one core); the sleeps alone are measured in the
// same run as the reference.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

#include "frame/engine_state.h"
#include "frame/frame_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/windows.h"
#include "script/waits.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

// A backend on the machine's clock. Once armed, its player clicks a second
// later; unarmed, nobody touches anything.
class RealClockBackend : public platform::Backend {
public:
    u32 Milliseconds() override {
        using namespace std::chrono;
        return static_cast<u32>(duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
    }
    void Sleep(u32 ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void PollEvents(std::vector<platform::RawEvent>& out) override {
        if (!armed_ || Clock::now() - armed_at_ < std::chrono::seconds(1)) return;
        armed_ = false;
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

    void ArmClick() {
        armed_at_ = Clock::now();
        armed_ = true;
    }

private:
    Clock::time_point armed_at_;
    bool armed_ = false;
};

double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The engine's main window with timer 1 running, as during play.
void StartFrame(RealClockBackend& backend) {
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
}

void StopFrame() {
    platform::DestroyWindow(MainWindow);
    platform::SetBackend(nullptr);
}

// Runs `pass` for about a second per iteration and reports the CPU share.
template <typename Pass>
void MeasureCpu(benchmark::State& state, Pass pass) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double cpu0 = CpuSeconds();
        Clock::time_point t0 = Clock::now();
        pass();
        cpu += CpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
}

void BM_IdlePumpCpuPerSecond(benchmark::State& state) {
    RealClockBackend backend;
    StartFrame(backend);
    MeasureCpu(state, [] {
        Clock::time_point t0 = Clock::now();
        while (Clock::now() - t0 < std::chrono::seconds(1)) {
            platform::SleepFor(1);
            PumpOnceAndCheckQuit(MainWindow);
        }
    });
    StopFrame();
}
BENCHMARK(BM_IdlePumpCpuPerSecond)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ClickWaitCpuPerSecond(benchmark::State& state) {
    RealClockBackend backend;
    StartFrame(backend);
    MeasureCpu(state, [&backend] {
        backend.ArmClick();
        WaitForClickAtMessageEnd(MainWindow, 0);
    });
    StopFrame();
}
BENCHMARK(BM_ClickWaitCpuPerSecond)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SleepOnlyCpuPerSecond(benchmark::State& state) {
    MeasureCpu(state, [] {
        Clock::time_point t0 = Clock::now();
        while (Clock::now() - t0 < std::chrono::seconds(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}
BENCHMARK(BM_SleepOnlyCpuPerSecond)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
