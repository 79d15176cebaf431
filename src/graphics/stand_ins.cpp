#include "graphics/stand_ins.h"

#include "graphics/blit.h"
#include "graphics/kernels.h"
#include "graphics/scene_layers.h"
#include "platform/windows.h"
#include "text/stand_ins.h"

namespace velmora {

void ReleaseEngineImages(platform::Hwnd hwnd) { ReleaseSceneImages(hwnd); }

ScrollPaintRectState ScrollPaintRect;

ScrollStateRecord ScrollState;
s32 PanViewOffsetY = 0;

s32 EffectMosaicCell = 0;
s32 EffectScatterRadius = 0;
s32 EffectScatterSeries = 0;
s32 EffectSequenceDone = 0;
s32 EffectFrameShown = 0;


void ResetGraphicsStandIns() {
    ScrollPaintRect = ScrollPaintRectState{};
    ScrollState = ScrollStateRecord{};
    PanViewOffsetY = 0;
    EffectMosaicCell = EffectScatterRadius = EffectScatterSeries = EffectSequenceDone = EffectFrameShown = 0;
}

}  // namespace velmora
