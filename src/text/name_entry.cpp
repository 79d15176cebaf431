#include "text/name_entry.h"

#include <cstring>
#include <string>

#include "base/sjis.h"

namespace velmora {

char PlayerName[kPlayerNameSize];
char FamilyName[kFamilyNameSize];

const ReadingGroup ReadingGroups[kReadingGroupCount] = {
    {0x3021, 0x3049}, {0x304A, 0x3124}, {0x3125, 0x3140}, {0x3141, 0x3176}, {0x3177, 0x323B}, {0x323C, 0x346A},
    {0x346B, 0x3664}, {0x3665, 0x3734}, {0x3735, 0x3842}, {0x3843, 0x3A32}, {0x3A33, 0x3B44}, {0x3B45, 0x3F5A},
    {0x3F5B, 0x4023}, {0x4024, 0x4138}, {0x4139, 0x423D}, {0x423E, 0x434C}, {0x434D, 0x4444}, {0x4445, 0x4461},
    {0x4462, 0x4545}, {0x4546, 0x465F}, {0x4660, 0x4672}, {0x4673, 0x4727}, {0x4728, 0x4728}, {0x4729, 0x4734},
    {0x4735, 0x4742}, {0x4743, 0x485A}, {0x485B, 0x4953}, {0x4954, 0x4A39}, {0x4A3A, 0x4A5C}, {0x4A5D, 0x4B5F},
    {0x4B60, 0x4C22}, {0x4C23, 0x4C32}, {0x4C33, 0x4C3C}, {0x4C3D, 0x4C4D}, {0x4C4E, 0x4C68}, {0x4C69, 0x4C7A},
    {0x4C7B, 0x4D3C}, {0x4D3D, 0x4D64}, {0x4D65, 0x4D77}, {0x4D78, 0x4E5B}, {0x4E5C, 0x4E60}, {0x4E61, 0x4F23},
    {0x4F24, 0x4F40}, {0x4F41, 0x4F53},
};

namespace {

const char* const kHiragana[kKanaRows] = {
    "あいうえお　かきくけこ　さしすせそ　たちつてと",
    "なにぬねの　はひふへほ　まみむめも　や　ゆ　よ",
    "らりるれろ　わ　を　ん　ぁぃぅぇぉ　っゃゅょゎ",
    "がぎぐげご　ざじずぜぞ　だぢづでど　ばびぶべぼ",
    "ぱぴぷぺぽ　ー・　　　　　　　　　　　　　　　",
};
const char* const kKatakana[kKanaRows] = {
    "アイウエオ　カキクケコ　サシスセソ　タチツテト",
    "ナニヌネノ　ハヒフヘホ　マミムメモ　ヤ　ユ　ヨ",
    "ラリルレロ　ワ　ヲ　ン　ァィゥェォ　ッャュョヮ",
    "ガギグゲゴ　ザジズゼゾ　ダヂヅデド　バビブベボ",
    "パピプペポ　ヴー・　　　　　　　　　　　　　　",
};
const char* const kReadings[kReadingRows] = {
    "あいうえお　かきくけこ　さしすせそ　たちつてと",
    "なにぬねの　はひふへほ　まみむめも　らりるれろ",
    "や　ゆ　よ　わ　　　　　　　　　　　　　　　　",
};

// The grids in CP932, converted once.
struct Grids {
    std::string rows[3][kKanaRows];
    Grids() {
        for (s32 r = 0; r < kKanaRows; ++r) {
            rows[0][r] = Utf8ToSjis(kHiragana[r]);
            rows[1][r] = Utf8ToSjis(kKatakana[r]);
            if (r < kReadingRows) rows[2][r] = Utf8ToSjis(kReadings[r]);
        }
    }
};
const Grids& GridText() {
    static const Grids grids;
    return grids;
}

bool IsEmptyCell(const char* cell) {
    return cell == nullptr || (static_cast<u8>(cell[0]) == 0x81 && static_cast<u8>(cell[1]) == 0x40);
}

// The reading cells in grid order; each non-empty one takes the next group.
s32 ReadingIndex(s32 column, s32 row) {
    s32 group = 0;
    for (s32 i = 0; i < column + kKanaColumns * row; ++i)
        if (!IsEmptyCell(KanaGridCell(2, i % kKanaColumns, i / kKanaColumns))) ++group;
    return group;
}

}  // namespace

const char* KanaGridCell(s32 kind, s32 column, s32 row) {
    const s32 rows = kind == 2 ? kReadingRows : kKanaRows;
    if (kind < 0 || kind > 2 || column < 0 || column >= kKanaColumns || row < 0 || row >= rows) return nullptr;
    const std::string& line = GridText().rows[kind][row];
    if (line.size() < size_t{2} * kKanaColumns) return nullptr;
    return line.c_str() + 2 * column;
}

s32 ReadingGroupAt(s32 column, s32 row) {
    const char* cell = KanaGridCell(2, column, row);
    if (IsEmptyCell(cell)) return -1;
    const s32 group = ReadingIndex(column, row);
    return group < kReadingGroupCount ? group : -1;
}

u16 ReadingGroupKanji(s32 group, s32 column, s32 row) {
    if (group < 0 || group >= kReadingGroupCount || column < 0 || column >= kKanjiColumns || row < 0 ||
        row >= kKanjiRows)
        return 0;
    const s32 k = column + kKanjiColumns * row;
    s32 code = (k / 94) * 256 + ReadingGroups[group].first + k % 94;
    if ((code & 0xFF) > 0x7E) code += 162;
    return code > ReadingGroups[group].last ? 0 : static_cast<u16>(code);
}

u16 JisToSjis(u16 jis) {
    const u32 j1 = jis >> 8;
    const u32 j2 = jis & 0xFF;
    const u32 s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const u32 s2 = j2 + ((j1 & 1) != 0 ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
    return static_cast<u16>(s1 << 8 | s2);
}

s32 AddNameCharacter(char* name, const char* character) {
    if (name == nullptr || character == nullptr || IsEmptyCell(character)) return 0;
    const size_t n = SjisCharLength(character);
    if (n == 0) return 0;
    while (std::strlen(name) + n > kNameFieldBytes && name[0] != '\0') RemoveNameCharacter(name);
    const size_t at = std::strlen(name);
    std::memcpy(name + at, character, n);
    name[at + n] = '\0';
    return 1;
}

void RemoveNameCharacter(char* name) {
    if (name == nullptr || name[0] == '\0') return;
    size_t last = 0;
    for (size_t i = 0; name[i] != '\0'; i += SjisCharLength(name + i)) last = i;
    name[last] = '\0';
}

}  // namespace velmora
