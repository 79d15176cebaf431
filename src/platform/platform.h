// Resets the whole shared platform core (tests).
#pragma once

namespace velmora::platform {

void ResetPlatform();

}  // namespace velmora::platform
