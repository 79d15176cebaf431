/*
 * Gives empty bodies, an update check answering 0 and zeroed version text.
 */
#include "frame/stand_ins.h"

namespace velmora {

void ReadFileVersionText() {}
void ShowSystemInfo(platform::Hwnd) {}

s32 CheckForUpdate(platform::Hwnd) { return 0; }

char ExeVersionText[12];

}  // namespace velmora
