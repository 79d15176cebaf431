#include "graphics/graphics_state.h"

#include "graphics/alpha_runs.h"
#include "graphics/frame_effects.h"
#include "graphics/image_cache.h"
#include "graphics/image_pool.h"
#include "graphics/panning.h"
#include "graphics/raster_path.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/stand_ins.h"
#include "graphics/surfaces.h"

namespace velmora {

void ResetGraphicsState() {
    ResetSceneLayersState();
    ResetGraphicsStandIns();
    ResetPanningState();
    ResetFrameEffectsState();
    ClearSurfaceHandles();
    ResetScriptColours();
    ClearImageCache();
    FreeAllImages();
    FreeImageRunCache();
    SetRasterPath(BestRasterPath());
}

}  // namespace velmora
