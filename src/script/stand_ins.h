// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/save_pages.h"  // kSlotsPerPage
#include "script/system_save.h"
#include "script/variables.h"
#include "script/waits.h"

namespace velmora {



// The sound, movie and system commands' callees of modules not written yet.
// movie playback: the start of the archived movie in 100 ns units; the
// players start nothing (0) and keep the latest call for their callers' tests
extern s64 MovieResumePosition;
struct MovieCall {
    s32 count = 0;
    s32 movie = -1;       // PlayArchivedMovie's number
    char path[4096] = {};  // PlayMovieFile's path
    s32 volume = 0;
};
extern MovieCall LatestMovieCall;
s32 PlayArchivedMovie(platform::Hwnd hwnd, s32 n, s32 volume, s64 position);
s32 PlayMovieFile(platform::Hwnd hwnd, const char* path, s32 volume, s64 position);



}  // namespace velmora
