// The scene state record: the visual half of a game snapshot (background and
// pan, sprites, animation channels, effect frames and screen filters, the
// button screen and script buttons, the queued lines, the text windows and
// the movie position). A restore rebuilds the scene off screen and shows it
// with a short crossfade, or the out-colour fade it had.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "text/text_windows.h"

namespace velmora {

constexpr u32 kSceneStateRecordSize = 32648;

// Where the fields lie.
constexpr u32 kSceneBackgroundX = 0x0000;
constexpr u32 kScenePanOffsetY = 0x0002;
constexpr u32 kSceneBackgroundId = 0x0004;
constexpr u32 kScenePreviousBackgroundId = 0x0006;
constexpr u32 kSceneButtonScreenId = 0x0008;
constexpr u32 kSceneSprites = 0x000A;
constexpr u32 kSceneAnimParams = 0x040A;
constexpr u32 kSceneAnimFrames = 0x048A;
constexpr u32 kSceneFaceId = 0x04AA;
constexpr u32 kSceneMosaicCell = 0x04AC;
constexpr u32 kSceneSequenceDone = 0x04AE;
constexpr u32 kSceneScatterRadius = 0x04B0;
constexpr u32 kSceneScatterSeries = 0x04B2;
constexpr u32 kSceneFrameShown = 0x04B4;
constexpr u32 kSceneScreenState = 0x04BA;
constexpr u32 kSceneTintMode = 0x04BC;
constexpr u32 kSceneBlankColour = 0x04BE;
constexpr u32 kSceneChoiceBoxClosed = 0x04C2;
constexpr u32 kSceneScroll = 0x04C4;
constexpr u32 kScenePreviousScroll = 0x04D6;
constexpr u32 kSceneButtons = 0x04E8;
constexpr u32 kSceneThumbnailButtons = 0x17A8;
constexpr u32 kSceneShownThumbnail = 0x1C58;
constexpr u32 kSceneQueueKinds = 0x1C5C;
constexpr u32 kSceneQueueLines = 0x205C;
constexpr u32 kSceneButtonTexts = 0x305C;
constexpr u32 kSceneTextWindows = 0x7CEC;
constexpr u32 kSceneVisibleWindows = 0x7F2C;
constexpr u32 kSceneCurrentWindow = 0x7F6C;
constexpr u32 kSceneBackgroundTag = 0x7F70;
constexpr u32 kScenePreviousBackgroundTag = 0x7F74;
constexpr u32 kSceneMovie = 0x7F78;
constexpr u32 kSceneMoviePosition = 0x7F80;
constexpr u32 kSceneTextWindowSize = 36;
static_assert(kSceneMoviePosition + 8 == kSceneStateRecordSize);

// Screen states, the first that holds.
constexpr s32 kScreenPlain = 0;
constexpr s32 kScreenOutColour = 1;
constexpr s32 kScreenHalfOutColour = 2;
constexpr s32 kScreenGrey = 3;
constexpr s32 kScreenNegative = 4;
constexpr s32 kScreenMultiply = 5;

void SaveSceneState(platform::Hwnd hwnd, u8* record);
// 1 on success; 0 when a background picture cannot be loaded or a surface
// made, and the restore stops there.
s32 RestoreSceneState(platform::Hwnd hwnd, const u8* record);
// 1 when every index and value of the record lies in its range.
bool CheckSceneState(const u8* record);

// What the snapshot's text-window steps read from a record.
struct SavedTextWindows {
    s32 visible[kTextWindowCount];  // ended by the first -1
    s32 current = 0;
    s32 ring_index[kTextWindowCount];
    s32 face = -1;
    s32 choice_box_closed = 1;
};
SavedTextWindows ReadSavedTextWindows(const u8* record);

}  // namespace velmora
