// Shift-JIS handling, the bounded formatter and the little-endian readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/format.h"
#include "base/le.h"
#include "base/sjis.h"

namespace velmora {
namespace {

// "表" is 95 5C in CP932: its trail byte is a backslash.
const char kHyou[] = "\x95\x5C";

TEST(Sjis, LeadBytesAreDecidedFromTheStart) {
    std::string s = std::string("a") + kHyou + "\\b";
    EXPECT_FALSE(SjisIsLeadAt(s.c_str(), 0));
    EXPECT_TRUE(SjisIsLeadAt(s.c_str(), 1));
    EXPECT_FALSE(SjisIsLeadAt(s.c_str(), 2));  // the trail byte 0x5C
    // Only the real backslash is found.
    EXPECT_EQ(SjisFindChar(s.c_str(), '\\'), s.c_str() + 3);
    EXPECT_EQ(SjisFindLastChar(s.c_str(), '\\'), s.c_str() + 3);
}

TEST(Sjis, SearchMatchesOnlyAtCharacterBoundaries) {
    // 82 73 is a double-byte character whose trail byte is 's'; "/s" must not match inside "\x2F" + ...
    std::string s = std::string("x\x82/s");  // lead 0x82 takes '/', then "s" stands alone
    EXPECT_EQ(SjisFind(s.c_str(), "/s"), nullptr);
    EXPECT_NE(SjisFind("run /s now", "/s"), nullptr);
    EXPECT_EQ(SjisFind("run /b", "/s"), nullptr);
}

TEST(Sjis, LoneLeadByteBeforeTerminatorIsOneCharacter) {
    const char s[] = "ab\x82";
    EXPECT_EQ(SjisCharLength(s + 2), 1u);
    EXPECT_EQ(SjisCutLength(s, 10), 3u);
}

TEST(Sjis, CutBacksOffToABoundary) {
    std::string s = std::string("ab") + kHyou + "c";
    EXPECT_EQ(SjisCutLength(s.c_str(), 2), 2u);
    EXPECT_EQ(SjisCutLength(s.c_str(), 3), 2u);  // would split the character
    EXPECT_EQ(SjisCutLength(s.c_str(), 4), 4u);
    EXPECT_EQ(SjisCutLength(s.c_str(), 100), 5u);
}

TEST(Sjis, CompareIgnoresAsciiCaseOnly) {
    EXPECT_EQ(SjisCompareNoCase("VELMORA", "velmora"), 0);
    EXPECT_NE(SjisCompareNoCase("velmora", "velmorb"), 0);
    // The trail byte of a double-byte character is not case-folded.
    EXPECT_NE(SjisCompareNoCase("\x82\x41", "\x82\x61"), 0);
}

TEST(Sjis, Cp932RoundTrip) {
    const char* utf8 = "致命的エラー　警告 ～ ①";
    std::string sjis = Utf8ToSjis(utf8);
    EXPECT_EQ(SjisToUtf8(sjis), utf8);
    // CP932, not plain Shift-JIS: the wave dash and circled digits convert.
    EXPECT_EQ(std::string(Utf8ToSjis("～")), "\x81\x60");
    EXPECT_EQ(std::string(Utf8ToSjis("①")), "\x87\x40");
    EXPECT_EQ(Utf8ToSjis("表"), kHyou);
}

TEST(Format, NeverOverrunsAndAlwaysTerminates) {
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(FormatText(buf, sizeof buf, "%s-%d", "abcdef", 12345), 7u);
    EXPECT_STREQ(buf, "abcdef-");
    // A cut that would split a double-byte character backs off.
    char small[4];
    std::string s = std::string("ab") + kHyou;
    FormatText(small, sizeof small, "%s", s.c_str());
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(FormatText(nullptr, 0, "%d", 1), 0u);
    char one[1] = {'X'};
    FormatText(one, 1, "abc");
    EXPECT_EQ(one[0], '\0');
}

TEST(Format, CopyTextIsBounded) {
    char buf[5];
    EXPECT_EQ(CopyText(buf, sizeof buf, "abcdefgh"), 4u);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(CopyText(buf, sizeof buf, nullptr), 0u);
    EXPECT_STREQ(buf, "");
}

TEST(LittleEndian, ReaderStopsAtTheEnd) {
    const u8 data[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.U32(), 0x04030201u);
    EXPECT_EQ(r.S16(), -1);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.U8(), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.U16(), 0);  // stays failed
    ByteReader cut(data, 3);
    EXPECT_EQ(cut.U32(), 0u);
    EXPECT_FALSE(cut.ok());
}

TEST(LittleEndian, WriterRefusesToOverrun) {
    u8 out[5] = {};
    ByteWriter w(out, 4);
    w.U16(0xBEEF);
    w.U16(0x1234);
    EXPECT_TRUE(w.ok());
    w.U8(9);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(ReadU32(out), 0x1234BEEFu);
}

}  // namespace
}  // namespace velmora
