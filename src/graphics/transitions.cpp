/*
 * Holds the flags that tell the rest of the engine how far a transition has got, and supplies the
 * steps on either side of a frame loop. The builders return pool images of the old and new
 * pictures, which the caller owns and can hand to TransitionImages for release. The loops raise
 * the flags through MarkRunning, and a finisher must follow to lower TransitionRunning and write
 * the end state into the main surface. Both finishers change flags and pixels first and present
 * last.
 */
#include "graphics/transitions.h"

#include <cstring>

#include "frame/engine_state.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/kernels.h"
#include "graphics/script_colours.h"
#include "graphics/surfaces.h"
#include "script/interpreter.h"

namespace velmora {

s32 SceneHidden = 0;
s32 ScenePreparing = 0;
s32 ScreenEffectMode = 0;
s32 TransitionRunning = 0;
s32 ScreenBlanked = 0;
s32 BlankColour = 0;
s32 BlankHalf = 0;

namespace {

Image& Main() { return *SurfaceImage(kSurfaceMainBuf); }
Image& Back() { return *SurfaceImage(kSurfaceBackBuf); }

Rect Whole(const Image& image) { return {0, 0, image.width, image.height}; }

// A pool image of the surface's size and depth; no pixels when the surface
// has none or no buffer can be had.
Image NewLikeSurface(s32 index) {
    const Image& s = *SurfaceImage(index);
    Image image;
    if (!s.bits || !CreateImage(&image, s.width, s.height, s.bytesPerPixel)) return Image{};
    return image;
}

}  // namespace

TransitionImages::~TransitionImages() {
    for (s32 i = 0; i < count_; ++i) ReleaseImage(&images_[i]);
}

// Takes over the release of the image, so the caller must not release it too. An image without
// pixels still uses one of the three slots, which lets Complete report the failure later.
bool TransitionImages::Add(const Image& image) {
    images_[count_++] = image;
    return image.bits != nullptr;
}

const Image& TransitionImages::New(const Image& like) {
    Image image;
    // A failed image is kept as an empty entry, so the returned reference is valid either way and
    // stays so until this object is destroyed.
    if (!like.bits || !CreateImage(&image, like.width, like.height, like.bytesPerPixel)) image = Image{};
    Add(image);
    return images_[count_ - 1];
}

const Image& TransitionImages::Copy(const Image& from) {
    const Image& image = New(from);
    if (image.bits) std::memcpy(image.bits, from.bits, static_cast<size_t>(ImageByteSize(from)));
    return image;
}

bool TransitionImages::Complete() const {
    for (s32 i = 0; i < count_; ++i)
        if (!images_[i].bits) return false;
    return true;
}

s32 IsTransitionRunning() { return TransitionRunning; }

void ResetTransitionState() {
    SceneHidden = ScenePreparing = ScreenEffectMode = TransitionRunning = 0;
    ScreenBlanked = BlankColour = BlankHalf = 0;
}

Image CaptureScreen(platform::Hwnd) {
    Image image = NewLikeSurface(kSurfaceVirtualBuf);
    if (image.bits) Blit(image, {0, 0}, *SurfaceImage(kSurfaceVirtualBuf), Whole(image), BlendMode::Copy);
    return image;
}

Image BuildInTarget(platform::Hwnd, s32 mix) {
    Image image = NewLikeSurface(kSurfaceBackBuf);
    if (image.bits) ComposeFrame(image, kComposeBackBuf, mix, {0, 0}, {image.width, image.height});
    return image;
}

Image BuildOutTarget(platform::Hwnd, s32 half, s32 colour) {
    // Composition draws nothing for an index that is no colour: the image
    // would show whatever bytes its buffer held before.
    if (ScriptColour(colour) == kNoScriptColour) return Image{};
    Image image = NewLikeSurface(kSurfaceBackBuf);
    if (image.bits) ComposeFrame(image, colour, half, {0, 0}, {image.width, image.height});
    return image;
}

void FinishSceneIn(platform::Hwnd hwnd, s32 mix) {
    SceneHidden = ScenePreparing = ScreenEffectMode = TransitionRunning = ScreenBlanked = 0;
    BlankHalf = mix != 0 ? 1 : 0;
    // -1 is no script colour, so it cannot be mistaken for black, which is 0.
    BlankColour = -1;
    if (mix == 0) {
        Blit(Main(), {0, 0}, Back(), Whole(Back()), BlendMode::Copy);
    } else {
        AverageImages(Main(), Main(), Back());
    }
    PresentFullScreen(hwnd);
}

void FinishSceneOut(platform::Hwnd hwnd, s32 half, s32 colour) {
    // Black at full strength counts as blanked only if no wait was cancelled; with WaitCancelFlag
    // set the picture is still darkened below, but the flag stays 0.
    ScreenBlanked = half == 0 && colour == 0 && WaitCancelFlag == 0 ? 1 : 0;
    BlankColour = colour;
    BlankHalf = half != 0 ? 1 : 0;
    ScreenEffectMode = TransitionRunning = 0;
    SceneHidden = 1;
    const Image& main = Main();
    if (colour == 0) {
        // Source and destination are the same image, so a half step applied to an already faded
        // picture would darken it twice. RunBrightnessFade therefore restores its source first.
        SubtractLevel(main, 255, half, main);
    } else if (colour == 15) {
        AddLevel(main, 255, half, main);
    } else {
        const u32 c = ScriptColour(colour);
        // An index that is no script colour leaves the pixels alone, yet the flags above are set
        // and the frame is still presented.
        if (c != kNoScriptColour) {
            if (half != 0) {
                FillColourOver(main, c, 255, half, main);
            } else {
                FillImageRect(main, Whole(main), ColourRefToArgb(c, 0), BlendMode::Copy);
            }
        }
    }
    PresentFullScreen(hwnd);
}

void FinishSceneWithoutEffect(platform::Hwnd hwnd, s32 mix) { FinishSceneIn(hwnd, mix); }

void PresentFullScreen(platform::Hwnd hwnd) {
    PresentRectIfNotEmpty(hwnd, {0, 0, kCanvasWidth, kCanvasHeight}, 1);
}

s32 PresentRectIfNotEmpty(platform::Hwnd, Rect rect, s32 immediate) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return 1;
    // Edges become a position and a size: {10, 20, 110, 70} is presented as 100 by 50 at (10, 20).
    return PresentRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, immediate);
}

}  // namespace velmora
