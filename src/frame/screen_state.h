// Where the canvas stands on the display: the monitor the window is on, the
// scale and letterbox of the full-screen picture, and whether the Direct3D
// presenter draws it. The screen modes write it; the presenter, the pointer
// mapping and the movie window read it. `ScreenMode` itself is a setting
// (frame/settings.h).
#pragma once
#include "base/types.h"

namespace velmora {

// `ScreenMode` as it was before the settings screen copied its choice in.
extern s32 PreviousScreenMode;
// Width and height of the monitor the window is on, in pixels.
extern Size MonitorSize;
// min(monitor width / 800, monitor height / 600); 1.0 in window mode.
extern float DisplayScale;
// 1 when the bars are left and right, 0 when top and bottom (or none).
extern s32 HeightLimitsScale;
// The scaled canvas on the monitor, in pixels.
extern Size PictureSize;
// The picture's offset in canvas units (the pixel offset divided by the scale).
extern Point LetterboxOffset;
// Whether the Direct3D presenter is in use.
extern s32 Direct3DActive;

}  // namespace velmora
