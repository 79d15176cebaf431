// Save pages: twenty files SAVE01.DAT to SAVE20.DAT of ten slots each. A
// slot holds a header (caption, time, day), the game snapshot and a 160 x 120
// thumbnail. The same snapshot carries the story across a visit to the load,
// save or settings screen.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"
#include "script/command_table.h"
#include "script/scene_state.h"

namespace velmora {

constexpr s32 kSavePageCount = 20;
constexpr s32 kSlotsPerPage = 10;

constexpr u32 kSlotHeaderSize = 204;
constexpr u32 kGameSnapshotSize = 443664;
constexpr u32 kPageHeadersSize = kSlotsPerPage * kSlotHeaderSize;
constexpr u32 kPageSnapshotsOffset = 0x7F8;
constexpr u32 kThumbnailStripOffset = 0x43BA98;
constexpr s32 kThumbnailWidth = 160;
constexpr s32 kThumbnailHeight = 120;
constexpr u32 kThumbnailStripSize = kSlotsPerPage * kThumbnailWidth * 3 * kThumbnailHeight;
constexpr u32 kSavePageFileSize = kThumbnailStripOffset + kThumbnailStripSize;
static_assert(kSavePageFileSize == 5014680);
static_assert(kPageSnapshotsOffset + kSlotsPerPage * kGameSnapshotSize == kThumbnailStripOffset);

// Where the parts of a snapshot lie.
constexpr u32 kSnapScenario = 0x00;
constexpr u32 kSnapLabel = 0x02;
constexpr u32 kSnapMessageWindow = 0x04;
constexpr u32 kSnapBgmTrack = 0x06;
constexpr u32 kSnapBgmLoop = 0x08;
constexpr u32 kSnapSoundChannels = 0x0C;
constexpr u32 kSnapStackLabels = 0x8C;
constexpr u32 kSnapStackScenarios = 0xA0;
constexpr u32 kSnapStackDepth = 0xB4;
constexpr u32 kSnapLocalWords = 0xB6;
constexpr u32 kSnapPageLog = 0x17E;
constexpr u32 kSnapShakeMode = 0x64584;
constexpr u32 kSnapSceneState = 0x64588;
static_assert(kSnapSceneState + kSceneStateRecordSize == kGameSnapshotSize);

struct SaveSlotHeader {
    s32 state = -1;  // -1 empty, 0 used
    char caption[60] = {};
    u32 time = 0;  // seconds since 1970
    s32 day_flag = 0;
    u16 day = 0;
    u16 carried = 0;
    s32 menu_wait = 0;
};
void WriteSlotHeader(const SaveSlotHeader& header, u8* out);  // the first 0x50 bytes
SaveSlotHeader ReadSlotHeader(const u8* in);

struct SavePagesState {
    SaveSlotHeader headers[kSlotsPerPage];
    s32 read_page = -1;     // the page the headers came from
    s32 current_page = 0;   // of the last load or save command
    s32 current_slot = 1;   // 1-10
    s32 newest_page = -1;   // -1 none
    s32 newest_slot = -1;
    s32 page_missing = 0;   // the page read for saving has no file yet
    char dates[kSlotsPerPage][28] = {};
    char captions[kSlotsPerPage][258] = {};
    u16 carried_word = 0;       // what the last loaded slot held at 0x4A
    s32 menu_wait_at_entry = 0; // the menu wait when the save screen was entered
};
extern SavePagesState SavePages;
// 7 for each slot of the page last read that holds a save, else 0.
extern u8 SlotFilledFlags[kSlotsPerPage];
// Some page file could be read.
extern s32 SaveExists;

// The snapshot a save writes: built when the save screen is entered, filled
// by a load before it is applied.
extern u8 SaveCopySnapshot[kGameSnapshotSize];

void BuildSnapshot(platform::Hwnd hwnd, u8* destination);
// 0 (nothing changed) for a snapshot whose indices are out of range.
s32 ApplySnapshot(platform::Hwnd hwnd, const u8* snapshot);
// 1 when every index of the snapshot lies in its table.
bool CheckSnapshot(const u8* snapshot);

// Page 0-19 for the slot list: captions and dates into the message queue,
// thumbnails into svlistbuf. 0 for a page outside 0-19 or a file that could
// not be read.
s32 ReadSavePage(platform::Hwnd hwnd, s32 for_save, s32 page);
void FindNewestSave(platform::Hwnd hwnd);
// Slot numbers count from 1; the slot of SaveToSlot and LoadSlotFromFile
// from 0. Each returns 1 when the slot was loaded or saved.
s32 LoadFromSlot(platform::Hwnd hwnd, s32 page, s32 slot_number);
s32 LoadSlotFromFile(platform::Hwnd hwnd, s32 slot, const u8* page_bytes, size_t size, const char* path);
s32 SaveToSlotCmd(platform::Hwnd hwnd, s32 page, s32 slot_number);
s32 SaveToSlot(platform::Hwnd hwnd, s32 slot);

// "folder\SAVEnn.DAT" of page 0-19; false for another page.
bool SavePagePath(s32 page, char* out, size_t size);

// The slot commands: 199 (E page, E forSave), 211 and 212 (E page, E slot
// from 0).
s32 CmdReadSavePage(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdLoadFromSlot(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSaveToSlot(platform::Hwnd hwnd, const CommandArgs& args);

void ResetSavePagesState();

}  // namespace velmora
