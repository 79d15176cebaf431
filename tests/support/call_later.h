// A call made once, from inside the pump, after a time on the clock: the
// stand-in for something that changes while a wait runs.
#pragma once
#include "base/types.h"

namespace velmora::testing {

// Arms a timer of the main window; a later call replaces an earlier one
// that has not run yet.
void Later(u32 ms, void (*what)());

}  // namespace velmora::testing
