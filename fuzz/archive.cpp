// Archive files as they come from a disc: the container lookup, the entry
// decoder, the picture entries and the help texts over arbitrary bytes. The
// first two bytes pick the entry to look up (little-endian, minus one, so -1
// and numbers far beyond the first few are reached).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/format.h"
#include "base/le.h"
#include "frame/archive.h"
#include "frame/files.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/image.h"
#include "graphics/image_pool.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"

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

void WriteNative(const std::string& path, const u8* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // A fresh backend per input, so the record of boxes does not pile up.
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    s32 entry = static_cast<s32>(ReadU16(data)) - 1;
    const u8* body = data + 2;
    size_t body_size = size - 2;

    // The raw bytes as one entry.
    EngineState = 0;
    u8* out = nullptr;
    u32 length = 0;
    DecodeArchiveEntry(platform::kNoWindow, &out, &length, body, static_cast<u32>(body_size));
    std::free(out);

    // The raw bytes as a whole archive file: an entry of any kind, a picture
    // entry, and the help archive's text.
    const std::string path = Folder() + "/fuzz.dat";
    WriteNative(path, body, body_size);
    WriteNative(Folder() + "/thelp.dat", body, body_size);
    CopyText(DataFolder, sizeof DataFolder, platform::EnginePathFromNative(Folder()).c_str());
    const std::string engine_path = platform::EnginePathFromNative(path);

    EngineState = 0;
    out = nullptr;
    LoadArchiveEntry(platform::kNoWindow, &out, &length, engine_path.c_str(), entry);
    std::free(out);

    EngineState = 0;
    Image image;
    if (LoadArchiveImage(platform::kNoWindow, &image, engine_path.c_str(), entry) != 0) ReleaseImage(&image);

    EngineState = 0;
    char help[kHelpTextSize + 1];
    help[kHelpTextSize] = '\x7F';
    LoadHelpText(platform::kNoWindow, entry, help);
    if (help[kHelpTextSize] != '\x7F') std::abort();  // written past its room

    // The pool keeps every buffer it ever made; large pictures would pile up.
    FreeAllImages();
    FreeArchiveBuffers(platform::kNoWindow);
    platform::SetBackend(nullptr);
    return 0;
}
