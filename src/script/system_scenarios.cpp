/*
 * Switches from the story to a system screen and keeps what the return needs. CallSystemScenario
 * gathers the thumbnail, the snapshot and a few mode values while the story is still in place,
 * then loads the screen's scenario and pushes the resume frame. RestoreValuesKeptAtEntry later
 * hands the mode values back.
 */
#include "script/system_scenarios.h"

#include <cstring>

#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "graphics/image.h"
#include "graphics/rotate_blur.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "media/music.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

u8 ResumeSnapshot[kGameSnapshotSize];
s32 RequestedSystemScenario = -1;

namespace {

// Indexed by (id - 2000) / 2, so two neighbouring ids share an entry. The last one, for 2054 and
// 2055, asks for a screenshot.
constexpr s32 kSubstitutes[28] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 1, 1, 1, 1, 2, 3, 4, 5, 6, -1};
constexpr s32 kSubstituteFirstPart = 3024;

// A single set, not a stack: an entry that pushes a resume frame overwrites it, even when made
// from another screen.
struct KeptValues {
    s32 menu_wait = 0;
    s32 replay_mode = 0;
    s32 replay_jump = 0;
};
KeptValues g_kept;

bool IsSaveOrLoad(s32 n) { return n == kLoadScreenScenario || n == kSaveScreenScenario; }

}  // namespace

// For example, 2045 gives index 22 and so 2, which is parts picture 3026; 2056 gives index 28,
// past the table, and so -2.
s32 GetThumbnailSubstitute(s32 id) {
    if (id < 2000) return -1;
    const s32 x = (id - 2000) / 2;
    if (x > 27) return -2;
    return kSubstitutes[x];
}

void MakeSaveThumbnail(platform::Hwnd hwnd) {
    Image* thumb = SurfaceImage(kSurfaceSaveBuf);
    if (thumb == nullptr || thumb->bits == nullptr) return;
    const s32 v = GetThumbnailSubstitute(BackgroundId - 20);
    if (v == -2) {
        ClearImage(*thumb);
        return;
    }
    if (v == -1) {
        Image* screen = SurfaceImage(kSurfaceVirtualBuf);
        if (screen != nullptr && screen->bits != nullptr) {
            ShrinkImage(*thumb, Rect{0, 0, thumb->width, thumb->height}, *screen);
        }
        return;
    }
    Image picture;
    // When the picture cannot be loaded, the thumbnail keeps its previous content.
    if (LoadParts(hwnd, kSubstituteFirstPart + v, &picture) == 0) return;
    DrawImageToSurfaceAndPresent(hwnd, kSurfaceSaveBuf, picture, 0, 0, picture.width, picture.height, 0, 0, 0, 0);
}

s32 CallSystemScenario(platform::Hwnd hwnd, s32 target) {
    RequestedSystemScenario = target;
    const s32 current = ScriptPosition.scenario;
    if (target == current) return 0;
    // Between load and save no frame is pushed and nothing is kept anew: the frame from the first
    // entry still leads back to where that entry was made.
    if (IsSaveOrLoad(target) && IsSaveOrLoad(current)) {
        if (LoadScenario(hwnd, target, 0) == 0) return 0;
        ScriptPosition.pc = LookupLabel(0);
        WaitCancelFlag = 1;
        return 1;
    }
    // The resume frame needs room before anything is kept or changed.
    if (ScriptCallStack.depth >= kCallStackFrames - 1) {
        FatalError(hwnd, kFatalScenarioCode, "");
        return 0;
    }
    UpdateMenuItems(hwnd, 0, 0, 0, -1, -1, -1, -1, -1);
    // Must come before the choice box is closed below, which sets MenuWaitState to 0.
    g_kept = KeptValues{MenuWaitState, SceneReplayMode, ReplayJumpPending};
    SavePages.menu_wait_at_entry = MenuWaitState;
    const s16 story_label = ScriptPosition.label;
    if (!IsSaveOrLoad(current)) UpdateSystemButtons(hwnd, -1, -1, -1, -1, 0);
    const bool from_screen = IsSaveOrLoad(current) || current == kSettingsScreenScenario;
    if (!from_screen) MakeSaveThumbnail(hwnd);
    // A screen entered from another screen keeps the story's snapshot.
    if (!from_screen) {
        // Built before the shake is stopped and the choice box closed, so it records the story as
        // the player left it.
        BuildSnapshot(hwnd, ResumeSnapshot);
        std::memcpy(SaveCopySnapshot, ResumeSnapshot, kGameSnapshotSize);
    }
    ShakeMode = 0;
    bool choice_closed = false;
    if (ChoiceBoxClosed == 0) {
        CloseChoiceBox(hwnd);
        MenuWaitState = 0;
        choice_closed = true;
    }
    if (LoadScenario(hwnd, target, 0) == 0) return 0;
    ScriptPosition.pc = LookupLabel(0);
    SkipNextPageLog = (VisibleWindowList[0] != -1 && !choice_closed) ? 1 : 0;
    // Pushed only after the load has succeeded, with the scenario and label noted before it.
    PushCallFrame(static_cast<s16>(current), -1, story_label);
    WaitCancelFlag = 1;
    DuckBgm(hwnd);
    return 1;
}

// The kept set is not cleared, so a call with story 0 can be followed by one with story set.
void RestoreValuesKeptAtEntry(s32 story) {
    MenuWaitState = g_kept.menu_wait;
    if (story == 0) return;
    SceneReplayMode = g_kept.replay_mode;
    ReplayJumpPending = g_kept.replay_jump;
}

// Returns 1 whether or not the screen was entered.
s32 CmdEnterSaveScreen(platform::Hwnd hwnd, const CommandArgs&) {
    CallSystemScenario(hwnd, kSaveScreenScenario);
    return 1;
}

void ResetSystemScenariosState() {
    std::memset(ResumeSnapshot, 0, sizeof ResumeSnapshot);
    g_kept = KeptValues{};
    RequestedSystemScenario = -1;
}

}  // namespace velmora
