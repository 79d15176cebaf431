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

// transitions
extern s32 SceneHidden;
extern s32 ScenePreparing;
extern s32 ScreenBlanked;
extern s32 BlankColour;
extern s32 ScreenEffectMode;

// sprite motions
s32 RunSpriteMotions(platform::Hwnd hwnd);
// Every image the engine holds; the scene's share is ReleaseSceneImages, the
// other subsystems' shares join here as they arrive.
void ReleaseEngineImages(platform::Hwnd hwnd);

// transition catalogue
void FadeOutToColour(platform::Hwnd hwnd, s32 speed, s32 half, s32 colour);
void FadeInScene(platform::Hwnd hwnd, s32 speed, s32 mix);

// transition drivers, for the window procedure
s32 IsTransitionRunning();

// animation channels: one step of every due channel, on every wait pass
void TickAnimChannels();

// sprite motions: 1 while the motions animate
extern s32 SpriteMotionRunning;

// transition drivers: presents a rectangle unless it is empty
s32 PresentRectIfNotEmpty(platform::Hwnd hwnd, Rect rect, s32 immediate);

// transition drivers: the state the scene layers read, the end of an
// in-transition without an effect (backbuf, or its mix with mainbuf, becomes
// the scene and is shown), and the whole canvas presented at once
extern s32 TransitionRunning;
extern s32 BlankHalf;
void FinishSceneWithoutEffect(platform::Hwnd hwnd, s32 mix);
void PresentFullScreen(platform::Hwnd hwnd);

// transition catalogue: the pattern effects' durations in ms, by speed
constexpr s32 kPatternSpeedCount = 6;
extern const s32 PatternSpeedTable[kPatternSpeedCount];

// transition kernels: the horizontal box blur of a 32-bit picture (stands in
// as a plain copy of src into dst)
s32 BoxBlurRows32(const Image& dst, const Image& src, s32 radius);

// animation channels: every channel idle
void ResetAnimChannelTables();

// text windows: the window moved to the top of the shown ones
s32 ShowTextWindowOnTop(s32 id);

// Every value above back to its start (tests).
void ResetGraphicsStandIns();

// saves: the calendar time in seconds (stands in with the millisecond
// clock's seconds, so that it is virtual on the headless backend)
s64 CalendarSeconds();

}  // namespace velmora
