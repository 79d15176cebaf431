// A save page as it may be found in the save folder: the slot list read over
// arbitrary bytes, then a load of one slot from the same bytes. The first
// byte picks the slot (0 to 11, two of them outside the page) and whether
// the rest is laid over a page whose slot header says "used", so that the
// snapshot checks are reached. A refused slot must leave the game as it was.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "script/script_state.h"
#include "script/variables.h"

using namespace velmora;

namespace {

// A plain array, so it outlives every exit handler.
char g_folder[64];

void RemoveFolder() {
    std::remove((std::string(g_folder) + "/SAVE01.DAT").c_str());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    ResetScriptState();
    EngineState = 0;
    CopyText(SaveFolder, sizeof SaveFolder, Folder().c_str());
    CopyText(DataFolder, sizeof DataFolder, Folder().c_str());

    const s32 slot = static_cast<s32>(data[0] % 12) - 1;
    std::vector<u8> page(data + 1, data + size);
    if ((data[0] & 0x80) != 0 && slot >= 0 && slot < kSlotsPerPage) {
        // The input becomes the slot's snapshot under a used header.
        std::vector<u8> laid(kSavePageFileSize, 0xFF);
        WriteS32(&laid[static_cast<size_t>(slot) * kSlotHeaderSize], 0);
        std::copy_n(page.begin(), std::min<size_t>(page.size(), kGameSnapshotSize),
                    laid.begin() + kPageSnapshotsOffset + static_cast<size_t>(slot) * kGameSnapshotSize);
        page.swap(laid);
    }
    if (FILE* f = std::fopen((Folder() + "/SAVE01.DAT").c_str(), "wb")) {
        std::fwrite(page.data(), 1, page.size(), f);
        std::fclose(f);
    }
    ReadSavePage(platform::kNoWindow, 0, 0);

    // Only a snapshot whose indices check is applied; the rest refuse
    // without touching the game. (No scenarios are installed, so an
    // accepted snapshot would only reach the disc prompt.)
    std::vector<u8> padded(kSavePageFileSize, 0xFF);
    std::copy_n(page.begin(), std::min(page.size(), padded.size()), padded.begin());
    const bool accepted = slot >= 0 && slot < kSlotsPerPage &&
                          CheckSnapshot(padded.data() + kPageSnapshotsOffset + slot * kGameSnapshotSize);
    if (!accepted) {
        VariableWords[3] = 0x5A5A;
        if (LoadSlotFromFile(platform::kNoWindow, slot, padded.data(), padded.size(), "SAVE01.DAT") != 0 ||
            VariableWords[3] != 0x5A5A) {
            std::abort();
        }
    }
    ResetScriptState();
    platform::SetBackend(nullptr);
    return 0;
}
