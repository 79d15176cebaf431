#include "script/variables.h"

#include <bit>
#include <cstring>
#include <string>

#include "base/le.h"
#include "base/sjis.h"
#include "frame/settings.h"
#include "frame/screen_state.h"
#include "graphics/scene_layers.h"
#include "graphics/transition_catalogue.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/message_box.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "text/fonts.h"
#include "text/hover_hints.h"

namespace velmora {

u16 VariableWords[kVariableWordCount];
u16 ReadLabelBits[kReadLabelWordCount];

namespace {

constexpr s32 kScratchWordIndex = 15;
constexpr s32 kHintFlagsWord = 226;  // scene flags 160 to 175
constexpr s32 kFirstHintFlag = 160;
constexpr s32 kMirrorWord = 247;
constexpr u32 kHairBit = 1u << 2;
constexpr u32 kNoAssignmentsFlag = 1u << 13;
constexpr s32 kReturnKindWordIndex = 249;
constexpr u32 kReturnKindField = 0x01C0;
constexpr s32 kFirstVisitedWord = 64;
constexpr s32 kFirstVisitedScenario = 48;
constexpr s32 kLastVisitedScenario = 624;

struct Field {
    u32 shift;
    u32 max;
};

// Only the first run of set bits counts; further bits of the mask are ignored.
Field FieldOf(u32 mask) {
    u32 low = mask & 0xFFFF;
    u32 shift = static_cast<u32>(std::countr_zero(low));
    u32 width = static_cast<u32>(std::countr_one(low >> shift));
    return Field{shift, FieldMax(static_cast<s32>(width))};
}

bool ValidWord(s32 w) { return w >= 0 && w < kVariableWordCount; }

void ClearWords(s32 first, s32 last) {
    for (s32 w = first; w <= last; ++w) VariableWords[w] = 0;
}

// The word and bit of the current label's read mark; false when the current
// scenario or label has none (no scenario loaded, or a label above 2047).
bool CurrentReadMark(u16** word, u16* bit) {
    s32 scenario = ScriptPosition.scenario;
    s32 label = static_cast<u16>(ScriptPosition.label);
    if (scenario < 0 || scenario >= kReadMarkScenarios || label >= kReadMarkLabels) return false;
    *word = &ReadLabelBits[scenario * kReadWordsPerScenario + label / 16];
    *bit = static_cast<u16>(1u << (label % 16));
    return true;
}

void SetHairBit() { SetVarBits(kMirrorWord, kHairBit, Settings.hair != 0 ? 1 : 0); }

void ToVars(SettingsGroup group) {
    for (const SettingsWordField& f : SettingsWords) {
        if (f.group == group) SetVarBits(f.word, f.mask, static_cast<u32>(*f.setting));
    }
}

void FromVars(SettingsGroup group) {
    for (const SettingsWordField& f : SettingsWords) {
        if (f.group == group) *f.setting = static_cast<s32>(GetVarBits(f.word, f.mask));
    }
}

}  // namespace

// The volumes are the channel table's: music 0, voices 1, effects 2 (with 3
// and 7), background voices 4 (with 5 and 6).
const SettingsWordField SettingsWords[kSettingsWordFields] = {
    {247, 1u << 2, &Settings.hair, SettingsGroup::Display},
    {247, 3u << 3, &Settings.hint, SettingsGroup::Display},
    {247, 1u << 8, &Settings.logo, SettingsGroup::Display},
    {248, 0x007F, &ChannelVolumes[4], SettingsGroup::Other},
    {248, 1u << 14, &Settings.bgv, SettingsGroup::Other},
    {248, 1u << 15, &Direct3DActive, SettingsGroup::WrittenOnly},
    {249, 1u << 0, &Settings.namecolour, SettingsGroup::Other},
    {249, 1u << 1, &Settings.mcolkidoku, SettingsGroup::Other},
    {249, 1u << 2, &Settings.m_skip, SettingsGroup::Other},
    {249, 1u << 3, &Settings.wwait, SettingsGroup::Other},
    {249, 1u << 9, &Settings.vcancelstop, SettingsGroup::Other},
    {249, 1u << 10, &Settings.bcgeffect, SettingsGroup::Other},
    {250, 0x0007, &Settings.messwa, SettingsGroup::Text},
    {250, 0xFF80, &Settings.voicechr, SettingsGroup::Other},
    {251, 0x007F, &ChannelVolumes[1], SettingsGroup::Other},
    {251, 0x3F80, &ChannelVolumes[2], SettingsGroup::Other},
    {251, 0xC000, &ScreenMode, SettingsGroup::Other},
    {252, 0x007F, &Settings.mastervol, SettingsGroup::Other},
    {252, 0x3F80, &ChannelVolumes[0], SettingsGroup::Other},
    {252, 1u << 14, &Settings.mouseauto, SettingsGroup::Other},
    {252, 1u << 15, &HoverHintsEnabled, SettingsGroup::Other},
    {253, 0x000F, &Settings.mouse, SettingsGroup::Other},
    {253, 0x00F0, &Settings.speed, SettingsGroup::Text},
    {253, 0x0F00, &Settings.autolong, SettingsGroup::Text},
    {253, 1u << 12, &Settings.bgm, SettingsGroup::Other},
    {253, 1u << 13, &Settings.se, SettingsGroup::Other},
    {253, 1u << 14, &Settings.voice2, SettingsGroup::Other},
    {253, 1u << 15, &Settings.voice, SettingsGroup::Other},
};

u32 FieldMax(s32 n) {
    if (n <= 0) return 0;
    if (n >= 32) return 0xFFFFFFFFu;
    return (1u << n) - 1;
}

u32 GetVarBits(s32 w, u32 mask) {
    if ((mask & 0xFFFF) == 0 || !ValidWord(w)) return 0;
    Field f = FieldOf(mask);
    return (static_cast<u32>(VariableWords[w]) >> f.shift) & f.max;
}

u32 SetVarBits(s32 w, u32 mask, u32 value) {
    if ((mask & 0xFFFF) == 0 || !ValidWord(w)) return 0;
    Field f = FieldOf(mask);
    // A negative value arrives as a large number and fills the field.
    u32 v = value & 0xFFFF;
    if (v > f.max) v = f.max;
    u32 word = VariableWords[w];
    word &= ~(f.max << f.shift);
    word |= v << f.shift;
    VariableWords[w] = static_cast<u16>(word);
    return v;
}

void SetSceneFlag(platform::Hwnd hwnd, s32 flag) {
    // Tested on the flag itself: -1 to -15 would pass a test on flag / 16.
    // A flag outside the table sets nothing, but the steps after it still
    // run, so a scene replay still ends.
    const bool in_range = flag >= 0 && flag < kSceneFlagCount;
    if (!in_range) {
        static const std::string text = Utf8ToSjis("シーンフラグエラー");
        platform::MessageBox(hwnd, text.c_str(), nullptr, platform::MB_TOPMOST);
    }
    // Tested before the flag is set: only the first flag of 160 to 175 turns
    // the hints on, so a player who turned them off keeps them off.
    if (flag >= kFirstHintFlag && VariableWords[kHintFlagsWord] == 0) Settings.hint = 1;
    if (in_range) SetVarBits(kSceneFlagFirstWord + flag / 16, 1u << (flag % 16), 1);
    if (SceneReplayMode != 0 && ReplayJumpPending == 0) {
        // The replayed scene has ended: fade to black and leave the run.
        FadeOutBgm(hwnd, 2);
        PrepareRedraw(hwnd, 1);
        FadeOutToColour(hwnd, 2, 0, 0);
        FillScreen(hwnd, 0, 0, 800, 600, 0);
        FadeInScene(hwnd, 2, 0);
        LeaveScriptFlag = 1;
    }
    SetVarBits(kScratchWordIndex, 1, 0);
    SetVarBits(kReturnKindWordIndex, kReturnKindField, flag >= kFirstHintFlag ? 3 : 4);
}

void MarkTextRead(platform::Hwnd, s32 set) {
    if (SceneReplayMode != 0) return;
    u16* word = nullptr;
    u16 bit = 0;
    if (!CurrentReadMark(&word, &bit)) return;
    if (set != 0) *word = static_cast<u16>(*word | bit);
    else *word = static_cast<u16>(*word & ~bit);
}

s32 IsTextRead(platform::Hwnd hwnd) {
    if (Settings.m_skip == 0) return 1;
    return StopSkipAtUnread(hwnd);
}

s32 StopSkipAtUnread(platform::Hwnd) {
    // Scenarios past the marks' table have no marks: their text counts as read.
    if (ScriptPosition.scenario >= kReadMarkScenarios) return 1;
    u16* word = nullptr;
    u16 bit = 0;
    if (!CurrentReadMark(&word, &bit)) return 0;
    return (*word & bit) != 0 ? 1 : 0;
}

s32 IsVoiceEnabled(s32 which) { return which != 0 ? Settings.voice : Settings.voice2; }

void MarkScenarioVisited(s32 n) {
    if (n < kFirstVisitedScenario || n > kLastVisitedScenario) return;
    // The silent re-run of a no-assignments stretch stores nothing.
    if (GetVarBits(kMirrorWord, kNoAssignmentsFlag) != 0 && ResumeRerunFlag != 0) return;
    SetVarBits(kFirstVisitedWord + (n - kFirstVisitedScenario) / 16, 1u << (n % 16), 1);
}

void SaveLocalVars(u8* snapshot) {
    ByteWriter out(snapshot + kSnapshotLocalWordsOffset, kLocalWordCount * 2);
    for (s32 w = 0; w < kLocalWordCount; ++w) out.U16(VariableWords[w]);
}

void LoadLocalVars(const u8* snapshot) {
    ByteReader in(snapshot + kSnapshotLocalWordsOffset, kLocalWordCount * 2);
    for (s32 w = 0; w < kLocalWordCount; ++w) VariableWords[w] = in.U16();
    SetHairBit();
    ScriptPosition.pc = LookupLabel(ScriptPosition.label);
}

void DisplaySettingsToVars() { ToVars(SettingsGroup::Display); }

void SettingsToVars() {
    DisplaySettingsToVars();
    ToVars(SettingsGroup::Text);
    ToVars(SettingsGroup::Other);
    ToVars(SettingsGroup::WrittenOnly);
}

void VarsToTextSettings() { FromVars(SettingsGroup::Text); }

void VarsToSettings() {
    PreviousScreenMode = ScreenMode;
    VarsToTextSettings();
    FromVars(SettingsGroup::Display);
    FromVars(SettingsGroup::Other);
    ChannelVolumes[3] = ChannelVolumes[7] = ChannelVolumes[2];
    ChannelVolumes[5] = ChannelVolumes[6] = ChannelVolumes[4];
    SetGlyphAntialias(Settings.chranti);
}

void ClearLocalVars() {
    ClearWords(0, kLocalWordCount - 1);
    SetHairBit();
    SetVarBits(kScratchWordIndex, 1, 0);
}

void ClearSystemWords() { ClearWords(kLocalWordCount, kSceneFlagFirstWord - 1); }

void ClearSceneFlags() { ClearWords(kSceneFlagFirstWord, kSceneFlagFirstWord + kSceneFlagCount / 16 - 1); }

void ClearReadMarks() { std::memset(ReadLabelBits, 0, sizeof ReadLabelBits); }

void ClearAllFlags() {
    ClearSystemWords();
    ClearSceneFlags();
    ClearReadMarks();
    ClearWords(232, 239);
}

void ResetVariables() {
    std::memset(VariableWords, 0, sizeof VariableWords);
    ClearReadMarks();
}

}  // namespace velmora
