/*
 * Defines the shared display state, starting with an unscaled 800 x 600 picture.
 */
#include "frame/screen_state.h"

namespace velmora {

s32 PreviousScreenMode = 0;
Size MonitorSize;
float DisplayScale = 1.0f;
s32 HeightLimitsScale = 0;
Size PictureSize{800, 600};
Point LetterboxOffset;
s32 Direct3DActive = 0;

}  // namespace velmora
