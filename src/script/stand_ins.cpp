#include "script/stand_ins.h"

#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "platform/message_box.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "text/stand_ins.h"

namespace velmora {



s64 MovieResumePosition = 0;
MovieCall LatestMovieCall;
s32 PlayArchivedMovie(platform::Hwnd, s32 n, s32 volume, s64) {
    LatestMovieCall.count += 1;
    LatestMovieCall.movie = n;
    LatestMovieCall.path[0] = '\0';
    LatestMovieCall.volume = volume;
    return 0;
}
s32 PlayMovieFile(platform::Hwnd, const char* path, s32 volume, s64) {
    LatestMovieCall.count += 1;
    LatestMovieCall.movie = -1;
    CopyText(LatestMovieCall.path, sizeof LatestMovieCall.path, path);
    LatestMovieCall.volume = volume;
    return 0;
}



}  // namespace velmora
