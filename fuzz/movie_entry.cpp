// Movie archives from a disc: the entry lookup with its 6-byte head and the
// first two windows. The first byte picks the movie number.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/format.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "media/movie_source.h"
#include "platform/headless/headless.h"

using namespace velmora;

namespace {

const std::string& Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    EngineState = 0;
    CopyText(DataFolder, sizeof DataFolder, Folder().c_str());
    const std::string path = Folder() + "/mall00.dat";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    GameFile file = kInvalidGameFile;
    if (OpenMovieEntry(platform::kNoWindow, static_cast<s32>(data[0] % 6) - 1, 0, &file) != 0) {
        // The windows hold what the entry has, never more.
        const MovieSourceSlot& s = MovieSourceSlots[0];
        if (s.length < 0 || s.end[0] > s.length || s.end[1] > s.length) abort();
        CloseGameFile(file);
    }
    ResetMovieSourceState();
    platform::SetBackend(nullptr);
    return 0;
}
