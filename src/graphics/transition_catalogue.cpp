/*
 * Runs complete scene changes by joining a duration from a speed table, the pictures a change
 * needs and an animation loop. Out functions replace the scene on screen with a colour; In
 * functions bring up the prepared scene. Apart from the brightness fade, each goes through
 * OutEntry or InEntry, which build the pictures, run the loop and then call a finish function. The
 * wrappers between them fix which picture has which number, so the order of the Add calls must
 * match the indexes the loop reads. The loops are given virtualbuf, through Canvas(), to draw on.
 */
#include "graphics/transition_catalogue.h"

#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/time_maps.h"
#include "graphics/transitions.h"

namespace velmora {
namespace {

using platform::Hwnd;

// SurfaceImage gives null outside the table, so only indexes inside it may be passed. The
// reference points into the table itself and therefore follows a surface that is recreated.
const Image& SurfaceAt(s32 index) { return *SurfaceImage(index); }
const Image& Canvas() { return SurfaceAt(kSurfaceVirtualBuf); }
Rect Whole(const Image& image) { return {0, 0, image.width, image.height}; }

// The images an entry builds, in its order.
using Pictures = TransitionImages;

// An out-entry: nothing to do when the screen is black already and the
// colour is black; an image that cannot be built ends it with the old
// picture still on screen. The old scene stays in "backbuf".
template <class Build, class Loop>
void OutEntry(Hwnd hwnd, s32 half, s32 colour, Build&& build, Loop&& loop) {
    // Set ahead of both early returns, so the flag is raised even when no animation runs.
    SceneHidden = 1;
    if (ScreenBlanked != 0 && colour == 0) return;
    {
        // The inner block ends the lifetime of the pictures before the copy and the finish that
        // follow.
        Pictures pictures;
        if (!build(pictures)) return;
        loop(pictures);
    }
    Blit(SurfaceAt(kSurfaceBackBuf), {0, 0}, SurfaceAt(kSurfaceMainBuf), Whole(SurfaceAt(kSurfaceMainBuf)),
         BlendMode::Copy);
    FinishSceneOut(hwnd, half, colour);
}

// An in-entry. One whose images cannot be built still shows the prepared
// scene, without effect, rather than leave the scene hidden.
template <class Build, class Loop>
void InEntry(Hwnd hwnd, s32 mix, Build&& build, Loop&& loop) {
    {
        Pictures pictures;
        if (!build(pictures)) {
            // Exactly one finish function runs on each path, so this one must return before
            // FinishSceneIn.
            FinishSceneWithoutEffect(hwnd, mix);
            return;
        }
        loop(pictures);
    }
    FinishSceneIn(hwnd, mix);
}

// The threshold wipes switch "virtualbuf" itself, pixel by pixel, to the
// new picture (image 0) through the map (image 1).
template <class Map>
void ThresholdOut(Hwnd hwnd, s32 d, s32 colour, Map&& map) {
    // The && stops at the first picture that fails, so no map is computed without a target.
    // Canvas() is passed twice because the wipe changes the picture in place, which is why no
    // capture of the old screen is built.
    OutEntry(
        hwnd, 0, colour, [&](Pictures& p) { return p.Add(BuildOutTarget(hwnd, 0, colour)) && p.Add(map()); },
        [&](const Pictures& p) { RunThresholdWipe(hwnd, d, Canvas(), p[1], Canvas(), p[0]); });
}

template <class Map>
void ThresholdIn(Hwnd hwnd, s32 d, Map&& map) {
    // The mix is 0 for both the target and the finish; among the in-entries only those built on
    // PairIn can carry another value.
    InEntry(
        hwnd, 0, [&](Pictures& p) { return p.Add(BuildInTarget(hwnd, 0)) && p.Add(map()); },
        [&](const Pictures& p) { RunThresholdWipe(hwnd, d, Canvas(), p[1], Canvas(), p[0]); });
}

// Old (image 0), new (1) and a map (2) for the masked crossfades.
template <class Map>
void MaskedOut(Hwnd hwnd, s32 d, s32 colour, Map&& map) {
    OutEntry(
        hwnd, 0, colour,
        [&](Pictures& p) {
            // Canvas() is the output here, so the old screen has to be captured as a picture of
            // its own, unlike in the threshold wipes.
            return p.Add(CaptureScreen(hwnd)) && p.Add(BuildOutTarget(hwnd, 0, colour)) && p.Add(map());
        },
        [&](const Pictures& p) { RunMaskedCrossfade(hwnd, d, Canvas(), p[2], p[0], p[1]); });
}

template <class Map>
void MaskedIn(Hwnd hwnd, s32 d, Map&& map) {
    InEntry(
        hwnd, 0,
        [&](Pictures& p) { return p.Add(CaptureScreen(hwnd)) && p.Add(BuildInTarget(hwnd, 0)) && p.Add(map()); },
        [&](const Pictures& p) { RunMaskedCrossfade(hwnd, d, Canvas(), p[2], p[0], p[1]); });
}

// Old and new alone; loop(old, new).
template <class Loop>
void PairOut(Hwnd hwnd, s32 half, s32 colour, Loop&& loop) {
    // The same half and colour go to the target picture and, through OutEntry, to FinishSceneOut,
    // so the last frame and the finished state are made from the same values.
    OutEntry(
        hwnd, half, colour,
        [&](Pictures& p) { return p.Add(CaptureScreen(hwnd)) && p.Add(BuildOutTarget(hwnd, half, colour)); },
        [&](const Pictures& p) { loop(p[0], p[1]); });
}

template <class Loop>
void PairIn(Hwnd hwnd, s32 mix, Loop&& loop) {
    InEntry(
        hwnd, mix, [&](Pictures& p) { return p.Add(CaptureScreen(hwnd)) && p.Add(BuildInTarget(hwnd, mix)); },
        [&](const Pictures& p) { loop(p[0], p[1]); });
}

// New (image 0), the ramp (1), old (2).
template <class Ramp>
void SoftIn(Hwnd hwnd, s32 d, s32 invert, Ramp&& ramp) {
    // The numbering differs from the masked crossfades, where the old picture is image 0; here it
    // is image 2, and the loop call passes ramp, old, new in that order.
    InEntry(
        hwnd, 0,
        [&](Pictures& p) { return p.Add(BuildInTarget(hwnd, 0)) && p.Add(ramp()) && p.Add(CaptureScreen(hwnd)); },
        [&](const Pictures& p) { RunSoftWipe(hwnd, d, Canvas(), p[1], p[2], p[0], invert); });
}

// The rule picture as a 24-bit ramp of backbuf's layout; a 32-bit one is
// read by its colour bytes, any other size or depth is refused.
Image RulePicture(Hwnd hwnd, s32 id) {
    Image picture;
    if (LoadCg(hwnd, id, 1, &picture) == 0) return Image{};
    const Image& back = SurfaceAt(kSurfaceBackBuf);
    // The ramp has to match the canvas pixel for pixel, and a picture of another size is refused
    // rather than scaled.
    const bool fits = picture.bits && picture.width == back.width && picture.height == back.height &&
                      (picture.bytesPerPixel == 3 || picture.bytesPerPixel == 4);
    // The loaded picture itself passes to the caller on this path. On the other it is released
    // below, whether it was converted or refused.
    if (fits && picture.bytesPerPixel == 3) return picture;
    Image ramp;
    if (fits && CreateImage(&ramp, back.width, back.height, 3))
        Blit(ramp, {0, 0}, picture, Whole(picture), BlendMode::Copy);
    ReleaseImage(&picture);
    return ramp;
}

}  // namespace

void FadeOutToColour(Hwnd hwnd, s32 speed, s32 half, s32 colour) {
    // Repeats the opening steps of OutEntry, since the brightness fade needs no built pictures and
    // does not go through it.
    SceneHidden = 1;
    if (ScreenBlanked != 0 && colour == 0) return;
    // Only colours 0 and 15 stay with the brightness fade. Other colours pass through OutEntry,
    // which sets SceneHidden a second time with no further effect.
    if (colour != 0 && colour != 15) {
        CrossfadeOutToColour(hwnd, speed, half, colour);
        return;
    }
    const Image& back = SurfaceAt(kSurfaceBackBuf);
    // The copy comes before the animation, not after it as in OutEntry, because backbuf is handed
    // to RunBrightnessFade.
    Blit(back, {0, 0}, SurfaceAt(kSurfaceMainBuf), Whole(SurfaceAt(kSurfaceMainBuf)), BlendMode::Copy);
    RunBrightnessFade(hwnd, SpeedDuration(FadeSpeedTable, speed), half, colour, back);
    FinishSceneOut(hwnd, half, colour);
}

void CrossfadeOutToColour(Hwnd hwnd, s32 speed, s32 half, s32 colour) {
    const s32 d = SpeedDuration(FadeSpeedTable, speed);
    // The lambda captures by reference, which works because the loop has finished before this
    // function returns.
    PairOut(hwnd, half, colour,
            [&](const Image& old, const Image& target) { RunCrossfade(hwnd, d, Canvas(), old, target); });
}

void FadeInScene(Hwnd hwnd, s32 speed, s32 mix) {
    const s32 d = SpeedDuration(FadeSpeedTable, speed);
    // The mix reaches both BuildInTarget and the finish function through PairIn, so the two cannot
    // disagree.
    PairIn(hwnd, mix, [&](const Image& old, const Image& target) { RunCrossfade(hwnd, d, Canvas(), old, target); });
}

void BlocksOut(Hwnd hwnd, s32 speed, s32 colour) {
    // The map is passed as a function rather than an image, so it is built only after OutEntry's
    // test for a black screen. When that test ends the change, no random numbers are drawn.
    ThresholdOut(hwnd, SpeedDuration(BlocksSpeedTable, speed), colour, [] { return RandomBlocksMap(); });
}
void BlocksIn(Hwnd hwnd, s32 speed) {
    ThresholdIn(hwnd, SpeedDuration(BlocksSpeedTable, speed), [] { return RandomBlocksMap(); });
}

void IrisOut(Hwnd hwnd, s32 speed, Point point, s32 colour) {
    // The inverted map gives the farthest pixels the lowest levels, so the colour closes in on the
    // point.
    ThresholdOut(hwnd, SpeedDuration(IrisSpeedTable, speed), colour, [&] { return IrisMap(point, 1); });
}
void IrisIn(Hwnd hwnd, s32 speed, Point point) {
    // Without inversion the point itself has level 0, so the new scene opens outward from it.
    ThresholdIn(hwnd, SpeedDuration(IrisSpeedTable, speed), [&] { return IrisMap(point, 0); });
}

void WipeOut(Hwnd hwnd, s32 speed, s32 type, s32 colour) {
    ThresholdOut(hwnd, SpeedDuration(WipeSpeedTable, speed), colour, [&] { return StraightWipeMap(type); });
}
void WipeIn(Hwnd hwnd, s32 speed, s32 type) {
    // A type sweeps the same way in both directions of change: type 0 starts at the left here and
    // in WipeOut.
    ThresholdIn(hwnd, SpeedDuration(WipeSpeedTable, speed), [&] { return StraightWipeMap(type); });
}

void SoftWipeOut(Hwnd hwnd, s32 speed, s32 type, s32 colour) {
    const s32 d = SpeedDuration(SoftWipeSpeedTable, speed);
    // Uses the picture order of SoftIn: new, ramp, old. The final 0 asks for no inversion, since
    // SoftRampImage already makes the side that changes first bright.
    OutEntry(
        hwnd, 0, colour,
        [&](Pictures& p) {
            return p.Add(BuildOutTarget(hwnd, 0, colour)) && p.Add(SoftRampImage(type)) && p.Add(CaptureScreen(hwnd));
        },
        [&](const Pictures& p) { RunSoftWipe(hwnd, d, Canvas(), p[1], p[2], p[0], 0); });
}
void SoftWipeIn(Hwnd hwnd, s32 speed, s32 type) {
    SoftIn(hwnd, SpeedDuration(SoftWipeSpeedTable, speed), 0, [&] { return SoftRampImage(type); });
}

void RuleImageWipeIn(Hwnd hwnd, s32 speed, s32 picture, s32 invert) {
    // The inversion is left to RunSoftWipe, so the rule picture is used as loaded. If RulePicture
    // refuses the picture, InEntry still shows the scene, without effect.
    SoftIn(hwnd, SpeedDuration(SoftWipeSpeedTable, speed), invert, [&] { return RulePicture(hwnd, picture); });
}

void BlindsOut(Hwnd hwnd, s32 speed, s32 type, s32 colour) {
    // Types 0 to 7 are patterns. Another type yields a map of zeros, so the target appears at the
    // first frame instead of the call failing.
    ThresholdOut(hwnd, SpeedDuration(BlindsSpeedTable, speed), colour, [&] { return BlindsMap(type); });
}
void BlindsIn(Hwnd hwnd, s32 speed, s32 type) {
    ThresholdIn(hwnd, SpeedDuration(BlindsSpeedTable, speed), [&] { return BlindsMap(type); });
}

void JaggedWipeOut(Hwnd hwnd, s32 speed, s32 type, s32 colour) {
    // Each call draws new random lines, so an out and an in of the same type do not share an
    // outline.
    ThresholdOut(hwnd, SpeedDuration(PatternSpeedTable, speed), colour, [&] { return JaggedWipeMap(type); });
}
void JaggedWipeIn(Hwnd hwnd, s32 speed, s32 type) {
    ThresholdIn(hwnd, SpeedDuration(PatternSpeedTable, speed), [&] { return JaggedWipeMap(type); });
}

void InterlacedWipeOut(Hwnd hwnd, s32 speed, s32 type, s32 colour) {
    // Types 1 to 15 combine a column and a row pattern; type 0 has neither and gives the map of
    // zeros.
    ThresholdOut(hwnd, SpeedDuration(InterlacedSpeedTable, speed), colour, [&] { return InterlacedMap(type); });
}
void InterlacedWipeIn(Hwnd hwnd, s32 speed, s32 type) {
    ThresholdIn(hwnd, SpeedDuration(InterlacedSpeedTable, speed), [&] { return InterlacedMap(type); });
}

void RectangleOut(Hwnd hwnd, s32 speed, Point point, s32 invert, s32 colour) {
    // Unlike the iris, the caller picks the direction: with invert 0 the change grows from the
    // point, otherwise it closes in on it.
    MaskedOut(hwnd, SpeedDuration(PatternSpeedTable, speed), colour, [&] { return RectangleMap(point, invert); });
}
void RectangleIn(Hwnd hwnd, s32 speed, Point point, s32 invert) {
    MaskedIn(hwnd, SpeedDuration(PatternSpeedTable, speed), [&] { return RectangleMap(point, invert); });
}

void TilePatternOut(Hwnd hwnd, s32 speed, s32 colour) {
    // TileMap has no pixels unless WipeTile is an 8-bit image; the entry then ends with the old
    // picture still on screen.
    MaskedOut(hwnd, SpeedDuration(TileSpeedTable, speed), colour, [] { return TileMap(); });
}
void TilePatternIn(Hwnd hwnd, s32 speed) {
    // Without a usable tile the new scene still appears, only without the effect.
    MaskedIn(hwnd, SpeedDuration(TileSpeedTable, speed), [] { return TileMap(); });
}

void SpinAwayOut(Hwnd hwnd, s32 speed, s32 colour) {
    const s32 d = SpeedDuration(SpinZoomSpeedTable, speed);
    PairOut(hwnd, 0, colour, [&](const Image& old, const Image& target) { RunSpin(hwnd, d, Canvas(), old, target); });
}
void SpinAwayIn(Hwnd hwnd, s32 speed) {
    const s32 d = SpeedDuration(SpinZoomSpeedTable, speed);
    PairIn(hwnd, 0, [&](const Image& old, const Image& target) { RunSpin(hwnd, d, Canvas(), old, target); });
}

void ZoomTransitionIn(Hwnd hwnd, s32 speed, Point, s32 zoom_out, s32 crossfade) {
    const s32 d = SpeedDuration(SpinZoomSpeedTable, speed);
    constexpr s32 cx = kCanvasWidth / 2, cy = kCanvasHeight / 2;
    // Zooming in animates the old picture and zooming out the new one, both around the middle of
    // the canvas. PairIn builds both pictures in either case, so a failure of the one not animated
    // also skips the effect.
    PairIn(hwnd, 0, [&](const Image& old, const Image& target) {
        if (zoom_out == 0) {
            RunZoomIn(hwnd, d, Canvas(), old, cx, cy, crossfade);
        } else {
            RunZoomOut(hwnd, d, Canvas(), target, cx, cy, crossfade);
        }
    });
}

void BlurDissolveOut(Hwnd hwnd, s32 speed, s32 colour) {
    const s32 d = SpeedDuration(PatternSpeedTable, speed);
    // The duration comes from PatternSpeedTable, which the jagged and rectangle effects use too,
    // so a change to that table retimes all of them.
    PairOut(hwnd, 0, colour,
            [&](const Image& old, const Image& target) { RunBlurDissolve(hwnd, d, Canvas(), old, target); });
}
void BlurDissolveIn(Hwnd hwnd, s32 speed) {
    const s32 d = SpeedDuration(PatternSpeedTable, speed);
    PairIn(hwnd, 0, [&](const Image& old, const Image& target) { RunBlurDissolve(hwnd, d, Canvas(), old, target); });
}

void PushSlideOut(Hwnd hwnd, s32 speed, s32 direction, s32 colour) {
    const s32 d = SpeedDuration(PushSpeedTable, speed);
    PairOut(hwnd, 0, colour, [&](const Image& old, const Image& target) {
        // The mask keeps the direction within 0 to 3: 5 becomes 1 and -1 becomes 3.
        RunPushSlide(hwnd, d, direction & 3, Canvas(), old, target);
    });
}
void PushSlideIn(Hwnd hwnd, s32 speed, s32 direction) {
    const s32 d = SpeedDuration(PushSpeedTable, speed);
    PairIn(hwnd, 0, [&](const Image& old, const Image& target) {
        // Masked as in PushSlideOut, so a given direction value selects the same slide for both
        // changes.
        RunPushSlide(hwnd, d, direction & 3, Canvas(), old, target);
    });
}

}  // namespace velmora
