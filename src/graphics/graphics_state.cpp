/*
 * Returns the graphics modules to their starting state by calling their own reset and clear
 * functions in turn and assigning directly the few globals that are plain variables.
 */
#include "graphics/graphics_state.h"

#include "frame/pump.h"
#include "graphics/alpha_runs.h"
#include "graphics/anim_channels.h"
#include "graphics/frame_effects.h"
#include "graphics/image_cache.h"
#include "graphics/image_pool.h"
#include "graphics/panning.h"
#include "graphics/raster_path.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/sprite_motions.h"
#include "graphics/surfaces.h"
#include "graphics/time_maps.h"
#include "graphics/transitions.h"

namespace velmora {

void ResetGraphicsState() {
    ResetSceneLayersState();
    ResetAnimChannelsState();
    SpriteMotionRunning = 0;
    ResetPanningState();
    ResetFrameEffectsState();
    ClearSurfaceHandles();
    ResetScriptColours();
    ClearImageCache();
    FreeAllImages();
    FreeImageRunCache();
    SetRasterPath(BestRasterPath());
    ResetTransitionState();
    // The generator is replaceable through this variable; assigning RandomBelow drops whatever was
    // installed before.
    TimeMapRandom = RandomBelow;
    TransitionFrameShown = nullptr;
}

}  // namespace velmora
