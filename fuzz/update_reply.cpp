// The update check's reply as a server may send it: the first 1000 bytes are
// split into three lines, which must be line-end free copies of the reply's
// own bytes; and the numbers of the comparison must read as the C library
// reads them (strtoll for the whole number, strtod for a decimal one).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/sjis.h"
#include "frame/update_check.h"

using namespace velmora;

namespace {

void CheckNumbers(const char* text) {
    if (ParseWholeNumber(text) != std::strtoll(text, nullptr, 10)) std::abort();
    // strtod also reads hexadecimal, infinities and NaN, which are no version.
    if (std::strpbrk(text, "xXiInN") != nullptr) return;
    const double ours = ParseDecimalNumber(text);
    const double theirs = std::strtod(text, nullptr);
    if (ours != theirs) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char reply[kVersionReplyBytes + 1] = {};
    std::memcpy(reply, data, size < kVersionReplyBytes ? size : kVersionReplyBytes);
    CheckNumbers(reply);

    char* lines[3] = {nullptr, nullptr, nullptr};
    const s32 split = SplitThreeLines(0, reply, &lines[0], &lines[1], &lines[2]);
    size_t total = 0;
    for (char* line : lines) {
        if (line == nullptr) continue;
        const size_t n = std::strlen(line);
        total += n;
        // A copy of the reply's bytes with no line end on a character.
        if (std::strstr(reply, line) == nullptr) std::abort();
        if (SjisFindChar(line, '\r') != nullptr || SjisFindChar(line, '\n') != nullptr) std::abort();
        CheckNumbers(line);
    }
    if (total > std::strlen(reply)) std::abort();
    if (split == 1 && (lines[0] == nullptr || lines[1] == nullptr || lines[2] == nullptr)) std::abort();
    for (char* line : lines) std::free(line);
    return 0;
}
