#include "graphics/graphics_state.h"

#include "graphics/alpha_runs.h"
#include "graphics/image_cache.h"
#include "graphics/image_pool.h"
#include "graphics/raster_path.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/stand_ins.h"
#include "graphics/surfaces.h"
#include "graphics/time_maps.h"
#include "graphics/transitions.h"
#include "frame/pump.h"

namespace velmora {

void ResetGraphicsState() {
    ResetSceneLayersState();
    ResetGraphicsStandIns();
    ClearSurfaceHandles();
    ResetScriptColours();
    ClearImageCache();
    FreeAllImages();
    FreeImageRunCache();
    SetRasterPath(BestRasterPath());
    ResetTransitionState();
    TimeMapRandom = RandomBelow;
    TransitionFrameShown = nullptr;
}

}  // namespace velmora
