// The program entry: choose the real backend and run the game.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/sjis.h"
#include "frame/pump.h"
#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/glyph_source.h"
#include "platform/movie_service.h"
#include "platform/sdl/ffmpeg_movie.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Closing the terminal or logging out ends the game as a request to end
// does: the backend turns SIGTERM into a quit, and the quit writes the
// system save on its way out.
void EndOnHangup(int) { ::raise(SIGTERM); }

void ForwardHangup() {
    struct sigaction old {};
    if (::sigaction(SIGHUP, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;  // nohup keeps running
    struct sigaction forward {};
    forward.sa_handler = EndOnHangup;
    sigemptyset(&forward.sa_mask);
    ::sigaction(SIGHUP, &forward, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    std::unique_ptr<platform::Backend> backend = platform::CreateSdlBackend();
    if (!backend) {
        std::fprintf(stderr, "velmora: cannot open the display\n");
        return 1;
    }
    platform::SetBackend(backend.get());
    ForwardHangup();
    std::unique_ptr<platform::GlyphSource> glyphs = platform::CreateFreeTypeGlyphSource();
    platform::SetGlyphSource(glyphs.get());
    platform::SetMovieDecoderFactory(platform::CreateFfmpegMovieDecoder);
    RegisterOldWheelMessage();

    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    WinMain(Utf8ToSjis(command_line));
    platform::SetGlyphSource(nullptr);
    platform::SetBackend(nullptr);
    // A second copy and a normal end leave with 0; a start-up that could not
    // go on or a fatal error with 1.
    return ExitStatus;
}
