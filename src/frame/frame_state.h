// Resets every table of the application frame (tests).
#pragma once

namespace velmora {

void ResetFrameState();

}  // namespace velmora
