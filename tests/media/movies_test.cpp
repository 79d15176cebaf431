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
#include "frame/screen_env.h"
#include "frame/screen_modes.h"
#include "frame/screen_state.h"
#include "frame/settings.h"
#include "frame/window_state.h"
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
#include "support/test_sounds.h"

namespace velmora {
namespace {

using namespace platform;
using testing::FrameOfColour;
using testing::MovieParams;

// Messages in the order the main window's procedure received them. SetUp empties the list once the
// window is up, so a test counts what came after that.
std::vector<u32> g_messages;

// Plays the main window's part in the movie event path: the message is recorded first, then
// HandleMovieEvents reads the graph's events and stops the movie at its end. Without that call
// PlayOut would run to its limit, since nothing else here acts on the end event.
sptr TestMainProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    g_messages.push_back(message);
    if (message == MovieEventMessage) HandleMovieEvents();
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Built on the first call and kept for the whole run, so the tests share one encoded movie and the
// reference stays valid. With the default parameters it holds frames 0 to 9, 40 ms apart, and a
// tone.
const std::vector<u8>& TenFrames() {
    static const std::vector<u8> movie = testing::MakeMovie(MovieParams{});
    return movie;
}

// Plays movies under a plain captioned window with its own small procedure, so the movie code is
// tested apart from the real main window. The sound environment supplies the clock, the game
// folder and the record of shown frames and mixed samples.
class MoviesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sound_.Start());
        WindowClassDesc c;
        c.name = "velmora";
        c.proc = &TestMainProc;
        ASSERT_TRUE(RegisterWindowClass(c));
        Rect frame{0, 0, 800, 600};
        // Grows the wanted client area by the border and caption, so the inside of the window is
        // 800 by 600. The rectangle's left and top move away from 0, which is why the size passed
        // below is a difference of edges.
        AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU, false);
        MainWindow = CreateWindowRecord(0, "velmora", "Velmora", WS_CAPTION | WS_SYSMENU, 100, 100,
                                        frame.right - frame.left, frame.bottom - frame.top, kNoWindow, 0);
        ASSERT_NE(MainWindow, kNoWindow);
        ShowWindow(MainWindow, SW_SHOW);
        // Creating and showing the window can send messages too; they must not count in a test.
        g_messages.clear();
        // These globals outlive a single test, and the skip test changes them, so each test here
        // begins from zero.
        DemoMode = 0;
        EngineState = ReturnTarget = 0;
    }

    // Puts the movie at number n and leaves the numbers before it empty: for 6 the list has seven
    // entries, of which the first six hold no bytes. A failed assertion in here leaves just this
    // helper, not the calling test.
    void WriteMovie(s32 n, const std::vector<u8>& movie) {
        std::vector<std::vector<u8>> movies(static_cast<size_t>(n) + 1);
        movies[n] = movie;
        ASSERT_TRUE(testing::WriteMovieArchives(sound_.env().game_folder(), movies));
    }

    // Sleeps and pumps 1 ms a pass, as the movie command does, until the
    // movie ends or `ms` have passed.
    void PlayOut(u32 ms) {
        // Asks again after each millisecond, so the clock stands close to the movie's end when
        // this returns. The limit turns a movie that never ends into a failed check, not a hang.
        for (u32 i = 0; i < ms && IsMoviePlaying() != 0; ++i) Pass(1);
    }
    // Moves time on in steps of 1 ms and empties the message queue after each, so an event raised
    // during a step is handled before the next one. A single long sleep would deliver it late.
    void Pass(u32 ms) {
        for (u32 i = 0; i < ms; ++i) {
            SleepFor(1);
            Msg msg;
            while (PeekMessage(&msg, kNoWindow, 0, 0, 1)) DispatchMessage(&msg);
        }
    }
    // The frames recorded from the `from`th on, by number.
    std::vector<s32> FramesShown(size_t from = 0) {
        // The test movies carry the frame number in the colour of the picture, so reading the
        // centre back shows which frame was really decoded and drawn, not merely that something
        // was.
        std::vector<s32> out;
        const auto& frames = sound_->MovieFrames();
        for (size_t i = from; i < frames.size(); ++i) out.push_back(FrameOfColour(frames[i].centre));
        return out;
    }

    testing::SoundEnv sound_;
};

// Follows one movie from its archive to its end: the lookup, the child window, the end event, the
// clean-up, then the place, time and loudness of what was recorded.
TEST_F(MoviesTest, AnArchivedMoviePlaysInOrderWithItsSoundAndEnds) {
    // Movie 6 has a file and an entry number that differ and are not zero, so swapping the two
    // would show.
    EXPECT_EQ(MovieArchiveOf(6).file, 1);
    EXPECT_EQ(MovieArchiveOf(6).entry, 2);
    WriteMovie(6, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    const u32 start = sound_->Now();
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 6, 100, 0), 1);
    EXPECT_EQ(CurrentMovie, 6);
    EXPECT_EQ(IsMoviePlaying(), 1);
    EXPECT_EQ(GetMovieRunState(), 2);
    // The handle is kept in a local because the player's state is reset at the end, and the test
    // must still ask whether this window is gone.
    const Hwnd video = GetFirstChild(MainWindow);
    ASSERT_NE(video, kNoWindow);
    EXPECT_EQ(MoviePlayer.movieVideoWindow, video);
    EXPECT_EQ(GetWindowProc(video), &VideoWindowProc);
    EXPECT_TRUE(IsWindowVisible(video));
    PlayOut(2000);
    // Ten frames of 40 ms make 400 ms. Staying under 600 shows that the stream's own end stopped
    // the movie, not PlayOut's limit of 2000.
    EXPECT_LT(sound_->Now() - start, 600u);
    EXPECT_EQ(IsMoviePlaying(), 0) << "the end stopped it";
    EXPECT_NE(std::count(g_messages.begin(), g_messages.end(), MovieEventMessage), 0);
    EXPECT_EQ(LiveFilterGraphs(), 0);
    EXPECT_FALSE(IsWindow(video));
    EXPECT_EQ(CurrentMovie, -1);
    EXPECT_EQ(MoviePlayer.archiveHandle, kInvalidGameFile);

    const auto& frames = sound_->MovieFrames();
    ASSERT_EQ(FramesShown(), (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The client area in screen coordinates: the window stands at 100, 100, the border takes 3 and
    // the border with the caption 23, which gives 103, 123. Adding 800 and 600 gives 903, 723.
    Rect client{103, 123, 903, 723};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].place, client);
        EXPECT_EQ(frames[i].width, 800);
        EXPECT_EQ(frames[i].height, 600);
        // Times count from the first picture, so the delay before it does not matter. Frame 9 is
        // due at 360 ms, give or take 3.
        const s32 at = static_cast<s32>(frames[i].at - frames[0].at);
        EXPECT_NEAR(at, 40 * static_cast<s32>(i), 3) << "frame " << i;
    }
    // The tone at full volume: a quarter of full scale.
    s16 peak = 0;
    for (s16 v : sound_->Capture()) peak = std::max<s16>(peak, static_cast<s16>(std::abs(v)));
    EXPECT_NEAR(peak, 8192, 1200);
}

// At 40 ms a frame, 200 ms is the start of frame 5, so frames 0 to 4 must not appear even briefly.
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
    // The gain is a fixed-point number with 65536 as full volume; dividing gives the factor by
    // which the peak of 8192 shrinks. The tolerance shrinks with it, and the extra 100 keeps it
    // from becoming too tight.
    const double gain = VolumeToGain(VolumeToAttenuation(50)) / 65536.0;
    s16 peak = 0;
    for (s16 v : sound_->Capture()) peak = std::max<s16>(peak, static_cast<s16>(std::abs(v)));
    EXPECT_NEAR(peak, 8192 * gain, 1200 * gain + 100);
}

TEST_F(MoviesTest, TheSoundLastsAsLongAsThePictures) {
    // Small pictures go far ahead of their sound in the stream; the sound
    // must still be there when its time comes.
    WriteMovie(0, testing::MakeMovie(MovieParams{.frames = 50}));
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    // This must be a reference: the capture grows as the clock moves, and the loop reads the part
    // added by each pass.
    const std::vector<s16>& capture = sound_->Capture();
    // Fifty frames last 2000 ms. Nineteen windows of 100 ms check the first 1900 and leave out the
    // tail, where the tone may already be ending. A peak for each window shows a gap that one peak
    // over the whole movie would hide.
    for (s32 window = 0; window < 19; ++window) {
        const size_t from = capture.size();
        Pass(100);
        s16 peak = 0;
        for (size_t i = from; i < capture.size(); ++i) peak = std::max<s16>(peak, static_cast<s16>(std::abs(capture[i])));
        EXPECT_GT(peak, 4000) << "100 ms from " << window * 100 << " ms";
    }
    PlayOut(1000);
    EXPECT_EQ(IsMoviePlaying(), 0);
}

TEST_F(MoviesTest, AMovieLongerThanBothWindowsPlaysThroughTheRefills) {
    const std::vector<u8> movie =
        testing::MakeMovie(MovieParams{.width = 320, .height = 240, .frames = 60, .sound = false, .noisy = true});
    // Guards the test itself: noisy pictures compress badly, which brings the stream above 4194304
    // bytes. A smaller movie could play without a refill and prove nothing.
    ASSERT_GT(movie.size(), 4u * 1048576);
    WriteMovie(0, movie);
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    PlayOut(5000);
    EXPECT_EQ(IsMoviePlaying(), 0);
    // Sixty frames in unbroken order: a refill that lost or repeated data would show as a missing
    // or doubled number.
    std::vector<s32> expected(60);
    for (s32 i = 0; i < 60; ++i) expected[i] = i;
    EXPECT_EQ(FramesShown(), expected);
}

TEST_F(MoviesTest, AMovieFilePlaysInItsWindowInFront) {
    ASSERT_TRUE(testing::WriteNativeFile(sound_.env().game_folder() + "/op.dat", TenFrames()));
    ASSERT_EQ(InitMovieSystem(), 1);
    // The name is given without a folder, though the file was written to the game folder, so the
    // lookup there is tested too.
    EXPECT_EQ(PlayMovieFile(MainWindow, "op.dat", 100, 0), 1);
    EXPECT_EQ(CurrentMovie, -1) << "a file is no archived movie";
    PlayOut(1000);
    EXPECT_EQ(IsMoviePlaying(), 0);
    EXPECT_EQ(FramesShown(), (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A failed start must return 0 and leave no graph behind.
    EXPECT_EQ(PlayMovieFile(MainWindow, "missing.dat", 100, 0), 0);
    EXPECT_EQ(LiveFilterGraphs(), 0);
}

// The graph's events are raised by hand here, so the handler can be tested without waiting for the
// stream to cause them.
TEST_F(MoviesTest, EventsOtherThanTheEndKeepItPlayingAndQueuedOnesGoInOneMessage) {
    WriteMovie(0, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    NotifyGraphEvent(MoviePlayer.graph, 0x0E);  // a filter's own notice
    Pass(2);
    EXPECT_EQ(IsMoviePlaying(), 1);
    // Both events are queued before any message is pumped, and one message must serve for both. A
    // handler that read a single event a message would take the notice, leave the abort in the
    // queue and let the movie play on.
    NotifyGraphEvent(MoviePlayer.graph, 0x0E);
    NotifyGraphEvent(MoviePlayer.graph, EC_USERABORT);
    g_messages.clear();
    Pass(2);
    EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), MovieEventMessage), 1);
    EXPECT_EQ(IsMoviePlaying(), 0);
}

// Run states as the checks use them: 2 is running, 1 paused and 0 stopped.
TEST_F(MoviesTest, PauseHoldsThePictureAndTheClock) {
    WriteMovie(0, TenFrames());
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    Pass(100);
    ToggleMoviePause();
    EXPECT_EQ(GetMovieRunState(), 1);
    const s64 held = GetMoviePosition();
    const size_t frames = sound_->MovieFrames().size();
    // The whole movie lasts 400 ms, so a clock that went on during these 500 would have reached
    // the end.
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
    // The press and release are scheduled 1 and 2 ms ahead, and the five passes below cover both.
    // The point lies well inside the video window.
    sound_->ScheduleButton(now + 1, VK_LBUTTON, true, 400, 300);
    sound_->ScheduleButton(now + 2, VK_LBUTTON, false, 400, 300);
    Pass(5);
    EXPECT_NE(std::count(g_messages.begin(), g_messages.end(), WM_PARENTNOTIFY), 0) << "a press tells the parent";
    EXPECT_EQ(LeftButtonPhase, 3);
    struct Case {
        s32 demo;
        s32 engine_state;
    };
    // With the demo on, a right click changes nothing; with it off, the click sets the engine
    // state to 2 and the return target to 5. Both are cleared for each case, so the second cannot
    // pass on what the first left.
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
    // Reads fail from here on, after the start has succeeded, so the failure meets a later refill
    // and not the opening of the movie.
    SetFileFailuresForTest(kFailRead);
    // The end comes as an error abort: watch the event go by.
    bool aborted = false;
    for (u32 i = 0; i < 2000 && !aborted; ++i) {
        // Sleeps without pumping on purpose. A dispatched event message would reach
        // HandleMovieEvents, which would take the event before this loop could look at its code.
        SleepFor(1);
        s32 code = 0;
        sptr p1 = 0, p2 = 0;
        if (GetGraphEvent(MoviePlayer.graph, &code, &p1, &p2, 0)) {
            EXPECT_EQ(code, EC_ERRORABORT);
            aborted = true;
        }
    }
    EXPECT_TRUE(aborted);
    // Reads must work again before the next archive is tried, or the refusal below could come from
    // the failing file and not from the bytes in it.
    SetFileFailuresForTest(0);
    StopMovie();
    // What the demuxer cannot read at all starts nothing.
    WriteMovie(0, std::vector<u8>(5000, 0x47));
    EXPECT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 0);
    EXPECT_EQ(IsMoviePlaying(), 0);
    EXPECT_EQ(LiveFilterGraphs(), 0);
}

TEST_F(MoviesTest, AStreamCutInAPacketEndsWithAnErrorAbortAfterWhatItHolds) {
    // The stream goes in packs of 2048 bytes: a cut 1000 bytes into one
    // leaves its last packet short. What comes before the cut plays.
    const std::vector<u8>& whole = TenFrames();
    // Whole-number division rounds half the size down to a pack boundary, and 1000 more lands
    // inside the next pack. For 100000 bytes: 50000 / 2048 is 24, 24 * 2048 is 49152, and the cut
    // falls at 50152.
    const size_t cut = whole.size() / 2 / 2048 * 2048 + 1000;
    struct Case {
        std::vector<u8> movie;
        s32 end;
    };
    // The whole movie goes first as the control: the same loop must report a normal end for it and
    // an error abort for the cut one.
    const Case cases[] = {{whole, EC_COMPLETE}, {std::vector<u8>(whole.begin(), whole.begin() + cut), EC_ERRORABORT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie.size());
        // The record of frames runs on across the cases, so each one reads from where the last
        // stopped.
        const size_t before = sound_->MovieFrames().size();
        WriteMovie(0, c.movie);
        ASSERT_EQ(InitMovieSystem(), 1);
        ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
        s32 code = 0;
        // Zero means no event yet. As nothing is pumped, the event stays in the graph's queue
        // until it is read here.
        for (u32 i = 0; i < 2000 && code == 0; ++i) {
            SleepFor(1);
            sptr p1 = 0, p2 = 0;
            GetGraphEvent(MoviePlayer.graph, &code, &p1, &p2, 0);
        }
        EXPECT_EQ(code, c.end);
        StopMovie();
        const std::vector<s32> shown = FramesShown(before);
        ASSERT_FALSE(shown.empty());
        // The frames must start at 0 and have no gap. How many the cut stream gives is left open;
        // the exact count of ten is checked for the whole movie alone.
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<s32>(i));
        if (c.end == EC_COMPLETE) {
            EXPECT_EQ(shown.size(), 10u);
        }
    }
}

// With the registry value set, the movie is copied to a file in a temporary folder and played from
// there. The value must be in place before InitMovieSystem, which makes the folder.
TEST_F(MoviesTest, TheFallbackExtractsOnceAndCleansUp) {
    WriteMovie(1, TenFrames());
    const std::string machine = sound_.env().game_folder() + "/machine.txt";
    std::ofstream(machine) << "[Software\\Orlenk\\velmora]\n\"playfailure\"=dword:00000001\n";
    SetRegistryFile(RegistryRoot::LocalMachine, machine);
    // The folder's name comes from this clock value. As velmora12345678 already exists, the next
    // number, velmora12345679, must be used.
    sound_->SetCalendar(0x12345678);
    // Someone else's folder of that name is not taken.
    const std::string temp = sound_.env().root() + "/tmp/";
    ASSERT_EQ(::mkdir((temp + "velmora12345678").c_str(), 0755), 0);
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(MoviePlayer.tempFolder, temp + "velmora12345679");
    struct stat st {};
    ASSERT_EQ(::stat(MoviePlayer.tempFolder.c_str(), &st), 0);
    // Only the owner may enter the folder or read what is in it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string file = MoviePlayer.tempFolder + "/M0001.dat";
    SetFileFailuresForTest(kFailWrite);
    // The extraction fails while writing. A partial file left behind would be dangerous, because a
    // later play takes a file it finds there as already extracted.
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
    // An unchanged write time shows that the second play used the file and did not extract it
    // again.
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    StopMovie();
    ExitMovieSystem();
    // Leaving the movie system removes the folder together with the extracted file.
    EXPECT_FALSE(std::filesystem::exists(temp + "velmora12345679"));
}

// The movie under the real main window on a scripted monitor: the screen
// modes' place for its picture, and minimising, restoring and the session
// lock as the window procedure hands them on.
class MovieScreenTest : public testing::ScreenTest {
protected:
    // The base class sets up the window and environment first; the device and the archive must be
    // ready before InitMovieSystem.
    void SetUp() override {
        ScreenTest::SetUp();
        // The test sounds start the device; none plays, so the capture is
        // the movie's alone.
        ASSERT_TRUE(testing::ReadyTestSounds(env));
        SetMonitors({testing::Monitor(1920, 1080, {testing::Mode(800, 600, 60)})});
        static const std::vector<u8> two_seconds = testing::MakeMovie(MovieParams{.frames = 50});
        ASSERT_TRUE(testing::WriteMovieArchives(env.game_folder(), {two_seconds}));
        ASSERT_EQ(InitMovieSystem(), 1);
    }

    // Pumps the way the movie command does, a message per millisecond.
    void Run(u32 ms) {
        // One message at most is taken each millisecond, so several queued messages need as many
        // steps. Callers therefore run a few milliseconds past a scheduled event.
        for (u32 i = 0; i < ms; ++i) {
            SleepFor(1);
            PumpOneMessage();
        }
    }
    void FullScreen(s32 mode) {
        ASSERT_EQ(EnterFullScreen(MainWindow, mode, 0), 1);
        GameStarted = 1;
        EngineState = 0;
    }
    // The loudest sample mixed since stereo frame `from`.
    s16 PeakSince(u64 from) {
        // The capture holds left and right samples in turn, so stereo frame 100 begins at index
        // 200. If nothing was mixed since `from`, the result is 0.
        const std::vector<s16>& c = env->Capture();
        s16 peak = 0;
        for (size_t i = 2 * from; i < c.size(); ++i) peak = std::max<s16>(peak, static_cast<s16>(std::abs(c[i])));
        return peak;
    }
    // Covers what was recorded since the test began; callers that play several movies subtract the
    // count they noted before.
    std::vector<s32> FramesShown() {
        std::vector<s32> out;
        for (const auto& f : env->MovieFrames()) out.push_back(FrameOfColour(f.centre));
        return out;
    }
};

TEST_F(MovieScreenTest, InTheVirtualFullScreenThePictureTakesTheScaledCanvasPlace) {
    struct Case {
        s32 width, height;
        Rect place;  // (monitor - picture) / 2, the picture's size
    };
    // The 4:3 picture takes the smaller of the two scales. On 1920 by 1080 that is 1.8, so 1440 by
    // 1080 with 240 left at each side; on 1280 by 1024 it is 1.6, so 1280 by 960 with 32 above and
    // below.
    const Case cases[] = {{1920, 1080, {240, 0, 1680, 1080}}, {1280, 1024, {0, 32, 1280, 992}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SetMonitors({testing::Monitor(c.width, c.height, {testing::Mode(800, 600, 60)})});
        FullScreen(2);
        ASSERT_EQ(ScreenMode, 2);
        const size_t before = env->MovieFrames().size();
        ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
        Run(50);
        ASSERT_GT(env->MovieFrames().size(), before);
        const auto& f = env->MovieFrames()[before];
        EXPECT_EQ(f.place, c.place);
        EXPECT_EQ(f.width, c.place.right - c.place.left);
        EXPECT_EQ(f.height, c.place.bottom - c.place.top);
        // Where the presenter draws the canvas: its offset times the scale.
        EXPECT_NEAR(f.place.left, LetterboxOffset.x * DisplayScale, 1.0);
        // The offset is in canvas units: 32 screen pixels at scale 1.6 are 20 units. One pixel of
        // difference is allowed for rounding.
        EXPECT_NEAR(f.place.top, LetterboxOffset.y * DisplayScale, 1.0);
        StopMovie();
        LeaveFullScreen(MainWindow);
    }
}

// Runs once in a window (mode 0) and once in full screen (mode 1), because the two are minimised
// and restored by different routes.
TEST_F(MovieScreenTest, MinimisingPausesTheMovieInSilenceAndRestoringPlaysItOn) {
    for (s32 mode : {0, 1}) {
        SCOPED_TRACE(mode);
        if (mode != 0) FullScreen(mode);
        const size_t before = env->MovieFrames().size();
        ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
        u64 from = env->MixedFrames();
        Run(200);
        EXPECT_GT(PeakSince(from), 4000) << "the tone plays";

        MinimiseGame(MainWindow);
        Run(mode != 0 ? kModeChangeSettleMs + 20 : 1);  // full screen waits for the display
        ASSERT_TRUE(IsIconic(MainWindow));
        EXPECT_EQ(GetMovieRunState(), 1);
        // Position, picture count and sound are compared over 400 ms of pause: none of the three
        // may move on.
        const s64 held = GetMoviePosition();
        const size_t frames = env->MovieFrames().size();
        from = env->MixedFrames();
        Run(400);
        EXPECT_EQ(PeakSince(from), 0) << "no sound while paused";
        EXPECT_EQ(env->MovieFrames().size(), frames);
        EXPECT_EQ(GetMoviePosition(), held);

        if (mode == 0) {
            ShowWindow(MainWindow, SW_RESTORE);
        } else {
            // Full screen comes back through activation. The active window is cleared first, so
            // that the second call really changes it.
            SetActiveWindow(kNoWindow);
            SetActiveWindow(MainWindow);
            Run(kModeChangeSettleMs + 20);
        }
        ASSERT_FALSE(IsIconic(MainWindow));
        EXPECT_EQ(GetMovieRunState(), 2);
        from = env->MixedFrames();
        Run(100);
        EXPECT_GT(PeakSince(from), 4000) << "the tone again";
        for (u32 i = 0; i < 3000 && IsMoviePlaying() != 0; ++i) Run(1);
        EXPECT_EQ(IsMoviePlaying(), 0);
        // Every frame once, in order: the pause lost none.
        const std::vector<s32> shown = FramesShown();
        ASSERT_EQ(shown.size() - before, 50u);
        for (size_t i = before; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<s32>(i - before));
        if (mode != 0) LeaveFullScreen(MainWindow);
    }
}

// The popup is put up while the window is minimised, so the restore finds it there and must not
// start the movie again. It is cleared afterwards, as the state is global.
TEST_F(MovieScreenTest, ARestoreUnderAPopupLeavesTheMoviePaused) {
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    Run(100);
    MinimiseGame(MainWindow);
    PopupState = 2;
    ShowWindow(MainWindow, SW_RESTORE);
    EXPECT_EQ(GetMovieRunState(), 1);
    PopupState = 0;
    StopMovie();
}

// Unlike minimising, which pauses, a lock ends the movie and frees its graph, so the unlock has
// nothing to resume.
TEST_F(MovieScreenTest, ASessionLockStopsTheMovieAndTheUnlockDoesNotBringItBack) {
    for (s32 mode : {0, 1}) {
        SCOPED_TRACE(mode);
        if (mode != 0) FullScreen(mode);
        ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
        Run(200);
        // Code 7 is the session lock and 8 below the unlock, as Windows numbers them.
        env->ScheduleSessionChange(env->Now() + 1, 7);
        Run(5);
        EXPECT_EQ(SessionLockCount, 1);
        EXPECT_EQ(IsMoviePlaying(), 0);
        EXPECT_EQ(GetMovieRunState(), 0);
        EXPECT_EQ(CurrentMovie, -1);
        EXPECT_EQ(LiveFilterGraphs(), 0);
        const size_t frames = env->MovieFrames().size();
        const u64 from = env->MixedFrames();
        Run(200);
        EXPECT_EQ(PeakSince(from), 0);
        env->ScheduleSessionChange(env->Now() + 1, 8);
        // Waits past the settling time of a mode change, so a movie that came back late with the
        // full screen would still be caught.
        Run(kModeChangeSettleMs + 40);
        EXPECT_EQ(SessionLockCount, 0);
        EXPECT_FALSE(IsIconic(MainWindow));
        EXPECT_EQ(IsMoviePlaying(), 0);
        EXPECT_EQ(env->MovieFrames().size(), frames);
        if (mode != 0) LeaveFullScreen(MainWindow);
    }
}

}  // namespace
}  // namespace velmora
