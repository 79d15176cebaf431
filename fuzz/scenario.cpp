// Scenario blocks as they come from the archive: the input is up to four
// entries of a scenario archive, loaded from entry 0 and run for a bounded
// number of statements with the handlers that only record their calls, so
// jumps and calls between the scenarios are reached.
//
// Input: one byte n - 1 (n = 1 to 4, taken mod 4), then n - 1 little-endian
// 16-bit lengths of the first entries; the last entry is the rest.
#include <stdlib.h>

#include <algorithm>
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

// Every statement pumps one message. The budget ends with a timer that is due
// at once: timers come only when no posted message is left, and its quit
// then ends the run. (A quit posted up front would pass the pump's first,
// filtered look at the queue and end the run before any statement.)
constexpr int kStatementBudget = 2000;

void EndBudget(platform::Hwnd, u32, platform::uptr, u32) { platform::PostQuitMessage(0); }

const std::string& Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

// An archive of stored entries.
void WriteArchive(const std::vector<std::vector<u8>>& entries) {
    std::vector<u8> file(4 + 4 * entries.size());
    WriteU32(file.data(), static_cast<u32>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        WriteU32(file.data() + 4 + 4 * i, static_cast<u32>(entries[i].size() + 6));
    }
    for (const std::vector<u8>& e : entries) {
        u8 head[6];
        WriteU16(head, 0);
        WriteU32(head + 2, static_cast<u32>(e.size()));
        file.insert(file.end(), head, head + 6);
        file.insert(file.end(), e.begin(), e.end());
    }
    if (FILE* f = std::fopen((Folder() + "/sall.snl").c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
}

std::vector<std::vector<u8>> SplitEntries(const uint8_t* data, size_t size) {
    std::vector<std::vector<u8>> entries;
    if (size == 0) return {{}};
    size_t n = 1 + data[0] % 4;
    size_t pos = 1;
    std::vector<size_t> lengths;
    for (size_t i = 0; i + 1 < n; ++i) {
        size_t length = pos + 2 <= size ? ReadU16(data + pos) : 0;
        pos = std::min(size, pos + 2);
        lengths.push_back(length);
    }
    for (size_t length : lengths) {
        length = std::min(length, size - pos);
        entries.emplace_back(data + pos, data + pos + length);
        pos += length;
    }
    entries.emplace_back(data + pos, data + size);
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each clock read moves the clock, so the budget's timer comes due.
    platform::HeadlessBackend::Options options;
    options.read_quantum = 1;
    platform::HeadlessBackend backend(options);
    platform::ResetPlatform();
    platform::SetBackend(&backend);
    ResetFrameState();
    ResetScriptState();
    CopyText(DataFolder, sizeof DataFolder, Folder().c_str());
    WriteArchive(SplitEntries(data, size));

    for (int i = 0; i < kStatementBudget; ++i) platform::PostMessage(platform::kNoWindow, platform::WM_NULL, 0, 0);
    platform::SetTimer(platform::kNoWindow, 1, 0, &EndBudget);
    if (LoadScenario(platform::kNoWindow, 0, 0) != 0) RunScript(platform::kNoWindow, 0);

    ResetScriptState();
    ResetFrameState();
    platform::ResetPlatform();
    platform::SetBackend(nullptr);
    return 0;
}
