// The system save file as it may be found in the save folder: the loader over
// arbitrary bytes, then a write and a second load, which must give the same
// file again. The first byte picks the file and how the disc behaves:
//   bit 0  the bytes as they are, or laid over a file of the right size (the
//          settings record first, then the words and read marks) so that
//          the fields themselves are reached
//   bit 1  no file at all
//   bit 2  the file cannot be opened for reading; bit 3 its reads fail
//   bit 4  writes fail (a full disc)
// A failed write must leave the file that was there as it was.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/files.h"
#include "frame/settings.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "script/system_save.h"

using namespace velmora;

namespace {

// A plain array, so it outlives every exit handler.
char g_folder[64];

void RemoveFolder() {
    std::remove((std::string(g_folder) + "/SAVE00.DAT").c_str());
    std::remove((std::string(g_folder) + "/SAVE00.DAT.tmp").c_str());
    std::remove((std::string(g_folder) + "/SAVE00.BAK").c_str());
    ::rmdir(g_folder);
}

std::string Folder() {
    if (g_folder[0] == '\0') {
        std::strcpy(g_folder, "/tmp/velmora-fuzz-XXXXXX");
        if (::mkdtemp(g_folder) == nullptr) std::abort();
        std::atexit(RemoveFolder);
    }
    return g_folder;
}

std::string SavePath() { return Folder() + "/SAVE00.DAT"; }

std::vector<u8> ReadSave() {
    std::vector<u8> bytes(kSystemSaveSize + 1);
    size_t got = 0;
    if (FILE* f = std::fopen(SavePath().c_str(), "rb")) {
        got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A fresh backend per input, so the record of boxes does not pile up.
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    CopyText(SaveFolder, sizeof SaveFolder, platform::EnginePathFromNative(Folder()).c_str());

    const u8* body = data + 1;
    size_t body_size = size - 1;
    std::vector<u8> file;
    if ((data[0] & 1) != 0) {
        file.assign(kSystemSaveSize, 0);
        size_t record = std::min<size_t>(body_size, kConfigRecordSize);
        std::memcpy(&file[kSystemBlockSize], body, record);
        std::memcpy(&file[0], body + record, std::min<size_t>(body_size - record, kSystemBlockSize));
    } else {
        file.assign(body, body + body_size);
    }
    std::remove(SavePath().c_str());
    if ((data[0] & 2) == 0) {
        if (FILE* f = std::fopen(SavePath().c_str(), "wb")) {
            std::fwrite(file.data(), 1, file.size(), f);
            std::fclose(f);
        }
    }

    u32 read_failures = ((data[0] & 4) != 0 ? kFailOpenRead : 0) | ((data[0] & 8) != 0 ? kFailRead : 0);
    bool writes_fail = (data[0] & 16) != 0;
    SetFileFailuresForTest(read_failures);
    LoadSystemSave(platform::kNoWindow);
    SetFileFailuresForTest(writes_fail ? kFailWrite : 0);
    const std::vector<u8> before = ReadSave();
    s32 written = WriteSystemSave(platform::kNoWindow);
    SetFileFailuresForTest(0);
    if (writes_fail) {
        if (written != 0 || ReadSave() != before) std::abort();
    } else if (written != 0 && read_failures == 0) {
        std::vector<u8> first = ReadSave();
        if (first.size() != kSystemSaveSize) std::abort();
        LoadSystemSave(platform::kNoWindow);
        WriteSystemSave(platform::kNoWindow);
        std::vector<u8> second = ReadSave();
        if (second.size() != first.size() || std::memcmp(second.data(), first.data(), first.size()) != 0) std::abort();
    }
    ResetSystemSaveState();
    platform::SetBackend(nullptr);
    return 0;
}
