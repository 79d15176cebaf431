/*
 * Runs one movie at a time through a filter graph held in MoviePlayer. PlayArchivedMovie either
 * opens the archive entry and feeds it through the memory stream and reader, or, in fallback mode,
 * extracts it to a temporary file and hands that to PlayMovieFile. Both routes place the video
 * window, subclass it, seek and then run the graph; StopMovie takes down whatever part of that was
 * built. HandleMovieEvents has to be called repeatedly for a finished movie to be torn down.
 * InitMovieSystem must come first, since no movie starts without it.
 */
#include "media/movies.h"

#include <cerrno>
#include <cstdlib>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/archive.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/screen_state.h"
#include "frame/settings.h"
#include "media/movie_source.h"
#include "media/sound_channels.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/windows.h"
#include "script/command_state.h"

namespace velmora {

MoviePlayerState MoviePlayer;
s32 CurrentMovie = -1;
s64 MovieResumePosition = 0;

namespace {

using platform::Hwnd;

constexpr u32 kVideoStyle = platform::WS_CHILD | platform::WS_CLIPSIBLINGS;

// The whole entry of an extraction (the shared movie buffer).
u8* g_movie_buffer = nullptr;

// These bytes are UTF-8, and each use converts them to Shift-JIS before display.
const char* const kDeleteFileFailed = reinterpret_cast<const char*>(u8"ファイル削除失敗");
const char* const kDeleteFolderFailed = reinterpret_cast<const char*>(u8"フォルダ削除失敗");
const char* const kTempFolderFull = reinterpret_cast<const char*>(u8"テンポラリフォルダに容量が必要です。");

// A file already gone counts as deleted. The name is forgotten even when the deletion fails, so
// the error is shown once and not again on later calls.
void DeleteLastMovieFile(Hwnd hwnd) {
    if (MoviePlayer.lastMovieFile.empty()) return;
    if (!platform::DeleteFileAt(MoviePlayer.lastMovieFile.c_str()) && errno != ENOENT)
        ShowSystemError(hwnd, errno, Utf8ToSjis(kDeleteFileFailed).c_str());
    MoviePlayer.lastMovieFile.clear();
}

// Steps 4.4 to 4.6 of a start: volume, owner, style, notification, place and
// the subclassed video window.
void PlaceVideoWindow(Hwnd hwnd, s32 volume) {
    platform::FilterGraph* g = MoviePlayer.graph;
    MoviePlayer.videoWindow = true;
    SetMovieVolume(volume);
    platform::PutVideoOwner(g, hwnd);
    platform::PutVideoWindowStyle(g, kVideoStyle);
    platform::SetGraphNotifyWindow(g, hwnd, MovieEventMessage);
    // With ScreenMode nonzero the picture keeps its size and is centred: an 800x600 picture on a
    // 1920x1080 monitor goes to (560, 240). Otherwise the video fills the client area.
    if (ScreenMode != 0) {
        platform::SetVideoWindowPosition(g, (MonitorSize.width - PictureSize.width) / 2,
                                         (MonitorSize.height - PictureSize.height) / 2, PictureSize.width,
                                         PictureSize.height);
    } else {
        Rect client;
        platform::GetClientRect(MainWindow, &client);
        platform::SetVideoWindowPosition(g, 0, 0, client.right - client.left, client.bottom - client.top);
    }
}

// The video window is looked up as MainWindow's first child, so this must follow PlaceVideoWindow,
// which gives it its owner. The old procedure is kept for VideoWindowProc to pass messages on to.
void SubclassVideoWindow() {
    MoviePlayer.movieVideoWindow = platform::GetFirstChild(MainWindow);
    if (MoviePlayer.movieVideoWindow != platform::kNoWindow)
        MoviePlayer.previousVideoProc = platform::SetWindowProc(MoviePlayer.movieVideoWindow, VideoWindowProc);
}

void StartRunning() {
    platform::RunGraph(MoviePlayer.graph);
    MoviePlayer.moviePlaying = 1;
    MoviePlayer.movieRunState = 2;
    SuspendMenuAnimation();
}

bool CreateGraph() {
    MoviePlayer.graph = platform::CreateFilterGraph();
    return MoviePlayer.graph != nullptr;
}

// The memory graph over the entry OpenMovieEntry left open.
s32 BuildMemoryGraph(Hwnd hwnd, s32 volume, s64 position) {
    if (MoviePlayer.initialised == 0) return 0;
    if (!CreateGraph()) return 0;
    MoviePlayer.stream = CreateMemStream(hwnd, 0, MoviePlayer.archiveHandle);
    if (MoviePlayer.stream != nullptr) MoviePlayer.reader = CreateMemReader(hwnd, MoviePlayer.stream);
    // Null here covers both failures, since the reader is only created when the stream was.
    if (MoviePlayer.reader == nullptr) {
        // The fatal error is shown; nothing of the graph outlives it.
        StopMovie();
        return 0;
    }
    // The player's own reference is taken before the graph sees the reader: the count starts at
    // zero, so the graph's last Release would otherwise delete an object the player still points
    // to.
    MoviePlayer.reader->AddRef();
    if (!platform::AddSourceFilter(MoviePlayer.graph, MoviePlayer.reader) ||
        !platform::RenderSourceOutput(MoviePlayer.graph)) {
        StopMovie();
        return 0;
    }
    platform::SleepFor(10);
    PlaceVideoWindow(hwnd, volume);
    SubclassVideoWindow();
    // Seeking comes before the graph runs, so playback is not started at the beginning first.
    if (position != 0) SeekMovie(position);
    StartRunning();
    return 1;
}

}  // namespace

// Movie 7 lies in file 1 as entry 3.
MovieArchive MovieArchiveOf(s32 n) { return MovieArchive{n / 4, n % 4}; }

// A second call changes nothing. Success is returned even if no folder could be made; tempFolder
// then stays empty and PlayArchivedMovie refuses to play.
s32 InitMovieSystem() {
    if (MoviePlayer.initialised != 0) return 1;
    MoviePlayer.initialised = 1;
    CurrentMovie = -1;
    u32 value = 0;
    MoviePlayer.playFailure = ReadMachineDword(kRegistrySubKey, "playfailure", &value) != 0 ? value : 0;
    if (MoviePlayer.playFailure != 0) {
        // Counted up until a folder of our own is made: one that someone else
        // made meanwhile is never taken.
        std::string temp = platform::GetTempFolder();
        u32 t = static_cast<u32>(platform::CalendarSeconds());
        for (s32 tries = 0; tries < 1000; ++tries, ++t) {
            char path[kPathSize];
            // The format puts no separator between the two parts, so the temporary folder's name
            // has to end in one. An overlong path ends the search, as another number would not
            // shorten it.
            if (FormatText(path, "%svelmora%08x", temp.c_str(), t) >= sizeof path - 1) break;
            if (platform::CreatePrivateFolderAt(path)) {
                MoviePlayer.tempFolder = path;
                break;
            }
            // Only a name already taken leads to the next number; another error ends the search.
            if (errno != EEXIST) break;
        }
    }
    return 1;
}

void ExitMovieSystem() {
    if (MoviePlayer.initialised == 0) return;
    MoviePlayer.initialised = 0;
    if (MoviePlayer.playFailure == 0) return;
    // The extracted file goes before its folder, as a folder normally has to be empty to be
    // removed.
    DeleteLastMovieFile(MainWindow);
    if (!MoviePlayer.tempFolder.empty() && !platform::RemoveFolderAt(MoviePlayer.tempFolder.c_str()))
        ShowSystemError(MainWindow, errno, Utf8ToSjis(kDeleteFolderFailed).c_str());
    MoviePlayer.tempFolder.clear();
}

s32 PlayArchivedMovie(Hwnd hwnd, s32 n, s32 volume, s64 position) {
    if (n < 0) return 0;
    if (MoviePlayer.playFailure != 0) {
        // Without a folder of its own the fallback plays nothing.
        if (MoviePlayer.tempFolder.empty()) return 0;
        char path[kPathSize];
        // The number is written in hexadecimal: movie 26 becomes "M001a.dat".
        if (FormatText(path, "%s\\M%04x.dat", MoviePlayer.tempFolder.c_str(), static_cast<u32>(n)) >= sizeof path - 1)
            return 0;
        if (ExtractMovieToFile(hwnd, path, n) == 0) return 0;
        return PlayMovieFile(hwnd, path, volume, position);
    }
    // The movie still playing goes first: stopping it closes its entry, which
    // must not be the one opened for the new movie.
    if (MoviePlayer.moviePlaying != 0 || MoviePlayer.graph != nullptr) StopMovie();
    // Catches a handle left by a start that ended before it had a graph, where StopMovie was not
    // called.
    if (MoviePlayer.archiveHandle != kInvalidGameFile) {
        CloseGameFile(MoviePlayer.archiveHandle);
        MoviePlayer.archiveHandle = kInvalidGameFile;
    }
    GameFile file = kInvalidGameFile;
    if (OpenMovieEntry(hwnd, n, 0, &file) == 0) return 0;
    MoviePlayer.archiveHandle = file;
    // Set after the old movie is stopped, because StopMovie puts CurrentMovie back to -1. A start
    // that fails at the reader or the source filter returns it to -1 the same way.
    MovieResumePosition = position;
    CurrentMovie = n;
    return BuildMemoryGraph(hwnd, volume, position);
}

s32 PlayMovieFile(Hwnd hwnd, const char* path, s32 volume, s64 position) {
    if (MoviePlayer.initialised == 0 || path == nullptr) return 0;
    if (MoviePlayer.moviePlaying != 0 || MoviePlayer.graph != nullptr) StopMovie();
    if (!CreateGraph()) return 0;
    if (!platform::RenderFile(MoviePlayer.graph, path)) {
        StopMovie();
        return 0;
    }
    PlaceVideoWindow(hwnd, volume);
    platform::SetVideoWindowForeground(MoviePlayer.graph, true);
    platform::PutVideoVisible(MoviePlayer.graph, true);
    SubclassVideoWindow();
    if (position != 0) SeekMovie(position);
    StartRunning();
    platform::SleepFor(1000);
    return 1;
}

// Also called on half-built graphs and with nothing playing, so no step relies on an earlier one
// having had work to do.
void StopMovie() {
    if (MoviePlayer.moviePlaying != 0) {
        platform::StopGraph(MoviePlayer.graph);
        MoviePlayer.moviePlaying = 0;
    }
    if (MoviePlayer.videoWindow) platform::PutVideoVisible(MoviePlayer.graph, false);
    MoviePlayer.videoWindow = false;
    // Noted before the pointer is cleared, because the menu animation is restored only if there
    // was a graph.
    const bool had_graph = MoviePlayer.graph != nullptr;
    // The graph lets go of the reader; the player's own reference follows,
    // and only then the stream goes.
    platform::ReleaseFilterGraph(MoviePlayer.graph);
    MoviePlayer.graph = nullptr;
    if (had_graph) RestoreMenuAnimation();
    CurrentMovie = -1;
    if (MoviePlayer.reader != nullptr) MoviePlayer.reader->Release();
    MoviePlayer.reader = nullptr;
    delete MoviePlayer.stream;
    MoviePlayer.stream = nullptr;
    // The stream held copies of these pointers, so they are freed after it. Using std::free means
    // GrowBuffer's blocks must come from the malloc family.
    for (u8*& b : MovieSourceSlots[0].buffers) {
        std::free(b);
        b = nullptr;
    }
    if (MoviePlayer.archiveHandle != kInvalidGameFile) CloseGameFile(MoviePlayer.archiveHandle);
    MoviePlayer.archiveHandle = kInvalidGameFile;
    MoviePlayer.movieRunState = 0;
    MoviePlayer.movieVideoWindow = platform::kNoWindow;
    MoviePlayer.previousVideoProc = nullptr;
    if (platform::IsWindow(MainWindow)) platform::SetFocus(MainWindow);
}

s32 ExtractMovieToFile(Hwnd hwnd, const char* path, s32 n) {
    GameFile out = OpenGameFile(path, kOpenCreateNew, 1);
    // Normally there from an earlier extraction: played as it is.
    if (out == kInvalidGameFile) return 1;
    // Reached only once the new file has been created; the earlier extraction is then dropped, so
    // they do not pile up.
    DeleteLastMovieFile(hwnd);
    bool ok = false;
    const MovieArchive where = MovieArchiveOf(n);
    char archive[260];
    u32 size = 0;
    if (FormatText(archive, "%s\\mall%02d.dat", DataFolder, where.file) < sizeof archive - 1) {
        CopyText(PathBuffer, sizeof PathBuffer, archive);
        GameFile in = OpenGameFile(archive, kOpenRead, 0);
        if (in != kInvalidGameFile) {
            size = SeekArchiveEntry(hwnd, where.entry, in, 1);
            u32 got = 0;
            // An entry no longer than its head is refused, which also keeps the unsigned
            // subtractions below from wrapping.
            if (size > kMovieEntryHeadBytes && SeekGameFile(in, kMovieEntryHeadBytes, 0, kSeekCurrent) >= 0) {
                void* grown = GrowBuffer(hwnd, g_movie_buffer, size - kMovieEntryHeadBytes);
                if (grown != nullptr) g_movie_buffer = static_cast<u8*>(grown);
                ok = grown != nullptr &&
                     ReadGameFile(in, g_movie_buffer, size - kMovieEntryHeadBytes, 1, &got) != 0 &&
                     got == size - kMovieEntryHeadBytes;
            }
            CloseGameFile(in);
        }
    }
    if (ok) {
        u32 length = size - kMovieEntryHeadBytes;
        if (WriteGameFile(out, g_movie_buffer, &length) == 0) {
            ShowSystemError(hwnd, platform::LastError(), Utf8ToSjis(kTempFolderFull).c_str());
            ok = false;
        }
    }
    CloseGameFile(out);
    // A partial file would be taken for a whole one by the next play.
    if (!ok) {
        platform::DeleteFileAt(path);
        return 0;
    }
    // Recorded only for a complete file, which DeleteLastMovieFile then removes at the next
    // extraction or at exit.
    MoviePlayer.lastMovieFile = path;
    return 1;
}

void SetMovieVolume(s32 volume) {
    if (MoviePlayer.initialised == 0 || MoviePlayer.graph == nullptr) return;
    platform::PutGraphVolume(MoviePlayer.graph, VolumeToAttenuation(volume));
}

void SeekMovie(s64 position) {
    if (MoviePlayer.graph != nullptr) platform::SetGraphPosition(MoviePlayer.graph, position);
}

// Zero stands for the start of the movie, but also for no graph or a failed query.
s64 GetMoviePosition() {
    s64 position = 0;
    if (MoviePlayer.graph == nullptr || !platform::GetGraphPosition(MoviePlayer.graph, &position)) return 0;
    return position;
}

// A paused movie still counts as playing: moviePlaying stays 1 and only the run state moves
// between 2 and 1.
void ToggleMoviePause() {
    if (MoviePlayer.moviePlaying == 0 || MoviePlayer.graph == nullptr) return;
    if (MoviePlayer.movieRunState == 2) {
        platform::PauseGraph(MoviePlayer.graph);
        MoviePlayer.movieRunState = 1;
    } else {
        platform::RunGraph(MoviePlayer.graph);
        MoviePlayer.movieRunState = 2;
    }
}

void HandleMovieEvents() {
    s32 code = 0;
    platform::sptr p1 = 0;
    platform::sptr p2 = 0;
    while (MoviePlayer.moviePlaying != 0 && platform::GetGraphEvent(MoviePlayer.graph, &code, &p1, &p2, 0)) {
        // Freed before the code is examined, since StopMovie releases the graph this call needs.
        platform::FreeGraphEventParams(MoviePlayer.graph, code, p1, p2);
        if (code == platform::EC_COMPLETE || code == platform::EC_USERABORT || code == platform::EC_ERRORABORT) {
            StopMovie();
            return;
        }
    }
}

// Pointer messages over the video reach this child window and not the main one, so the reactions
// to them are made here. Handled or not, each message still goes on to the previous procedure.
platform::sptr VideoWindowProc(Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam) {
    switch (message) {
        case platform::WM_NCHITTEST:
            // The pointer's zone, as the main window works it out.
            platform::SendMessage(MainWindow, platform::WM_NCHITTEST, wparam, lparam);
            break;
        case platform::WM_MOUSEMOVE:
        case platform::WM_NCMOUSEMOVE: UpdateFullScreenMenuBar(MainWindow); break;
        case platform::WM_LBUTTONUP: LeftButtonPhase = 3; break;
        case platform::WM_RBUTTONUP:
        case platform::WM_NCRBUTTONUP:
            if (DemoMode == 0) {
                EngineState = 2;
                ReturnTarget = 5;
            }
            break;
        default: break;
    }
    // (Its z-order never changes: the records here move a window in the
    // stacking only when asked to, and nothing asks.)
    platform::WndProc previous = MoviePlayer.previousVideoProc;
    // Default handling takes over when no procedure is saved, as after StopMovie has cleared it.
    return previous != nullptr ? previous(hwnd, message, wparam, lparam)
                               : platform::DefWindowProc(hwnd, message, wparam, lparam);
}

s32 IsMoviePlaying() { return MoviePlayer.moviePlaying; }

s32 GetMovieRunState() { return MoviePlayer.moviePlaying != 0 ? MoviePlayer.movieRunState : 0; }

// StopMovie must come first: it needs the pointers that the fresh MoviePlayerState overwrites. The
// slot is reset last, once no stream uses its buffers.
void ResetMovieState() {
    StopMovie();
    std::free(g_movie_buffer);
    g_movie_buffer = nullptr;
    MoviePlayer = MoviePlayerState{};
    CurrentMovie = -1;
    MovieResumePosition = 0;
    ResetMovieSourceState();
}

}  // namespace velmora
