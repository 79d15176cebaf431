// The name field's editing rules and the soft keyboard's grids: the reading
// groups in JIS X 0208 rows, their Shift-JIS form, and a field that never
// passes nine full-width characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/sjis.h"
#include "text/name_entry.h"

namespace velmora {
namespace {

std::string J(const char* utf8) { return Utf8ToSjis(utf8); }

TEST(NameField, TenthCharacterReplacesTheNinth) {
    char name[kPlayerNameSize] = {};
    const std::string a = J("あ"), i = J("い");
    for (s32 n = 0; n < 9; ++n) ASSERT_EQ(AddNameCharacter(name, a.c_str()), 1);
    EXPECT_EQ(std::strlen(name), 18u);
    ASSERT_EQ(AddNameCharacter(name, i.c_str()), 1);
    std::string expect;
    for (s32 n = 0; n < 8; ++n) expect += a;
    EXPECT_EQ(std::string(name), expect + i);
    // An empty cell adds nothing.
    EXPECT_EQ(AddNameCharacter(name, J("　").c_str()), 0);
    EXPECT_EQ(std::string(name), expect + i);
}

TEST(NameField, DeleteTakesTheLastCharacterAsParsed) {
    // A name from the registry may end in half-width characters.
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{J("あい"), J("あ")}, Case{J("あb"), J("あ")}, Case{"x", ""}, Case{"", ""},
                          // "ソ" ends in the byte 0x5C: still one character.
                          Case{J("aソ"), "a"}}) {
        char name[kPlayerNameSize] = {};
        std::memcpy(name, c.in.data(), c.in.size());
        RemoveNameCharacter(name);
        EXPECT_EQ(std::string(name), c.out) << c.in;
    }
    // Seventeen half-width bytes: a full-width character fits only after the
    // last byte goes, and the field keeps its zero.
    char name[kPlayerNameSize] = {};
    std::memset(name, 'q', 17);
    ASSERT_EQ(AddNameCharacter(name, J("う").c_str()), 1);
    EXPECT_EQ(std::string(name), std::string(16, 'q') + J("う"));
}

TEST(ReadingGroups, KanjiRunThroughJisRowsAndEndWithTheGroup) {
    // ぬ is reading cell (2, 1) and has one kanji.
    const s32 nu = ReadingGroupAt(2, 1);
    ASSERT_EQ(nu, 22);
    EXPECT_EQ(ReadingGroupKanji(nu, 0, 0), 0x4728);
    EXPECT_EQ(ReadingGroupKanji(nu, 1, 0), 0);
    // い runs on from 0x307E to the next row's 0x3121.
    const s32 i = ReadingGroupAt(1, 0);
    ASSERT_EQ(i, 1);
    EXPECT_EQ(ReadingGroupKanji(i, 52 % kKanjiColumns, 52 / kKanjiColumns), 0x307E);
    EXPECT_EQ(ReadingGroupKanji(i, 53 % kKanjiColumns, 53 / kKanjiColumns), 0x3121);
    // Empty reading cells take no group; the last cell is わ, group 43.
    EXPECT_EQ(ReadingGroupAt(5, 0), -1);
    EXPECT_EQ(ReadingGroupAt(6, 0), 5);
    EXPECT_EQ(ReadingGroupAt(6, 2), 43);
    EXPECT_EQ(ReadingGroupAt(7, 2), -1);
    // The standard rule, both row parities and both trail halves.
    struct Case {
        u16 jis, sjis;
    };
    for (const Case& c : {Case{0x3021, 0x889F}, Case{0x3121, 0x8940}, Case{0x3160, 0x8980}, Case{0x4F53, 0x9872},
                          Case{0x2121, 0x8140}}) {
        EXPECT_EQ(JisToSjis(c.jis), c.sjis) << std::hex << c.jis;
    }
    const u16 s = JisToSjis(0x3021);
    const char bytes[3] = {static_cast<char>(s >> 8), static_cast<char>(s & 0xFF), 0};
    EXPECT_EQ(std::string(bytes), J("亜"));
}

TEST(KanaGrids, CellsAreTwoByteCharactersInPlace) {
    struct Case {
        s32 kind, column, row;
        const char* utf8;
    };
    for (const Case& c : {Case{0, 0, 0, "あ"}, Case{0, 22, 2, "ゎ"}, Case{0, 7, 4, "・"}, Case{1, 6, 4, "ヴ"},
                          Case{1, 22, 3, "ボ"}, Case{2, 22, 1, "ろ"}, Case{0, 8, 4, "　"}}) {
        const char* cell = KanaGridCell(c.kind, c.column, c.row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(std::string(cell, 2), J(c.utf8)) << c.kind << " " << c.column << " " << c.row;
    }
    EXPECT_EQ(KanaGridCell(2, 0, 3), nullptr);
    EXPECT_EQ(KanaGridCell(0, 23, 0), nullptr);
}

}  // namespace
}  // namespace velmora
