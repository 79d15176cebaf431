// The program entry: choose the real backend and run the game.
#include <cstdio>
#include <memory>
#include <string>

#include "frame/pump.h"
#include "base/sjis.h"
#include "frame/startup.h"
#include "platform/backend.h"
#include "platform/glyph_source.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    using namespace velmora;
    std::unique_ptr<platform::Backend> backend = platform::CreateSdlBackend();
    if (!backend) {
        std::fprintf(stderr, "velmora: cannot open the display\n");
        return 1;
    }
    platform::SetBackend(backend.get());
    std::unique_ptr<platform::GlyphSource> glyphs = platform::CreateFreeTypeGlyphSource();
    platform::SetGlyphSource(glyphs.get());
    RegisterOldWheelMessage();

    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    WinMain(Utf8ToSjis(command_line));
    platform::SetGlyphSource(nullptr);
    platform::SetBackend(nullptr);
    // A second copy and a normal end both leave quietly.
    return 0;
}
