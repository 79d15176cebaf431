/*
 * Defines the engine-wide state with its values before start-up: a normal launch, no windows or
 * buffers, and folder paths empty through static zero initialisation.
 */
#include "frame/engine_state.h"

namespace velmora {

s32 LaunchMode = 1;
char GameFolder[kPathSize];
char SystemFolder[kPathSize];
ExitLaunchRecord ExitLaunch;
platform::Hwnd MainWindow = platform::kNoWindow;
platform::Hwnd ModalWindow = platform::kNoWindow;
u32 MainMenu = 0;
s32 GameStarted = 0;
s32 ExitStatus = 0;
u8* sbuffer = nullptr;
size_t SbufferSize = 0;
u8* SavePageWorkBuffer = nullptr;
void** RowPointerArray = nullptr;

const char* ProductTitle() { return "Velmora"; }

}  // namespace velmora
