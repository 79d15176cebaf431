// The frame's engine-wide state: the folders and launch mode taken at start,
// the three windows, what to start at exit, and the engine buffers. Start-up
// fills it; every subsystem reads it from here.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// Path buffers hold any path this system can open (PATH_MAX); a path that
// does not fit is refused, never cut.
constexpr size_t kPathSize = 4096;
// Room kept after a folder for the longest name the engine puts in it (an
// archive, a save, the lock file), so that no path built on a folder that
// was taken can be cut.
constexpr size_t kPathNameRoom = 64;

// 1 normal start, 2 "/s", 3 "/b"; 0 once the engine has started (3 stays
// until the scene-replay set-up command clears it).
extern s32 LaunchMode;
// The current directory at start, without trailing separator (CP932).
extern char GameFolder[kPathSize];
extern char SystemFolder[kPathSize];

// What to start after the game has ended.
struct ExitLaunchRecord {
    char program[kPathSize];
    char folder[kPathSize];
    char parameters[kPathSize];
    s32 launch = 0;         // set: start the program at exit
    s32 warning_kind = 0;   // warning to show when the start fails
    s32 input_freeze = 0;   // keep the input latches while the window is inactive
};
extern ExitLaunchRecord ExitLaunch;

extern platform::Hwnd MainWindow;
extern platform::Hwnd ModalWindow;
extern u32 MainMenu;  // the menu resource of the main window
extern s32 GameStarted;
// The status the program ends with: 0 for a normal end and for a second copy
// that left quietly, 1 when start-up failed with a message or a fatal error
// stopped the engine.
extern s32 ExitStatus;

// The program title and short name (CP932).
const char* ProductTitle();
constexpr const char* kProductShortName = "velmora";

// The engine buffers made at start.
extern u8* sbuffer;
extern size_t SbufferSize;
extern u8* SavePageWorkBuffer;
extern void** RowPointerArray;

}  // namespace velmora
