// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/command_state.h"
#include "script/system_save.h"
#include "script/variables.h"
#include "script/waits.h"

namespace velmora {

// save pages: whether some save page file could be read
extern s32 SaveExists;
void FindNewestSave(platform::Hwnd hwnd);
s32 ApplySnapshot(platform::Hwnd hwnd, const u8* snapshot);

// system scenarios
// Enters scenario 3 (save), 2 (load) or 4 (settings): 1 when entered, 0 when
// current already. The stand-in enters nothing; it keeps the latest target
// asked for (-1 none) so that its callers can be seen.
s32 CallSystemScenario(platform::Hwnd hwnd, s32 target);
extern s32 RequestedSystemScenario;
// The story snapshot taken when a system scenario was entered.
extern u8* ResumeSnapshot;
// Puts back the values kept at the entry: the window state, and with story
// set also the scene-replay mode, the replay jump and the resume-record flag.
void RestoreValuesKeptAtEntry(s32 story);

// save and scene-replay commands, until they land: the script's load
// permission, and the scene replay's block on saving
extern s32 ScriptLoadAllowed;
extern s32 SaveBlockedFlag;

// name entry, until it lands
void RunNameEntry(platform::Hwnd hwnd, s32 mode);

// The sound, movie and system commands' callees of modules not written yet.
// movie playback: the start of the archived movie in 100 ns units; the
// players start nothing (0) and keep the latest call for their callers' tests
extern s64 MovieResumePosition;
struct MovieCall {
    s32 count = 0;
    s32 movie = -1;       // PlayArchivedMovie's number
    char path[4096] = {};  // PlayMovieFile's path
    s32 volume = 0;
};
extern MovieCall LatestMovieCall;
s32 PlayArchivedMovie(platform::Hwnd hwnd, s32 n, s32 volume, s64 position);
s32 PlayMovieFile(platform::Hwnd hwnd, const char* path, s32 volume, s64 position);
// script buttons: a slider shows and sets a volume category
void LinkSliderToVolume(s32 slider, s32 category);

// save pages: 7 for each slot of the current page that holds a save, else 0
constexpr s32 kSlotsPerPage = 10;
extern u8 SlotFilledFlags[kSlotsPerPage];


}  // namespace velmora
