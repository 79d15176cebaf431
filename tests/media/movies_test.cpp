// Movie playback on the virtual clock: the memory graph and the file graph
// through the real decoder, the video window, events, pause and skip, and
// the extraction fallback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/screen_state.h"
#include "frame/settings.h"
#include "media/movie_source.h"
#include "media/movies.h"
#include "media/sound_channels.h"
#include "platform/messages.h"
#include "platform/movie_service.h"
#include "platform/registry.h"
#include "platform/sound_device.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "sound_env.h"
#include "support/archive_writer.h"
#include "support/movie_maker.h"

namespace velmora {
namespace {

using namespace platform;
using testing::FrameOfColour;
using testing::MovieParams;

std::vector<u32> g_messages;

sptr TestMainProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    g_messages.push_back(message);
    if (message == MovieEventMessage) HandleMovieEvents();
    return DefWindowProc(hwnd, message, wparam, lparam);
}

const std::vector<u8>& TenFrames() {
    static const std::vector<u8> movie = testing::MakeMovie(MovieParams{});
    return movie;
}

class MoviesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sound_.Start());
        WindowClassDesc c;
        c.name = "velmora";
        c.proc = &TestMainProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        Rect frame{0, 0, 800, 600};
        AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU, false);
        MainWindow = CreateWindowRecord(0, "velmora", "Velmora", WS_CAPTION | WS_SYSMENU, 100, 100,
                                        frame.right - frame.left, frame.bottom - frame.top, kNoWindow, 0);
        ASSERT_NE(MainWindow, kNoWindow);
        ShowWindow(MainWindow, SW_SHOW);
        g_messages.clear();
        DemoMode = 0;
        EngineState = ReturnTarget = 0;
    }

    void WriteMovie(s32 n, const std::vector<u8>& movie) {
        std::vector<std::vector<u8>> movies(static_cast<size_t>(n) + 1);
        movies[n] = movie;
        ASSERT_TRUE(testing::WriteMovieArchives(sound_.env().game_folder(), movies));
    }

    // Sleeps and pumps 1 ms a pass, as the movie command does, until the
    // movie ends or `ms` have passed.
    void PlayOut(u32 ms) {
        for (u32 i = 0; i < ms && IsMoviePlaying() != 0; ++i) Pass(1);
    }
    void Pass(u32 ms) {
        for (u32 i = 0; i < ms; ++i) {
            SleepFor(1);
            Msg msg;
            while (PeekMessage(&msg, kNoWindow, 0, 0, 1)) DispatchMessage(&msg);
        }
    }
    std::vector<s32> FramesShown() {
        std::vector<s32> out;
        for (const auto& f : sound_->MovieFrames()) out.push_back(FrameOfColour(f.centre));
        return out;
    }

    testing::SoundEnv sound_;
};

TEST_F(MoviesTest, AnArchivedMoviePlaysInOrderWithItsSoundAndEnds) {
    EXPECT_EQ(MovieArchiveOf(6).file, 1);
    EXPECT_EQ(MovieArchiveOf(6).entry, 2);
    WriteMovie(6, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    const u32 start = sound_->Now();
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 6, 100, 0), 1);
    EXPECT_EQ(CurrentMovie, 6);
    EXPECT_EQ(IsMoviePlaying(), 1);
    EXPECT_EQ(GetMovieRunState(), 2);
    const Hwnd video = GetFirstChild(MainWindow);
    ASSERT_NE(video, kNoWindow);
    EXPECT_EQ(MoviePlayer.movieVideoWindow, video);
    EXPECT_EQ(GetWindowProc(video), &VideoWindowProc);
    EXPECT_TRUE(IsWindowVisible(video));
    PlayOut(2000);
    EXPECT_LT(sound_->Now() - start, 600u);
    EXPECT_EQ(IsMoviePlaying(), 0) << "the end stopped it";
    EXPECT_NE(std::count(g_messages.begin(), g_messages.end(), MovieEventMessage), 0);
    EXPECT_EQ(LiveFilterGraphs(), 0);
    EXPECT_FALSE(IsWindow(video));
    EXPECT_EQ(CurrentMovie, -1);
    EXPECT_EQ(MoviePlayer.archiveHandle, kInvalidGameFile);

    const auto& frames = sound_->MovieFrames();
    ASSERT_EQ(FramesShown(), (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    Rect client{103, 123, 903, 723};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].place, client);
        EXPECT_EQ(frames[i].width, 800);
        EXPECT_EQ(frames[i].height, 600);
        const s32 at = static_cast<s32>(frames[i].at - frames[0].at);
        EXPECT_NEAR(at, 40 * static_cast<s32>(i), 3) << "frame " << i;
    }
    // The tone at full volume: a quarter of full scale.
    s16 peak = 0;
    for (s16 v : sound_->Capture()) peak = std::max<s16>(peak, static_cast<s16>(std::abs(v)));
    EXPECT_NEAR(peak, 8192, 1200);
}

TEST_F(MoviesTest, VolumeAttenuatesTheCaptureAndAStartPositionShowsItsFrameFirst) {
    WriteMovie(0, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 50, 200 * kMovieTimePerMs), 1);
    EXPECT_EQ(MovieResumePosition, 200 * kMovieTimePerMs);
    Pass(60);
    EXPECT_GE(GetMoviePosition(), 200 * kMovieTimePerMs);
    PlayOut(2000);
    std::vector<s32> shown = FramesShown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 5);
    EXPECT_EQ(shown.back(), 9);
    const double gain = VolumeToGain(VolumeToAttenuation(50)) / 65536.0;
    s16 peak = 0;
    for (s16 v : sound_->Capture()) peak = std::max<s16>(peak, static_cast<s16>(std::abs(v)));
    EXPECT_NEAR(peak, 8192 * gain, 1200 * gain + 100);
}

TEST_F(MoviesTest, AMovieLongerThanBothWindowsPlaysThroughTheRefills) {
    const std::vector<u8> movie =
        testing::MakeMovie(MovieParams{.width = 320, .height = 240, .frames = 60, .sound = false, .noisy = true});
    ASSERT_GT(movie.size(), 4u * 1048576);
    WriteMovie(0, movie);
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    PlayOut(5000);
    EXPECT_EQ(IsMoviePlaying(), 0);
    std::vector<s32> expected(60);
    for (s32 i = 0; i < 60; ++i) expected[i] = i;
    EXPECT_EQ(FramesShown(), expected);
}

TEST_F(MoviesTest, InFullScreenThePictureIsCentredOnTheMonitor) {
    WriteMovie(0, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    ScreenMode = 2;
    MonitorSize = Size{1000, 700};
    PictureSize = Size{800, 600};
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    Pass(50);
    ScreenMode = 0;
    ASSERT_FALSE(sound_->MovieFrames().empty());
    const auto& f = sound_->MovieFrames().front();
    // (1000 - 800) / 2 and (700 - 600) / 2 into the main window's client area.
    EXPECT_EQ(f.place, (Rect{103 + 100, 123 + 50, 103 + 900, 123 + 650}));
    EXPECT_EQ(f.width, 800);
    EXPECT_EQ(f.height, 600);
    StopMovie();
}

TEST_F(MoviesTest, AMovieFilePlaysInItsWindowInFront) {
    ASSERT_TRUE(testing::WriteNativeFile(sound_.env().game_folder() + "/op.dat", TenFrames()));
    ASSERT_EQ(InitMovieSystem(), 1);
    EXPECT_EQ(PlayMovieFile(MainWindow, "op.dat", 100, 0), 1);
    EXPECT_EQ(CurrentMovie, -1) << "a file is no archived movie";
    PlayOut(1000);
    EXPECT_EQ(IsMoviePlaying(), 0);
    EXPECT_EQ(FramesShown(), (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(PlayMovieFile(MainWindow, "missing.dat", 100, 0), 0);
    EXPECT_EQ(LiveFilterGraphs(), 0);
}

TEST_F(MoviesTest, EventsOtherThanTheEndKeepItPlayingAndQueuedOnesGoInOneMessage) {
    WriteMovie(0, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    NotifyGraphEvent(MoviePlayer.graph, 0x0E);  // a filter's own notice
    Pass(2);
    EXPECT_EQ(IsMoviePlaying(), 1);
    NotifyGraphEvent(MoviePlayer.graph, 0x0E);
    NotifyGraphEvent(MoviePlayer.graph, EC_USERABORT);
    g_messages.clear();
    Pass(2);
    EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), MovieEventMessage), 1);
    EXPECT_EQ(IsMoviePlaying(), 0);
}

TEST_F(MoviesTest, PauseHoldsThePictureAndTheClock) {
    WriteMovie(0, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    Pass(100);
    ToggleMoviePause();
    EXPECT_EQ(GetMovieRunState(), 1);
    const s64 held = GetMoviePosition();
    const size_t frames = sound_->MovieFrames().size();
    Pass(500);
    EXPECT_EQ(GetMoviePosition(), held);
    EXPECT_EQ(sound_->MovieFrames().size(), frames);
    ToggleMoviePause();
    EXPECT_EQ(GetMovieRunState(), 2);
    PlayOut(2000);
    EXPECT_EQ(FramesShown().back(), 9);
    ToggleMoviePause();  // nothing plays: nothing happens
    EXPECT_EQ(GetMovieRunState(), 0);
}

TEST_F(MoviesTest, TheVideoWindowTakesClicksAndAsksToSkipOutsideADemo) {
    WriteMovie(0, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    const u32 now = sound_->Now();
    sound_->ScheduleButton(now + 1, VK_LBUTTON, true, 400, 300);
    sound_->ScheduleButton(now + 2, VK_LBUTTON, false, 400, 300);
    Pass(5);
    EXPECT_NE(std::count(g_messages.begin(), g_messages.end(), WM_PARENTNOTIFY), 0) << "a press tells the parent";
    EXPECT_EQ(LeftButtonPhase, 3);
    struct Case {
        s32 demo;
        s32 engine_state;
    };
    for (Case c : {Case{1, 0}, Case{0, 2}}) {
        DemoMode = c.demo;
        EngineState = ReturnTarget = 0;
        const u32 t = sound_->Now();
        sound_->ScheduleButton(t + 1, VK_RBUTTON, true, 400, 300);
        sound_->ScheduleButton(t + 2, VK_RBUTTON, false, 400, 300);
        Pass(5);
        EXPECT_EQ(EngineState, c.engine_state) << "demo " << c.demo;
        EXPECT_EQ(ReturnTarget, c.engine_state == 2 ? 5 : 0);
    }
    EngineState = ReturnTarget = 0;
    StopMovie();
}

TEST_F(MoviesTest, AStreamThatCannotBeReadEndsWithAnErrorAbort) {
    // A movie longer than both windows, its archive failing under it.
    WriteMovie(0, testing::MakeMovie(MovieParams{.width = 320, .height = 240, .frames = 60, .noisy = true}));
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    SetFileFailuresForTest(kFailRead);
    // The end comes as an error abort: watch the event go by.
    bool aborted = false;
    for (u32 i = 0; i < 2000 && !aborted; ++i) {
        SleepFor(1);
        s32 code = 0;
        sptr p1 = 0, p2 = 0;
        if (GetGraphEvent(MoviePlayer.graph, &code, &p1, &p2, 0)) {
            EXPECT_EQ(code, EC_ERRORABORT);
            aborted = true;
        }
    }
    EXPECT_TRUE(aborted);
    SetFileFailuresForTest(0);
    StopMovie();
    // What the demuxer cannot read at all starts nothing.
    WriteMovie(0, std::vector<u8>(5000, 0x47));
    EXPECT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 0);
    EXPECT_EQ(IsMoviePlaying(), 0);
    EXPECT_EQ(LiveFilterGraphs(), 0);
}

TEST_F(MoviesTest, TheFallbackExtractsOnceAndCleansUp) {
    WriteMovie(1, TenFrames());
    const std::string machine = sound_.env().game_folder() + "/machine.txt";
    std::ofstream(machine) << "[Software\\Orlenk\\velmora]\n\"playfailure\"=dword:00000001\n";
    SetRegistryFile(RegistryRoot::LocalMachine, machine);
    sound_->SetCalendar(0x12345678);
    // Someone else's folder of that name is not taken.
    const std::string temp = sound_.env().root() + "/tmp/";
    ASSERT_EQ(::mkdir((temp + "velmora12345678").c_str(), 0755), 0);
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(MoviePlayer.tempFolder, temp + "velmora12345679");
    struct stat st {};
    ASSERT_EQ(::stat(MoviePlayer.tempFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string file = MoviePlayer.tempFolder + "/M0001.dat";
    SetFileFailuresForTest(kFailWrite);
    EXPECT_EQ(PlayArchivedMovie(MainWindow, 1, 100, 0), 0);
    SetFileFailuresForTest(0);
    EXPECT_FALSE(std::filesystem::exists(file)) << "no partial file is left";

    ASSERT_EQ(PlayArchivedMovie(MainWindow, 1, 100, 0), 1);
    EXPECT_EQ(std::filesystem::file_size(file), TenFrames().size());
    PlayOut(3000);
    EXPECT_EQ(FramesShown().back(), 9);
    // A second play finds the file there.
    const auto written = std::filesystem::last_write_time(file);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 1, 100, 0), 1);
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    StopMovie();
    ExitMovieSystem();
    EXPECT_FALSE(std::filesystem::exists(temp + "velmora12345679"));
}

}  // namespace
}  // namespace velmora
