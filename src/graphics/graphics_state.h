// The one reset of the graphics subsystem's state, for tests.
#pragma once

namespace velmora {

// Empties the scene (background, sprites and their pictures) and the image
// cache, frees every pool buffer and run list, and puts the raster rows back
// on the best path.
void ResetGraphicsState();

}  // namespace velmora
