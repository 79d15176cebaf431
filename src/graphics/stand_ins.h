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

struct Image;


// Every image the engine holds; the scene's share is ReleaseSceneImages, the
// other subsystems' shares join here as they arrive.
void ReleaseEngineImages(platform::Hwnd hwnd);


// panning: the window last drawn from "scrollbuf", which WM_PAINT repaints
struct ScrollPaintRectState {
    s32 x = 0;
    s32 y = 0;
    s32 width = 0;
    s32 height = 0;
    s32 source_x = 0;
    s32 source_y = 0;
};
extern ScrollPaintRectState ScrollPaintRect;



// panning: the pan record, its copy saved at the end of every pan, and the
// picture row at the top of the view
struct ScrollFields {
    s16 active = 0;
    s16 left = 0;
    s16 top = 0;
    s16 right = 0;
    s16 bottom = 0;
    s16 view_x = 0;
    s16 view_y = 0;
    s16 step = 0;
    s16 seconds = 0;
};
struct ScrollStateRecord {
    ScrollFields fields;
    s32 picture_width = 0;
    s32 picture_height = 0;
    ScrollFields saved;
};
extern ScrollStateRecord ScrollState;
extern s32 PanViewOffsetY;

// animation-surface frame effects: what was built and shown
extern s32 EffectMosaicCell;
extern s32 EffectScatterRadius;
extern s32 EffectScatterSeries;
extern s32 EffectSequenceDone;
extern s32 EffectFrameShown;


// Every value above back to its start (tests).
void ResetGraphicsStandIns();

}  // namespace velmora
