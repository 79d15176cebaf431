/*
 * Keeps the saved games in page files, each holding slot headers, a strip of thumbnails and one
 * snapshot per slot. BuildSnapshot packs the running story into bytes, and ApplySnapshot checks
 * such bytes and puts the story back. Saving reads the whole page, changes one slot from
 * SaveCopySnapshot and replaces the file, so that buffer must be filled first. Listing a page
 * fills SavePages, the slot texts and the script-visible variable bits, while FindNewestSave goes
 * through the pages to find the latest save. Page reads share one work buffer, so a page's bytes
 * last only until the next read.
 */
#include "script/save_pages.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/le.h"
#include "base/sjis.h"
#include "frame/files.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "graphics/compose.h"
#include "graphics/image.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "platform/menus.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/system_save.h"
#include "script/system_scenarios.h"
#include "script/variables.h"
#include "text/button_screen.h"
#include "text/buttons.h"
#include "text/fonts.h"
#include "text/message_renderer.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

SavePagesState SavePages;
// 7 for a used slot of the listed page, 0 for an empty one; FormatSlotTexts sets them.
u8 SlotFilledFlags[kSlotsPerPage] = {};
s32 SaveExists = 0;
// The snapshot SaveToSlot writes to the file. It is not taken from the running story at that
// moment, and a load leaves the loaded snapshot here.
u8 SaveCopySnapshot[kGameSnapshotSize];

namespace {

constexpr s32 kEmptySlotPicture = 42;
// One strip row runs through the thumbnails of all slots side by side, three bytes a pixel, so a
// single thumbnail is not contiguous in the strip.
constexpr u32 kStripRowBytes = kSlotsPerPage * kThumbnailWidth * 3;
constexpr u32 kThumbRowBytes = kThumbnailWidth * 3;

// The two words the page state shows to the scripts.
constexpr s32 kSlotsWord = 7;
constexpr s32 kSaveExistsWord = 247;
constexpr u32 kSaveExistsBit = 1u << 14;
constexpr s32 kNewestWord = 254;
// Page and slot have five bits each. Page 31 stands for no newest page; the slot is kept as its
// index plus one, so 0 means that the newest save is not on the listed page.
constexpr u32 kNewestPageMask = 0x1Fu << 5;
constexpr u32 kNewestSlotMask = 0x1Fu << 10;

void SetWordBits(s32 w, u32 mask, bool on) {
    VariableWords[w] = static_cast<u16>(on ? (VariableWords[w] | mask) : (VariableWords[w] & ~mask));
}

// SaveExists can be set while newest_page is -1, when a page file was read but its slots are all
// empty; the page field is then 31. The slot field is left to ListSlots and FindNewestSave.
void MarkSaveExists() {
    SetWordBits(kSaveExistsWord, kSaveExistsBit, SaveExists != 0);
    const s32 page = SaveExists != 0 && SavePages.newest_page >= 0 ? SavePages.newest_page : 31;
    SetVarBits(kNewestWord, kNewestPageMask, static_cast<u32>(page));
}

// svlistbuf's pixels as the page file holds them, or null when the surface
// is not there at its size.
u8* StripPixels() {
    // The exact size and depth are required because callers copy raw bytes by the file's layout;
    // another format would shift the rows or run past the pixels.
    Image* image = SurfaceImage(kSurfaceSaveListBuf);
    if (image == nullptr || image->bits == nullptr || image->width != kSlotsPerPage * kThumbnailWidth ||
        image->height != kThumbnailHeight || image->bytesPerPixel != 3) {
        return nullptr;
    }
    return image->bits;
}

// Null when the surface does not have the thumbnail's format; SaveToSlot then leaves the slot's
// picture in the page as it was.
u8* ThumbnailPixels() {
    Image* image = SurfaceImage(kSurfaceSaveBuf);
    if (image == nullptr || image->bits == nullptr || image->width != kThumbnailWidth ||
        image->height != kThumbnailHeight || image->bytesPerPixel != 3) {
        return nullptr;
    }
    return image->bits;
}

// Copies a thumbnail (bottom-up rows of 480 bytes) into slot s of a strip.
void PutThumbnail(u8* strip, s32 slot, const u8* thumb) {
    for (s32 r = 0; r < kThumbnailHeight; ++r) {
        // Slot 2 of row 1, for example, starts one strip row plus 2 * 480 = 960 bytes into the
        // strip.
        std::memcpy(strip + r * kStripRowBytes + slot * kThumbRowBytes, thumb + r * kThumbRowBytes, kThumbRowBytes);
    }
}

void StampEmptySlots(platform::Hwnd hwnd) {
    Image picture;
    // Without the picture the strip keeps its former pixels; the listing itself goes on.
    if (LoadParts(hwnd, kEmptySlotPicture, &picture) == 0) return;
    for (s32 i = 0; i < kSlotsPerPage; ++i) {
        DrawImageToSurfaceAndPresent(hwnd, kSurfaceSaveListBuf, picture, i * kThumbnailWidth, 0, kThumbnailWidth,
                                     kThumbnailHeight, 0, 0, 0, 0);
    }
}

// Missing is an ordinary page with no saves yet, which a save may create. Failed means the file is
// there but could not be read, and a save must stop, or it would replace the other slots with
// filler.
enum class PageRead : u8 { Read, Missing, Failed };

// Reads a page file whole; a short file's lack is 0xFF.
// Into the save-page work buffer (one of our own before the engine made it).
u8* PageWork() {
    if (SavePageWorkBuffer != nullptr) return SavePageWorkBuffer;
    static std::vector<u8> own(kSavePageFileSize);
    return own.data();
}

PageRead ReadPageFile(const char* path, u8** out) {
    u8* bytes = PageWork();
    *out = bytes;
    // The filler makes absent slots read as empty: a header state of four 0xFF bytes is -1. A
    // snapshot made of filler has scenario -1, which CheckSnapshot refuses.
    std::memset(bytes, 0xFF, kSavePageFileSize);
    if (!platform::FileExists(path)) return PageRead::Missing;
    GameFile file = OpenGameFile(path, kOpenRead, 1);
    if (file == kInvalidGameFile) return PageRead::Failed;
    const s64 size = GetGameFileSize(file);
    s32 ok = size >= 0 ? 1 : 0;
    // An empty file skips the read and still counts as Read, with every slot empty.
    if (ok != 0 && size > 0) ok = ReadGameFile(file, bytes, kSavePageFileSize, 1);
    CloseGameFile(file);
    return ok != 0 ? PageRead::Read : PageRead::Failed;
}

// Expects the state to be -1 for an empty slot, which ReadSavePage sees to before it lists the
// page.
void FormatSlotTexts(s32 i) {
    const SaveSlotHeader& h = SavePages.headers[i];
    char* date = SavePages.dates[i];
    char* caption = SavePages.captions[i];
    if (h.state == -1) {
        CopyText(date, sizeof SavePages.dates[i], "--/-- --:--");
        CopyText(caption, sizeof SavePages.captions[i], Utf8ToSjis("ＮＯ ＤＡＴＡ").c_str());
        SlotFilledFlags[i] = 0;
        return;
    }
    char title[60];
    std::memcpy(title, h.caption, sizeof title);
    // The length is limited to 59, so the zero still falls inside the 60-byte title.
    title[SjisCutLength(title, sizeof title - 1)] = '\0';
    // With a day flag the day follows the title in brackets, so day 12 gives the title and then
    // [12 with the day suffix]; otherwise the title stands alone.
    if (h.day_flag >= 1) {
        std::snprintf(caption, sizeof SavePages.captions[i], "%s[%d%s]", title, h.day,
                      Utf8ToSjis("日目").c_str());
    } else {
        CopyText(caption, sizeof SavePages.captions[i], title);
    }
    // Both page and slot must match, since the same slot index occurs on every page.
    const bool newest = SavePages.read_page == SavePages.newest_page && i == SavePages.newest_slot;
    const std::string mark = Utf8ToSjis(newest ? "★" : "　");
    const std::time_t t = static_cast<std::time_t>(h.time);
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr) {
        std::snprintf(date, sizeof SavePages.dates[i], "%2u/%02u %02u:%02u%s", static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min), mark.c_str());
    } else {
        // Shown when the time cannot be converted: " 1/00 00:00", without the newest mark.
        std::snprintf(date, sizeof SavePages.dates[i], "%2u/%02u %02u:%02u", 1u, 0u, 0u, 0u);
    }
    SlotFilledFlags[i] = 7;
    // Bits are only set here, never cleared, so ReadSavePage clears them before listing.
    SetWordBits(kSlotsWord, 1u << i, true);
}

void ListSlots() {
    for (s32 i = 0; i < kSlotsPerPage; ++i) {
        FormatSlotTexts(i);
        SetMessageLine(2 * i, MessageLineRef::Engine(SavePages.dates[i]));
        SetMessageLine(2 * i + 1, MessageLineRef::Engine(SavePages.captions[i]));
    }
    const bool here = SavePages.newest_page >= 0 && SavePages.newest_page == SavePages.read_page;
    SetVarBits(kNewestWord, kNewestSlotMask, here ? static_cast<u32>(SavePages.newest_slot + 1) : 0);
}

bool InRange(s32 v, s32 low, s32 high) { return v >= low && v <= high; }

constexpr s32 kFirstStoryScenario = 48;

void EnableMainMenuItem() {
    platform::EnableMenuItem(MainMenu, kMenuMainMenu, platform::MF_BYCOMMAND | platform::MF_ENABLED);
}

// The windows that showed come back with the page each showed, except the
// current one under an open choice box: the re-run opens that box again.
void RestoreTextWindows(platform::Hwnd hwnd, const SavedTextWindows& saved) {
    // The visible list ends at the first -1. Each window becomes the current one before its panels
    // and message are drawn, so CurrentTextWindow changes on the way.
    for (s32 i = 0; i < kTextWindowCount && saved.visible[i] != -1; ++i) {
        const s32 id = saved.visible[i];
        if (saved.choice_box_closed != 0 && id == saved.current) continue;
        CurrentTextWindow = id;
        LoadTextWindowPanels(hwnd, TextWindowTable[id].style, id);
        RenderMessage(hwnd, saved.ring_index[id], kRenderFromLog);
    }
    if (CurrentVoiceId != -1) UpdateSystemButtons(hwnd, -1, -1, -1, -1, 1);
    // The loop ends on the last window it drew, or skipped the saved current one; this selects the
    // saved window again with its panels, but draws no message in it.
    if (CurrentTextWindow != saved.current) {
        CurrentTextWindow = saved.current;
        LoadTextWindowPanels(hwnd, TextWindowTable[saved.current].style, saved.current);
    }
    if (saved.face != -1) {
        FaceHiddenByBacklog = 0;
        FaceMode = 1;
        LoadFace(hwnd, saved.face);
    }
}

// Shows a freshly saved slot's thumbnail where the save screen has it: the
// first thumbnail button showing the slot (entry 10 as well), else the last
// button's place.
void RedrawSlotThumbnail(platform::Hwnd hwnd, s32 slot) {
    s32 entry = kScriptButtonCount - 1;
    for (s32 i = 0; i < kScriptButtonCount - 1; ++i) {
        if (ThumbnailButtonTable[i].slot == slot) {
            entry = i;
            break;
        }
    }
    const s32 x = ThumbnailButtonTable[entry].x;
    const s32 y = ThumbnailButtonTable[entry].y;
    // The source is the surface ThumbnailPixels reads for the file, so the screen shows the
    // picture that was just saved.
    CopySurface(kSurfaceBackBuf, kSurfaceSaveBuf, x, y, kThumbnailWidth, kThumbnailHeight, 0, 0);
    CopyToMainAndPresent(hwnd, 1, kSurfaceBackBuf, x, y, kThumbnailWidth, kThumbnailHeight, x, y);
}

}  // namespace

// Fixed layout shared with ReadSlotHeader: the 60 caption bytes run from 0x04 to 0x3F, directly
// before the time. Moving a field here without moving it there makes existing files unreadable.
void WriteSlotHeader(const SaveSlotHeader& h, u8* out) {
    WriteS32(out + 0x00, h.state);
    std::memcpy(out + 0x04, h.caption, sizeof h.caption);
    WriteU32(out + 0x40, h.time);
    WriteS32(out + 0x44, h.day_flag);
    WriteU16(out + 0x48, h.day);
    WriteU16(out + 0x4A, h.carried);
    WriteS32(out + 0x4C, h.menu_wait);
}

SaveSlotHeader ReadSlotHeader(const u8* in) {
    SaveSlotHeader h;
    h.state = ReadS32(in + 0x00);
    std::memcpy(h.caption, in + 0x04, sizeof h.caption);
    // The file may hold no zero, as in the 0xFF filler, so the last byte is forced to one.
    h.caption[sizeof h.caption - 1] = '\0';
    h.time = ReadU32(in + 0x40);
    h.day_flag = ReadS32(in + 0x44);
    h.day = ReadU16(in + 0x48);
    h.carried = ReadU16(in + 0x4A);
    h.menu_wait = ReadS32(in + 0x4C);
    return h;
}

// Pages count from 0 and file names from 1: page 0 is SAVE01.DAT. A page out of range gives false,
// and callers give up before touching a file.
bool SavePagePath(s32 page, char* out, size_t size) {
    if (!InRange(page, 0, kSavePageCount - 1)) return false;
    char name[16];
    std::snprintf(name, sizeof name, "SAVE%02d.DAT", page + 1);
    return JoinPath(out, size, SaveFolder, name);
}

void BuildSnapshot(platform::Hwnd hwnd, u8* destination) {
    // Built in a zeroed buffer, so bytes no field covers are 0 and the destination, which needs
    // room for kGameSnapshotSize bytes, is written in one copy at the end.
    std::vector<u8> work(kGameSnapshotSize, 0);
    u8* s = work.data();
    WriteS16(s + kSnapScenario, ScriptPosition.scenario);
    // The label is stored, not the program counter: a loaded story runs again from the start of
    // its label.
    WriteS16(s + kSnapLabel, ScriptPosition.label);
    WriteS16(s + kSnapMessageWindow, static_cast<s16>(MessageWindowId));
    WriteS16(s + kSnapBgmTrack, static_cast<s16>(CurrentBgmTrack));
    WriteS16(s + kSnapBgmLoop, static_cast<s16>(CurrentBgmLoop));
    WriteSoundChannelTable(s + kSnapSoundChannels);
    // All ten frames are stored whatever the depth, two bytes for each label and scenario, so
    // frame 3 lies at + 6 in both tables. label_at_call is not stored; ApplySnapshot sets it to 0.
    for (s32 i = 0; i < kCallStackFrames; ++i) {
        WriteS16(s + kSnapStackLabels + 2 * i, ScriptCallStack.frames[i].return_label);
        WriteS16(s + kSnapStackScenarios + 2 * i, ScriptCallStack.frames[i].return_scenario);
    }
    WriteS16(s + kSnapStackDepth, ScriptCallStack.depth);
    SaveLocalVars(s);
    WritePageLogSnapshot(s + kSnapPageLog);
    WriteS32(s + kSnapShakeMode, ShakeMode);
    SaveSceneState(hwnd, s + kSnapSceneState);
    std::memcpy(destination, s, kGameSnapshotSize);
}

// Reads only and changes nothing, so it can run before the current story is given up. The values
// it limits are later used as indexes or numbers of scenarios, windows, frames and log lines.
bool CheckSnapshot(const u8* s) {
    if (!InRange(ReadS16(s + kSnapScenario), 0, kScenarioCount - 1)) return false;
    if (ReadS16(s + kSnapLabel) < 0) return false;
    if (!InRange(ReadS16(s + kSnapMessageWindow), -1, kTextWindowCount - 1)) return false;
    const s32 depth = ReadS16(s + kSnapStackDepth);
    if (!InRange(depth, 0, kCallStackFrames - 1)) return false;
    // Frames at or above the depth are not in use and may hold anything. Here -1 is valid: a GOSUB
    // frame has it as scenario, the resume frame of a system scenario as label.
    for (s32 i = 0; i < depth; ++i) {
        if (!InRange(ReadS16(s + kSnapStackScenarios + 2 * i), -1, kScenarioCount - 1)) return false;
        if (ReadS16(s + kSnapStackLabels + 2 * i) < -1) return false;
    }
    const s32 write_index = ReadS32(s + kSnapPageLog + kSnapshotWriteIndexOffset);
    if (!InRange(write_index, 0, kLogLines - 1)) return false;
    for (s32 c = 0; c < kSoundChannelCount; ++c) {
        if (ReadS32(s + kSnapSoundChannels + c * kSoundChannelRecordSize) < -1) return false;
    }
    return CheckSceneState(s + kSnapSceneState);
}

// Returns 0 with nothing changed when the snapshot is null or fails the check. A failed scenario
// load also gives 0, but by then the call stack and message window are already the saved ones.
s32 ApplySnapshot(platform::Hwnd hwnd, const u8* s) {
    if (s == nullptr || !CheckSnapshot(s)) return 0;
    // Taken before LoadScenario, because the replay test further down asks which scenario the load
    // started from.
    const s32 scenario_before = ScriptPosition.scenario;
    const s32 depth = ReadS16(s + kSnapStackDepth);
    for (s32 i = 0; i < kCallStackFrames; ++i) {
        CallFrame& f = ScriptCallStack.frames[i];
        f.return_label = ReadS16(s + kSnapStackLabels + 2 * i);
        f.return_scenario = ReadS16(s + kSnapStackScenarios + 2 * i);
        f.label_at_call = 0;
    }
    ScriptCallStack.depth = static_cast<s16>(depth);
    const s16 label = ReadS16(s + kSnapLabel);
    MessageWindowId = ReadS16(s + kSnapMessageWindow);
    const s16 scenario = ReadS16(s + kSnapScenario);
    if (LoadScenario(hwnd, scenario, 0) == 0) return 0;
    LoadLocalVars(s);
    // Comes from the present settings, after the saved variables are in, so the setting has the
    // last word over the snapshot.
    SetWordBits(kSaveExistsWord, 1u << 2, Settings.hair != 0);
    ScriptPosition.label = label;
    ScriptPosition.label_cursor = 1;
    // Needs the new scenario's block, so it has to follow LoadScenario.
    ScriptPosition.pc = LookupLabel(label);

    ResetSceneObjects(hwnd);
    FreeButtonScreen();

    ReadPageLogSnapshot(s + kSnapPageLog);
    ShakeMode = ReadS32(s + kSnapShakeMode);
    // The snapshot holds the shake mode but no tick, so the stepping is timed from now.
    ShakeStepTick = static_cast<s32>(platform::Milliseconds());

    const u8* scene = s + kSnapSceneState;
    RestoreSceneState(hwnd, scene);

    // A story put back from anywhere but the settings screen is no scene
    // replay: the replay's way back goes.
    if (scenario_before != kSettingsScreenScenario && scenario >= kFirstStoryScenario) {
        SceneReplayMode = 0;
        platform::DeleteMenu(MainMenu, kMenuFirstExtra, platform::MF_BYCOMMAND);
        platform::DeleteMenu(MainMenu, kMenuSecondExtra, platform::MF_BYCOMMAND);
        EnableMainMenuItem();
    }

    // The effect and voice channels fall silent before the saved ones start, so no sound of the
    // story being left plays on.
    for (s32 c = 2; c <= 6; ++c) StopSound(hwnd, c, 0);
    const s16 track = ReadS16(s + kSnapBgmTrack);
    if (track != -1) PlayBgm(hwnd, track, ReadS16(s + kSnapBgmLoop), 0);
    SoundChannelRecord saved[kSoundChannelCount];
    for (s32 c = 0; c < kSoundChannelCount; ++c) {
        const u8* r = s + kSnapSoundChannels + c * kSoundChannelRecordSize;
        // Decoded into a local copy, since starting sounds below works with the live channel
        // table. Each record is four 32-bit values.
        saved[c] = SoundChannelRecord{ReadS32(r), ReadS32(r + 4), ReadS32(r + 8), ReadS32(r + 12)};
    }
    if (Settings.se != 0) {
        for (s32 c = 2; c <= 3; ++c) {
            // An effect comes back only if its record asks for it through restoreLoop; others stay
            // silent after a load.
            if (saved[c].restoreLoop != 0 && saved[c].soundId > 0) PlaySoundById(hwnd, saved[c].soundId, 1, 0, c);
        }
    }
    if (Settings.bgv != 0) {
        for (s32 c = 4; c <= 6; ++c) {
            // Besides a real sound id, the channel must have been in state 2 and its speaker must
            // still be enabled in the present settings.
            if (saved[c].soundId != 0 && saved[c].soundId != -1 && saved[c].bgvState == 2 &&
                IsSpeakerVoiceEnabled(saved[c].speakerBits)) {
                PlaySoundById(hwnd, saved[c].soundId, 1, 0, c);
            }
        }
    }
    // Done after the sounds have started, so the saved records stand in the table at the end, even
    // for channels the settings kept silent.
    ReadSoundChannelTable(s + kSnapSoundChannels);

    WaitCancelFlag = 0;
    PageRingIndex = BacklogWriteIndex;
    ClickWaitState = 0;
    HideWaitIndicator(hwnd, 1);
    // Comes last because the windows draw their messages from the page log, which must already be
    // the saved one.
    RestoreTextWindows(hwnd, ReadSavedTextWindows(scene));
    return 1;
}

// Lists a page and returns 1 only if its file was read. A missing page returns 0 but is listed
// with empty slots; a page out of range returns 0 and leaves the old list. The unnamed parameter
// has no effect.
s32 ReadSavePage(platform::Hwnd hwnd, s32, s32 page) {
    char path[kPathSize];
    if (!SavePagePath(page, path, sizeof path)) return 0;
    // Clears the used-slot bits of the page listed before, or its slots would still count as used
    // on this one.
    SetWordBits(kSlotsWord, 0x3FF, false);
    SavePages.page_missing = 0;
    SavePages.read_page = page;
    u8* bytes = nullptr;
    const PageRead read = ReadPageFile(path, &bytes);
    if (read == PageRead::Failed) {
        ShowWarning(hwnd, kWarningSaveRead, path);
        for (SaveSlotHeader& h : SavePages.headers) h = SaveSlotHeader{};
        StampEmptySlots(hwnd);
        ListSlots();
        return 0;
    }
    if (read == PageRead::Missing) {
        StampEmptySlots(hwnd);
        SavePages.page_missing = 1;
    } else if (u8* strip = StripPixels()) {
        std::memcpy(strip, bytes + kThumbnailStripOffset, kThumbnailStripSize);
    }
    for (s32 i = 0; i < kSlotsPerPage; ++i) {
        SavePages.headers[i] = ReadSlotHeader(bytes + i * kSlotHeaderSize);
        // Anything but a used slot lists as empty.
        if (SavePages.headers[i].state != 0) SavePages.headers[i].state = -1;
    }
    ListSlots();
    return read == PageRead::Read ? 1 : 0;
}

// Reads every page through ReadSavePage, so afterwards SavePages lists the last page. Callers that
// need another page must read it again.
void FindNewestSave(platform::Hwnd hwnd) {
    SaveExists = 0;
    SavePages.newest_page = -1;
    SavePages.newest_slot = -1;
    u32 newest_time = 0;
    bool any_used = false;
    for (s32 page = 0; page < kSavePageCount; ++page) {
        if (ReadSavePage(hwnd, 1, page) == 0) continue;
        SaveExists = 1;
        for (s32 i = 0; i < kSlotsPerPage; ++i) {
            const SaveSlotHeader& h = SavePages.headers[i];
            if (h.state != 0) continue;
            // any_used lets the first used slot win even with time 0. The strict comparison keeps
            // the earlier slot on a tie: times 100, 300, 300 give the second.
            if (!any_used || h.time > newest_time) {
                any_used = true;
                newest_time = h.time;
                SavePages.newest_page = page;
                SavePages.newest_slot = i;
            }
        }
    }
    MarkSaveExists();
    // The last page was listed before its slots were compared, so its slot field is still 0 if the
    // newest save lies there and is filled in now.
    if (SavePages.newest_page >= 0 && SavePages.newest_page == SavePages.read_page) {
        SetVarBits(kNewestWord, kNewestSlotMask, static_cast<u32>(SavePages.newest_slot + 1));
    }
}

// Takes the page from 0 but the slot from 1. Unlike a listing, a missing file is an error here,
// since there is nothing to load.
s32 LoadFromSlot(platform::Hwnd hwnd, s32 page, s32 slot_number) {
    char path[kPathSize];
    if (!SavePagePath(page, path, sizeof path) || !InRange(slot_number, 1, kSlotsPerPage)) return 0;
    SavePages.current_page = page;
    SavePages.current_slot = slot_number;
    u8* bytes = nullptr;
    if (ReadPageFile(path, &bytes) != PageRead::Read) {
        platform::MessageBox(hwnd, Utf8ToSjis("ロードファイルエラー").c_str(), WarningBoxCaption().c_str(),
                             platform::MB_TOPMOST);
        return 0;
    }
    return LoadSlotFromFile(hwnd, slot_number - 1, bytes, kSavePageFileSize, path);
}

s32 LoadSlotFromFile(platform::Hwnd hwnd, s32 slot, const u8* page, size_t size, const char* path) {
    if (!InRange(slot, 0, kSlotsPerPage - 1)) return 0;
    const size_t header_at = static_cast<size_t>(slot) * kSlotHeaderSize;
    const size_t snapshot_at = kPageSnapshotsOffset + static_cast<size_t>(slot) * kGameSnapshotSize;
    // Header and snapshot are checked before anything of the game changes:
    // an empty or damaged slot leaves the story as it is.
    if (size < snapshot_at + kGameSnapshotSize) {
        ShowWarning(hwnd, kWarningSaveRead, path);
        return 0;
    }
    const SaveSlotHeader header = ReadSlotHeader(page + header_at);
    const u8* snapshot = page + snapshot_at;
    if (header.state != 0 || !CheckSnapshot(snapshot)) {
        ShowWarning(hwnd, kWarningSaveRead, path);
        return 0;
    }
    GameStarted = 1;
    ResetGameState(hwnd);
    // Waits that see the flag return while the story is exchanged. ApplySnapshot clears it once
    // the new state stands.
    WaitCancelFlag = 1;
    GrayLoadAndSettingsMenus();
    std::memcpy(SaveCopySnapshot, snapshot, kGameSnapshotSize);
    SavePages.headers[slot] = header;
    SaveCaption = SaveCaptionState{};
    if (ApplySnapshot(hwnd, SaveCopySnapshot) == 0) return 0;
    // The caption state was emptied above; the title and day flag come from the header because the
    // snapshot does not carry them, and the next save builds its caption from them.
    CopyText(SaveCaption.title, sizeof SaveCaption.title, header.caption);
    SaveCaption.day_flag = header.day_flag;
    SavePages.carried_word = header.carried;
    EnableMainMenuItem();
    CancelRequest = 0;
    ClickRequest = 0;
    ScriptSaveAllowed = 1;
    return 1;
}

s32 SaveToSlotCmd(platform::Hwnd hwnd, s32 page, s32 slot_number) {
    if (!InRange(page, 0, kSavePageCount - 1) || !InRange(slot_number, 1, kSlotsPerPage)) return 0;
    // SaveToSlot takes its page from current_page, so this must be set before the call.
    SavePages.current_page = page;
    SavePages.current_slot = slot_number;
    return SaveToSlot(hwnd, slot_number - 1);
}

s32 SaveToSlot(platform::Hwnd hwnd, s32 slot) {
    char path[kPathSize];
    if (!InRange(slot, 0, kSlotsPerPage - 1) || !SavePagePath(SavePages.current_page, path, sizeof path)) return 0;
    GameStarted = 1;
    WriteSystemSave(hwnd);

    // The page is rebuilt from its own file, so the other slots, their
    // thumbnails included, stay as they were.
    u8* bytes = nullptr;
    const PageRead read = ReadPageFile(path, &bytes);
    // Going on would write a page of filler over slots that could not be read.
    if (read == PageRead::Failed) {
        ShowWarning(hwnd, kWarningSaveRead, path);
        return 0;
    }
    if (read == PageRead::Missing) {
        // Each empty slot shows the empty-slot picture, as a listed missing page does.
        Image picture;
        // If the picture is unusable, the strip of a new page stays 0xFF, which shows as white.
        if (LoadParts(hwnd, kEmptySlotPicture, &picture) != 0 && picture.bits != nullptr &&
            picture.bytesPerPixel == 3 && picture.width >= kThumbnailWidth && picture.height >= kThumbnailHeight) {
            std::vector<u8> thumb(kThumbRowBytes * kThumbnailHeight);
            const u32 stride = ImageStride(picture.width, 3);
            for (s32 r = 0; r < kThumbnailHeight; ++r) {
                // Bottom-up rows: memory row r of the thumbnail is row
                // height - 1 - r from the top, the top 120 rows of the picture.
                const s32 top_row = kThumbnailHeight - 1 - r;
                // Picture rows may be padded, hence the stride. For a picture 600 rows high, r = 0
                // takes memory row 480 and r = 119 takes row 599, the top one.
                const u8* src = picture.bits + stride * (picture.height - 1 - top_row);
                std::memcpy(&thumb[r * kThumbRowBytes], src, kThumbRowBytes);
            }
            for (s32 i = 0; i < kSlotsPerPage; ++i) PutThumbnail(bytes + kThumbnailStripOffset, i, thumb.data());
        }
    }

    SaveSlotHeader header;
    header.state = 0;
    header.time = static_cast<u32>(platform::CalendarSeconds());
    // Only the low byte is kept, so the stored day runs from 0 to 255.
    header.day = static_cast<u16>(VariableWords[19] & 0xFF);
    header.day_flag = SaveCaption.day_flag;
    const char* caption = ExpandTextMacros(SaveCaption.title);
    // At most 59 bytes are copied, one less than the field, which leaves its last byte for the
    // zero.
    const size_t length = SjisCutLength(caption, sizeof header.caption - 1);
    std::memcpy(header.caption, caption, length);
    header.carried = SavePages.carried_word;
    header.menu_wait = SavePages.menu_wait_at_entry;
    WriteSlotHeader(header, bytes + static_cast<size_t>(slot) * kSlotHeaderSize);
    std::memcpy(bytes + kPageSnapshotsOffset + static_cast<size_t>(slot) * kGameSnapshotSize,
                SaveCopySnapshot, kGameSnapshotSize);
    const u8* thumb = ThumbnailPixels();
    if (thumb != nullptr) PutThumbnail(bytes + kThumbnailStripOffset, slot, thumb);

    // A failure returns before the list and the newest-save marks are changed, so they do not
    // announce a save that was not written.
    switch (ReplaceGameFile(path, bytes, kSavePageFileSize, nullptr)) {
        case ReplaceResult::Done: break;
        case ReplaceResult::CannotCreate: ShowWarning(hwnd, kWarningSaveCreate, path); return 0;
        case ReplaceResult::CannotWrite: ShowWarning(hwnd, kWarningSaveWrite, path); return 0;
    }

    // The page on the list follows what now stands in the file.
    if (SavePages.read_page == SavePages.current_page) {
        SavePages.headers[slot] = header;
        SavePages.page_missing = 0;
        if (u8* strip = StripPixels()) {
            if (thumb != nullptr) PutThumbnail(strip, slot, thumb);
        }
    }
    // The slot was stamped with the current time, so it is taken as the newest without comparing
    // the other pages.
    SavePages.newest_page = SavePages.current_page;
    SavePages.newest_slot = slot;
    SaveExists = 1;
    MarkSaveExists();
    RedrawSlotThumbnail(hwnd, slot);
    return 1;
}

// The handler returns 1 even if the page could not be read; scripts see the outcome in the
// variable bits the listing sets.
s32 CmdReadSavePage(platform::Hwnd hwnd, const CommandArgs& args) {
    ReadSavePage(hwnd, args.E(1), args.E(0));
    return 1;
}

// Scripts count slots from 0, hence the + 1. The load's result is not passed on, and the buttons
// are updated and the replay mode ended either way.
s32 CmdLoadFromSlot(platform::Hwnd hwnd, const CommandArgs& args) {
    SkipNextPageLog = 0;
    UnduckBgm(hwnd);
    LoadFromSlot(hwnd, args.E(0), args.E(1) + 1);
    UpdateSystemButtons(hwnd, 1, 1, 1, 1, -1);
    SceneReplayMode = 0;
    return 1;
}

s32 CmdSaveToSlot(platform::Hwnd hwnd, const CommandArgs& args) {
    SaveToSlotCmd(hwnd, args.E(0), args.E(1) + 1);
    return 1;
}

// Clears only what is in memory; the page files stay, and FindNewestSave can rebuild the
// newest-save marks from them.
void ResetSavePagesState() {
    SavePages = SavePagesState{};
    for (u8& f : SlotFilledFlags) f = 0;
    SaveExists = 0;
    std::memset(SaveCopySnapshot, 0, sizeof SaveCopySnapshot);
}

}  // namespace velmora
