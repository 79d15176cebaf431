#include "script/system_save.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "frame/system_info.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/windows.h"
#include "script/variables.h"
#include "text/choice_box.h"
#include "text/hover_hints.h"

namespace velmora {

u8 ConfigRecord[kConfigRecordSize];

namespace {

// The system block: words 100 to 254, then the read marks.
constexpr u32 kReadMarksOffset = 2 * (kVariableWordCount - kLocalWordCount);
static_assert(kReadMarksOffset + 2 * kReadLabelWordCount == kSystemBlockSize);

constexpr const char* kSaveName = "SAVE00.DAT";
// Where a file that could not be read is kept before it is replaced.
constexpr const char* kKeptName = "SAVE00.BAK";

// Offsets of the settings record's fields that are not plain setting bytes.
constexpr u32 kWindowX = 0x00;
constexpr u32 kWindowedX = 0x02;
constexpr u32 kWindowY = 0x04;
constexpr u32 kWindowedY = 0x06;
constexpr u32 kClientWidth = 0x08;
constexpr u32 kClientHeight = 0x0A;
constexpr u32 kWindowCopyX = 0x0C;
constexpr u32 kWindowCopyY = 0x10;
constexpr u32 kChoiceBoxX = 0x1C;
constexpr u32 kChoiceBoxY = 0x20;
constexpr u32 kVoiceChr = 0x2C;
constexpr u32 kName = 0x3D;
constexpr u32 kNameSize = 20;
constexpr u32 kVersion = 0x64;
constexpr u32 kVersionSize = 9;

constexpr s32 kMirrorWord = 247;
constexpr u32 kHairBit = 1u << 2;
constexpr u32 kHintBits = 3u << 3;
constexpr s32 kHintFlagsWord = 226;  // scene flags 160 to 175

// A setting kept in one byte of the record, with the range rule its registry
// value has, so a damaged record cannot bring in what the registry could not.
// Bytes without a registry value are taken as they stand, sign-extended.
enum class Rule : u8 { Switch, Ranged, Plain };
constexpr s32 kNoDefault = -1;

struct RecordByte {
    u32 offset;
    s32* setting;
    Rule rule;
    u32 max;           // Ranged: the largest value kept (tested unsigned)
    s32 out_of_range;  // Ranged: what a larger one becomes
    s32 builtin;       // the built-in default; kNoDefault keeps the registry's
};

const RecordByte kRecordBytes[] = {
    {0x24, &HoverHintsEnabled, Rule::Plain, 0, 0, 1},
    {0x25, &Settings.bgm, Rule::Switch, 0, 0, 1},
    {0x26, &Settings.se, Rule::Switch, 0, 0, 1},
    {0x27, &Settings.voice, Rule::Switch, 0, 0, 1},
    {0x28, &Settings.bgv, Rule::Plain, 0, 0, kNoDefault},
    {0x30, &Settings.voice2, Rule::Switch, 0, 0, 1},
    {0x31, &Settings.cd, Rule::Switch, 0, 0, 1},
    {0x32, &Settings.mouse, Rule::Ranged, 9, 3, 3},
    {0x33, &Settings.mouseauto, Rule::Switch, 0, 0, 1},
    {0x34, &Settings.hair, Rule::Switch, 0, 0, 1},
    {0x35, &ScreenMode, Rule::Ranged, 2, 0, 0},
    {0x36, &Settings.logo, Rule::Switch, 0, 0, 1},
    {0x37, &Settings.speed, Rule::Ranged, 9, 2, 2},
    {0x38, &Settings.wwait, Rule::Switch, 0, 0, 1},
    {0x39, &Settings.nfcolor, Rule::Switch, 0, 0, 0},
    {0x3A, &Settings.ncd, Rule::Switch, 0, 0, 0},
    {0x3B, &Settings.hint, Rule::Ranged, 2, 0, 0},
    {0x3C, &Settings.autolong, Rule::Ranged, 9, 4, 4},
    {0x51, &Settings.mastervol, Rule::Ranged, 100, 100, kNoDefault},
    {0x52, &ChannelVolumes[0], Rule::Ranged, 100, 30, 30},
    {0x53, &ChannelVolumes[1], Rule::Ranged, 100, 70, 70},
    {0x54, &ChannelVolumes[2], Rule::Ranged, 100, 50, 50},
    {0x55, &ChannelVolumes[4], Rule::Ranged, 100, 50, 50},
    {0x59, &Settings.messwa, Rule::Ranged, 4, 3, 3},
    {0x5A, &Settings.bcgeffect, Rule::Switch, 0, 0, 1},
    {0x5B, &Settings.m_skip, Rule::Switch, 0, 0, 1},
    {0x5C, &Settings.reserved1, Rule::Plain, 0, 0, 1},
    {0x5D, &Settings.reserved2, Rule::Plain, 0, 0, 1},
    {0x5E, &Settings.namecolour, Rule::Plain, 0, 0, 0},
    {0x5F, &Settings.mcolkidoku, Rule::Switch, 0, 0, 1},
    {0x60, &Settings.vcancelstop, Rule::Switch, 0, 0, 0},
};

s32 Checked(const RecordByte& f, s32 v) {
    if (f.rule == Rule::Plain) return v;
    if (f.rule == Rule::Switch) return v != 0 ? 1 : 0;
    return static_cast<u32>(v) > f.max ? f.out_of_range : v;
}

// The effects volume serves channels 2, 3 and 7, the background voices 4 to 6.
void FanOutVolumes() {
    ChannelVolumes[3] = ChannelVolumes[7] = ChannelVolumes[2];
    ChannelVolumes[5] = ChannelVolumes[6] = ChannelVolumes[4];
}

void ApplyDefaults() {
    Rect desktop = platform::DesktopRect();
    s32 x = (desktop.right - desktop.left) / 2 - 400;
    s32 y = (desktop.bottom - desktop.top) / 2 - 300;
    WindowPosition = WindowPositionState{x, y, x, y};
    WindowedPosition = Point{x, y};
    ChoiceBoxPosition = Point{670, 90};
    for (const RecordByte& f : kRecordBytes) {
        if (f.builtin != kNoDefault) *f.setting = f.builtin;
    }
    FanOutVolumes();
    Settings.voicechr = 0xFFFF;
    SetVarBits(kMirrorWord, kHintBits, 0);
}

// The fields that lie within the first `length` bytes of the record; the
// others keep their defaults.
void ApplyRecord(u32 length) {
    const u8* r = ConfigRecord;
    auto has = [&](u32 offset, u32 size) { return offset + size <= length; };
    if (has(kWindowX, 2)) WindowPosition.x = ReadS16(r + kWindowX);
    if (has(kWindowedX, 2)) WindowedPosition.x = ReadS16(r + kWindowedX);
    if (has(kWindowY, 2)) WindowPosition.y = ReadS16(r + kWindowY);
    if (has(kWindowedY, 2)) WindowedPosition.y = ReadS16(r + kWindowedY);
    if (has(kWindowCopyX, 2)) WindowPosition.copy_x = ReadS16(r + kWindowCopyX);
    if (has(kWindowCopyY, 2)) WindowPosition.copy_y = ReadS16(r + kWindowCopyY);
    // The client size is read but always 800 x 600 (see FinishLoad).
    if (has(kChoiceBoxX, 2)) ChoiceBoxPosition.x = ReadS16(r + kChoiceBoxX);
    if (has(kChoiceBoxY, 2)) ChoiceBoxPosition.y = ReadS16(r + kChoiceBoxY);
    for (const RecordByte& f : kRecordBytes) {
        if (!has(f.offset, 1)) continue;
        *f.setting = Checked(f, static_cast<s8>(r[f.offset]));
    }
    FanOutVolumes();
    if (has(kVoiceChr, 4)) Settings.voicechr = static_cast<s32>(ReadU32(r + kVoiceChr) & 0xFFFF);
    if (!has(kVersion, kVersionSize)) return;
    // The field may hold no terminator; the engine start sets the text again.
    char version[kVersionSize];
    std::memcpy(version, r + kVersion, kVersionSize);
    version[kVersionSize - 1] = '\0';
    CopyText(ExeVersionText, sizeof ExeVersionText, version);
}

void FillRecord() {
    u8* r = ConfigRecord;
    WriteS16(r + kWindowX, static_cast<s16>(WindowPosition.x));
    WriteS16(r + kWindowedX, static_cast<s16>(WindowedPosition.x));
    WriteS16(r + kWindowY, static_cast<s16>(WindowPosition.y));
    WriteS16(r + kWindowedY, static_cast<s16>(WindowedPosition.y));
    WriteS16(r + kClientWidth, 800);
    WriteS16(r + kClientHeight, 600);
    WriteS16(r + kWindowCopyX, static_cast<s16>(WindowPosition.copy_x));
    WriteS16(r + kWindowCopyY, static_cast<s16>(WindowPosition.copy_y));
    for (const RecordByte& f : kRecordBytes) r[f.offset] = static_cast<u8>(*f.setting);
    WriteU32(r + kVoiceChr, static_cast<u32>(Settings.voicechr) & 0xFFFF);

    char source[sizeof Settings.name + 1] = {};
    std::memcpy(source, Settings.name, sizeof Settings.name);
    char name[kNameSize] = {};
    CopyText(name, sizeof name, source);
    std::memcpy(r + kName, name, kNameSize);

    char version_source[sizeof ExeVersionText + 1] = {};
    std::memcpy(version_source, ExeVersionText, sizeof ExeVersionText);
    char version[kVersionSize] = {};
    CopyText(version, sizeof version, version_source);
    std::memcpy(r + kVersion, version, kVersionSize);
}

// The last steps of every load, whatever became of the file.
void FinishLoad() {
    SetVarBits(kMirrorWord, kHairBit, Settings.hair != 0 ? 1 : 0);
    if (Settings.hint != 0 && VariableWords[kHintFlagsWord] == 0) {
        Settings.hint = 0;
        SetVarBits(kMirrorWord, kHintBits, 0);
    }
    // The client area and the canvas are 800 x 600 whatever the record says;
    // nothing here keeps another size.
}

// The words, then the read marks, from the `length` bytes read of the system
// block; what the file did not hold keeps its previous content.
void ApplyBlock(const u8* p, u32 length) {
    for (s32 w = kLocalWordCount; w < kVariableWordCount; ++w) {
        u32 at = 2 * static_cast<u32>(w - kLocalWordCount);
        if (at + 2 <= length) VariableWords[w] = ReadU16(p + at);
        else if (at < length) VariableWords[w] = static_cast<u16>((VariableWords[w] & 0xFF00) | p[at]);
    }
    for (s32 i = 0; i < kReadLabelWordCount; ++i) {
        u32 at = kReadMarksOffset + 2 * static_cast<u32>(i);
        if (at + 2 <= length) ReadLabelBits[i] = ReadU16(p + at);
        else if (at < length) ReadLabelBits[i] = static_cast<u16>((ReadLabelBits[i] & 0xFF00) | p[at]);
    }
}

void BuildFile(std::vector<u8>* bytes) {
    bytes->assign(kSystemSaveSize, 0);
    u8* p = bytes->data();
    for (s32 w = kLocalWordCount; w < kVariableWordCount; ++w) {
        WriteU16(p + 2 * (w - kLocalWordCount), VariableWords[w]);
    }
    for (s32 i = 0; i < kReadLabelWordCount; ++i) WriteU16(p + kReadMarksOffset + 2 * i, ReadLabelBits[i]);
    FillRecord();
    std::memcpy(p + kSystemBlockSize, ConfigRecord, kConfigRecordSize);
}

// A SAVE00.DAT that is there but could not be read goes aside before the
// first write replaces it: it may hold progress this run never saw.
bool g_keep_unread_file = false;

}  // namespace

s32 LoadSystemSave(platform::Hwnd window) {
    ApplyDefaults();
    char path[kPathSize];
    if (!JoinPath(path, sizeof path, SaveFolder, kSaveName)) {
        ShowWarning(window, kWarningSaveRead, SaveFolder);
        return 0;
    }
    GameFile file = OpenGameFile(path, kOpenRead, 1);
    if (file == kInvalidGameFile) {
        s32 error = platform::LastError();
        if (!platform::FileExists(path)) {
            ClearAllFlags();
            FinishLoad();
            return 1;
        }
        g_keep_unread_file = true;
        platform::SetLastError(error);
        ShowWarning(window, kWarningSaveRead, path);
        return 0;
    }

    // Two reads, the system block and then the record. A short file counts
    // as read: the part it does not hold keeps what it had. Bytes past the
    // record are not looked at.
    std::vector<u8> block(kSystemBlockSize);
    u32 got_block = 0;
    u8 record[kConfigRecordSize];
    u32 got_record = 0;
    bool read = ReadGameFile(file, block.data(), kSystemBlockSize, 1, &got_block) != 0;
    if (read && got_block == kSystemBlockSize) {
        read = ReadGameFile(file, record, kConfigRecordSize, 1, &got_record) != 0;
    }
    if (!read) g_keep_unread_file = true;
    if (!read || got_block == 0) {
        // Nothing, or an error: the defaults stay with what was read so far.
        s32 error = platform::LastError();
        ApplyBlock(block.data(), got_block);
        CloseGameFile(file);
        platform::SetLastError(read ? 0 : error);
        ShowWarning(window, kWarningSaveRead, path);
        return 0;
    }
    ApplyBlock(block.data(), got_block);
    std::memcpy(ConfigRecord, record, got_record);
    ApplyRecord(got_record);
    CloseGameFile(file);
    FinishLoad();
    return 1;
}

s32 WriteSystemSave(platform::Hwnd window) {
    char path[kPathSize];
    if (!JoinPath(path, sizeof path, SaveFolder, kSaveName)) {
        ShowWarning(window, kWarningSaveCreate, SaveFolder);
        return 0;
    }
    std::vector<u8> bytes;
    BuildFile(&bytes);
    switch (ReplaceGameFile(path, bytes.data(), bytes.size(), g_keep_unread_file ? kKeptName : nullptr)) {
        case ReplaceResult::Done: break;
        case ReplaceResult::CannotCreate: ShowWarning(window, kWarningSaveCreate, path); return 0;
        case ReplaceResult::CannotWrite: ShowWarning(window, kWarningSaveWrite, path); return 0;
    }
    g_keep_unread_file = false;
    return 1;
}

void ResetSystemSaveState() {
    std::memset(ConfigRecord, 0, sizeof ConfigRecord);
    g_keep_unread_file = false;
}

}  // namespace velmora
