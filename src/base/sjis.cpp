/*
 * Searches, cuts, compares and converts CP932 text. The scanning functions step through a string
 * by SjisCharLength, so a trail byte is passed together with its lead byte and is not taken for a
 * character of its own. The conversions share one iconv loop, Convert, which enlarges its output
 * as needed and can report whether a byte had to be replaced.
 */
#include "base/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace velmora {

bool SjisIsLeadAt(const char* s, size_t index) {
    size_t i = 0;
    while (s[i] != '\0') {
        size_t n = SjisCharLength(s + i);
        if (i == index) return n == 2;
        if (i + n > index) return false;  // index is a trail byte
        i += n;
    }
    return false;
}

const char* SjisFind(const char* s, const char* needle) {
    size_t len = std::strlen(needle);
    if (len == 0) return s;
    for (const char* p = s; *p != '\0'; p += SjisCharLength(p)) {
        // Tried on character boundaries alone: a search for a backslash, 0x5C, does not hit the
        // second byte of 0x95 0x5C.
        if (std::strncmp(p, needle, len) == 0) return p;
    }
    return nullptr;
}

const char* SjisFindChar(const char* s, char c) {
    for (const char* p = s; *p != '\0';) {
        size_t n = SjisCharLength(p);
        if (n == 1 && *p == c) return p;
        p += n;
    }
    return nullptr;
}

const char* SjisFindLastChar(const char* s, char c) {
    const char* last = nullptr;
    for (const char* p = s; *p != '\0';) {
        size_t n = SjisCharLength(p);
        if (n == 1 && *p == c) last = p;
        p += n;
    }
    return last;
}

size_t SjisCutLength(const char* s, size_t limit) {
    size_t i = 0;
    while (s[i] != '\0') {
        size_t n = SjisCharLength(s + i);
        // With two double-byte characters, limit 4 takes both; with limit 3 the second would end
        // at 4, so the result is 2.
        if (i + n > limit) break;
        i += n;
    }
    return i;
}

int SjisCompareNoCase(const char* a, const char* b) {
    auto lower = [](u8 c) { return (c >= 'A' && c <= 'Z') ? static_cast<u8>(c + 32) : c; };
    while (*a != '\0' && *b != '\0') {
        size_t na = SjisCharLength(a);
        size_t nb = SjisCharLength(b);
        // Characters of different width are ordered by their first bytes alone.
        if (na != nb) return static_cast<u8>(*a) - static_cast<u8>(*b);
        if (na == 2) {
            int d = std::memcmp(a, b, 2);
            if (d != 0) return d;
        } else {
            int d = lower(static_cast<u8>(*a)) - lower(static_cast<u8>(*b));
            if (d != 0) return d;
        }
        a += na;
        b += nb;
    }
    // At least one string has ended here, so a string that is a prefix of the other sorts first,
    // and two ended strings give 0.
    return static_cast<u8>(*a) - static_cast<u8>(*b);
}

namespace {

std::string Convert(const char* to, const char* from, std::string_view in, bool* lossless = nullptr) {
    if (lossless != nullptr) *lossless = true;
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // Without a converter the input comes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.resize(in.size() * 4 + 4);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    while (src_left > 0) {
        size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // The resize may move the storage, so the write position is kept as an offset and dst
            // is rebuilt from it.
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dst_left = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: an unconvertible or cut sequence; replace one byte.
        if (dst_left == 0) {
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dst_left = out.size() - used;
        }
        if (lossless != nullptr) *lossless = false;
        *dst++ = '?';
        --dst_left;
        // One character can take several rounds: a four-byte UTF-8 character without a CP932 form
        // gives four question marks, as its continuation bytes cannot start a sequence either.
        ++src;
        --src_left;
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis); }
std::string Utf8ToSjis(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8); }

bool Utf8ToSjisExact(std::string_view utf8, std::string* out) {
    bool lossless = true;
    std::string s = Convert("CP932", "UTF-8", utf8, &lossless);
    if (lossless) *out = std::move(s);
    return lossless;
}

}  // namespace velmora
