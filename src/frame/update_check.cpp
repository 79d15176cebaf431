/*
 * Fetches a small text over HTTP, cuts out its first three lines and decides from them whether a
 * release newer than GameVersionLabel is offered. CheckForUpdate drives the steps:
 * DownloadVersionFile builds the address, fetches the reply and hands it to SplitThreeLines, and
 * IsNewerVersion then judges the copies. A step that ends the check goes through Refuse, which
 * resets the cursor, shows a notice and yields the 0 that the step returns. The copied lines
 * belong to CheckForUpdate, which frees them whether or not the check succeeded.
 */
#include "frame/update_check.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/system_info.h"
#include "platform/http.h"

#ifndef VELMORA_DOWNLOAD_BASE_URL
#define VELMORA_DOWNLOAD_BASE_URL ""
#endif

namespace velmora {

// sizeof counts the terminator, so 259 characters exactly fill the array below.
static_assert(sizeof(VELMORA_DOWNLOAD_BASE_URL) <= 260, "the download folder's URL has at most 259 characters");

char DownloadBaseUrl[260] = VELMORA_DOWNLOAD_BASE_URL;

namespace {

constexpr s32 kNoticeNoUpdate = 0;
constexpr s32 kNoticeNoConnection = 3;
constexpr s32 kNoticeDownloadFailed = 4;
// Applies to the folder and the file name together, not to the folder alone.
constexpr size_t kMaxUrlLength = 259;

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Gives whichever of the two line end characters comes first, or null when the text has neither.
const char* LineEnd(const char* p) {
    const char* cr = SjisFindChar(p, '\r');
    const char* lf = SjisFindChar(p, '\n');
    if (cr == nullptr) return lf;
    if (lf == nullptr) return cr;
    return cr < lf ? cr : lf;
}

// A block holding [start, end) and a terminator; nullptr when none was had.
char* CopyLine(platform::Hwnd hwnd, const char* start, const char* end) {
    const size_t length = static_cast<size_t>(end - start);
    char* block = static_cast<char*>(AllocOrDie(hwnd, length + 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block, start, length);
    block[length] = '\0';
    return block;
}

s32 Refuse(platform::Hwnd hwnd, s32 notice) {
    UpdateCursor(hwnd, platform::kNoCursor);
    ShowNotice(hwnd, notice);
    return 0;
}

}  // namespace

// Reading stops at the first character that is not a digit, and a text without digits gives 0.
s64 ParseWholeNumber(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Counted towards the limit on the side of the sign, so the lowest value
    // is reached exactly.
    constexpr u64 kMaxPositive = static_cast<u64>(std::numeric_limits<s64>::max());
    const u64 limit = negative ? kMaxPositive + 1 : kMaxPositive;
    u64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const u32 digit = static_cast<u32>(*p - '0');
        // The test comes before the multiplication, so nothing overflows. For a positive number,
        // 922337203685477580 followed by 7 still fits exactly, while a following 8 goes to the
        // limit. Once there, further digits leave it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (!negative) return static_cast<s64>(value);
    // The magnitude of the lowest value does not fit in s64, so it is returned directly instead of
    // being negated.
    return value == kMaxPositive + 1 ? std::numeric_limits<s64>::min() : -static_cast<s64>(value);
}

double ParseDecimalNumber(const char* text) {
    // Only the decimal form is a version: the span is found here, and the C
    // locale's reading of it (with its overflow rule) gives the value.
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    // Digits on either side of the point are enough: "5." and ".5" are numbers, a lone "." is not.
    bool any = p > digits;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (*p >= '0' && *p <= '9') ++p;
        any = any || p > fraction;
    }
    if (!any) return 0.0;
    if (*p == 'e' || *p == 'E') {
        // The exponent joins the span only when a digit follows, so "1.5e" reads as 1.5.
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // Cutting the span out keeps strtod_l from seeing forms it would otherwise accept, such as
    // hexadecimal: "0x10" is cut to "0".
    const std::string span(start, p);
    return strtod_l(span.c_str(), nullptr, c_locale);
}

s32 SplitThreeLines(platform::Hwnd hwnd, const char* text, char** line1, char** line2, char** line3) {
    if (text == nullptr) return 0;
    char** outs[3] = {line1, line2, line3};
    const char* start = text;
    for (s32 i = 0; i < 3; ++i) {
        if (i > 0) {
            // Any run of line ends between lines is skipped.
            while (*start == '\r' || *start == '\n') ++start;
            if (*start == '\0') return 0;
        }
        // The third line needs a line end too: "a\nb\nc" fails after two copies, and those two
        // stay with the caller.
        const char* end = LineEnd(start);
        if (end == nullptr) return 0;
        *outs[i] = CopyLine(hwnd, start, end);
        if (*outs[i] == nullptr) return 0;
        start = end;
    }
    return 1;
}

s32 IsNewerVersion(platform::Hwnd hwnd, const char* line1, const char* line2, const char* line3, const char* label) {
    const bool newer = ParseWholeNumber(line3) > 0 && SjisFind(line1, "dtl") != nullptr &&
                       ParseDecimalNumber(line2) > ParseDecimalNumber(label);
    if (newer) return 1;
    return Refuse(hwnd, kNoticeNoUpdate);
}

s32 DownloadVersionFile(platform::Hwnd hwnd, const char* name, char** line1, char** line2, char** line3) {
    // One byte more than is read, so the reply is always terminated.
    char reply_text[kVersionReplyBytes + 1] = {};
    // No separator is put between the folder and the name, so the folder text must bring its own.
    const std::string url = std::string(DownloadBaseUrl) + name;
    platform::HttpReply reply;
    // Without a server named there is nothing to fetch from.
    const bool fetched = DownloadBaseUrl[0] != '\0' && url.size() <= kMaxUrlLength &&
                         platform::HttpGet(url, kUpdateUserAgent, kVersionReplyBytes, &reply);
    if (!fetched) return Refuse(hwnd, kNoticeDownloadFailed);
    std::memcpy(reply_text, reply.body.data(), std::min(reply.body.size(), kVersionReplyBytes));
    // A reply that arrived but lacks three ended lines is reported as no update, not as a failed
    // download.
    if (SplitThreeLines(hwnd, reply_text, line1, line2, line3) == 0) return Refuse(hwnd, kNoticeNoUpdate);
    return 1;
}

s32 CheckForUpdate(platform::Hwnd hwnd) {
    UpdateCursor(hwnd, 1);
    if (!platform::InternetAttemptConnect()) return Refuse(hwnd, kNoticeNoConnection);
    // Null at the start, because the split can stop after any line and the loop below passes all
    // three to FreeMem.
    char* lines[3] = {nullptr, nullptr, nullptr};
    s32 result = 0;
    if (DownloadVersionFile(hwnd, kVersionFile, &lines[0], &lines[1], &lines[2]) == 1 &&
        IsNewerVersion(hwnd, lines[0], lines[1], lines[2], GameVersionLabel) == 1) {
        result = 1;
    }
    for (char* line : lines) FreeMem(hwnd, line);
    UpdateCursor(hwnd, platform::kNoCursor);
    return result;
}

void ResetUpdateCheckState() { CopyText(DownloadBaseUrl, sizeof DownloadBaseUrl, VELMORA_DOWNLOAD_BASE_URL); }

}  // namespace velmora
