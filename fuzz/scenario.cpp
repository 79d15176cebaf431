// Scenario blocks as they come from the archive: the input is entry 0 of a
// scenario archive, loaded and run for a bounded number of statements with
// the handlers that only record their calls.
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "frame/frame_state.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/script_state.h"

using namespace velmora;

namespace {

// Every statement pumps one message; the quit after them ends the run.
constexpr int kStatementBudget = 2000;

const std::string& Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

// An archive of one stored entry.
void WriteArchive(const uint8_t* data, size_t size) {
    std::vector<u8> file(4 + 4 + 6);
    WriteU32(file.data(), 1);
    WriteU32(file.data() + 4, static_cast<u32>(size + 6));
    WriteU16(file.data() + 8, 0);
    WriteU32(file.data() + 10, static_cast<u32>(size));
    file.insert(file.end(), data, data + size);
    if (FILE* f = std::fopen((Folder() + "/sall.snl").c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::HeadlessBackend backend;
    platform::ResetPlatform();
    platform::SetBackend(&backend);
    ResetFrameState();
    ResetScriptState();
    CopyText(DataFolder, sizeof DataFolder, Folder().c_str());
    WriteArchive(data, size);

    for (int i = 0; i < kStatementBudget; ++i) platform::PostMessage(platform::kNoWindow, platform::WM_NULL, 0, 0);
    platform::PostQuitMessage(0);
    if (LoadScenario(platform::kNoWindow, 0, 0) != 0) RunScript(platform::kNoWindow, 0);

    ResetScriptState();
    ResetFrameState();
    platform::ResetPlatform();
    platform::SetBackend(nullptr);
    return 0;
}
