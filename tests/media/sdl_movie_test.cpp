// The real backend's movie player under SDL's dummy drivers: its own thread
// plays the movie to the end, whose event reaches the main window.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "media/movies.h"
#include "platform/messages.h"
#include "platform/movie_service.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/windows.h"
#include "sound_env.h"
#include "support/movie_maker.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using namespace platform;

sptr EventsProc(Hwnd hwnd, u32 message, uptr wparam, sptr lparam) {
    if (message == MovieEventMessage) HandleMovieEvents();
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST(SdlMovie, ThePlayerThreadPlaysAMovieToItsEnd) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::SoundEnv env;
    ASSERT_TRUE(testing::WriteMovieArchives(env.env().game_folder(), {testing::MakeMovie(testing::MovieParams{})}));
    std::unique_ptr<Backend> sdl = CreateSdlBackend();
    ASSERT_TRUE(sdl);
    SetBackend(sdl.get());
    WindowClassDesc c;
    c.name = "velmora";
    c.proc = &EventsProc;
    ASSERT_TRUE(RegisterWindowClass(c));
    MainWindow = CreateWindowRecord(0, "velmora", "Velmora", WS_CAPTION | WS_SYSMENU, 0, 0, 806, 626, kNoWindow, 0);
    ShowWindow(MainWindow, SW_SHOW);
    ASSERT_EQ(InitMovieSystem(), 1);
    ASSERT_EQ(PlayArchivedMovie(MainWindow, 0, 100, 0), 1);
    // Only the player's thread moves it on; the wall clock bounds the wait.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (IsMoviePlaying() != 0 && std::chrono::steady_clock::now() < deadline) {
        Msg msg;
        while (PeekMessage(&msg, kNoWindow, 0, 0, 1)) DispatchMessage(&msg);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(IsMoviePlaying(), 0);
    EXPECT_EQ(LiveFilterGraphs(), 0);
    DestroyWindow(MainWindow);
    SetBackend(&env.backend());
    sdl.reset();
}

}  // namespace
}  // namespace velmora
