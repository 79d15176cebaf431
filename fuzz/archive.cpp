// Archive files as they come from a disc: the container lookup and the entry
// decoder over arbitrary bytes. The first byte picks the entry to look up.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/archive.h"
#include "frame/files.h"
#include "frame/pump.h"
#include "platform/headless/headless.h"
#include "platform/backend.h"

using namespace velmora;

namespace {

std::string ArchivePath() {
    static std::string path = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* folder = ::mkdtemp(tmpl);
        return std::string(folder != nullptr ? folder : "/tmp") + "/fuzz.dat";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A fresh backend per input, so the record of boxes does not pile up.
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    s32 entry = static_cast<s32>(data[0] % 16) - 1;
    const u8* body = data + 1;
    size_t body_size = size - 1;

    // The raw bytes as one entry.
    EngineState = 0;
    u8* out = nullptr;
    u32 length = 0;
    DecodeArchiveEntry(platform::kNoWindow, &out, &length, body, static_cast<u32>(body_size));
    std::free(out);

    // The raw bytes as a whole archive file.
    const std::string& path = ArchivePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(body, 1, body_size, f);
        std::fclose(f);
    }
    EngineState = 0;
    out = nullptr;
    LoadArchiveEntry(platform::kNoWindow, &out, &length, path.c_str(), entry);
    std::free(out);
    platform::SetBackend(nullptr);
    return 0;
}
