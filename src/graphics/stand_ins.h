// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/surfaces.h"
#include "platform/win_defs.h"

namespace velmora {

// Every image the engine holds; the scene's share is ReleaseSceneImages, the
// other subsystems' shares join here as they arrive.
void ReleaseEngineImages(platform::Hwnd hwnd);

}  // namespace velmora
