/*
 * Holds the sprites of the scene and paints them between the background and the filter overlay. A
 * show loads its picture into a shared work image, writes or overwrites a record, moves the image
 * into the slot of the same index and redraws the area touched. Records, pictures and opaque
 * bounds are parallel arrays, and the table order is the drawing order, so a deletion shifts all
 * three and changes the indexes above it. Tint, grey and negative are worked into the stored
 * pixels, while the overlay is laid over the finished rectangle at each redraw. Callers take a
 * sprite's rectangle before they change or delete it, as it cannot be recovered afterwards.
 */
#include "frame/window_state.h"
#include "graphics/sprites.h"

#include <algorithm>
#include <iterator>

#include "base/le.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/alpha_runs.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/frame_effects.h"
#include "graphics/image_pool.h"
#include "graphics/panning.h"
#include "graphics/rotate_blur.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/windows.h"
#include "script/command_state.h"
#include "script/interpreter.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"

namespace velmora {

SpriteTableState SpriteTable;

namespace {

constexpr u32 kTintLight = 0x3F45375Eu;
constexpr u32 kTintStrong = 0x7F45375Eu;
constexpr s32 kBlinkPhases = 7;
constexpr s32 kBlurStartRadius = 50;
constexpr s32 kBlurFrameMs = 10;

Rect Whole(const Image& image) { return Rect{0, 0, image.width, image.height}; }

bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The empty rectangle that any union turns into the other one.
Rect EmptyRect() {
    Rect r;
    MakeEmptyRect(&r);
    return r;
}

void Unite(Rect* into, const Rect& r) { UnionIntoRect(into, r.left, r.top, r.right, r.bottom); }

// This tests against the count, so a slot past the last record is refused; the position and
// rectangle getters accept any of the 32 slots.
bool ValidIndex(s32 index) { return index >= 0 && index < SpriteTable.count; }

// Key 0 is no key: such sprites are never found.
s32 FindFirstKey(s32 key) {
    if (key == 0) return -1;
    for (s32 i = 0; i < SpriteTable.count; ++i)
        if (SpriteTable.records[i].key == key) return i;
    return -1;
}

// If several records share a key, this finds the one drawn last, on top of the others, where
// FindFirstKey finds the lowest.
s32 FindLastKey(s32 key) {
    if (key == 0) return -1;
    for (s32 i = SpriteTable.count - 1; i >= 0; --i)
        if (SpriteTable.records[i].key == key) return i;
    return -1;
}

s16 S16(s32 v) { return static_cast<s16>(v); }

// Every field but the key and the motion class, as a show writes them.
void WriteShowFields(SpriteRecord* r, const SpriteFields& f) {
    r->x = S16(f.x);
    r->y = S16(f.y);
    r->width = S16(f.width);
    r->height = S16(f.height);
    r->picture = S16(f.picture);
    r->blend = S16(f.blend);
    r->visibility = S16(f.visibility);
    // Kinds 3 and 4 are kept as 0, so ClearSprites later treats the sprite as transient.
    // ShowSprite still tests the requested kind and therefore does not draw it at once.
    r->kind = S16(f.kind == 3 || f.kind == 4 ? 0 : f.kind);
    r->variant = S16(f.variant);
    r->target_x = 0;
    r->target_y = 0;
    // Overwriting a record disarms a motion that was set on it. The old motion class can stay,
    // because arming a motion sets it anew.
    r->motion_speed = -1;
    r->alpha = S16(f.alpha);
    r->fade = 0;
}

void ReleasePicture(s32 index) {
    ReleaseImage(&SpriteTable.pictures[index]);
    SpriteTable.pictures[index] = Image{};
    SpriteTable.bounds[index] = Rect{};
}

// The skip test of the scene effects: outside a demo, or in one the player
// may abort.
bool SkipConditionHolds() {
    if (DemoMode != 0 && DemoAbortable == 0) return false;
    return SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2);
}

// The blur-in's end: the skip keys count outside a demo only.
bool BlurInterrupted() {
    if (DemoAborted != 0 || WaitCancelFlag != 0 || EngineState == 3) return true;
    return DemoMode == 0 &&
           (SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2));
}

void TintPicture(s32 index, s32 mode) {
    // The tint changes the slot's own pixels and no untinted copy is kept. Other modes leave the
    // picture as it is.
    if (mode != 1 && mode != 2) return;
    FillImageRect(SpriteTable.pictures[index], SpriteTable.bounds[index], mode == 1 ? kTintLight : kTintStrong,
                  BlendMode::MultiplyKeepAlpha);
}

// The sprite picture takes the pixels over from the work image.
void InstallPicture(s32 index) {
    ReleaseImage(&SpriteTable.pictures[index]);
    SpriteTable.pictures[index] = PictureWorkImage;
    // Emptying the work image leaves the slot as the only owner, so the next load cannot release
    // the sprite's pixels.
    PictureWorkImage = Image{};
    // Runs and bounds are derived from the pixels and must be built anew for each picture;
    // GetSpriteRect relies on the bounds.
    BuildImageRuns(SpriteTable.pictures[index]);
    SpriteTable.bounds[index] = OpaqueBounds(SpriteTable.pictures[index]);
}

void RedrawUnlessAsked(platform::Hwnd hwnd, const SpriteShow& show, const Rect& dirty) {
    if (show.no_redraw == 0) RedrawSceneRect(hwnd, SceneTargetSurface(), dirty, 1);
}

// The sprite comes in from a wide horizontal blur to its own picture over
// the duration of its speed.
void BlurIn(platform::Hwnd hwnd, s32 index, const SpriteShow& show, const Rect& dirty) {
    // Each frame is blurred into the sprite's own slot, so the normal scene redraw shows it in its
    // place among the other sprites. The sharp pixels wait in a copy; when that copy cannot be
    // made, the sprite simply appears without the effect.
    Image& picture = SpriteTable.pictures[index];
    Image original;
    if (picture.bits != nullptr && CreateImage(&original, picture.width, picture.height, picture.bytesPerPixel) != 0) {
        Blit(original, Point{0, 0}, picture, Whole(picture), BlendMode::Copy);
        // The request carries the speed index plus 1, so blur 3 uses entry 2 of the table.
        const s32 duration = PatternSpeedTable[std::clamp(show.blur - 1, 0, kPatternSpeedCount - 1)];
        const u32 start = platform::Milliseconds();
        u32 drawn = start;
        bool first = true;
        for (;;) {
            PumpOnceAndCheckQuit(hwnd);
            if (BlurInterrupted()) break;
            const u32 now = platform::Milliseconds();
            const s32 elapsed = platform::ClockDiff(now, start);
            if (elapsed >= duration) break;
            // The first frame is drawn without waiting, later ones at least 10 ms apart. The loop
            // keeps pumping in between, so an interruption is noticed without waiting for the next
            // frame.
            if (!first && platform::ClockDiff(now, drawn) < kBlurFrameMs) continue;
            first = false;
            drawn = now;
            // The radius shrinks evenly with time: 100 ms into a 400 ms blur it is 50 - 12 = 38.
            const s32 radius =
                std::max<s32>(0, kBlurStartRadius - static_cast<s32>(s64{elapsed} * kBlurStartRadius / duration));
            if (CreateImage(&picture, original.width, original.height, original.bytesPerPixel) == 0) break;
            ClearImage(picture);
            BoxBlurRows32(picture, original, radius);
            BuildImageRuns(picture);
            // Every frame is made from the unfiltered copy, so the filters have to be applied
            // again each time and never pile up.
            ApplySpriteFilters(index);
            RedrawUnlessAsked(hwnd, show, dirty);
        }
        // A failed allocation can leave the slot without a picture or with another size, so it is
        // made to fit before the sharp pixels are copied back.
        if (picture.bits == nullptr ||
            (picture.width != original.width || picture.height != original.height ||
             picture.bytesPerPixel != original.bytesPerPixel)) {
            CreateImage(&picture, original.width, original.height, original.bytesPerPixel);
        }
        Blit(picture, Point{0, 0}, original, Whole(original), BlendMode::Copy);
        BuildImageRuns(picture);
        ReleaseImage(&original);
    }
    // The restored picture is unfiltered again, so it gets its filters once here. This also serves
    // the case in which no copy could be made.
    ApplySpriteFilters(index);
    RedrawUnlessAsked(hwnd, show, dirty);
    ScreenBlanked = 0;
}

}  // namespace

void ReadSpriteRecord(const u8* b, SpriteRecord* r) {
    // The order of this list is the stored layout: field i lies at byte 2 * i, so key is at byte
    // 10 and alpha at byte 28. WriteSpriteRecord must keep the same order, or saved records are
    // read back into the wrong fields.
    s16* const fields[] = {&r->x,        &r->y,        &r->width,        &r->height,       &r->picture, &r->key,
                           &r->blend,    &r->visibility, &r->kind,       &r->variant,      &r->target_x,
                           &r->target_y, &r->motion_speed, &r->motion_class, &r->alpha,    &r->fade};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = ReadS16(b + 2 * i);
}

void WriteSpriteRecord(const SpriteRecord& r, u8* b) {
    const s16 fields[] = {r.x,        r.y,          r.width,        r.height,      r.picture, r.key,
                          r.blend,    r.visibility, r.kind,         r.variant,     r.target_x,
                          r.target_y, r.motion_speed, r.motion_class, r.alpha,     r.fade};
    for (size_t i = 0; i < std::size(fields); ++i) WriteS16(b + 2 * i, fields[i]);
}

// Codes 0 to 20 are three rows of seven columns: standing on the bottom edge, just below the
// canvas, just above it. Codes 21 to 47 are three such rows of nine columns, centred on x 0, 100
// and so on to 800. Other codes centre the picture, negative ones at the bottom and higher ones
// above the canvas. Code 25 with width 200 is column 4 of the first row, so x is 400 - 100 = 300.
s32 ResolvePositionPreset(s32 code, s32 width, s32 height) {
    s32 x = (kCanvasWidth - width) / 2;
    s32 y = code < 0 ? kCanvasHeight - height : -height;
    if (code >= 0 && code <= 20) {
        const s32 column = code % 7;
        // The last four columns are flush left, flush right, just off the left side and just off
        // the right side.
        const s32 xs[7] = {200 - width / 2, (kCanvasWidth - width) / 2, 600 - width / 2, 0, kCanvasWidth - width,
                           -width, kCanvasWidth};
        x = xs[column];
        y = code < 7 ? kCanvasHeight - height : code < 14 ? kCanvasHeight : -height;
    } else if (code >= 21 && code <= 47) {
        const s32 row = (code - 21) / 9;
        x = (code - 21) % 9 * 100 - width / 2;
        y = row == 0 ? kCanvasHeight - height : row == 1 ? kCanvasHeight : -height;
    }
    return PackPosition(x, y);
}

s32 AddSpriteRecord(const SpriteFields& f) {
    // Past 32 there is nowhere to keep it.
    if (SpriteTable.count >= kSpriteSlots) return -1;
    // The new record goes to the end of the table and is drawn on top. Duplicate keys are not
    // checked here; ShowSprite deals with an existing key first.
    const s32 index = SpriteTable.count++;
    SpriteRecord& r = SpriteTable.records[index];
    r.key = S16(f.key);
    WriteShowFields(&r, f);
    return index;
}

s32 ReplaceSpriteRecord(const SpriteFields& f) {
    const s32 index = FindFirstKey(f.key);
    // The record keeps its index and with it its place in the drawing order. Only the record
    // changes here; the caller installs the picture.
    if (index >= 0) WriteShowFields(&SpriteTable.records[index], f);
    return index;
}

s32 DeleteSpriteRecord(s32 index) {
    if (!ValidIndex(index)) return 0;
    ReleaseImage(&SpriteTable.pictures[index]);
    const s32 last = SpriteTable.count - 1;
    // All three arrays move together, and every sprite above the deleted one gets an index lower
    // by 1.
    for (s32 i = index; i < last; ++i) {
        SpriteTable.records[i] = SpriteTable.records[i + 1];
        SpriteTable.pictures[i] = SpriteTable.pictures[i + 1];
        SpriteTable.bounds[i] = SpriteTable.bounds[i + 1];
    }
    // The last slot is cleared without a release, because its pixels now belong to the slot below,
    // or were released above when the last sprite itself was deleted.
    SpriteTable.pictures[last] = Image{};
    SpriteTable.bounds[last] = Rect{};
    SpriteTable.count = last;
    SpriteTable.records[last] = kUnusedSpriteRecord;
    return 1;
}

s32 GetSpritePos(s32 index) {
    if (index < 0 || index >= kSpriteSlots) return PackPosition(0, 0);
    const SpriteRecord& r = SpriteTable.records[index];
    // A y of -1 turns x into a preset code, so a stored y of -1 is never a plain coordinate. The
    // preset is resolved at each call from the record's size.
    if (r.y == -1) return ResolvePositionPreset(r.x, r.width, r.height);
    return PackPosition(r.x, r.y);
}

// The result covers the opaque part only, not the whole picture: bounds from 10 to 90 at x 300
// give 310 to 390.
Rect GetSpriteRect(s32 index) {
    if (index < 0 || index >= kSpriteSlots) return Rect{};
    const s32 pos = GetSpritePos(index);
    const Rect& b = SpriteTable.bounds[index];
    const s32 x = PositionX(pos), y = PositionY(pos);
    return Rect{b.left + x, b.top + y, b.right + x, b.bottom + y};
}

s32 ShowSprite(platform::Hwnd hwnd, const SpriteShow& request) {
    SpriteShow show = request;
    // Without a key there is nothing to replace, so this becomes a plain show at preset 1, centred
    // on the bottom edge, whatever position was asked for.
    if (show.replace != 0 && show.key == 0) {
        show.replace = 0;
        show.x = 1;
        show.y = -1;
    }
    bool replacing = false;
    s32 old_width = 0, old_height = 0;
    if (show.key != 0) {
        const s32 found = FindFirstKey(show.key);
        if (found >= 0 && show.replace == 0) {
            // A plain show of a known key deletes the old sprite, so the new one moves to the end
            // of the table; a replace keeps its place in the order.
            RemoveSprite(hwnd, show.key);
        } else if (found >= 0) {
            replacing = true;
            const SpriteRecord& r = SpriteTable.records[found];
            // In a replace, -1 for both coordinates means to stay where the old sprite stands,
            // preset or not.
            if (show.x == -1 && show.y == -1) {
                show.x = r.x;
                show.y = r.y;
            }
            old_width = r.width;
            old_height = r.height;
        } else if (show.replace != 0 && show.x == -1 && show.y == -1) {
            // There is no old position to keep; y is already -1, so this selects preset 1.
            show.x = 1;
        }
    }

    s32 number = show.picture;
    // An explicit offset goes before the variant. With picture 100 and a variant, hint 0 loads
    // 102, hint 1 loads 100 and hint 2 loads 101.
    if (show.offset != 0) {
        number = show.picture + show.offset;
    } else if (show.variant != 0 && Settings.hint >= 0 && Settings.hint <= 2) {
        static constexpr s32 kVariantStep[3] = {2, 0, 1};
        number = show.picture + kVariantStep[Settings.hint];
    }
    // A picture that cannot be had leaves the work image empty, so that no
    // earlier picture shows in its place.
    if (LoadParts(hwnd, number, &PictureWorkImage) == 0) ReleaseImage(&PictureWorkImage);
    // The stop is tested before any record is written, so the work image is not installed.
    if (EngineState == 3) return 0;
    const Image& work = PictureWorkImage;
    // A position kept from a picture of another size may not suit the new one, so a change of size
    // puts the sprite on preset 1.
    if (replacing && (work.width != old_width || work.height != old_height)) {
        show.x = 1;
        show.y = -1;
    }

    Rect dirty = EmptyRect();
    // The recorded number includes the offset but not the variant step; the variant flag is stored
    // beside it.
    const SpriteFields fields{show.picture + show.offset, show.x,          show.y,          work.width,
                              work.height,                show.key,        show.blend,      show.visibility,
                              show.kind,                  show.variant,    show.alpha};
    s32 index = -1;
    if (replacing) {
        index = FindFirstKey(show.key);
        // The old area must be taken before the record is overwritten, since it depends on the old
        // position. Together with the new area added later, it makes the redraw erase what the new
        // picture leaves uncovered.
        Unite(&dirty, GetSpriteRect(index));
        index = ReplaceSpriteRecord(fields);
    }
    if (index < 0) index = AddSpriteRecord(fields);
    if (index < 0) return 0;

    // The slot may still hold a picture of a sprite cleared earlier; a show
    // without a picture must not bring it back.
    if (show.alpha == 0) {
        ReleasePicture(index);
        return 1;
    }
    InstallPicture(index);
    // This has to follow InstallPicture, which sets the bounds the rectangle is made from.
    Unite(&dirty, GetSpriteRect(index));

    // The sprite is recorded and its picture kept, but nothing is drawn while the setting is off.
    if (show.visibility != 0 && Settings.hair == 0) {
        ScreenBlanked = 0;
        return 1;
    }
    if (show.visibility == 2) {
        const Image& picture = SpriteTable.pictures[index];
        Rect r{show.x, show.y, show.x + picture.width, show.y + picture.height};
        if (!ClipRectToImage(kCanvasWidth, kCanvasHeight, &r)) return 1;
        if (show.paste_skip != 0) {
            ScreenBlanked = 0;
            return 1;
        }
        // What sticks out to the left or top is skipped in the source: a picture 200 wide at x -30
        // is drawn from its column 30, 170 wide, at x 0.
        const s32 sx = show.x < 0 ? -show.x : 0, sy = show.y < 0 ? -show.y : 0;
        const s32 w = r.right - r.left, h = r.bottom - r.top;
        if (SceneHidden != 0 && PanViewOffsetY == 0)
            DrawImageToSurfaceAndPresent(hwnd, kSurfaceBackBuf, picture, r.left, r.top, w, h, sx, sy, show.blend,
                                         show.present);
        DrawImageToSurfaceAndPresent(hwnd, kSurfaceCgBuf, picture, r.left, r.top, w, h, sx, sy, show.blend,
                                     show.present);
        ScreenBlanked = 0;
        return 1;
    }
    if (show.kind != 0) {
        if (show.kind == 1) ShowTextWindowOnTop(CurrentTextWindow);
        if (show.kind == 2 && ChoiceBoxClosed != 0) ChoiceBoxClosed = 0;
        ScreenBlanked = 0;
        return 1;
    }
    if (show.blur > 0) {
        // BlurIn applies the filters and redraws by itself, so the steps below must not run after
        // it.
        BlurIn(hwnd, index, show, dirty);
        return 1;
    }
    ApplySpriteFilters(index);
    RedrawUnlessAsked(hwnd, show, dirty);
    ScreenBlanked = 0;
    return 1;
}

s32 RemoveSprite(platform::Hwnd hwnd, s32 key) {
    if (key <= 0) return 0;
    const s32 index = FindFirstKey(key);
    if (index < 0) return 1;
    // The rectangle is taken first, because after the deletion the index belongs to the next
    // sprite or to none.
    const Rect r = GetSpriteRect(index);
    DeleteSpriteRecord(index);
    RedrawSceneRect(hwnd, SceneTargetSurface(), r, 1);
    return 1;
}

void ClearSprites(platform::Hwnd hwnd, s32 fade) {
    // This is read once before ScenePreparing is set, so the copy above the loop and the closing
    // effect below it follow the same answer.
    const bool visible = SceneVisible();
    if (visible) {
        const Image& main = *SurfaceImage(kSurfaceMainBuf);
        Blit(*SurfaceImage(kSurfaceBackBuf), Point{0, 0}, main, Whole(main), BlendMode::Copy);
    }
    ScenePreparing = 1;
    // Going down from the end, each deletion shifts only records that were already visited, so
    // none is passed over while keys are unique.
    for (s32 i = SpriteTable.count - 1; i >= 0; --i) {
        const SpriteRecord& r = SpriteTable.records[i];
        if (r.key != 0 && r.kind == 0) RemoveSprite(hwnd, r.key);
    }
    // Sprites without a key or with a non-zero kind were not removed above. Their records go here,
    // but their pictures stay in the slots until a later show or ReleaseSpritePictures frees them.
    EmptySpriteRecords();
    if (!visible) return;
    if (fade != 0 && EffectsDisabled() == 0) FadeInScene(hwnd, 1, 0);
    else if (DemoMode != 0) FadeInScene(hwnd, fade != 0 ? 1 : 0, 0);
    else FinishSceneWithoutEffect(hwnd, 0);
}

// Unlike ClearSprites this neither redraws nor runs an effect, so the screen keeps its content
// until something else draws.
void DiscardSprites() {
    for (s32 i = SpriteTable.count - 1; i >= 0; --i) {
        const SpriteRecord& r = SpriteTable.records[i];
        if (r.key != 0 && r.kind == 0) DeleteSpriteRecord(i);
    }
    // The records that stay behind leave the table too.
    EmptySpriteRecords();
}

s32 BlinkSprite(platform::Hwnd hwnd, s32 tenths, s32 key) {
    if (!SceneVisible()) return 1;
    const s32 index = FindLastKey(key);
    if (index < 0) return 0;
    const Rect r = GetSpriteRect(index);
    Image& slot = SpriteTable.pictures[index];
    // The real picture is held here while the slot is swapped, so the scene redraw draws either
    // image without knowing of the blink.
    const Image real = slot;
    Image blank;
    const bool made = real.bits != nullptr && CreateImage(&blank, real.width, real.height, real.bytesPerPixel) != 0;
    ScreenEffectMode = 1;
    if (made) {
        ClearImage(blank);
        for (s32 phase = 0; phase < kBlinkPhases; ++phase) {
            // Even phases are blank and odd ones show the picture: of the seven phases four are
            // blank, the last one included.
            slot = phase % 2 == 0 ? blank : real;
            RedrawSceneRect(hwnd, kSurfaceMainBuf, r, 1);
            const u32 start = platform::Milliseconds();
            bool stop = false;
            for (;;) {
                platform::SleepFor(1);
                PumpOnceAndCheckQuit(hwnd);
                if (DemoAborted != 0 || WaitCancelFlag != 0 || EngineState == 3) {
                    stop = true;
                    break;
                }
                // The length is worked out on every pass, so a skip also shortens the phase under
                // way: with tenths 3 it drops from 300 ms to 99 ms.
                const s64 phase_ms = s64{tenths} * (SkipConditionHolds() ? 33 : 100);
                if (platform::ClockDiff(platform::Milliseconds(), start) >= phase_ms) break;
            }
            if (stop) break;
        }
        // The slot gets its picture back before the blank is released, on an early stop too, so it
        // never refers to released pixels.
        slot = real;
        ReleaseImage(&blank);
    }
    // The last full phase leaves the sprite blank on the screen, so it takes this redraw to show
    // it again.
    RedrawSceneRect(hwnd, kSurfaceMainBuf, r, 1);
    ScreenEffectMode = 0;
    return 1;
}

void SetSpriteTint(platform::Hwnd hwnd, s32 mode) {
    Rect dirty = EmptyRect();
    for (s32 i = 0; i < SpriteTable.count; ++i) Unite(&dirty, GetSpriteRect(i));
    // The mode is remembered so that ApplySpriteFilters can tint pictures shown later; the loop
    // below deals with those already in the table.
    SceneFilterFlags.tint = mode;
    for (s32 i = 0; i < SpriteTable.count; ++i) TintPicture(i, mode);
    RedrawSceneRect(hwnd, SceneTargetSurface(), dirty, 1);
}

// The filters change the pixels in place, so this belongs once after each fresh picture. The tint
// comes first, then either grey or negative, with grey going before negative when both are set.
s32 ApplySpriteFilters(s32 index) {
    if (index < 0 || index >= kSpriteSlots) return 0;
    TintPicture(index, SceneFilterFlags.tint);
    const Image& picture = SpriteTable.pictures[index];
    if (SceneFilterFlags.grey != 0) GreyImageRect(picture, SpriteTable.bounds[index]);
    else if (SceneFilterFlags.negative != 0) InvertImageRect(picture, SpriteTable.bounds[index]);
    return 1;
}

void DrawSprites(s32 surface, s32 first, s32 last, Rect clip) {
    Image* dst = SurfaceImage(surface);
    if (dst == nullptr || dst->bits == nullptr) return;
    // The range is inclusive and cut to the live records, so callers may pass a last of -1 to draw
    // nothing.
    first = std::max(first, 0);
    last = std::min(last, SpriteTable.count - 1);
    for (s32 i = first; i <= last; ++i) {
        const SpriteRecord& r = SpriteTable.records[i];
        if (r.visibility == 1 && Settings.hair == 0) continue;
        const Image& picture = SpriteTable.pictures[i];
        // A sprite recorded with alpha 0 has no picture and is passed over.
        if (picture.bits == nullptr) continue;
        const s32 pos = GetSpritePos(i);
        BlitClipped(*dst, Point{PositionX(pos), PositionY(pos)}, picture, Whole(picture),
                    r.blend != 0 ? BlendMode::Blend : BlendMode::Copy, clip);
    }
}

void NoOpHook() {}

void RedrawSceneRect(platform::Hwnd hwnd, s32 surface, Rect rect, s32 present) {
    if (IsEmpty(rect)) return;
    // The layers go from back to front, each clipped to the rectangle, so pixels outside it stay
    // as they were. The overlay has to come last, as it acts on the finished background and
    // sprites.
    DrawBackground(surface, rect);
    DrawSprites(surface, 0, SpriteTable.count - 1, rect);
    NoOpHook();
    Image* dst = SurfaceImage(surface);
    if (dst != nullptr && FilterOverlayImage.bits != nullptr) {
        if (SceneFilterFlags.grey != 0)
            BlitClipped(*dst, Point{0, 0}, FilterOverlayImage, Whole(FilterOverlayImage), BlendMode::Blend, rect);
        else if (SceneFilterFlags.multiply != 0)
            BlitClipped(*dst, Point{0, 0}, FilterOverlayImage, Whole(FilterOverlayImage), BlendMode::Multiply, rect);
    }
    // The surface is brought up to date even while the scene is not visible; only the step to the
    // window is left out.
    if (present != 0 && SceneVisible()) PresentSceneRect(hwnd, surface, rect);
}

// Nothing here ever widens the rectangle, so a pass draws and presents
// nothing; the conditions are kept as the wait loops expect them.
void RefreshDirtyScene() {
    if (platform::GetActiveWindow() != MainWindow || MainWindow == platform::kNoWindow) return;
    if (IsBackgroundId500Plus() == 0 || !SceneVisible() || TransitionRunning != 0) return;
    if (EffectFrameShown != 0 || WindowMinimised != 0 || SessionLockCount != 0) return;
    if (DemoMode == 0 && MenuWaitState == 0 && SkipConditionHolds()) return;
    if (DemoAborted != 0 || WaitCancelFlag != 0 || EffectsDisabled() != 0) return;
    const Rect dirty = EmptyRect();
    RedrawSceneRect(MainWindow, kSurfaceMainBuf, dirty, 1);
}

void EmptySpriteRecords() {
    for (SpriteRecord& r : SpriteTable.records) r = kUnusedSpriteRecord;
    SpriteTable.count = 0;
}

void ReleaseSpritePictures() {
    EmptySpriteRecords();
    // All 32 slots are released, not just those below the count, because emptying the records
    // leaves pictures behind in slots that no record uses.
    for (s32 i = 0; i < kSpriteSlots; ++i) ReleasePicture(i);
}

}  // namespace velmora
