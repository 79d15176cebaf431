// Name entry: the names the text macros insert, the soft keyboard's grids
// (hiragana, katakana, and the kanji picker's readings with the level-1
// kanji of each reading), and the editing rules of the name field.
#pragma once
#include "base/types.h"

namespace velmora {

constexpr s32 kPlayerNameSize = 20;
constexpr s32 kFamilyNameSize = 50;
// The name field holds at most nine full-width characters.
constexpr s32 kNameFieldBytes = 18;
extern char PlayerName[kPlayerNameSize];
extern char FamilyName[kFamilyNameSize];

constexpr s32 kKanaColumns = 23;
constexpr s32 kKanaRows = 5;
constexpr s32 kReadingRows = 3;
constexpr s32 kKanjiColumns = 27;
constexpr s32 kKanjiRows = 15;
constexpr s32 kReadingGroupCount = 44;

// JIS X 0208 codes of the kanji of one reading, first to last.
struct ReadingGroup {
    u16 first;
    u16 last;
};
extern const ReadingGroup ReadingGroups[kReadingGroupCount];

// The two CP932 bytes of a cell of grid 0 (hiragana), 1 (katakana) or the
// reading grid (kind 2); a full-width space marks an empty cell, null
// outside the grid.
const char* KanaGridCell(s32 kind, s32 column, s32 row);
// The reading group of a reading cell, -1 for an empty or outside cell.
s32 ReadingGroupAt(s32 column, s32 row);
// The JIS code of kanji cell (column, row) of a group; 0 past its end.
u16 ReadingGroupKanji(s32 group, s32 column, s32 row);
// The standard JIS X 0208 to Shift-JIS rule.
u16 JisToSjis(u16 jis);

// Appends one character (1 or 2 bytes) to the field; while it would not fit
// in 18 bytes the last character goes first, so a tenth full-width one
// replaces the ninth. 0 for an empty cell or no character.
s32 AddNameCharacter(char* name, const char* character);
// Removes the last character as parsed (one byte for a half-width one).
void RemoveNameCharacter(char* name);

}  // namespace velmora
