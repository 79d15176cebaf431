// The one bounded formatter: every formatted text of the engine goes through
// it. It never writes past `size` bytes and always terminates the buffer
// (when size > 0). A cut falls on a Shift-JIS character boundary.
#pragma once
#include <cstdarg>

#include "base/types.h"

namespace velmora {

// Returns the length written (without the terminating zero).
size_t FormatText(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t FormatTextV(char* buffer, size_t size, const char* format, va_list args);

// Bounded copy with the same guarantees.
size_t CopyText(char* buffer, size_t size, const char* text);

template <size_t N>
size_t FormatText(char (&buffer)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));

template <size_t N>
size_t FormatText(char (&buffer)[N], const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = FormatTextV(buffer, N, format, args);
    va_end(args);
    return n;
}

}  // namespace velmora
