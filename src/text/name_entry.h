// Name entry: the names the text macros insert, the soft keyboard's grids
// (hiragana, katakana, and the kanji picker's readings with the level-1
// kanji of each reading), the editing rules of the name field, and the
// screen that takes a name by mouse or through the keyboard dialog.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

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

// ---- the screen ----

// The function buttons: soft keyboards, the dialog, and the name's edits.
enum NameEntryButton : s32 {
    kNameButtonHiragana = 0,
    kNameButtonKatakana = 1,
    kNameButtonKanji = 2,
    kNameButtonKeyboard = 3,
    kNameButtonDefault = 4,
    kNameButtonErase = 5,
    kNameButtonDelete = 6,
    kNameButtonConfirm = 7,
};
constexpr s32 kNameButtonCount = 8;
constexpr s32 kNameButtonWidth = 88;
constexpr s32 kNameButtonHeight = 24;
constexpr s32 kNameButtonX = 12;
extern const s32 NameButtonTops[kNameButtonCount];
// Hovered items past the buttons: a cell of the main grid, a reading cell.
constexpr s32 kNameItemCell = 8;
constexpr s32 kNameItemReading = 9;
constexpr s32 kNameCellSize = 25;
constexpr Rect kNameFieldRect{337, 57, 337 + 460, 57 + 46};
constexpr Rect kNameReadingArea{112, 123, 787, 198};
constexpr Rect kNameMainArea{112, 210, 787, 585};
// The grid kinds: the kana grids, and the kanji picker.
constexpr s32 kNameGridHiragana = 0;
constexpr s32 kNameGridKatakana = 1;
constexpr s32 kNameGridKanji = 2;
// The keyboard dialog and its controls.
constexpr u32 kNameDialog = 277;
constexpr u32 kNameDialogEdit = 1252;
constexpr u32 kNameDialogDefault = 1254;
constexpr u32 kNameDialogConfirm = 1220;

// 0: the player's name (PlayerName), 1: the family name the dialog edits.
extern s32 NameEntryMode;
// The screen as first drawn, and the sheet of buttons and highlights.
extern Image NameEntryScreenCopy;
extern Image NameEntryParts;
extern s32 NameEntryGridKind;
// -1 none, 0-7 a function button, 8 a main cell, 9 a reading cell.
extern s32 NameEntryHoveredItem;
extern s32 NameEntryPreviousItem;
// Cells as (column, row); (-1, -1) for none.
extern Point NameEntryHoveredCell;
extern Point NameEntryPreviousCell;
extern Point NameEntryHighlightedReading;
extern s32 NameEntryReadingGroup;
extern char NameEntryBackup[kPlayerNameSize];

// Runs the screen until a name is confirmed, or a stop or a cancelled wait
// ends it with the name as it was.
void RunNameEntry(platform::Hwnd hwnd, s32 mode);
platform::sptr NameEntryDialogProc(platform::Hwnd dialog, u32 message, platform::uptr wparam, platform::sptr lparam);
// Whether the dialog takes the text: shorter than 19 bytes, full-width
// characters only, neither 【 nor 】.
bool IsValidDialogName(const char* text);

// The steps of the screen, for its tests.
void DrawNameField(platform::Hwnd hwnd);
void ShowKanaGrid(platform::Hwnd hwnd, s32 kind);
void ShowKanjiPicker(platform::Hwnd hwnd);
void ShowReadingGroup(platform::Hwnd hwnd, s32 group);
void UpdateNameEntryHover(platform::Hwnd hwnd);
// The click on the hovered item; 1 when the name was confirmed.
s32 NameEntryClick(platform::Hwnd hwnd);

void ResetNameEntry();

}  // namespace velmora
