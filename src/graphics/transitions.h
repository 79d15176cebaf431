// Screen transitions, the drivers: the transition state that the scene
// layers read, the builders of the old and the new picture, the ten timed
// frame loops that draw their frames straight into "virtualbuf" and show
// them, the two finishers that put the end state into "mainbuf", and the
// two presentation shortcuts the graphics and interface code share.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

// 1 while the screen does not show the scene (an out-transition ran, or a
// loop runs): scene drawing then goes to "backbuf".
extern s32 SceneHidden;
// 1 while the next scene is being built in "backbuf".
extern s32 ScenePreparing;
// 0 none, 1 a transition or blocking effect runs, 2 timer scroll.
extern s32 ScreenEffectMode;
// 1 from the start of a loop until its finisher.
extern s32 TransitionRunning;
// 1 while the screen shows a full-strength black out-colour.
extern s32 ScreenBlanked;
// Script colour of the last out-transition, -1 after an in-transition.
extern s32 BlankColour;
// 1 after an out-transition at half strength, or an in-transition with mix.
extern s32 BlankHalf;

s32 IsTransitionRunning();
// Puts every transition flag back to idle (tests and engine reset).
void ResetTransitionState();

// The picture on screen: a copy of "virtualbuf", overlays included.
Image CaptureScreen(platform::Hwnd hwnd);
// What the screen shows after an in-transition: "backbuf" (with mix, the
// average of "mainbuf" and "backbuf") with the interface overlays.
Image BuildInTarget(platform::Hwnd hwnd, s32 mix);
// What it shows after an out-transition: the script colour (with half,
// "mainbuf" under the colour at alpha 127) with the overlays. No pixels for
// an index that is no script colour, and whenever an image cannot be made.
Image BuildOutTarget(platform::Hwnd hwnd, s32 half, s32 colour);

// The pool images of one transition (up to three), given back when it
// ends.
class TransitionImages {
public:
    TransitionImages() = default;
    TransitionImages(const TransitionImages&) = delete;
    TransitionImages& operator=(const TransitionImages&) = delete;
    ~TransitionImages();
    // Keeps the image; false when it has no pixels.
    bool Add(const Image& image);
    // A new image of `like`'s size and depth, its bytes undefined; no
    // pixels when it cannot be made.
    const Image& New(const Image& like);
    const Image& Copy(const Image& from);
    // Whether every image kept has pixels.
    bool Complete() const;
    const Image& operator[](s32 i) const { return images_[i]; }

private:
    Image images_[3];
    s32 count_ = 0;
};

// Called after each frame a loop has shown, so that tests and tools can
// watch the frames; null unless one of them sets it.
extern void (*TransitionFrameShown)();

// The frame loops. Each pumps on every pass, shows at most one frame per
// 10 ms of its duration d, ends early on the skip conditions and never
// draws the final frame: the finisher does.
void RunBrightnessFade(platform::Hwnd hwnd, s32 d, s32 half, s32 colour, const Image& source);
void RunCrossfade(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, const Image& target);
void RunThresholdWipe(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& map, const Image& keep,
                      const Image& target);
// Inverts `ramp` in place when `invert` is set.
void RunSoftWipe(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& ramp, const Image& old,
                 const Image& target, s32 invert);
void RunMaskedCrossfade(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& map, const Image& old,
                        const Image& target);
void RunSpin(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, const Image& target);
// The new scene ("backbuf", without overlays) grows out of the centre.
void RunZoomIn(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, s32 cx, s32 cy, s32 crossfade);
// The old scene ("mainbuf", without overlays) shrinks into the centre.
void RunZoomOut(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& target, s32 cx, s32 cy,
                s32 crossfade);
void RunBlurDissolve(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, const Image& target);
// direction 0 from the left, 1 from the right, 2 from the top, 3 from the
// bottom; any other value draws nothing.
void RunPushSlide(platform::Hwnd hwnd, s32 d, s32 direction, const Image& dst, const Image& old,
                  const Image& target);

// End of an in-transition: "backbuf" (or its mix with "mainbuf") becomes
// the scene and is shown; every flag goes idle.
void FinishSceneIn(platform::Hwnd hwnd, s32 mix);
// End of an out-transition: "mainbuf" takes the colour (at half strength
// with half) and is shown; the flags record it.
void FinishSceneOut(platform::Hwnd hwnd, s32 half, s32 colour);
void FinishSceneWithoutEffect(platform::Hwnd hwnd, s32 mix);

// Presents the whole canvas and paints it at once.
void PresentFullScreen(platform::Hwnd hwnd);
// Non-zero and nothing done for an empty rectangle; else PresentRect's result.
s32 PresentRectIfNotEmpty(platform::Hwnd hwnd, Rect rect, s32 immediate);

}  // namespace velmora
