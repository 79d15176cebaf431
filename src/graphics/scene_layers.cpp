/*
 * Keeps the background, overlay, face and interface pictures in shared globals, and draws and
 * presents the scene's lower layers from them. A background command first drops the old scene
 * objects, then loads its picture through the cached loader, records the new id and draws into
 * whichever surface the scene currently targets. That order matters, because the reset releases
 * the background picture and the drawing reads the recorded id. Filters change the target surface,
 * and some also change the stored pictures. The screen shift shows a displaced frame, puts the
 * contents back and pumps messages while it waits.
 */
#include "graphics/scene_layers.h"

#include <algorithm>
#include <charconv>

#include "frame/archive.h"
#include "frame/engine_state.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/anim_channels.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/frame_effects.h"
#include "graphics/image_cache.h"
#include "graphics/image_pool.h"
#include "graphics/panning.h"
#include "graphics/script_colours.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "script/message_queue.h"
#include "text/button_screen.h"
#include "text/buttons.h"
#include "text/text_windows.h"

namespace velmora {

s32 BackgroundId = 0;
s32 PreviousBackgroundId = 0;
// Only the x a background was shown at is kept; its y is not stored here.
s32 BackgroundLeft = 0;
s32 BackgroundTag = 0;
s32 PreviousBackgroundTag = 0;
Image BackgroundImage;
SceneFilterState SceneFilterFlags;
Image FilterOverlayImage;
FaceLayerState FaceLayer;
Image SystemPartsImage;
s32 SystemPartsNumber = -1;
Image ChoiceSkinImage;
s32 ChoiceSkinId = 0;
Image WipeTile;
Image PictureWorkImage;

namespace {

constexpr s32 kSystemPartsPicture = 40;
constexpr s32 kWipeSourcePicture = 2;
constexpr s32 kWipeCell = 8;
constexpr s32 kWipeFrames = 16;
constexpr s32 kWipeFrameStride = 32;
constexpr s32 kWipeTileSide = 32;
constexpr s32 kShownTextWindows = 15;  // 15 is the backlog view's own

// Set while a shifted frame is on screen: the shift pumps, and the timer
// that shakes must not start another inside it.
bool g_shifting = false;

Rect Whole(const Image& image) { return Rect{0, 0, image.width, image.height}; }

// {x, y, x + width, y + height}, the far edges held inside the s32 range.
Rect RectAt(s32 x, s32 y, s64 width, s64 height) {
    // The sum is made in 64 bits before clamping, so x = 2147483000 with width 1000 gives a right
    // edge of 2147483647 instead of overflowing.
    return Rect{x, y, static_cast<s32>(std::clamp<s64>(s64{x} + width, INT32_MIN, INT32_MAX)),
                static_cast<s32>(std::clamp<s64>(s64{y} + height, INT32_MIN, INT32_MAX))};
}

// The loader shared by both picture kinds: a cache hit under the requested
// number, else the number and, with fallback, the lower ones in turn. A
// failed load leaves the destination as it was.
struct LoadRules {
    bool fallback = false;  // try the lower numbers down to 0
    bool fatal = false;     // a missing picture shows fatal message 14
    bool cache = false;     // a success is cached under the requested number
};

// Returns 1 with the picture in *image, else 0. Caching goes by the requested number, not the one
// found: if 12 and 11 are missing and 10 loads, 10 is cached as 12, and the next request for 12
// need not walk down again.
s32 LoadCachedPicture(platform::Hwnd hwnd, s32 kind, s32 number, LoadRules rules, Image* image) {
    if (image == nullptr) return 0;
    if (LookupCachedImage(kind, number, image)) return 1;
    s32 tried = number;
    // Loads go into this local first, so the caller's picture survives until a replacement exists.
    Image decoded;
    for (;;) {
        const s32 done = kind == kCacheCgPicture ? LoadCgImage(hwnd, tried, 1, &decoded)
                                                 : LoadPartsImage(hwnd, tried, &decoded);
        if (done != 0) break;
        // In this engine state a failed load ends at once, with neither the lower numbers tried
        // nor the fatal message shown.
        if (EngineState == 3) return 0;
        if (rules.fallback && tried > 0) {
            --tried;
            continue;
        }
        if (rules.fatal) {
            // The zeroed array and the length one short of its size keep a terminating zero; an
            // s32 needs at most 11 characters. The number shown is the last one tried.
            char detail[16] = {};
            std::to_chars(detail, detail + sizeof detail - 1, tried);
            FatalError(hwnd, kFatalPicture, detail);
        }
        return 0;
    }
    // The old pixels must be released before the assignment, which overwrites the only handle to
    // them.
    ReleaseImage(image);
    *image = decoded;
    if (rules.cache) CacheImage(kind, number, *image);
    return 1;
}

// The picture at the origin, copied into the target and, on "mainbuf",
// presented from (x, y) to the far corner of the canvas.
s32 SetBackgroundPicture(platform::Hwnd hwnd, s32 x, s32 y, s32 id, s32 tag, bool present) {
    // The old id and tag are saved before being overwritten, and the new id must be in place
    // before DrawBackground, which chooses between colour and picture by it.
    PreviousBackgroundId = BackgroundId;
    BackgroundId = id;
    BackgroundLeft = x;
    ScrollState.saved.active = 0;
    PreviousBackgroundTag = BackgroundTag;
    BackgroundTag = tag;
    const s32 target = SceneTargetSurface();
    // The far corner is the canvas corner whatever x and y are, so (100, 0) covers the canvas from
    // column 100 rightwards.
    const Rect area{x, y, kCanvasWidth, kCanvasHeight};
    DrawBackground(target, area);
    if (present && target == kSurfaceMainBuf) {
        PresentSceneRect(hwnd, target, area);
        ScreenBlanked = 0;
    }
    return 1;
}

// What every background command drops first.
void ClearSceneForBackground(platform::Hwnd hwnd) {
    // This releases BackgroundImage, so it has to run before the new picture is loaded.
    ResetSceneObjects(hwnd);
    FreeButtonScreen();
    ScrollState.fields.view_x = 0;
    ScrollState.fields.view_y = 0;
    PanViewOffsetY = 0;
}

void ForEachSpritePicture(s32 (*filter)(const Image&, Rect)) {
    for (s32 i = 0; i < SpriteTable.count; ++i) filter(SpriteTable.pictures[i], SpriteTable.bounds[i]);
}

s32 LoadOverlay(platform::Hwnd hwnd, s32 number) { return LoadParts(hwnd, number, &FilterOverlayImage); }

// Screen y grows downwards, so up is negative: direction 5 with n = 8 gives {8, -8}. An unknown
// direction gives no shift.
Point ShiftOffset(s32 direction, s32 n) {
    switch (direction) {
        case 0: return {0, -n};
        case 1: return {0, n};
        case 2: return {-n, 0};
        case 3: return {n, 0};
        case 4: return {-n, -n};
        case 5: return {n, -n};
        case 6: return {-n, n};
        case 7: return {n, n};
        default: return {0, 0};
    }
}

// Calling it again with the negated offsets undoes a move, provided the same windows are still
// shown.
void MoveShownTextWindows(s32 dx, s32 dy) {
    for (s32 i = 0; i < kShownTextWindows; ++i) {
        if (IsTextWindowShown(i) == 0) continue;
        TextWindowTable[i].x += dx;
        TextWindowTable[i].y += dy;
    }
}

// The wait is measured from start, not from the call, so successive waits on one start do not add
// up. Messages are handled on each turn, so other engine code can run in here.
void PumpUntil(platform::Hwnd hwnd, u32 start, s32 ms) {
    while (platform::ClockDiff(platform::Milliseconds(), start) < ms) {
        platform::SleepFor(1);
        PumpOnceAndCheckQuit(hwnd);
    }
}

}  // namespace

s32 SceneTargetSurface() { return SceneVisible() ? kSurfaceMainBuf : kSurfaceBackBuf; }

bool SceneVisible() { return SceneHidden == 0 && ScenePreparing == 0; }

void PresentSceneRect(platform::Hwnd hwnd, s32 surface, Rect rect) {
    if (!ClipRectToImage(kCanvasWidth, kCanvasHeight, &rect)) return;
    InvalidateAndCopyToMain(hwnd, surface, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                            rect.left, rect.top);
}

void FreeFilterOverlayImage() { ReleaseImage(&FilterOverlayImage); }

Rect FaceLayerRect() { return RectAt(FaceLayer.x, FaceLayer.y, FaceLayer.width, FaceLayer.height); }

s32 LoadCg(platform::Hwnd hwnd, s32 number, s32 fallback, Image* image) {
    // Numbers from 2000 up are never put in the cache by this call. A failure ends in the fatal
    // message, unless the engine state stops the load first.
    return LoadCachedPicture(hwnd, kCacheCgPicture, number,
                             LoadRules{.fallback = fallback != 0, .fatal = true, .cache = number < 2000}, image);
}

s32 LoadParts(platform::Hwnd hwnd, s32 number, Image* image) {
    // Unlike LoadCg, a failure is silent, and the lower numbers are always tried.
    return LoadCachedPicture(hwnd, kCachePartPicture, number, LoadRules{.fallback = true, .fatal = false, .cache = true},
                             image);
}

s32 LoadPartsUncached(platform::Hwnd hwnd, s32 number, Image* image) {
    if (image == nullptr) return 0;
    return LoadPartsImage(hwnd, number, image);
}

s32 LoadBackgroundCg(platform::Hwnd hwnd, s32 number) { return LoadCg(hwnd, number, 1, &BackgroundImage); }

s32 ShowBackground(platform::Hwnd hwnd, s32 x, s32 y, s32 number, s32 offset, s32 tag) {
    ClearSceneForBackground(hwnd);
    const s32 picture = number + offset;
    // The test is on number alone, before offset is added. With number 2010, offset 3 and the hair
    // setting on, picture 2014 is loaded, but the recorded id is 2033, from 2013 + 20, so the id
    // does not tell the variants apart. If 2014 is missing, the fallback reaches 2013 next.
    const s32 variant = number >= 2000 && Settings.hair != 0 ? 1 : 0;
    if (LoadBackgroundCg(hwnd, picture + variant) == 0) return 0;
    return SetBackgroundPicture(hwnd, x, y, picture + kFirstPictureBackground, tag, true);
}

s32 ShowBackgroundAt(platform::Hwnd hwnd, s32 x, s32 y, s32 number) {
    ClearSceneForBackground(hwnd);
    // No lower number is tried here, and the result is drawn into the target without being
    // presented.
    if (LoadCg(hwnd, number, 0, &BackgroundImage) == 0) return 0;
    return SetBackgroundPicture(hwnd, x, y, number + kFirstPictureBackground, 0, false);
}

s32 FillScreen(platform::Hwnd hwnd, s32 x, s32 y, s32 width, s32 height, s32 colour) {
    ResetSceneObjects(hwnd);
    FreeButtonScreen();
    // The colour is a table index, not a colour value: 13 stands for 0x0000FF, red in the low
    // byte. The scene objects are already gone when an index outside the table returns 0.
    const u32 c = ScriptColour(colour);
    if (c == kNoScriptColour) return 0;
    const s32 target = SceneTargetSurface();
    const Rect r = RectAt(x, y, width, height);
    FillSurfaceRect(hwnd, target, r.left, r.top, r.right, r.bottom, c);
    if (target == kSurfaceMainBuf) PresentSceneRect(hwnd, target, r);
    return 1;
}

// A negative id (a scene being restored) is no colour and no picture.
s32 DrawBackground(s32 surface, Rect rect) {
    if (BackgroundId < 0) return 0;
    Image* dst = SurfaceImage(surface);
    if (dst == nullptr || dst->bits == nullptr) return 0;
    if (BackgroundId < kFirstPictureBackground) {
        // Ids here run from 0 to 19 and the table has 28 entries, so the lookup cannot miss. The
        // channels are swapped for the fill: id 10, 0xF0CAA6, becomes 0xFFA6CAF0.
        const u32 c = ScriptColour(BackgroundId);
        return FillImageRect(*dst, rect, ColourRefToArgb(c, 255), BlendMode::Copy);
    }
    if (BackgroundImage.bits == nullptr) return 0;
    // The picture stays anchored at the origin and rect only limits which pixels are written, so a
    // partial redraw lines up with what is around it.
    return BlitClipped(*dst, Point{0, 0}, BackgroundImage, Whole(BackgroundImage), BlendMode::Copy, rect);
}

s32 IsBackgroundId500Plus() { return BackgroundId - kFirstPictureBackground >= 500 ? 1 : 0; }

s32 ShowGreyscaleOverlay(platform::Hwnd hwnd, s32 number, s32 present) {
    if (LoadOverlay(hwnd, number) == 0) return 0;
    const s32 target = SceneTargetSurface();
    const Image& scene = *SurfaceImage(target);
    // The scene turns grey before the overlay is blended in, so the overlay keeps its own colours.
    GreyImageRect(scene, Whole(scene));
    Blit(scene, Point{0, 0}, FilterOverlayImage, Whole(FilterOverlayImage), BlendMode::Blend);
    if (present != 0 && target == kSurfaceMainBuf) PresentSceneRect(hwnd, target, Whole(FilterOverlayImage));
    // The stored background and sprite pictures are greyed too, so that later redraws from them
    // match the screen.
    GreyImageRect(BackgroundImage, Whole(BackgroundImage));
    ForEachSpritePicture(GreyImageRect);
    ScreenBlanked = 0;
    return 1;
}

s32 ShowMultiplyOverlay(platform::Hwnd hwnd, s32 number, s32 present) {
    if (LoadOverlay(hwnd, number) == 0) return 0;
    const s32 target = SceneTargetSurface();
    // Only the target surface is multiplied. The stored background and sprites stay as they were,
    // so a redraw from them lacks the effect.
    Blit(*SurfaceImage(target), Point{0, 0}, FilterOverlayImage, Whole(FilterOverlayImage), BlendMode::Multiply);
    if (present != 0 && target == kSurfaceMainBuf) PresentSceneRect(hwnd, target, Whole(FilterOverlayImage));
    ScreenBlanked = 0;
    return 1;
}

s32 InvertScene(platform::Hwnd hwnd, s32 present) {
    const s32 target = SceneTargetSurface();
    const Image& scene = *SurfaceImage(target);
    InvertImageRect(scene, Whole(scene));
    if (present != 0 && target == kSurfaceMainBuf) PresentSceneRect(hwnd, target, Whole(scene));
    // The stored pictures are inverted along with the surface, so that redrawing from them keeps
    // the negative look.
    InvertImageRect(BackgroundImage, Whole(BackgroundImage));
    ForEachSpritePicture(InvertImageRect);
    ScreenBlanked = 0;
    return 1;
}

s32 LoadFace(platform::Hwnd hwnd, s32 number) {
    // -1 leaves the current face untouched, visible or not.
    if (number == -1) return 0;
    if (LoadParts(hwnd, number, &FaceLayer.image) == 0) return 0;
    // The requested number is recorded even when the loader fell back to a lower one.
    FaceLayer.id = number;
    FaceLayer.x = 0;
    FaceLayer.y = 360;
    FaceLayer.width = FaceLayer.image.width;
    FaceLayer.height = FaceLayer.image.height;
    FaceLayer.hidden = 0;
    return 1;
}

s32 LoadSystemParts(platform::Hwnd hwnd) {
    if (LoadPartsUncached(hwnd, kSystemPartsPicture, &SystemPartsImage) == 0) return 0;
    SystemPartsNumber = kSystemPartsPicture;
    return 1;
}

s32 LoadChoiceSkin(platform::Hwnd hwnd) { return LoadCg(hwnd, ChoiceSkinId, 0, &ChoiceSkinImage); }

// Only the number is forgotten; the picture itself stays loaded.
void ForgetSystemPartPictures() { SystemPartsNumber = -1; }

// The tile value of a pixel is the first of sixteen frames, 32 pixels apart
// along the source's top rows, whose blue byte is 0 there.
s32 BuildWipeTile(platform::Hwnd hwnd) {
    if (LoadCgImage(hwnd, kWipeSourcePicture, 0, &PictureWorkImage) == 0) return 0;
    const Image& src = PictureWorkImage;
    // The samples reach column 487 of the top 8 rows of a 24-bit picture;
    // anything else would be read outside its pixels.
    const s32 reach = (kWipeFrames - 1) * kWipeFrameStride + kWipeCell;
    if (src.bytesPerPixel != 3 || src.width < reach || src.height < kWipeCell) return 0;
    if (CreateImage(&WipeTile, kWipeTileSide, kWipeTileSide, 1) == 0) return 0;
    for (s32 y = 0; y < kWipeCell; ++y) {
        const u8* row = ImageRow(src, y);
        u8* out = ImageRow(WipeTile, y);
        for (s32 x = 0; x < kWipeCell; ++x) {
            // A pixel that is 0 in none of the frames gets 255, the same value as one first 0 in
            // the last frame, 16 * 15 + 15.
            u8 value = 255;
            for (s32 k = 0; k < kWipeFrames; ++k) {
                // The row is indexed in bytes, three to a pixel: x = 3 in frame 2 is column 67,
                // byte 201.
                if (row[(x + kWipeFrameStride * k) * 3] == 0) {
                    value = static_cast<u8>(16 * k + 15);
                    break;
                }
            }
            out[x] = value;
        }
    }
    // The finished 8 x 8 cell is repeated over the tile, four across and four down. The first
    // position is skipped because it is the source.
    const Rect cell{0, 0, kWipeCell, kWipeCell};
    for (s32 j = 0; j < kWipeTileSide / kWipeCell; ++j)
        for (s32 i = 0; i < kWipeTileSide / kWipeCell; ++i)
            if (i != 0 || j != 0) Blit(WipeTile, Point{i * kWipeCell, j * kWipeCell}, WipeTile, cell, BlendMode::Copy);
    return 1;
}

s32 ShiftScreen(platform::Hwnd hwnd, s32 direction, s32 pixels) {
    if (direction < 0 || direction > 7 || g_shifting) return 0;
    const Point d = ShiftOffset(direction, pixels);
    // Over a plain colour with no sprites and BlankHalf 0, moving the text windows is enough;
    // otherwise the pixels of "mainbuf" are saved and shifted.
    const bool move_windows = BackgroundId < kFirstPictureBackground && SpriteTable.count == 0 && BlankHalf == 0;
    Image saved;
    if (move_windows) {
        MoveShownTextWindows(d.x, d.y);
    } else {
        const Image& main = *SurfaceImage(kSurfaceMainBuf);
        if (main.bits == nullptr || CreateImage(&saved, main.width, main.height, main.bytesPerPixel) == 0) return 0;
        Blit(saved, Point{0, 0}, main, Whole(main), BlendMode::Copy);
        CopySurface(kSurfaceMainBuf, kSurfaceMainBuf, d.x, d.y, main.width, main.height, 0, 0);
    }
    // Set only after the early returns, so a failed start cannot leave it on and block later
    // shifts.
    g_shifting = true;
    const u32 start = platform::Milliseconds();
    PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1);
    // The shift is undone straight after it is presented, before any pumping, so message handlers
    // that run during the wait find the normal positions and pixels. The screen itself keeps the
    // displaced frame until the next present.
    if (move_windows) {
        MoveShownTextWindows(-d.x, -d.y);
    } else {
        Blit(*SurfaceImage(kSurfaceMainBuf), Point{0, 0}, saved, Whole(saved), BlendMode::Copy);
        ReleaseImage(&saved);
    }
    PumpUntil(hwnd, start, 25);
    PresentRect(0, 0, kCanvasWidth, kCanvasHeight, 1);
    // Both waits count from the same start: about 25 ms displaced, then restored up to 50 ms.
    PumpUntil(hwnd, start, 50);
    g_shifting = false;
    return 1;
}

s32 ShakeScreen(platform::Hwnd hwnd, s32 pixels, s32 count) {
    // Each round is one shift up and one down, so a count of 3 takes at least 300 ms when no shift
    // is refused. The call does not return before that.
    for (s32 i = 0; i < count; ++i) {
        ShiftScreen(hwnd, 0, pixels);
        ShiftScreen(hwnd, 1, pixels);
    }
    return 1;
}

// BackgroundId and the tags are left alone, so a caller that shows another background has to set
// them afterwards.
void ResetSceneObjects(platform::Hwnd) {
    EmptySpriteRecords();
    ScrollState.saved = ScrollFields{};
    ShakeMode = 0;
    ResetAnimChannelTables();
    ReleaseSpritePictures();
    ReleaseImage(&BackgroundImage);
    ClearButtonTable();
    ClearMessageQueue();
    EffectMosaicCell = EffectScatterRadius = EffectScatterSeries = EffectSequenceDone = EffectFrameShown = 0;
}

void ReleaseSceneImages(platform::Hwnd) {
    ReleaseSpritePictures();
    for (Image* image : {&BackgroundImage, &FilterOverlayImage, &FaceLayer.image, &SystemPartsImage,
                         &ChoiceSkinImage, &WipeTile, &PictureWorkImage}) {
        // Assigning a fresh Image also clears what the release may leave in the struct, so no
        // stale size or pointer remains.
        ReleaseImage(image);
        *image = Image{};
    }
}

void ResetSceneLayersState() {
    // This must come first: resetting FaceLayer below overwrites its image, and the handle to its
    // pixels would be lost.
    ReleaseSceneImages(platform::kNoWindow);
    BackgroundId = PreviousBackgroundId = BackgroundLeft = BackgroundTag = PreviousBackgroundTag = 0;
    SceneFilterFlags = SceneFilterState{};
    FaceLayer = FaceLayerState{};
    SystemPartsNumber = -1;
    ChoiceSkinId = 0;
    g_shifting = false;
}

}  // namespace velmora
