// Resets the whole sound and movie subsystem (tests): the sound device is
// released, the worker ended and every table put back.
#pragma once

namespace velmora {

void ResetMediaState();

}  // namespace velmora
