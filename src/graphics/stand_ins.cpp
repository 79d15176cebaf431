/*
 * Passes the release of every engine image on to ReleaseSceneImages.
 */
#include "graphics/stand_ins.h"

#include "graphics/scene_layers.h"

namespace velmora {

void ReleaseEngineImages(platform::Hwnd hwnd) { ReleaseSceneImages(hwnd); }

}  // namespace velmora
