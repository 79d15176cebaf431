// The command handlers, and those of commands whose flag tests come in an
// order of their own. The catalogue
// (command_table.cpp) names each of them.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/command_table.h"

namespace velmora {

// State of the text, choice and button commands.

// The title and day flag the next save slot receives (a day flag of 1 or
// more shows the day count after the title).
struct SaveCaptionState {
    char title[60] = {};
    s32 day_flag = 0;
};
extern SaveCaptionState SaveCaption;
// Nothing on the load and save screens (scenarios 2 and 3) or for an empty
// text; else the text (cut to 59 bytes) and the day flag are kept.
void SetSaveCaption(const char* text, s32 day_flag);

// The labels the viewer scenarios 6 and 7 step back through.
constexpr s32 kRewindListSize = 64;
struct RewindListState {
    s32 count = 0;
    s32 labels[kRewindListSize] = {};
};
extern RewindListState RewindList;
// Appends the current label in scenarios 6 and 7; a full list keeps what it has.
void AppendRewindLabel();

// Whether the face picture of text windows 0 and 1 is in use.
extern s32 FaceMode;

// Copies a caption, macros expanded, into slot i of ButtonTextTable; an index
// outside 0-99 writes nothing. 1 when stored.
s32 StoreButtonText(s32 i, const char* text);

void ResetTextCommandState();

// Text, choices, buttons and waits.
s32 CmdQueueLine(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdQueueAltLine(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdQueueLineByKind(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdQueueMarkedLine(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdCloseTextWindow(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowMessage(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdContinuePage(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdCommitPage(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdRenderWithoutReadMark(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPreviewMessage(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSelectMessageWindow(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetCurrentTextWindow(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowFace(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdHideFace(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetFaceMode(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdChoice(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdButtonMenu(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdCloseChoiceBox(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDefineHitRegion(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDefineHintRegion(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDefineButton(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDefineSlider(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDefineTextLabel(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdGetSliderValue(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetThumbnailButton(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetThumbnailButton99(platform::Hwnd hwnd, const CommandArgs& args);
void PreludeResetThumbnailEntry99(platform::Hwnd hwnd, u8 opcode);
s32 CmdNameEntry(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMessageBox(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdClickWait(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdRewindWait(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdTimedWait(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdTimedWaitClickEnds(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMarkTime(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdWaitSinceMark(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdWaitSoundEnd(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdWaitBgmEnd(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdWaitKeysReleased(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetSceneFlag(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSettingsToVars(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdVarsToSettings(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdClearReadMarks(platform::Hwnd hwnd, const CommandArgs& args);

// Pictures, sprites, transitions and effects.
// The start of every background and colour-screen command: no effect mode,
// the screen filters off, then the redraw preparation.
void PrepareBackgroundChange(platform::Hwnd hwnd, s32 hide);
void PreludeResetAnimChannels(platform::Hwnd hwnd, u8 opcode);
s32 CmdShowBackground(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdViewerBackground(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowBackgroundAt(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdClearScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowColourScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPanScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPanRect(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPanInWindow(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowScrollStart(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdContinueCgScroll(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdScrollPartsWithOverlay(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowButtonScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdBeginScenePreparation(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdEndScenePreparation(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowSprite(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowSpriteKeepingText(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdRemoveSprite(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMoveSpriteToPreset(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMoveSpriteTo(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMoveSpriteBy(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdHopSprite(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdBlinkSprite(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetSpriteTint(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdTransition(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdFlashColour(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShakeOnce(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShakeDecaying(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShiftScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdFrameEffect(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdGreyscaleOverlay(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdInvertScene(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMultiplyOverlay(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDrawSlotThumbnail(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStartTimerShake(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStopTimerShake(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStartAnimation(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdRestartAnimation(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStopAnimation(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdWaitAnimationEnd(platform::Hwnd hwnd, const CommandArgs& args);

// Sound, movies and system.

// Plays sound `id` on a channel; type 2 loops (restarted after a load), 3
// waits for the end and stops, 4 and up only wait. 0 when a waiting play was
// skipped.
s32 PlaySoundChannel(platform::Hwnd hwnd, s32 id, s32 fade, s32 type, s32 channel);
// Fades the channel out over fade x 500 ms and forgets its background voice.
void StopSoundChannel(platform::Hwnd hwnd, s32 fade, s32 channel);
// Whether the voice of the speakers in `bits` is on ("voicechr").
bool IsSpeakerVoiceEnabled(s32 bits);

s32 CmdPlaySoundChannel(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPlaySoundEffect(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStopSoundChannel(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStopSoundEffects(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPlayBackgroundVoice(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStopBackgroundVoice(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdForgetBgmTrack(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetCategoryVolume(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdLinkSliderToVolume(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdTestSound(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPlayBgm(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPlayBgmOnce(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdFadeOutBgm(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetVoice(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdNoAction(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdRandomBelow(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdClearViewerExit(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdScriptError(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetSaveLoadAllowed(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetSaveCaption(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdEnterSettingsScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdLeaveSettingsScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdNewGame(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetUpSceneReplay(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdInsertReplayMenuItem(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdRemoveReplayMenuItem(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStartDemo(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdEndDemo(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdAskQuit(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdLaunchBonusTool(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdLaunchLauncher(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetHoverMode(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdFindGameDisc(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdOpenWithShell(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPlayArchivedMovie(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdPlayMovieFile(platform::Hwnd hwnd, const CommandArgs& args);
void PreludePrepareRedraw(platform::Hwnd hwnd, u8 opcode);

}  // namespace velmora
