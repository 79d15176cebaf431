// Shift-JIS (CP932) text. All text inside the engine is CP932 bytes; UTF-8
// appears only at the platform boundary. Whether a byte is a lead byte is
// decided by parsing from the start of the string, and every scan stops at the
// terminating zero, also right after a lead byte.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

namespace velmora {

// True for the byte values that can start a double-byte character. Only for
// use while walking a string from its start.
constexpr bool IsSjisLeadByte(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length in bytes (1 or 2) of the character at p; a lead byte followed by the
// terminating zero counts as one byte. 0 at the terminator.
inline size_t SjisCharLength(const char* p) {
    u8 c = static_cast<u8>(*p);
    if (c == 0) return 0;
    if (IsSjisLeadByte(c) && p[1] != '\0') return 2;
    return 1;
}

// True when byte `index` of `s` starts a double-byte character (parsing from
// the start; index must lie within the string).
bool SjisIsLeadAt(const char* s, size_t index);

// First occurrence of `needle` in `s` that starts on a character boundary, or
// nullptr. Case-sensitive.
const char* SjisFind(const char* s, const char* needle);
// First single-byte character `c` in `s` (never a trail byte), or nullptr.
const char* SjisFindChar(const char* s, char c);
// Last single-byte character `c` in `s`, or nullptr.
const char* SjisFindLastChar(const char* s, char c);

// The longest prefix of `s` of at most `limit` bytes that ends on a character
// boundary (and before the terminator).
size_t SjisCutLength(const char* s, size_t limit);

// Compares ignoring the case of single-byte ASCII letters; double-byte
// characters compare exactly. Returns <0, 0, >0.
int SjisCompareNoCase(const char* a, const char* b);

// CP932 <-> UTF-8 through iconv "CP932". Bytes that do not convert become '?'.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
// The same only when every character has a CP932 form; false (and `out`
// untouched) otherwise.
bool Utf8ToSjisExact(std::string_view utf8, std::string* out);

}  // namespace velmora
