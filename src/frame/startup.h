// The program's entry and outermost loop: single instance, processor check,
// folders, command line, settings, the three windows and timer 1, the game
// loop around the interpreter, and shutdown with the optional exit launch.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "frame/engine_state.h"
#include "platform/win_defs.h"

namespace velmora {

// The program entry. `command_line` is the arguments joined by spaces (the
// program path is not part of it). Returns 0 when start-up failed early.
s32 WinMain(const std::string& command_line);

s32 InitProcess();
s32 AcquireInstanceMutex();
void ReleaseInstanceMutex();
void DeleteInstallerLeftovers();
s32 CheckCpuSupport();
void ParseCommandLine(const char* command_line);
s32 PrepareEnvironment();
s32 CreateMainWindowAndTimer();
s32 CreateMainWindows();
s32 RunGame(platform::Hwnd hwnd);
s32 InitEngine(platform::Hwnd hwnd);
s32 CreateEngineBuffers(platform::Hwnd hwnd);
s32 LoadInterfaceImages(platform::Hwnd hwnd);
void ShowMainWindow();
void ResetGameState(platform::Hwnd hwnd);
void ShutdownEngine(platform::Hwnd hwnd);
void FreeEngineBuffers(platform::Hwnd hwnd);
s32 DestroyMainWindowAndTimer(platform::Hwnd hwnd);

// Resets the frame's start-up state (tests).
void ResetStartupState();

}  // namespace velmora
