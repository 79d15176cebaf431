// Movie playback: movies of the movie archives (four to a file) play through
// the platform's filter graph, read in place by the memory source or, with
// the machine setting "playfailure", from a file extracted to a private
// temporary folder; in a child video window of the main window.
#pragma once
#include <string>

#include "base/types.h"
#include "frame/files.h"
#include "platform/movie_service.h"
#include "platform/win_defs.h"

namespace velmora {

class CMemStream;
class CMemReader;

// The archive file ("mall%02d.dat" with n / 4) and entry (n mod 4) of movie n.
struct MovieArchive {
    s32 file = 0;
    s32 entry = 0;
};
MovieArchive MovieArchiveOf(s32 n);

struct MoviePlayerState {
    s32 initialised = 0;
    u32 playFailure = 0;
    // The graph; its control, event, seeking and video-window parts are this
    // one object, and `videoWindow` says whether the video part was taken.
    platform::FilterGraph* graph = nullptr;
    bool videoWindow = false;
    s32 moviePlaying = 0;
    s32 movieRunState = 0;  // 2 running, 1 paused, 0 none
    CMemStream* stream = nullptr;
    CMemReader* reader = nullptr;
    GameFile archiveHandle = kInvalidGameFile;
    platform::Hwnd movieVideoWindow = platform::kNoWindow;
    platform::WndProc previousVideoProc = nullptr;
    std::string tempFolder;    // CP932, without a trailing separator
    std::string lastMovieFile; // CP932, empty for none
};
extern MoviePlayerState MoviePlayer;

// The archived movie playing (-1 none) and its start position (100 ns).
extern s32 CurrentMovie;
extern s64 MovieResumePosition;

s32 InitMovieSystem();
void ExitMovieSystem();
s32 PlayArchivedMovie(platform::Hwnd hwnd, s32 n, s32 volume, s64 position);
s32 PlayMovieFile(platform::Hwnd hwnd, const char* path, s32 volume, s64 position);
void StopMovie();
s32 ExtractMovieToFile(platform::Hwnd hwnd, const char* path, s32 n);
// volume: a percentage.
void SetMovieVolume(s32 volume);
void SeekMovie(s64 position);
s64 GetMoviePosition();
void ToggleMoviePause();
void HandleMovieEvents();
platform::sptr VideoWindowProc(platform::Hwnd hwnd, u32 message, platform::uptr wparam, platform::sptr lparam);
s32 IsMoviePlaying();
s32 GetMovieRunState();

// Stops a movie and forgets the player's state (tests; the temporary folder
// is left to ExitMovieSystem).
void ResetMovieState();

}  // namespace velmora
