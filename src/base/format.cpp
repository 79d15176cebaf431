#include "base/format.h"

#include <cstdio>
#include <cstring>

#include "base/sjis.h"

namespace velmora {

size_t FormatTextV(char* buffer, size_t size, const char* format, va_list args) {
    if (buffer == nullptr || size == 0) return 0;
    int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    if (static_cast<size_t>(n) >= size) {
        // vsnprintf cut at a byte; back off so no lead byte is left without
        // the trail byte that followed it in the full text.
        size_t limit = size - 1;
        size_t i = 0;
        while (i < limit) {
            size_t n = IsSjisLeadByte(static_cast<u8>(buffer[i])) ? 2 : 1;
            if (i + n > limit) break;
            i += n;
        }
        buffer[i] = '\0';
        return i;
    }
    return static_cast<size_t>(n);
}

size_t FormatText(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = FormatTextV(buffer, size, format, args);
    va_end(args);
    return n;
}

size_t CopyText(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return 0;
    if (text == nullptr) text = "";
    size_t len = SjisCutLength(text, size - 1);
    std::memmove(buffer, text, len);
    buffer[len] = '\0';
    return len;
}

}  // namespace velmora
