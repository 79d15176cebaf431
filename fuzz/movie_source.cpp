// The movie memory source under any order of pointer moves and reads: every
// byte served must be the file's, and no window passes the stream.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "media/movie_source.h"
#include "platform/headless/headless.h"

using namespace velmora;

namespace {

constexpr u32 kStreamBytes = 5 * 1048576 + 4321;

const std::string& Folder() {
    // Runs once per process: the first call writes the archive and later inputs reuse it.
    static std::string folder = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        std::string f = made != nullptr ? made : "/tmp";
        // One archive holding one movie entry of known bytes.
        std::vector<u8> archive(4 + 4 + 6 + kStreamBytes);
        WriteU32(archive.data(), 1);
        WriteU32(archive.data() + 4, 6 + kStreamBytes);
        // Bytes 8 to 13, the entry's head, stay zero from the vector's fill. Each stream byte is
        // the top byte of a product that wraps at 32 bits (i = 1 gives 0x9E, i = 2 gives 0x3C), so
        // the check after a read can work out the expected value from the position alone.
        for (u32 i = 0; i < kStreamBytes; ++i) archive[14 + i] = static_cast<u8>(i * 2654435761u >> 24);
        if (FILE* out = std::fopen((f + "/mall00.dat").c_str(), "wb")) {
            std::fwrite(archive.data(), 1, archive.size(), out);
            std::fclose(out);
        }
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    EngineState = 0;
    CopyText(DataFolder, sizeof DataFolder, Folder().c_str());
    GameFile file = kInvalidGameFile;
    if (OpenMovieEntry(platform::kNoWindow, 0, 0, &file) == 0) abort();
    CMemStream* stream = CreateMemStream(platform::kNoWindow, 0, file);
    std::vector<u8> buffer;
    // Each 8 bytes: a position and a count, scaled to the stream.
    for (size_t at = 0; at + 8 <= size; at += 8) {
        // Gives 0 to kStreamBytes + 1, so the exact end and one past it are tried too.
        const s64 position = ReadU32(data + at) % (kStreamBytes + 2);
        // Zero up to one byte short of three windows, so one read can be longer than two windows.
        const u32 count = ReadU32(data + at + 4) % (3 * kMovieWindowBytes);
        if (stream->SetPointer(position) != kStreamOk) continue;
        buffer.assign(count, 0);
        u32 got = 0;
        if (stream->Read(buffer.data(), count, 1, &got) != kStreamOk) abort();
        // Compares just the bytes reported in got, so a read cut short at the end passes.
        for (u32 i = 0; i < got; ++i) {
            const u32 b = static_cast<u32>(position) + i;
            if (buffer[i] != static_cast<u8>(b * 2654435761u >> 24)) abort();
        }
        if (stream->WindowEnd(0) > stream->Length() || stream->WindowEnd(1) > stream->Length()) abort();
    }
    // The stream was created on this file, so it goes before the handle is closed.
    delete stream;
    CloseGameFile(file);
    ResetMovieSourceState();
    platform::SetBackend(nullptr);
    return 0;
}
