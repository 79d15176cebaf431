// The command handlers built so far, and the stand-in handlers of commands
// whose flag tests come in an order of their own. The catalogue
// (command_table.cpp) names each of them.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"
#include "script/command_table.h"

namespace velmora {

// Text, choices, buttons and waits.
s32 CmdQueueLine(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdQueueAltLine(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdQueueLineByKind(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdQueueMarkedLine(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdClickWait(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdRewindWait(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdTimedWait(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSetSceneFlag(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdSettingsToVars(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdVarsToSettings(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdClearReadMarks(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdTimedWaitClickEnds(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMarkTime(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdWaitSinceMark(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdChoice(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdButtonMenu(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDefineHintRegion(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdMessageBox(platform::Hwnd hwnd, const CommandArgs& args);
void PreludeResetThumbnailEntry99(platform::Hwnd hwnd, u8 opcode);

// Pictures, sprites, transitions and effects.
void PreludeResetAnimChannels(platform::Hwnd hwnd, u8 opcode);
s32 CmdShakeDecaying(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdShowButtonScreen(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdDrawSlotThumbnail(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStartTimerShake(platform::Hwnd hwnd, const CommandArgs& args);
s32 CmdStopTimerShake(platform::Hwnd hwnd, const CommandArgs& args);

// Sound, movies and system.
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
void PreludePrepareRedraw(platform::Hwnd hwnd, u8 opcode);

}  // namespace velmora
