// The timed frame loops of the screen transitions. Each draws its frames
// straight into the destination ("virtualbuf" in every use) and shows them
// by uploading and repainting at once, so the window has the frame before
// the loop goes on; the brightness fade alone works on "mainbuf" and
// presents through the composition.
#include <algorithm>
#include <cstring>

#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/presenter.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/kernels.h"
#include "graphics/rotate_blur.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "text/system_buttons.h"

namespace velmora {

void (*TransitionFrameShown)() = nullptr;

namespace {

constexpr u32 kFrameSpacingMs = 10;
// The push slide moves by these fixed distances whatever the canvas is.
constexpr s32 kPushWidth = 800;
constexpr s32 kPushHeight = 600;

Rect Whole(const Image& image) { return {0, 0, image.width, image.height}; }
bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

using WorkImages = TransitionImages;

void MarkRunning() { SceneHidden = ScreenEffectMode = TransitionRunning = 1; }

bool Skipped() {
    if (DemoMode == 0 &&
        (SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2)))
        return true;
    return DemoAborted != 0 || WaitCancelFlag != 0;
}

// The elapsed time scaled to `scale` over the duration, truncated.
u32 Scaled(u32 elapsed, u32 scale, s32 d) {
    return static_cast<u32>(u64{elapsed} * scale / static_cast<u64>(static_cast<u32>(d)));
}

// Uploads a box of "virtualbuf" and repaints it before returning; a null
// box is the whole frame.
void ShowBox(const Rect* box) {
    Image* canvas = SurfaceImage(kSurfaceVirtualBuf);
    const Rect whole = Whole(*canvas);
    if (box && IsEmpty(*box)) return;
    UploadFrameToTextures(MainWindow, canvas, box ? box : &whole);
    platform::InvalidateRect(MainWindow, box);
    platform::UpdateWindow(MainWindow);
}

void ShowFrame() { ShowBox(nullptr); }

// Pumps on every pass and draws frame(elapsed) at most once per 10 ms until
// the duration has passed or a skip condition holds. Elapsed time is taken
// by difference, so the loop is right across the wrap of the clock.
template <class Frame>
void RunFrames(platform::Hwnd hwnd, s32 d, Frame&& frame) {
    const u32 start = platform::Milliseconds();
    u32 last = start;
    for (;;) {
        PumpOnceAndCheckQuit(hwnd);
        const u32 now = platform::Milliseconds();
        if (Skipped()) break;
        const u32 elapsed = now - start;
        if (elapsed > static_cast<u32>(d)) break;
        if (now - last < kFrameSpacingMs) continue;
        frame(elapsed);
        if (TransitionFrameShown) TransitionFrameShown();
        last = now;
    }
}

// The box of a zoom frame: k/256 of the canvas around the centre.
Rect ZoomBox(const Image& canvas, u32 k, s32 cx, s32 cy) {
    const s32 bw = static_cast<s32>(u32(canvas.width) * k / 256), bh = static_cast<s32>(u32(canvas.height) * k / 256);
    const s32 x = cx - bw / 2, y = cy - bh / 2;
    return {x, y, x + bw, y + bh};
}

void CopyBox(const Image& dst, const Image& src, const Rect& box) {
    Blit(dst, {box.left, box.top}, src, box, BlendMode::Copy);
}

}  // namespace

void RunBrightnessFade(platform::Hwnd hwnd, s32 d, s32 half, s32 colour, const Image& source) {
    MarkRunning();
    if (d <= 0) return;
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    RunFrames(hwnd, d, [&](u32 e) {
        const s32 level = static_cast<s32>(Scaled(e, 255, d));
        if (colour == 0) {
            SubtractLevel(main, level, half, source);
        } else {
            AddLevel(main, level, half, source);
        }
        PresentFullScreen(hwnd);
    });
    // The finisher's half step then starts from the unfaded picture.
    if (half != 0 && main.bits != source.bits) Blit(main, {0, 0}, source, Whole(source), BlendMode::Copy);
}

void RunCrossfade(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, const Image& target) {
    MarkRunning();
    if (d <= 0) return;
    RunFrames(hwnd, d, [&](u32 e) {
        Crossfade(dst, static_cast<s32>(Scaled(e, 255, d)), old, target);
        ShowFrame();
    });
}

void RunThresholdWipe(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& map, const Image& keep,
                      const Image& target) {
    MarkRunning();
    if (d <= 0) return;
    RunFrames(hwnd, d, [&](u32 e) {
        ThresholdSelect(dst, static_cast<s32>(Scaled(e, 256, d)), map, keep, target);
        ShowFrame();
    });
}

void RunSoftWipe(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& ramp, const Image& old,
                 const Image& target, s32 invert) {
    WorkImages work;
    const Image& map = work.New(ramp);
    MarkRunning();
    if (d <= 0 || !work.Complete()) return;
    if (invert != 0) InvertImageRect(ramp, Whole(ramp));
    RunFrames(hwnd, d, [&](u32 e) {
        // The weights grow from black to the ramp, then from the ramp to
        // white, fastest where the ramp is brightest.
        SoftWipeFrame(dst, map, ramp, static_cast<s32>(Scaled(e, 256, d)), old, target);
        ShowFrame();
    });
}

void RunMaskedCrossfade(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& map, const Image& old,
                        const Image& target) {
    MarkRunning();
    if (d <= 0) return;
    WorkImages images;
    const Image& work = images.Copy(old);
    if (!images.Complete()) return;
    RunFrames(hwnd, d, [&](u32 e) {
        const s32 p = static_cast<s32>(Scaled(e, 256, d));
        ThresholdSelect(work, p, map, work, target);
        Crossfade(dst, p, old, work);
        ShowFrame();
    });
}

void RunSpin(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, const Image& target) {
    MarkRunning();
    if (d <= 0) return;
    Rect previous = Whole(dst);
    RunFrames(hwnd, d, [&](u32 e) {
        const s32 s = static_cast<s32>(Scaled(e, 256, d));
        const s32 angle = static_cast<s32>(Scaled(e, 90, d));
        // Each box lies inside the one before, so the previous box covers
        // every pixel that changed.
        CopyBox(dst, target, previous);
        const Rect box = RotateImage(dst, old, {0, dst.height - 1}, {-s, -2 * s}, angle);
        ShowBox(&previous);
        previous = box;
    });
}

namespace {

// The zoom loops: the scene surface shrunk into a box about the centre that
// grows from nothing (in) or shrinks to nothing (out), over `base`, which
// the box leaves behind; with crossfade the frame also fades from `base`.
void RunZoom(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& base, s32 scene_index, bool growing,
             s32 cx, s32 cy, s32 crossfade) {
    MarkRunning();
    if (d <= 0) return;
    WorkImages images;
    const Image& work = images.Copy(base);
    const Image& stage = *SurfaceImage(kSurfaceCgBuf);
    const Image& scene = *SurfaceImage(scene_index);
    if (!images.Complete() || !stage.bits || !scene.bits) return;
    Rect previous = Whole(dst);
    RunFrames(hwnd, d, [&](u32 e) {
        const u32 k = growing ? Scaled(e, 256, d) : 256 - Scaled(e, 256, d);
        const Rect box = ZoomBox(dst, k, cx, cy);
        ShrinkImage(stage, box, scene);
        const Image& into = crossfade != 0 ? work : dst;
        // A shrinking box uncovers what the last one hid.
        if (!growing) CopyBox(into, base, previous);
        CopyBox(into, stage, box);
        if (crossfade != 0) Crossfade(dst, static_cast<s32>(k), base, work);
        // The box of the frame before: the growing edge shows a frame later.
        ShowBox(&previous);
        previous = box;
    });
}

}  // namespace

void RunZoomIn(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, s32 cx, s32 cy, s32 crossfade) {
    RunZoom(hwnd, d, dst, old, kSurfaceBackBuf, true, cx, cy, crossfade);
}

void RunZoomOut(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& target, s32 cx, s32 cy,
                s32 crossfade) {
    RunZoom(hwnd, d, dst, target, kSurfaceMainBuf, false, cx, cy, crossfade);
}

void RunBlurDissolve(platform::Hwnd hwnd, s32 d, const Image& dst, const Image& old, const Image& target) {
    MarkRunning();
    if (d <= 0) return;
    WorkImages images;
    const Image& blurOld = images.New(old);
    const Image& blurNew = images.New(target);
    if (!images.Complete()) return;
    RunFrames(hwnd, d, [&](u32 e) {
        const s32 r = static_cast<s32>(Scaled(e, 50, d));
        BoxBlurRows24(blurOld, old, r);
        BoxBlurRows24(blurNew, target, 50 - r);
        Crossfade(dst, static_cast<s32>(Scaled(e, 256, d)), blurOld, blurNew);
        ShowFrame();
    });
}

void RunPushSlide(platform::Hwnd hwnd, s32 d, s32 direction, const Image& dst, const Image& old,
                  const Image& target) {
    MarkRunning();
    if (d <= 0) return;
    RunFrames(hwnd, d, [&](u32 e) {
        const s32 ox = static_cast<s32>(Scaled(e, kPushWidth, d)), oy = static_cast<s32>(Scaled(e, kPushHeight, d));
        Point in, out;
        switch (direction) {
            case 0: in = {ox - kPushWidth, 0}, out = {ox, 0}; break;
            case 1: in = {kPushWidth - ox, 0}, out = {-ox, 0}; break;
            case 2: in = {0, oy - kPushHeight}, out = {0, oy}; break;
            case 3: in = {0, kPushHeight - oy}, out = {0, -oy}; break;
            default: ShowFrame(); return;
        }
        Blit(dst, in, target, Whole(target), BlendMode::Copy);
        Blit(dst, out, old, Whole(old), BlendMode::Copy);
        ShowFrame();
    });
}

}  // namespace velmora
