// The 255 variable words the scripts address by word number and bit mask, the
// scene flags and visited marks kept in them, the read mark of every label, and
// the mirror of the player's settings in words 247 to 253.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kVariableWordCount = 255;
extern u16 VariableWords[kVariableWordCount];

// Words 0 to 99 belong to the play-through and travel in save slots; the
// rest persist in the system save file.
constexpr s32 kLocalWordCount = 100;
// Where the local words lie in a game snapshot (u16 each, little-endian).
constexpr u32 kSnapshotLocalWordsOffset = 182;

// Flag f is bit f % 16 of word 216 + f / 16.
constexpr s32 kSceneFlagCount = 256;
constexpr s32 kSceneFlagFirstWord = 216;

// The read mark of label l of scenario s: bit l % 16 of word s * 128 + l / 16.
constexpr s32 kReadMarkScenarios = 1024;
constexpr s32 kReadMarkLabels = 2048;
constexpr s32 kReadWordsPerScenario = kReadMarkLabels / 16;
constexpr s32 kReadLabelWordCount = kReadMarkScenarios * kReadWordsPerScenario;
extern u16 ReadLabelBits[kReadLabelWordCount];

// The field of word `w` under `mask`: from the lowest set bit, as far as the
// run of set bits goes (0 for a mask without low 16 bits or a word outside
// the table).
u32 GetVarBits(s32 w, u32 mask);
// Writes `value` clamped to the field's maximum; returns the field's new
// value. Nothing for mask 0 or a word outside the table.
u32 SetVarBits(s32 w, u32 mask, u32 value);
// 2^n - 1.
u32 FieldMax(s32 n);

// Command 91. A flag outside 0-255 shows the error box and sets no flag; the
// rest of the command still runs.
void SetSceneFlag(platform::Hwnd hwnd, s32 flag);

// Sets (1) or clears (0) the mark of the current label.
void MarkTextRead(platform::Hwnd hwnd, s32 set);
// Non-zero when the current text may be skipped: always with "m_skip" off
// and in scenarios 1024 and up.
s32 IsTextRead(platform::Hwnd hwnd);
// The current label's own mark, whatever "m_skip" says (1 in scenarios 1024
// and up, 0 for labels above 2047).
s32 StopSkipAtUnread(platform::Hwnd hwnd);
// 1: the "voice" setting; 0: the "voice2" setting.
s32 IsVoiceEnabled(s32 which);
// Marks a story scenario (48 to 624) as visited when it is left.
void MarkScenarioVisited(s32 n);

// Words 0-99 into and out of a snapshot buffer (at least
// kSnapshotLocalWordsOffset + 200 bytes).
void SaveLocalVars(u8* snapshot);
void LoadLocalVars(const u8* snapshot);

// One field of the settings mirror in words 247 to 253 and the setting it
// carries. Both directions of the mirror walk this one table.
enum class SettingsGroup : u8 {
    Display,      // "hair", "hint", "logo"
    Text,         // "speed", "autolong", "messwa"
    Other,
    WrittenOnly,  // shown to the scripts, never taken back
};
struct SettingsWordField {
    s32 word;
    u32 mask;
    s32* setting;
    SettingsGroup group;
};
constexpr s32 kSettingsWordFields = 28;
extern const SettingsWordField SettingsWords[kSettingsWordFields];

// Command 201: the settings into words 247 to 253.
void SettingsToVars();
// Command 202: the words back into the settings.
void VarsToSettings();
void VarsToTextSettings();
void DisplaySettingsToVars();

// Words 0-99 for a new game (and at engine start).
void ClearLocalVars();
// Everything persistent, when no system save file exists.
void ClearAllFlags();
void ClearSystemWords();
void ClearSceneFlags();
void ClearReadMarks();

void ResetVariables();

}  // namespace velmora
