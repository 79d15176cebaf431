#include "text/stand_ins.h"

#include "frame/main_window.h"
#include "frame/settings.h"
#include "graphics/compose.h"
#include "graphics/surfaces.h"
#include "platform/messages.h"
#include "script/waits.h"

namespace velmora {

s32 HoverHintsEnabled = 0;
s32 HoveredPopupItem = -1;
void TickHint(platform::Hwnd) {}
void HideHint(platform::Hwnd, s32) {}


s32 MessageWindowId = 0;

s32 BacklogOpen = 0;

s32 SaveButtonEnabled = 1;
void UpdateSystemButtons(platform::Hwnd, s32, s32, s32, s32, s32) {}
void SetHoverMode(platform::Hwnd, s32) {}

s32 ChoiceSkinPicture = 0;
s32 MenuWaitState = 0;
s32 ShownSlotThumbnail = -100;
void ClearButtonTable() {}
void ClearThumbnailButtonTable() {}

void FreeButtonScreen() {}


void HideHintIfItemChanged(platform::Hwnd) {}


// With nothing logged the backlog never opens, so only closing has work:
// the flags that the waits poll.
void BacklogStepUp(platform::Hwnd) {}
void BacklogStepDown(platform::Hwnd) {}
void BacklogPageUp(platform::Hwnd) {}
void BacklogPageDown(platform::Hwnd) {}
void CloseBacklog(platform::Hwnd) {
    CancelRequest = 0;
    BacklogCloseRequest = 0;
    BacklogOpen = 0;
}
s32 FindBacklogLineVoice(s32, s32) { return -1; }
s32 FindBacklogLineVoiceEntry(s32, s32) { return -1; }
void RunBacklogScrollBar(platform::Hwnd) {}

s32 SystemButtonHover = -1;
s32 UpdateHover(platform::Hwnd) { return -1; }
s32 OnSystemButtonClick(platform::Hwnd) { return 0; }
void ForgetHoveredPanel() {}
Point ScalePointToScreen(Point canvas) { return canvas; }



char PlayerName[20];
char FamilyName[50];

u8 SystemButtonEnable[kSystemButtonCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                             1, 1, 1, 1, 1, 1, 1, 1};
Point ScalePointToCanvas(Point window) { return window; }
// Nothing is logged yet.
s32 BacklogLineVoice(s32) { return -1; }


// The speaker value below 5, else 4, against the "voicechr" mask.
bool IsSpeakerVoiceEnabled(s32 bits) { return ((bits < 5 ? bits : 4) & Settings.voicechr) != 0; }

s32 HitTestSystemButtons(platform::Hwnd) { return -1; }
void DrawPanelHover(platform::Hwnd, s32) {}
Rect ScaleRectToScreen(Rect canvas) { return canvas; }

s32 BacklogHoveredRow = -1;
s32 BacklogSelectedRow = -1;
s32 BacklogRowGroup[kBacklogRowMapSize];
s32 BacklogRowRing[kBacklogRowMapSize];
void ClearBacklogRowMap() {
    for (s32 i = 0; i < kBacklogRowMapSize; ++i) BacklogRowGroup[i] = BacklogRowRing[i] = -1;
}
void RestoreBacklogRows(platform::Hwnd, s32, s32, s32) {}

}  // namespace velmora
