#include "graphics/stand_ins.h"

#include "graphics/blit.h"
#include "graphics/kernels.h"
#include "graphics/scene_layers.h"
#include "platform/clock.h"
#include "platform/windows.h"
#include "text/stand_ins.h"

namespace velmora {

s32 SceneHidden = 0;
s32 ScenePreparing = 0;
s32 ScreenBlanked = 0;
s32 BlankColour = 0;
s32 ScreenEffectMode = 0;

s32 RunSpriteMotions(platform::Hwnd) { return 1; }
void ReleaseEngineImages(platform::Hwnd hwnd) { ReleaseSceneImages(hwnd); }

void FadeOutToColour(platform::Hwnd, s32, s32, s32) {}
void FadeInScene(platform::Hwnd, s32, s32) {}

s32 IsTransitionRunning() { return TransitionRunning; }

void TickAnimChannels() {}

s32 SpriteMotionRunning = 0;

s32 PresentRectIfNotEmpty(platform::Hwnd, Rect, s32) { return 1; }

s32 TransitionRunning = 0;
s32 BlankHalf = 0;

void FinishSceneWithoutEffect(platform::Hwnd hwnd, s32 mix) {
    SceneHidden = ScenePreparing = ScreenEffectMode = TransitionRunning = ScreenBlanked = 0;
    BlankHalf = mix != 0 ? 1 : 0;
    BlankColour = -1;
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    const Image& back = *SurfaceImage(kSurfaceBackBuf);
    if (mix != 0) AverageImages(main, main, back);
    else Blit(main, Point{0, 0}, back, Rect{0, 0, back.width, back.height}, BlendMode::Copy);
    PresentFullScreen(hwnd);
}

void PresentFullScreen(platform::Hwnd) { PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1); }

const s32 PatternSpeedTable[kPatternSpeedCount] = {700, 1000, 1500, 2000, 3000, 4000};

s32 BoxBlurRows32(const Image& dst, const Image& src, s32) {
    if (src.bytesPerPixel != 4) return 0;
    return Blit(dst, Point{0, 0}, src, Rect{0, 0, src.width, src.height}, BlendMode::Copy);
}

void ResetAnimChannelTables() {}

s32 ShowTextWindowOnTop(s32) { return 1; }

void ResetGraphicsStandIns() {
    SceneHidden = ScenePreparing = ScreenBlanked = BlankColour = ScreenEffectMode = 0;
    TransitionRunning = BlankHalf = SpriteMotionRunning = 0;
}

s64 CalendarSeconds() { return platform::Milliseconds() / 1000; }

}  // namespace velmora
