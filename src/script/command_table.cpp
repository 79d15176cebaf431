/*
 * Carries out script commands by opcode. RunCommand looks up the row in CommandTable, runs its
 * prelude, reads the operands from the script as the row's letters say, and then lets the row's
 * marks decide whether the command is skipped. A command that isn't skipped goes to its handler
 * with the operands already read. The marks are tested against shared flags such as DemoAborted,
 * ResumeRerunFlag and ViewerExitFlag, so the same opcode may run or be passed over depending on
 * engine state. Calls are recorded in a ring that RecentCommandCall reads from newest to oldest.
 */
#include "script/command_table.h"

#include <cstring>

#include "frame/main_window.h"
#include "frame/settings.h"
#include "graphics/sprite_motions.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/expression.h"
#include "script/interpreter.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "script/system_scenarios.h"
#include "text/system_buttons.h"

namespace velmora {

namespace {

// Skips the command with result 0, but only when the demo may be aborted and has been; one of the
// two flags alone isn't enough.
constexpr u16 A = kMarkAbortableDemoZero;
// Doesn't skip anything: it clears ResumeRerunFlag, so the commands marked R that follow run
// again.
constexpr u16 C = kMarkEndsRerun;
// Skips the command with result 0 while ViewerExitFlag is set.
constexpr u16 V = kMarkViewerExit;
// Skips the command with result 0 while ResumeRerunFlag is set, that is, until a command marked C
// is reached or other code clears the flag.
constexpr u16 R = kMarkRerun;
// Skips the command with result 1 once the demo has been aborted. Unlike A, it doesn't look at
// DemoAbortable.
constexpr u16 D = kMarkDemo;
// As D, but with result 0. D is tested first, so it would win in a row that had both.
constexpr u16 Z = kMarkDemoZero;
// Runs the sprite motions after the handler. In the table it goes with commands that bring a scene
// in, not with their counterparts that take it out: opcode 50 has it, 51 doesn't.
constexpr u16 M = kMarkMotion;

}  // namespace

// One row per opcode: action, operands, marks, result without a handler,
// handler, prelude.
CommandEntry CommandTable[kCommandCount] = {
    /*   0 */ {"QueueLine", "S", 0, 1, CmdQueueLine},
    /*   1 */ {"QueueAltLine", "S", 0, 1, CmdQueueAltLine},
    /*   2 */ {"CloseCurrentTextWindow", "E", 0, 1, CmdCloseTextWindow},
    /*   3 */ {"ShowMessageNoWait", "", 0, 1, CmdShowMessage},
    /*   4 */ {"ShowMessage", "", 0, 1, CmdShowMessage},
    /*   5 */ {"ShowMessageAtOnce", "", 0, 1, CmdShowMessage},
    /*   6 */ {"ContinuePage", "", D, 1, CmdContinuePage},
    /*   7 */ {"CommitPage", "", 0, 1, CmdCommitPage},
    /*   8 */ {"RunChoiceMenu", "EEEES", C, 0, CmdChoice},
    /*   9 */ {"RunChoiceMenuWithNavi", "EEEES", C, 0, CmdChoice},
    /*  10 */ {"BlinkSprite", "EE", R | Z, 1, CmdBlinkSprite},
    /*  11 */ {"ClickWait", "", C | V, 1, CmdClickWait},
    /*  12 */ {"RunNameEntry", "E", R, 1, CmdNameEntry},
    /*  13 */ {"ShowSpriteWithBlur", "EEEE", R | D, 1, CmdShowSprite},
    /*  14 */ {"PlaySoundChannel", "EEEE", 0, 1, CmdPlaySoundChannel},
    /*  15 */ {"StopSoundChannel", "EE", 0, 1, CmdStopSoundChannel},
    /*  16 */ {"TimedWait", "E", R | D, 1, CmdTimedWait},
    /*  17 */ {"MarkTime", "", R | D, 1, CmdMarkTime},
    /*  18 */ {"WaitSinceMark", "E", R | D, 1, CmdWaitSinceMark},
    /*  19 */ {"WaitSoundEnd", "", R | Z, 1, CmdWaitSoundEnd},
    /*  20 */ {"NoAction", "", R, 1, CmdNoAction},
    /*  21 */ {"ShowBackground", "E", R | D, 1, CmdShowBackground},
    /*  22 */ {"ShowBackgroundPlus", "EE", R | D, 1, CmdShowBackground},
    /*  23 */ {"ShowViewerBackground", "E", V | R | D, 1, CmdViewerBackground},
    /*  24 */ {"ShowViewerBackground", "E", V | R | D, 1, CmdViewerBackground},
    /*  25 */ {"ShowBackgroundAt", "EEE", R | D, 1, CmdShowBackgroundAt},
    /*  26 */ {"ScrollCg", "EEEEEEE", R | D, 1, CmdPanScreen},
    /*  27 */ {"ScrollCg", "EEEEEEE", R | D, 1, CmdPanScreen},
    /*  28 */ {"ScrollCgRect", "EEEEEEEEEEE", R | D, 1, CmdPanRect},
    /*  29 */ {"ContinueCgScroll", "EEEEE", R | D, 1, CmdContinueCgScroll},
    /*  30 */ {"ShowSpriteAtPreset", "EEE", R | D, 1, CmdShowSprite},
    /*  31 */ {"ReplaceSprite", "EE", R | D, 1, CmdShowSprite},
    /*  32 */ {"ShowSpriteAt", "EEEE", R | D, 1, CmdShowSprite, PreludeResetAnimChannels},
    /*  33 */ {"ShowSpriteCopy", "EEEE", R | D, 1, CmdShowSpriteKeepingText},
    /*  34 */ {"ShowHairSprite", "EEE", R | D, 1, CmdShowSpriteKeepingText},
    /*  35 */ {"ShowSpriteHidingHint", "EEEEE", R | D, 1, CmdShowSpriteKeepingText},
    /*  36 */ {"NoAction", "EEEEE", 0, 1, CmdNoAction},
    /*  37 */ {"PasteSpriteOnScroll", "EEEE", R | D, 1, CmdShowSpriteKeepingText},
    /*  38 */ {"ReplaceSpriteAt", "EEEE", R | D, 1, CmdShowSpriteKeepingText},
    /*  39 */ {"ShowSpriteKind", "EEEEE", R | D, 1, CmdShowSpriteKeepingText},
    /*  40 */ {"RemoveSprite", "EE", R | D, 1, CmdRemoveSprite},
    /*  41 */ {"ScrollPartsWithOverlay", "EEEEEEEEEEE", R, 1, CmdScrollPartsWithOverlay},
    /*  42 */ {"StartAnimation", "EE", R | D, 1, CmdStartAnimation},
    /*  43 */ {"RestartAnimation", "E", R | D, 1, CmdRestartAnimation},
    /*  44 */ {"StopAnimationAtStopPoint", "E", R | D, 1, CmdStopAnimation},
    /*  45 */ {"StopAnimation", "E", R | D, 1, CmdStopAnimation},
    /*  46 */ {"WaitAnimationEnd", "E", R | D, 1, CmdWaitAnimationEnd},
    /*  47 */ {"ClearScreen", "", R | D, 1, CmdClearScreen},
    /*  48 */ {"ShowColourScreen", "EE", R | D, 1, CmdShowColourScreen},
    /*  49 */ {"ShowColourScreenWithoutSprites", "EE", R | D, 1, CmdShowColourScreen},
    /*  50 */ {"FadeInScene", "E", R | D | M, 1, CmdTransition},
    /*  51 */ {"FadeOutToBlack", "E", R | D, 1, CmdTransition},
    /*  52 */ {"FadeInScene", "E", R | D | M, 1, CmdTransition},
    /*  53 */ {"FadeOutToWhite", "E", R | D, 1, CmdTransition},
    /*  54 */ {"FadeInSceneHalf", "E", R | D, 1, CmdTransition},
    /*  55 */ {"HalfFadeToBlack", "E", R | D, 1, CmdTransition},
    /*  56 */ {"JaggedWipeIn", "EE", R | D | M, 1, CmdTransition},
    /*  57 */ {"JaggedWipeOutBlack", "EE", R | D, 1, CmdTransition},
    /*  58 */ {"JaggedWipeIn", "EE", R | D | M, 1, CmdTransition},
    /*  59 */ {"JaggedWipeOutWhite", "EE", R | D, 1, CmdTransition},
    /*  60 */ {"TilePatternIn", "E", R | D | M, 1, CmdTransition},
    /*  61 */ {"TilePatternOutBlack", "E", R | D, 1, CmdTransition},
    /*  62 */ {"TilePatternIn", "E", R | D | M, 1, CmdTransition},
    /*  63 */ {"TilePatternOutWhite", "E", R | D, 1, CmdTransition},
    /*  64 */ {"CrossfadeOutToColour", "EE", R | D, 1, CmdTransition},
    /*  65 */ {"FlashColour", "E", R | D, 1, CmdFlashColour},
    /*  66 */ {"ShakeOnce", "", D, 1, CmdShakeOnce},
    /*  67 */ {"ShakeDecaying", "", 0, 1, CmdShakeDecaying},
    /*  68 */ {"PlayBgm", "EE", R | D, 1, CmdPlayBgm},
    /*  69 */ {"FadeOutBgm", "E", R | D, 1, CmdFadeOutBgm},
    /*  70 */ {"PlaySoundEffect", "EEE", 0, 1, CmdPlaySoundEffect},
    /*  71 */ {"StopSoundEffects", "E", 0, 1, CmdStopSoundEffects},
    /*  72 */ {"SetVoice", "EE", D, 1, CmdSetVoice},
    /*  73 */ {"NoAction", "EE", R, 1, CmdNoAction},
    /*  74 */ {"ForgetBgmTrack", "", D, 1, CmdForgetBgmTrack},
    /*  75 */ {"FindGameDisc", "", D, 1, CmdFindGameDisc},
    /*  76 */ {"InsertReplayMenuItem", "E", 0, 1, CmdInsertReplayMenuItem},
    /*  77 */ {"RemoveReplayMenuItem", "E", 0, 1, CmdRemoveReplayMenuItem},
    /*  78 */ {"ShowViewerBackgroundTagged", "E", V | R | D, 1, CmdViewerBackground},
    /*  79 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /*  80 */ {"NoAction", "EE", 0, 1, CmdNoAction},
    /*  81 */ {"ZoomTransitionIn", "EEEEE", R | D | M, 1, CmdTransition},
    /*  82 */ {"OpenWithShell", "S", 0, 1, CmdOpenWithShell},
    /*  83 */ {"PlayArchivedMovie", "E", A | C, 1, CmdPlayArchivedMovie},
    /*  84 */ {"NoAction", "", 0, 1, CmdNoAction},
    /*  85 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /*  86 */ {"NoAction", "EE", 0, 1, CmdNoAction},
    /*  87 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /*  88 */ {"StartDemo", "E", R, 1, CmdStartDemo},
    /*  89 */ {"EndDemo", "", 0, 1, CmdEndDemo},
    /*  90 */ {"RandomBelow", "E", Z, 0, CmdRandomBelow},
    /*  91 */ {"SetSceneFlag", "E", R | D, 1, CmdSetSceneFlag},
    /*  92 */ {"NoAction", "", R, 1, CmdNoAction},
    /*  93 */ {"FadeOutToBlack", "E", R | D, 1, CmdTransition},
    /*  94 */ {"FadeInScene", "E", R | D | M, 1, CmdTransition},
    /*  95 */ {"JaggedWipeOutBlack", "EE", R | D, 1, CmdTransition},
    /*  96 */ {"JaggedWipeIn", "EE", R | D | M, 1, CmdTransition},
    /*  97 */ {"TilePatternOutBlack", "E", R | D, 1, CmdTransition},
    /*  98 */ {"TilePatternIn", "E", R | D | M, 1, CmdTransition},
    /*  99 */ {"WipeOut", "EE", R | D, 1, CmdTransition},
    /* 100 */ {"WipeIn", "EE", R | D | M, 1, CmdTransition},
    /* 101 */ {"BlindsOut", "EE", R | D, 1, CmdTransition},
    /* 102 */ {"BlindsIn", "EE", R | D | M, 1, CmdTransition},
    /* 103 */ {"IrisOut", "EEE", R | D, 1, CmdTransition},
    /* 104 */ {"IrisIn", "EEE", R | D | M, 1, CmdTransition},
    /* 105 */ {"BlocksOut", "E", R | D, 1, CmdTransition},
    /* 106 */ {"BlocksIn", "E", R | D | M, 1, CmdTransition},
    /* 107 */ {"NoAction", "EEEE", 0, 1, CmdNoAction},
    /* 108 */ {"RunButtonMenu", "EEEES", C, 0, CmdButtonMenu},
    /* 109 */ {"ScrollCgInWindow", "EEEEEEEEEEE", R | D, 1, CmdPanInWindow},
    /* 110 */ {"SetSaveCaption", "SE", 0, 1, CmdSetSaveCaption},
    /* 111 */ {"DefineHitRegion", "EEEEE", 0, 1, CmdDefineHitRegion},
    /* 112 */ {"ShowMessageShaking", "E", 0, 1, CmdShowMessage},
    /* 113 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 114 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 115 */ {"NoAction", "EE", 0, 1, CmdNoAction},
    /* 116 */ {"NoAction", "EEEE", R, 1, CmdNoAction},
    /* 117 */ {"NoAction", "", R, 1, CmdNoAction},
    /* 118 */ {"BeginScenePreparation", "", V | R, 1, CmdBeginScenePreparation},
    /* 119 */ {"EndScenePreparation", "E", V | R | D | M, 1, CmdEndScenePreparation},
    /* 120 */ {"EndScenePreparation", "E", V | R | D | M, 1, CmdEndScenePreparation},
    /* 121 */ {"PlayBackgroundVoice", "EEES", 0, 1, CmdPlayBackgroundVoice},
    /* 122 */ {"SetSaveLoadAllowed", "EE", 0, 1, CmdSetSaveLoadAllowed},
    /* 123 */ {"NoAction", "", R, 1, CmdNoAction},
    /* 124 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 125 */ {"PreviewMessage", "S", 0, 1, CmdPreviewMessage},
    /* 126 */ {"StopBackgroundVoice", "EE", 0, 1, CmdStopBackgroundVoice},
    /* 127 */ {"CloseChoiceBoxAndPump", "E", R | D, 1, CmdCloseChoiceBox},
    /* 128 */ {"NoAction", "EE", 0, 1, CmdNoAction},
    /* 129 */ {"NoAction", "EEEE", 0, 1, CmdNoAction},
    /* 130 */ {"SelectMessageWindow", "E", D, 1, CmdSelectMessageWindow},
    /* 131 */ {"QueueLineByKind", "ES", 0, 1, CmdQueueLineByKind},
    /* 132 */ {"MosaicGroups01", "E", R | D, 1, CmdFrameEffect},
    /* 133 */ {"MosaicGroup2", "E", R | D, 1, CmdFrameEffect},
    /* 134 */ {"MosaicAllGroups", "E", R | D, 1, CmdFrameEffect},
    /* 135 */ {"PlayEffectSequences", "EEE", R | D, 1, CmdFrameEffect},
    /* 136 */ {"PlayEffectSequences", "EEE", R | D, 1, CmdFrameEffect},
    /* 137 */ {"ShowScrollStart", "EE", R | D, 1, CmdShowScrollStart},
    /* 138 */ {"PlayMovieFile", "S", A | R, 1, CmdPlayMovieFile},
    /* 139 */ {"ScatterFrame", "E", R | D, 1, CmdFrameEffect},
    /* 140 */ {"ScatterFrames", "E", R | D, 1, CmdFrameEffect},
    /* 141 */ {"ShowEffectFrame", "E", R | D, 1, CmdFrameEffect},
    /* 142 */ {"PlayEffectFramesDown", "E", R | D, 1, CmdFrameEffect},
    /* 143 */ {"ShowBackgroundOffset", "EE", R | D, 1, CmdShowBackground},
    /* 144 */ {"ShowSpriteOffsetAt", "EEEEE", R | D, 1, CmdShowSprite, PreludeResetAnimChannels},
    /* 145 */ {"PlayBgmOnce", "EE", R | D, 1, CmdPlayBgmOnce},
    /* 146 */ {"WaitBgmEnd", "", R, 1, CmdWaitBgmEnd},
    /* 147 */ {"WaitKeysReleased", "", R | D, 1, CmdWaitKeysReleased},
    /* 148 */ {"NoAction", "ES", 0, 1, CmdNoAction},
    /* 149 */ {"JaggedWipeIn", "EE", R | D | M, 1, CmdTransition},
    /* 150 */ {"TilePatternIn", "E", R | D | M, 1, CmdTransition},
    /* 151 */ {"WipeIn", "EE", R | D | M, 1, CmdTransition},
    /* 152 */ {"BlindsIn", "EE", R | D | M, 1, CmdTransition},
    /* 153 */ {"IrisIn", "EEE", R | D | M, 1, CmdTransition},
    /* 154 */ {"BlocksIn", "E", R | D | M, 1, CmdTransition},
    /* 155 */ {"ShowSpriteVariant", "EEEE", R | D, 1, CmdShowSprite},
    /* 156 */ {"DefineHintRegion", "EEEEE", 0, 1, CmdDefineHintRegion},
    /* 157 */ {"RunButtonMenuLayout1", "EEEES", C, 0, CmdButtonMenu},
    /* 158 */ {"SetHoverMode", "E", D, 1, CmdSetHoverMode},
    /* 159 */ {"NoAction", "EEEEEW", 0, 1, CmdNoAction},
    /* 160 */ {"ShiftScreen", "EE", D, 1, CmdShiftScreen},
    /* 161 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 162 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 163 */ {"ShowSpriteAtPresetOffset", "EEEEE", R | D, 1, CmdShowSprite},
    /* 164 */ {"ReplaceSpriteOffset", "EEEE", R | D, 1, CmdShowSprite},
    /* 165 */ {"NewGame", "", 0, 1, CmdNewGame},
    /* 166 */ {"RewindWait", "E", C | V, 1, CmdRewindWait},
    /* 167 */ {"AskQuit", "", 0, 1, CmdAskQuit},
    /* 168 */ {"SetUpSceneReplay", "E", 0, 1, CmdSetUpSceneReplay},
    /* 169 */ {"DefineImageButton", "EESEEEEEE", 0, 1, CmdDefineButton},
    /* 170 */ {"LaunchBonusTool", "", 0, 1, CmdLaunchBonusTool},
    /* 171 */ {"ShowButtonScreen", "EEEE", R, 1, CmdShowButtonScreen},
    /* 172 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 173 */ {"NoAction", "EEEEE", R, 1, CmdNoAction},
    /* 174 */ {"EnterSaveScreen", "", 0, 1, CmdEnterSaveScreen},
    /* 175 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 176 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 177 */ {"TimedWaitClickEnds", "E", R | D, 1, CmdTimedWaitClickEnds},
    /* 178 */ {"ShowGreyscaleOverlay", "", D, 1, CmdGreyscaleOverlay},
    /* 179 */ {"ShowSpriteAtNinthKey", "EEEEEEEEE", R | D, 1, CmdShowSprite, PreludeResetAnimChannels},
    /* 180 */ {"NoAction", "EEEE", 0, 1, CmdNoAction, PreludePrepareRedraw},
    /* 181 */ {"LaunchLauncher", "", 0, 1, CmdLaunchLauncher},
    /* 182 */ {"RunChoiceMenu", "EEEES", C, 0, CmdChoice},
    /* 183 */ {"RunChoiceMenuWithNavi", "EEEES", C, 0, CmdChoice},
    /* 184 */ {"ShowFace", "E", 0, 1, CmdShowFace},
    /* 185 */ {"HideFace", "", 0, 1, CmdHideFace},
    /* 186 */ {"SetFaceMode", "E", C, 1, CmdSetFaceMode},
    /* 187 */ {"PlayEffectFramesUp", "E", R | D, 1, CmdFrameEffect},
    /* 188 */ {"HalfFadeToWhite", "E", R | D, 1, CmdTransition},
    /* 189 */ {"FadeInSceneHalf", "E", R | D, 1, CmdTransition},
    /* 190 */ {"StartAnimationAlt", "EEE", R | D, 1, CmdStartAnimation},
    /* 191 */ {"SetThumbnailButton", "EEEE", D, 1, CmdSetThumbnailButton},
    /* 192 */ {"RectangleIn", "EEEE", R | D | M, 1, CmdTransition},
    /* 193 */ {"ClearViewerExit", "", 0, 1, CmdClearViewerExit},
    /* 194 */ {"InterlacedWipeOut", "EE", R | D, 1, CmdTransition},
    /* 195 */ {"InterlacedWipeIn", "EE", R | D | M, 1, CmdTransition},
    /* 196 */ {"SoftWipeOut", "EE", R | D, 1, CmdTransition},
    /* 197 */ {"SoftWipeIn", "EE", R | D | M, 1, CmdTransition},
    /* 198 */ {"RectangleOut", "EEEE", R | D, 1, CmdTransition},
    /* 199 */ {"ReadSavePage", "EE", 0, 1, CmdReadSavePage},
    /* 200 */ {"DefineToggleButton", "EESEEEEEE", 0, 1, CmdDefineButton},
    /* 201 */ {"SettingsToVars", "", 0, 1, CmdSettingsToVars},
    /* 202 */ {"VarsToSettings", "", 0, 1, CmdVarsToSettings},
    /* 203 */ {"EnterSettingsScreen", "", 0, 1, CmdEnterSettingsScreen},
    /* 204 */ {"LeaveSettingsScreen", "", 0, 1, CmdLeaveSettingsScreen},
    /* 205 */ {"DefineStateImage", "EESEEEEEE", 0, 1, CmdDefineButton},
    /* 206 */ {"ClearReadMarks", "", 0, 1, CmdClearReadMarks},
    /* 207 */ {"SetCategoryVolume", "EE", 0, 1, CmdSetCategoryVolume},
    /* 208 */ {"DefineSlider", "EEESEEEEEEEE", 0, 1, CmdDefineSlider},
    /* 209 */ {"GetSliderValue", "E", 0, 0, CmdGetSliderValue},
    /* 210 */ {"DefineTextLabel", "EESEEEE", 0, 1, CmdDefineTextLabel},
    /* 211 */ {"LoadFromSlot", "EE", 0, 1, CmdLoadFromSlot},
    /* 212 */ {"SaveToSlotCmd", "EE", 0, 1, CmdSaveToSlot},
    /* 213 */ {"ShowMessageShaking", "E", 0, 1, CmdShowMessage},
    /* 214 */ {"QueueMarkedLine", "S", 0, 1, CmdQueueMarkedLine},
    /* 215 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 216 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 217 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 218 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 219 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 220 */ {"DrawSlotThumbnail", "EEE", 0, 0, CmdDrawSlotThumbnail},
    /* 221 */ {"MoveSpriteToPreset", "EEEEEE", R | D, 1, CmdMoveSpriteToPreset},
    /* 222 */ {"MoveSpriteTo", "EEEEEE", R | D, 1, CmdMoveSpriteTo},
    /* 223 */ {"MoveSpriteBy", "EEEEEE", R | D, 1, CmdMoveSpriteBy},
    /* 224 */ {"SetCurrentTextWindow", "E", 0, 1, CmdSetCurrentTextWindow},
    /* 225 */ {"InvertScene", "", D, 1, CmdInvertScene},
    /* 226 */ {"HopSprite", "EEEEE", R | D, 1, CmdHopSprite},
    /* 227 */ {"TestSound", "E", R | D, 1, CmdTestSound},
    /* 228 */ {"SetThumbnailButton99", "EEEE", D, 1, CmdSetThumbnailButton99, PreludeResetThumbnailEntry99},
    /* 229 */ {"NoAction", "", 0, 1, CmdNoAction},
    /* 230 */ {"NoAction", "EEEEE", 0, 1, CmdNoAction},
    /* 231 */ {"NoAction", "EEEEE", 0, 1, CmdNoAction},
    /* 232 */ {"StartTimerShake", "", 0, 1, CmdStartTimerShake},
    /* 233 */ {"StopTimerShake", "", 0, 1, CmdStopTimerShake},
    /* 234 */ {"RuleImageWipeIn", "EEE", R | D | M, 1, CmdTransition},
    /* 235 */ {"ShowInGameMessageBox", "SE", 0, 1, CmdMessageBox},
    /* 236 */ {"NoAction", "EEEEEE", 0, 1, CmdNoAction},
    /* 237 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 238 */ {"ScriptError", "", 0, 0, CmdScriptError},
    /* 239 */ {"ShowMultiplyOverlay", "E", D, 1, CmdMultiplyOverlay},
    /* 240 */ {"NoAction", "EEEEEEEEEE", 0, 1, CmdNoAction, PreludeResetAnimChannels},
    /* 241 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 242 */ {"SetSpriteTint", "E", D, 1, CmdSetSpriteTint},
    /* 243 */ {"LinkSliderToVolume", "EE", 0, 1, CmdLinkSliderToVolume},
    /* 244 */ {"NoAction", "EEE", 0, 1, CmdNoAction},
    /* 245 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 246 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 247 */ {"NoAction", "E", 0, 1, CmdNoAction},
    /* 248 */ {"SpinAwayOut", "E", R | D, 1, CmdTransition},
    /* 249 */ {"SpinAwayIn", "E", R | D | M, 1, CmdTransition},
    /* 250 */ {"BlurDissolveOut", "E", R | D, 1, CmdTransition},
    /* 251 */ {"BlurDissolveIn", "E", R | D | M, 1, CmdTransition},
    /* 252 */ {"PushSlideOut", "EE", R | D, 1, CmdTransition},
    /* 253 */ {"PushSlideIn", "EE", R | D, 1, CmdTransition},
    /* 254 */ {"RenderWithoutReadMark", "", 0, 1, CmdRenderWithoutReadMark},
    /* 255 */ {"NoAction", "S", 0, 1, CmdNoAction},
};

// A ring: once it is full, each new call overwrites the oldest one.
CommandCall CommandLog[kCommandLogSize];
// Counts the calls since the last reset and isn't wrapped at the ring's size. Both the next slot
// and the number of valid entries are worked out from it.
s32 CommandLogCount = 0;

// A string operand is stored as an offset, and the text is looked up only when a handler asks for
// it. The index counts all operands, not just strings: in "EES" the string is number 2.
const char* CommandArgs::S(s32 i) const { return PoolText(Offset(i)); }

// Any one of these conditions is enough. A cancel request counts only while the mouse setting is
// 2; with another setting it has no effect here. The flags are read afresh on each call, so the
// answer may change while a command is still running.
s32 FastPath() {
    return EffectsDisabled() != 0 || SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 ||
                   (CancelRequest != 0 && Settings.mouse == 2)
               ? 1
               : 0;
}

// Several opcodes share an action name, and the lowest one is returned: "FadeInScene" gives 50,
// although 52 and 94 have that name too, and "NoAction" gives 20. The whole name has to match,
// case included, so "ShowMessage" gives 4 and not 3. An unknown name gives -1, which must not be
// used as an index.
s32 FindCommand(const char* name) {
    for (s32 op = 0; op < kCommandCount; ++op) {
        if (std::strcmp(CommandTable[op].name, name) == 0) return op;
    }
    return -1;
}

// Adds one call to the ring. A caller may pass its own action name, for instance when one handler
// serves several commands; null takes the name from the opcode's row, so args.opcode must be set
// by then.
void RecordCommandCall(const CommandArgs& args, const char* action) {
    // The remainder picks the slot: when the count reaches the size of the ring, the next call
    // goes to slot 0 again and replaces the oldest entry.
    CommandCall& call = CommandLog[CommandLogCount % kCommandLogSize];
    call.opcode = args.opcode;
    call.action = action != nullptr ? action : CommandTable[args.opcode].name;
    call.count = args.count;
    // Copies the whole array, not just the operands read, so a reader must go by count to know
    // which values belong to the call. The size is taken from the destination, so the two arrays
    // must keep the same length.
    std::memcpy(call.values, args.values, sizeof call.values);
    // Raised only after the slot is filled, since RecentCommandCall takes the slot just below the
    // count as the newest.
    CommandLogCount += 1;
}

// Index 0 is the newest call. After three calls, 0 reads slot 2, 2 reads slot 0, and 3 gives null
// because nothing was recorded there. Beyond the ring's size the answer is null as well, since
// those entries have been overwritten. The pointer leads into the ring, so a later call may change
// what it shows.
const CommandCall* RecentCommandCall(s32 i) {
    if (i < 0 || i >= kCommandLogSize || i >= CommandLogCount) return nullptr;
    return &CommandLog[(CommandLogCount - 1 - i) % kCommandLogSize];
}

// The table has a row for each value from 0 to 255, so an opcode of type u8 can't index past it.
// The order of prelude, operands, marks, handler and motions matters, and each step below depends
// on it.
s32 RunCommand(platform::Hwnd hwnd, u8 opcode) {
    const CommandEntry& entry = CommandTable[opcode];
    // Runs before the operands are read and before any mark is tested, so it takes effect even if
    // the command is then skipped. Opcode 32, for one, runs its prelude during a rerun although
    // its handler isn't called.
    if (entry.prelude != nullptr) entry.prelude(hwnd, opcode);

    // Every operand is read before any flag is tested, so the program
    // counter always passes the whole command.
    CommandArgs args;
    args.opcode = opcode;
    // Each letter stands for one operand in the script. Reading stops at kMaxCommandOperands, and
    // any letters left would leave their operands unread for the next command to stumble over, so
    // the limit must cover the longest row: opcode 208, with twelve.
    for (const char* kind = entry.operands; *kind != '\0' && args.count < kMaxCommandOperands; ++kind) {
        s32 value = 0;
        switch (*kind) {
            // The expression is evaluated right here, so whatever evaluating it brings about
            // happens even for a command that is then skipped.
            case 'E': value = FetchExpression(hwnd); break;
            // Only the offset is kept; the handler gets the text through CommandArgs::S.
            case 'S': value = FetchStringOffset(); break;
            // Takes "W", used by opcode 159, and would take any other letter as a plain word too.
            default: value = FetchWord(); break;
        }
        // Strings and numbers share one array in script order. Opcode 169 with "EESEEEEEE" fills
        // nine values, and the string's offset is at index 2.
        args.values[args.count++] = value;
    }

    // The tests run in a fixed order and the first that applies decides the result, so moving one
    // changes what rows with several marks return.
    const u16 marks = entry.marks;
    // Stands before the rerun flag is cleared: opcode 83 has both marks, and when it is skipped
    // here ResumeRerunFlag stays as it is.
    if ((marks & kMarkAbortableDemoZero) != 0 && DemoAbortable != 0 && DemoAborted != 0) return 0;
    // Comes before the viewer test, so opcodes 11 and 166 end a rerun even when the viewer's exit
    // then skips them.
    if ((marks & kMarkEndsRerun) != 0) ResumeRerunFlag = 0;
    if ((marks & kMarkViewerExit) != 0 && ViewerExitFlag != 0) return 0;
    // Comes before the demo tests. Opcode 16 is marked for both, so during a rerun it returns 0
    // even if the demo has been aborted, and not the 1 it would return otherwise.
    if ((marks & kMarkRerun) != 0 && ResumeRerunFlag != 0) return 0;
    // A row with neither demo mark, such as opcode 0, still runs after an abort. Opcode 16 returns
    // 1 here and opcode 90 returns 0.
    if (DemoAborted != 0) {
        if ((marks & kMarkDemo) != 0) return 1;
        if ((marks & kMarkDemoZero) != 0) return 0;
    }

    s32 result = entry.result;
    if (entry.handler != nullptr) {
        // The handler's own result replaces the one from the row. The call isn't recorded on this
        // path, so a handler that wants to appear in the log has to call RecordCommandCall itself.
        result = entry.handler(hwnd, args);
    } else {
        // A row without a handler leaves a trace in the log and returns the row's fixed result.
        RecordCommandCall(args);
    }
    // Runs after the handler, so the motions start from the state it has left. A skipped command
    // has returned before this point and starts none. The result was settled above and isn't
    // affected.
    if ((marks & kMarkMotion) != 0) RunSpriteMotions(hwnd);
    return result;
}

// Clears the entries as well as the count. The count alone would be enough for RecentCommandCall,
// which doesn't go past it, but code that reads CommandLog directly would still see old calls. The
// flags of the demo and the scene replay have a reset of their own, ResetCommandFlags.
void ResetCommandState() {
    ResetTextCommandState();
    for (CommandCall& call : CommandLog) call = CommandCall{};
    CommandLogCount = 0;
}

}  // namespace velmora
