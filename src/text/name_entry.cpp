/*
 * Runs the screen on which the player puts a name together from kana and kanji grids, and the
 * dialog that takes it from the keyboard. RunNameEntry draws the screen and then loops:
 * UpdateNameEntryHover turns the pointer into a hovered item and cell, and a click lets
 * NameEntryClick act on them. Redrawing rests on NameEntryScreenCopy, the bare background from
 * which an area is restored before it is painted again. Kanji are computed: a reading cell gives a
 * group, the group a range of JIS codes, and a cell one code in it. Leaving without confirming
 * brings the former name back.
 */
#include "text/name_entry.h"

#include <cstring>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/dialog_items.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/windows.h"
#include "script/interpreter.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/fonts.h"
#include "text/hover_hints.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

// Both names are zero-terminated CP932 text and are edited in place.
char PlayerName[kPlayerNameSize];
char FamilyName[kFamilyNameSize];

// The first and last JIS code of the kanji under each reading, both inclusive. The order must
// follow the filled cells of kReadings, because ReadingIndex finds a group by counting those
// cells. A range may hold a single kanji, as 0x4728 does for the 23rd reading.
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

// A row is 23 full-width characters, with the ideographic space as an empty cell. The padding must
// stay, since a cell is found by its offset of 2 x column bytes.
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
// Readings that begin no group are left blank, so the filled cells match ReadingGroups one to one:
// 20 + 20 + 4 = 44.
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
            // The readings have fewer rows than the kana; the remaining strings stay empty and are
            // kept out of reach by the row check in KanaGridCell.
            if (r < kReadingRows) rows[2][r] = Utf8ToSjis(kReadings[r]);
        }
    }
};
const Grids& GridText() {
    // Built on the first call and kept until the program ends, so the pointers KanaGridCell hands
    // out stay valid.
    static const Grids grids;
    return grids;
}

// 0x81 0x40 is the ideographic space in CP932.
bool IsEmptyCell(const char* cell) {
    return cell == nullptr || (static_cast<u8>(cell[0]) == 0x81 && static_cast<u8>(cell[1]) == 0x40);
}

// The reading cells in grid order; each non-empty one takes the next group.
s32 ReadingIndex(s32 column, s32 row) {
    // Counts the filled cells before this one. For column 6 of row 0 the cells 0 to 5 hold five
    // readings and a blank, which gives group 5.
    s32 group = 0;
    for (s32 i = 0; i < column + kKanaColumns * row; ++i)
        if (!IsEmptyCell(KanaGridCell(2, i % kKanaColumns, i / kKanaColumns))) ++group;
    return group;
}

}  // namespace

// Answers a pointer into the row's text, or null outside the grid. The text runs on to the end of
// the row, so a caller must take just one character of two bytes.
const char* KanaGridCell(s32 kind, s32 column, s32 row) {
    const s32 rows = kind == 2 ? kReadingRows : kKanaRows;
    if (kind < 0 || kind > 2 || column < 0 || column >= kKanaColumns || row < 0 || row >= rows) return nullptr;
    const std::string& line = GridText().rows[kind][row];
    // A row that came out of the conversion too short counts as missing, which keeps the offset
    // below within the string.
    if (line.size() < size_t{2} * kKanaColumns) return nullptr;
    return line.c_str() + 2 * column;
}

// Answers -1 for a blank or outside cell; ShowReadingGroup ignores that value, so a click there
// changes nothing.
s32 ReadingGroupAt(s32 column, s32 row) {
    const char* cell = KanaGridCell(2, column, row);
    if (IsEmptyCell(cell)) return -1;
    const s32 group = ReadingIndex(column, row);
    return group < kReadingGroupCount ? group : -1;
}

// Numbers the cells row by row and takes the kanji that many places after the group's first.
// Answers 0 past the group's last code or for arguments out of range.
u16 ReadingGroupKanji(s32 group, s32 column, s32 row) {
    if (group < 0 || group >= kReadingGroupCount || column < 0 || column >= kKanjiColumns || row < 0 ||
        row >= kKanjiRows)
        return 0;
    const s32 k = column + kKanjiColumns * row;
    s32 code = (k / 94) * 256 + ReadingGroups[group].first + k % 94;
    // A JIS row has 94 codes, 0x21 to 0x7E, so running past its end needs 256 - 94 = 162 more. In
    // group 1 cell 53 gives 0x304A + 53 = 0x307F, which becomes 0x3121, the first code of the next
    // row.
    if ((code & 0xFF) > 0x7E) code += 162;
    return code > ReadingGroups[group].last ? 0 : static_cast<u16>(code);
}

// Two JIS rows share one lead byte: the odd row takes the lower trail bytes, the even row the
// upper ones. For 0x3021 the lead is (0x31 >> 1) + 0x70 = 0x88 and the trail 0x21 + 0x7E = 0x9F,
// giving 0x889F.
u16 JisToSjis(u16 jis) {
    const u32 j1 = jis >> 8;
    const u32 j2 = jis & 0xFF;
    // Leads run up to 0x9F and go on at 0xE0, leaving out the range of the single-byte katakana;
    // row 0x5F is the first beyond the gap.
    const u32 s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    // The step from 0x1F to 0x20 leaps over 0x7F, which is no trail byte.
    const u32 s2 = j2 + ((j1 & 1) != 0 ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
    return static_cast<u16>(s1 << 8 | s2);
}

// Appends one character and answers 1, or 0 when there is nothing to add. A full name gives up
// characters from its end until the new one fits, so a further click replaces the last character.
// The buffer must hold kNameFieldBytes and a terminator.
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

// Walks from the front to find where the last character starts: going backwards, a trail byte
// could be mistaken for a character of its own.
void RemoveNameCharacter(char* name) {
    if (name == nullptr || name[0] == '\0') return;
    size_t last = 0;
    for (size_t i = 0; name[i] != '\0'; i += SjisCharLength(name + i)) last = i;
    name[last] = '\0';
}

// ---- the screen ----

const s32 NameButtonTops[kNameButtonCount] = {211, 236, 261, 286, 336, 361, 411, 436};
// 1 makes the keyboard dialog edit FamilyName, other values PlayerName. It also selects the
// background (mode + 1) and the parts sheet (mode + 41).
s32 NameEntryMode = 0;
// The background as it was before any grid was drawn. It is owned here and released when the
// screen closes.
Image NameEntryScreenCopy;
// The sheet with the button pictures and the two highlights, borrowed from the picture cache: it
// is dropped by assignment, not released.
Image NameEntryParts;
s32 NameEntryGridKind = kNameGridHiragana;
// A button's index, kNameItemCell, kNameItemReading, or -1 for nothing. It decides which grid
// NameEntryHoveredCell refers to.
s32 NameEntryHoveredItem = -1;
s32 NameEntryPreviousItem = -1;
Point NameEntryHoveredCell{-1, -1};
// The main-grid cell that carries the highlight now, compared with the pointer's cell on each
// pass.
Point NameEntryPreviousCell{-1, -1};
Point NameEntryHighlightedReading{-1, -1};
s32 NameEntryReadingGroup = 0;
// PlayerName as it was when the screen opened, put back if the loop ends without a confirmation.
char NameEntryBackup[kPlayerNameSize];

namespace {

using platform::Hwnd;

constexpr u32 kTextColour = 0x000000;
constexpr u32 kShadowColour = 0xF0E6BE;
constexpr u32 kReadingShadowColour = 0x87B4D2;
constexpr s32 kGridTextSize = 23;
constexpr s32 kFieldTextSize = 46;
constexpr Rect kCellHighlight{0, 192, 24, 216};
constexpr Rect kReadingHighlight{24, 192, 48, 216};
constexpr Point kNoCell{-1, -1};
constexpr s32 kGridLeft = 113;
constexpr s32 kMainTop = 211;
constexpr s32 kReadingTop = 124;
constexpr s32 kMincho = 1;

// The picture each function button shows now: -1 not drawn yet, 0 normal,
// 1 hovered, 2 pressed. A button is drawn again only when it changes.
s32 g_button_shown[kNameButtonCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
// The size MessageFont was last made at here.
s32 g_font_size = 0;
platform::Hfont g_font = platform::kNoFont;

const Image& Target() { return *SurfaceImage(SceneTargetSurface()); }

void Present(Rect r) {
    // While the scene is being prepared the drawing stays on the surface; the fade then brings it
    // into view as a whole.
    if (ScenePreparing == 0) PresentRect(r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
}

void Restore(Rect r) {
    // Without the copy the old pixels stay and new drawing lands on top of them.
    if (NameEntryScreenCopy.bits == nullptr) return;
    Blit(Target(), Point{r.left, r.top}, NameEntryScreenCopy, r, BlendMode::Copy);
}

// The name entry draws in the mincho face, at the grids' size or the field's.
void UseFont(s32 size) {
    // MessageFont is shared with the message renderer, which replaces it for its windows.
    // Comparing the handle as well as the size shows whether the font made here is still in place.
    if (g_font_size == size && MessageFont == g_font && MessageFont != platform::kNoFont) return;
    platform::DeleteFont(MessageFont);
    MessageFont = CreateTextFont(FontFaceTable[kMincho], platform::FW_NORMAL, size);
    CellAdvance = size;
    g_font = MessageFont;
    g_font_size = size;
}

Rect CellRect(s32 top, Point cell) {
    const s32 x = kGridLeft + kNameCellSize * cell.x, y = top + kNameCellSize * cell.y;
    return Rect{x, y, x + kNameCellSize, y + kNameCellSize};
}

// One character in its cell, one pixel below the cell's top.
void DrawCell(s32 top, Point cell, const char* character, u32 shadow) {
    if (character == nullptr) return;
    UseFont(kGridTextSize);
    // The grid pointer is not terminated after its character, so that character is copied out; the
    // zero-filled array supplies the terminator.
    const size_t n = SjisCharLength(character);
    char text[3] = {};
    std::memcpy(text, character, n);
    const Rect r = CellRect(top, cell);
    DrawNameEntryText(Target(), text, Point{r.left, r.top + 1}, kTextColour, shadow);
}

bool IsEmpty(const char* cell) {
    return cell == nullptr || (static_cast<u8>(cell[0]) == 0x81 && static_cast<u8>(cell[1]) == 0x40);
}

// The character of a main-grid cell in the grid shown: the bytes, or empty.
std::string MainCellCharacter(Point cell) {
    if (cell.x < 0 || cell.y < 0) return std::string();
    if (NameEntryGridKind == kNameGridKanji) {
        // Depends on NameEntryReadingGroup, so that must be set before any kanji cell is drawn or
        // clicked.
        const u16 jis = ReadingGroupKanji(NameEntryReadingGroup, cell.x, cell.y);
        if (jis == 0) return std::string();
        const u16 sjis = JisToSjis(jis);
        return std::string{static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
    }
    const char* c = KanaGridCell(NameEntryGridKind, cell.x, cell.y);
    return IsEmpty(c) ? std::string() : std::string(c, 2);
}

// The main-grid cell under a canvas point; kNoCell outside the grid.
Point MainCellAt(Point p) {
    // Must precede the division, which rounds towards zero: x = 112 would give (112 - 113) / size
    // = 0 and count as the first column.
    if (p.x <= 112 || p.y <= 210) return kNoCell;
    const bool kanji = NameEntryGridKind == kNameGridKanji;
    const Point cell{(p.x - kGridLeft) / kNameCellSize, (p.y - kMainTop) / kNameCellSize};
    if (cell.x >= (kanji ? kKanjiColumns : kKanaColumns) || cell.y >= (kanji ? kKanjiRows : kKanaRows)) return kNoCell;
    return cell;
}

Point ReadingCellAt(Point p) {
    if (p.x <= 112 || p.y <= 123) return kNoCell;
    const Point cell{(p.x - kGridLeft) / kNameCellSize, (p.y - kReadingTop) / kNameCellSize};
    if (cell.x >= kKanaColumns || cell.y >= kReadingRows) return kNoCell;
    return cell;
}

// A main cell drawn plainly or with the highlight under its character.
void DrawMainCell(Point cell, bool highlighted) {
    const std::string c = MainCellCharacter(cell);
    if (c.empty()) return;
    const Rect r = CellRect(kMainTop, cell);
    // Wipes the earlier character and highlight; without it a highlight could never be taken off
    // again.
    Restore(r);
    if (highlighted) Blit(Target(), Point{r.left, r.top}, NameEntryParts, kCellHighlight, BlendMode::Blend);
    DrawCell(kMainTop, cell, c.c_str(), kShadowColour);
    Present(r);
}

void DrawReadingCell(Point cell, bool highlighted) {
    // The reading grid is the one stored under the kanji kind, whatever the main grid shows.
    const char* c = KanaGridCell(kNameGridKanji, cell.x, cell.y);
    if (IsEmpty(c)) return;
    const Rect r = CellRect(kReadingTop, cell);
    Restore(r);
    if (highlighted) Blit(Target(), Point{r.left, r.top}, NameEntryParts, kReadingHighlight, BlendMode::Blend);
    DrawCell(kReadingTop, cell, c, highlighted ? kReadingShadowColour : kShadowColour);
    Present(r);
}

// A redrawn grid shows no highlight: the hover draws it again.
void ForgetHighlights() {
    NameEntryPreviousCell = kNoCell;
    NameEntryHighlightedReading = kNoCell;
}

void DrawButton(s32 i, s32 state) {
    const Rect r{kNameButtonX, NameButtonTops[i], kNameButtonX + kNameButtonWidth, NameButtonTops[i] + kNameButtonHeight};
    Restore(r);
    // The sheet has a row for each button and a column for each state. Button 3 pressed is taken
    // from column 2, row 3.
    const Rect picture{kNameButtonWidth * state, kNameButtonHeight * i, kNameButtonWidth * (state + 1),
                       kNameButtonHeight * (i + 1)};
    Blit(Target(), Point{r.left, r.top}, NameEntryParts, picture, BlendMode::Blend);
    Present(r);
    g_button_shown[i] = state;
}

// The text and its size are chosen by the same test and must stay in step, since the dialog cuts
// its input to this size.
char* EditedText() { return NameEntryMode == 1 ? FamilyName : PlayerName; }
size_t EditedTextSize() { return NameEntryMode == 1 ? sizeof FamilyName : sizeof PlayerName; }

// The keyboard dialog, until it ends with a name.
void RunKeyboardDialog(Hwnd hwnd) {
    if (platform::IsWindow(MenuBarWindow)) platform::ShowWindow(MenuBarWindow, platform::SW_HIDE);
    RedrawMenuBar();
    ClearInputLatches();
    // The confirm button ends the dialog with 1; an ending with 0 opens it again.
    while (platform::DialogBoxParam(kNameDialog, hwnd, &NameEntryDialogProc, 0) == 0) {
    }
}

}  // namespace

// Accepts up to 18 bytes, that is nine characters, all double-byte. The corner brackets 0x8179 and
// 0x817A are refused, as they mark speaker lines in messages. An empty text passes.
bool IsValidDialogName(const char* text) {
    const size_t n = std::strlen(text);
    if (n >= 19) return false;
    for (size_t i = 0; i < n; i += 2) {
        const u8 lead = static_cast<u8>(text[i]);
        // The second test catches a lead byte at the very end, before the trail byte is looked at.
        if (!IsSjisLeadByte(lead) || i + 1 >= n) return false;
        if (lead == 0x81 && (static_cast<u8>(text[i + 1]) == 0x79 || static_cast<u8>(text[i + 1]) == 0x7A)) return false;
    }
    return true;
}

platform::sptr NameEntryDialogProc(Hwnd dialog, u32 message, platform::uptr wparam, platform::sptr) {
    using namespace platform;
    switch (message) {
        case WM_INITDIALOG:
            CancelSkip();
            CancelAuto();
            SetImeWanted(dialog, 1);
            SetDlgItemText(dialog, kNameDialogEdit, EditedText());
            FocusDialogItem(dialog, kNameDialogEdit);
            SendDlgItemMessage(dialog, kNameDialogEdit, EM_SETSEL, 0, -1);
            // 0 tells the dialog manager that the focus was set here and is to be left where it
            // is.
            return 0;
        case WM_COMMAND: {
            const u32 id = LoWord(wparam);
            if (id == kNameDialogEdit && HiWord(wparam) == EN_UPDATE) {
                char text[256];
                GetDlgItemText(dialog, kNameDialogEdit, text, sizeof text);
                // Checked at each change, so the confirm button can be pressed only while the text
                // is acceptable.
                EnableDialogItem(dialog, kNameDialogConfirm, IsValidDialogName(text) ? 1 : 0);
            } else if (id == kNameDialogDefault) {
                SetDlgItemText(dialog, kNameDialogEdit, "");
            } else if (id == kNameDialogConfirm) {
                char text[256];
                GetDlgItemText(dialog, kNameDialogEdit, text, sizeof text);
                // The text is cut between characters, never inside one, and one byte is kept back
                // for the terminator.
                const size_t n = SjisCutLength(text, EditedTextSize() - 1);
                std::memcpy(EditedText(), text, n);
                EditedText()[n] = '\0';
                SetImeWanted(dialog, 0);
                EndDialog(dialog, 1);
            }
            // Other commands count as handled without closing the dialog, since only the confirm
            // branch ends it.
            return 1;
        }
        default: return 0;
    }
}

void DrawNameField(Hwnd) {
    // The old text is wiped first, or a shortened name would leave its tail on the screen.
    Restore(kNameFieldRect);
    UseFont(kFieldTextSize);
    DrawNameEntryText(Target(), PlayerName, Point{kNameFieldRect.left, kNameFieldRect.top}, kTextColour,
                      kShadowColour);
    Present(kNameFieldRect);
}

void ShowKanaGrid(Hwnd, s32 kind) {
    NameEntryGridKind = kind;
    // The reading strip belongs to the kanji picker, so it is wiped as well when a kana grid takes
    // over.
    Restore(kNameReadingArea);
    Restore(kNameMainArea);
    for (s32 r = 0; r < kKanaRows; ++r)
        for (s32 c = 0; c < kKanaColumns; ++c) DrawCell(kMainTop, Point{c, r}, KanaGridCell(kind, c, r), kShadowColour);
    ForgetHighlights();
    Present(Rect{113, 124, 688, 199});
    Present(Rect{113, 211, 788, 586});
}

// Fills the main grid with one reading's kanji. The grid kind must already be the kanji one,
// because MainCellCharacter chooses its source by it.
void ShowReadingGroup(Hwnd, s32 group) {
    if (group < 0 || group >= kReadingGroupCount) return;
    Restore(kNameMainArea);
    NameEntryReadingGroup = group;
    for (s32 r = 0; r < kKanjiRows; ++r) {
        for (s32 c = 0; c < kKanjiColumns; ++c) {
            const std::string k = MainCellCharacter(Point{c, r});
            // The codes rise from cell to cell, so the first blank is the end of the group; the
            // rows below stop at their first cell.
            if (k.empty()) break;
            DrawCell(kMainTop, Point{c, r}, k.c_str(), kShadowColour);
        }
    }
    // Only the main grid was repainted. The highlight on the reading strip is still there and must
    // stay remembered.
    NameEntryPreviousCell = kNoCell;
    Present(kNameMainArea);
}

void ShowKanjiPicker(Hwnd hwnd) {
    Restore(kNameReadingArea);
    for (s32 r = 0; r < kReadingRows; ++r)
        for (s32 c = 0; c < kKanaColumns; ++c)
            DrawCell(kReadingTop, Point{c, r}, KanaGridCell(kNameGridKanji, c, r), kShadowColour);
    ForgetHighlights();
    Present(Rect{113, 124, 688, 199});
    // Set before the group is drawn, otherwise MainCellCharacter would still answer from the kana
    // grid.
    NameEntryGridKind = kNameGridKanji;
    ShowReadingGroup(hwnd, 0);
}

void UpdateNameEntryHover(Hwnd hwnd) {
    // Without an active window the pointer is not followed and the last highlights stay as they
    // are.
    if (platform::GetActiveWindow() == platform::kNoWindow) return;
    const Point p = PointerInCanvas(hwnd);
    NameEntryPreviousItem = NameEntryHoveredItem;
    NameEntryHoveredItem = -1;
    NameEntryHoveredCell = kNoCell;
    Point main = MainCellAt(p);
    if (main.x >= 0) {
        NameEntryHoveredItem = kNameItemCell;
        NameEntryHoveredCell = main;
    } else if (NameEntryGridKind == kNameGridKanji) {
        const Point reading = ReadingCellAt(p);
        if (reading.x >= 0 && ReadingGroupAt(reading.x, reading.y) >= 0) {
            NameEntryHoveredItem = kNameItemReading;
            NameEntryHoveredCell = reading;
        }
    }
    // The main grid's highlight follows the pointer.
    if (main != NameEntryPreviousCell) {
        if (NameEntryPreviousCell.x >= 0) DrawMainCell(NameEntryPreviousCell, false);
        if (main.x >= 0) DrawMainCell(main, true);
        NameEntryPreviousCell = main;
    }
    // So does the reading's, in the kanji picker.
    const Point reading = NameEntryHoveredItem == kNameItemReading ? NameEntryHoveredCell : kNoCell;
    if (reading != NameEntryHighlightedReading) {
        if (NameEntryHighlightedReading.x >= 0) DrawReadingCell(NameEntryHighlightedReading, false);
        if (reading.x >= 0) DrawReadingCell(reading, true);
        NameEntryHighlightedReading = reading;
    }
    // The function buttons, against the pointer in the window.
    Point client;
    platform::GetCursorPos(&client);
    platform::ScreenToClient(hwnd, &client);
    // The sign bit of the key state tells that the button is down.
    const bool held = platform::GetKeyState(platform::VK_LBUTTON) < 0;
    for (s32 i = 0; i < kNameButtonCount; ++i) {
        // The buttons are tested in window coordinates, so their canvas rectangles are scaled to
        // the window first.
        const Rect r = ScaleRectToScreen(Rect{kNameButtonX, NameButtonTops[i], kNameButtonX + kNameButtonWidth,
                                              NameButtonTops[i] + kNameButtonHeight});
        const bool inside = client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom;
        // Comes after the grid tests, so a button takes precedence over a cell.
        if (inside) NameEntryHoveredItem = i;
        const s32 state = inside ? (held ? 2 : 1) : 0;
        if (state != g_button_shown[i]) DrawButton(i, state);
    }
}

// Acts on the item found by the last hover pass and answers 1 only when a name that is not empty
// was confirmed; with any other answer the screen goes on.
s32 NameEntryClick(Hwnd hwnd) {
    switch (NameEntryHoveredItem) {
        case kNameButtonHiragana:
        // The button's index is passed on as the grid kind, so the numbers of these two buttons
        // and grids must agree.
        case kNameButtonKatakana: ShowKanaGrid(hwnd, NameEntryHoveredItem); break;
        case kNameButtonKanji: ShowKanjiPicker(hwnd); break;
        case kNameButtonKeyboard:
            RunKeyboardDialog(hwnd);
            DrawNameField(hwnd);
            break;
        case kNameButtonDefault:
        case kNameButtonErase:
            PlayerName[0] = '\0';
            DrawNameField(hwnd);
            break;
        case kNameButtonDelete:
            RemoveNameCharacter(PlayerName);
            DrawNameField(hwnd);
            break;
        case kNameButtonConfirm:
            // An empty name is answered with a notice and the screen stays open.
            if (PlayerName[0] == '\0') {
                static const std::string text = Utf8ToSjis("名前が入力されていません。");
                platform::MessageBox(hwnd, text.c_str(), ProductTitle(), platform::MB_OK | platform::MB_TOPMOST);
                break;
            }
            // Bit 10 would tell the scripts that the empty name was confirmed,
            // and none ever is: every confirmation clears it.
            SetVarBits(247, 1u << 10, 0);
            return 1;
        case kNameItemCell: {
            const std::string c = MainCellCharacter(NameEntryHoveredCell);
            // A blank cell adds nothing, and the hovered cell is then forgotten.
            if (AddNameCharacter(PlayerName, c.c_str()) == 0) {
                NameEntryHoveredCell = kNoCell;
                break;
            }
            DrawNameField(hwnd);
            break;
        }
        case kNameItemReading:
            if (NameEntryGridKind == kNameGridKanji)
                ShowReadingGroup(hwnd, ReadingGroupAt(NameEntryHoveredCell.x, NameEntryHoveredCell.y));
            break;
        default: break;
    }
    return 0;
}

// Opens the screen, runs it until a name is confirmed or the wait is broken off, and clears up.
// While ScenePreparing is 1 nothing is presented, so the first picture is complete when the fade
// begins.
void RunNameEntry(Hwnd hwnd, s32 mode) {
    NameEntryMode = mode;
    ScenePreparing = 1;
    ShowBackground(hwnd, 0, 0, mode + 1, 0, 0);
    const Image& back = *SurfaceImage(kSurfaceBackBuf);
    // The copy must be made after the background is drawn and before the first grid, or it would
    // contain characters that Restore then paints back.
    ReleaseImage(&NameEntryScreenCopy);
    if (back.bits != nullptr && CreateImage(&NameEntryScreenCopy, back.width, back.height, back.bytesPerPixel) != 0)
        Blit(NameEntryScreenCopy, Point{0, 0}, back, Rect{0, 0, back.width, back.height}, BlendMode::Copy);
    if (NameEntryParts.bits == nullptr) LoadParts(hwnd, mode + 41, &NameEntryParts);
    // No real state equals -1, so the first hover pass draws every button.
    for (s32& shown : g_button_shown) shown = -1;
    NameEntryHoveredItem = NameEntryPreviousItem = -1;
    ShowKanaGrid(hwnd, kNameGridHiragana);
    std::memcpy(NameEntryBackup, PlayerName, sizeof NameEntryBackup);
    DrawNameField(hwnd);

    ScenePreparing = 0;
    SceneHidden = 1;
    FadeInScene(hwnd, 1, 0);
    WaitKeysReleased(hwnd, 0, 1, 1);
    UpdateMenuItems(hwnd, 0, 0, -1, -1, -1, -1, -1, -1);

    for (;;) {
        platform::SleepFor(1);
        // Hovering is updated before the click is looked at, so the click meets what lies under
        // the pointer now.
        UpdateNameEntryHover(hwnd);
        if (ClickRequest != 0 && NameEntryClick(hwnd) != 0) {
            ClickRequest = CancelRequest = 0;
            break;
        }
        // Cancel takes away the last character and does not leave the screen.
        if (CancelRequest != 0) {
            RemoveNameCharacter(PlayerName);
            DrawNameField(hwnd);
        }
        // Both requests are used up on each pass; a kept one would act again on the next.
        ClickRequest = CancelRequest = 0;
        if (PumpOnceAndCheckQuit(hwnd) == 0 || EngineState == 3 || WaitCancelFlag != 0) {
            // The engine is stopping or the wait was cancelled, so the edits to PlayerName are
            // undone.
            std::memcpy(PlayerName, NameEntryBackup, sizeof NameEntryBackup);
            break;
        }
    }
    ReleaseImage(&NameEntryScreenCopy);
    // The sheet stays in the picture cache, which owns it.
    NameEntryParts = Image{};
    WaitKeysReleased(hwnd, 0, 1, 1);
}

// Puts the screen's state back to its starting values. The names themselves are not touched.
void ResetNameEntry() {
    ReleaseImage(&NameEntryScreenCopy);
    NameEntryParts = Image{};
    NameEntryMode = 0;
    NameEntryGridKind = kNameGridHiragana;
    NameEntryHoveredItem = NameEntryPreviousItem = -1;
    NameEntryHoveredCell = NameEntryPreviousCell = NameEntryHighlightedReading = kNoCell;
    NameEntryReadingGroup = 0;
    std::memset(NameEntryBackup, 0, sizeof NameEntryBackup);
    for (s32& shown : g_button_shown) shown = -1;
    // Forgetting size and handle makes the next UseFont create its font anew; the old one is
    // deleted there through MessageFont.
    g_font_size = 0;
    g_font = platform::kNoFont;
}

}  // namespace velmora
