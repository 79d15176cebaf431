// The colours the sample game's pictures are drawn in, shared by the tool
// that draws them and the end-to-end tests that look for them (0xAARRGGBB).
#pragma once
#include "base/types.h"

namespace velmora::testing {

// Message panels in the five "messwa" designs: translucent bodies, opaque rims.
inline constexpr u32 kSamplePanelBodies[5] = {0xB0182840, 0xB0401820, 0xB0183020, 0xB0303038, 0xB0403018};
inline constexpr u32 kSamplePanelRims[5] = {0xFF6080B0, 0xFFB06070, 0xFF60A070, 0xFF9090A0, 0xFFB09060};
// Choice rows: normal, hover and pressed bands, all opaque, and their rim.
inline constexpr u32 kSampleChoiceBands[3] = {0xFF203858, 0xFF3868A0, 0xFF182838};
inline constexpr u32 kSampleChoiceRim = 0xFFC8D8F0;

}  // namespace velmora::testing
