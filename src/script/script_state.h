// One reset for the whole script subsystem's state, for tests.
#pragma once

namespace velmora {

void ResetScriptState();

}  // namespace velmora
