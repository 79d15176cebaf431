/*
 * Turns the scene on display into a record of fixed offsets and rebuilds the scene from one.
 * SaveSceneState only reads the shared graphics, button, message and movie globals, while
 * RestoreSceneState writes them and draws the picture again step by step: background, buttons,
 * sprites, animations, frame effects, then the fade that shows the result, and last the movie.
 * Restoring does not test the record's indices, so CheckSceneState has to accept a record first.
 * Text windows and the face are not restored here; ReadSavedTextWindows hands them to the caller.
 * A changed field needs its writer, reader and check kept in step.
 */
#include "script/scene_state.h"

#include <algorithm>
#include <cstring>

#include "base/le.h"
#include "frame/messages.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/anim_channels.h"
#include "graphics/blit.h"
#include "graphics/compose.h"
#include "graphics/frame_effects.h"
#include "graphics/image_pool.h"
#include "graphics/kernels.h"
#include "graphics/panning.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transition_catalogue.h"
#include "graphics/transitions.h"
#include "media/movies.h"
#include "media/sound_ids.h"
#include "platform/clock.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "text/button_screen.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"

namespace velmora {

namespace {

// The sizes follow from the writers below: a button is a u32 of flags and eleven s32 (4 + 44 =
// 48), a thumbnail button three s32, an animation entry four s16.
constexpr u32 kButtonEntrySize = 48;
constexpr u32 kThumbnailButtonSize = 12;
constexpr u32 kAnimParamsSize = 8;
constexpr s32 kGreyOverlayPicture = 55;
constexpr s32 kMultiplyOverlayPicture = 56;
constexpr s32 kFadeSpeed = 1;
// Accepted by CheckSceneState as a shown thumbnail next to -1 and the slots 0-9.
constexpr s32 kNoThumbnailShown = -100;

// Both ends belong to the range, so a table of n entries is tested with n - 1 as the high end.
bool InRange(s32 v, s32 low, s32 high) { return v >= low && v <= high; }

const Image& Surf(s32 index) { return *SurfaceImage(index); }
Rect Whole(const Image& image) { return Rect{0, 0, image.width, image.height}; }

// The archive picture of a background id; from 2000 on the "hair" setting
// picks the odd variant of the pair.
s32 BackgroundPicture(s32 id) {
    // The limit of 2000 applies to the number after the subtraction, not to the id. With n = 2005
    // the low bit is cleared to 2004, and the setting then gives 2005 when it is on and 2004 when
    // it is off; n = 2004 gives the same two results.
    const s32 n = id - kFirstPictureBackground;
    if (n < 2000) return n;
    return (n & ~1) | (Settings.hair != 0 ? 1 : 0);
}

// Nine s16 values, 18 bytes in all. The order of this list is the record's layout and must stay
// the same as in ReadScroll.
void WriteScroll(const ScrollFields& f, u8* out) {
    const s16 v[] = {f.active, f.left, f.top, f.right, f.bottom, f.view_x, f.view_y, f.step, f.seconds};
    for (size_t i = 0; i < std::size(v); ++i) WriteS16(out + 2 * i, v[i]);
}

ScrollFields ReadScroll(const u8* in) {
    ScrollFields f;
    // Pointers to the members, in the order WriteScroll stores them, let one loop fill the whole
    // structure.
    s16* const v[] = {&f.active, &f.left, &f.top, &f.right, &f.bottom, &f.view_x, &f.view_y, &f.step, &f.seconds};
    for (size_t i = 0; i < std::size(v); ++i) *v[i] = ReadS16(in + 2 * i);
    return f;
}

// The flags take bytes 0-3 and the type bytes 4-7, which is where CheckSceneState looks for the
// type. ReadButtonEntry has to list the members in the same order.
void WriteButtonEntry(const ButtonEntry& b, u8* out) {
    WriteU32(out, b.flags);
    const s32 v[] = {b.type, b.hitX, b.hitY, b.hitW, b.hitH, b.destX, b.destY, b.srcX, b.srcY, b.w, b.h};
    for (size_t i = 0; i < std::size(v); ++i) WriteS32(out + 4 + 4 * i, v[i]);
}

ButtonEntry ReadButtonEntry(const u8* in) {
    ButtonEntry b;
    b.flags = ReadU32(in);
    s32* const v[] = {&b.type, &b.hitX, &b.hitY, &b.hitW, &b.hitH, &b.destX, &b.destY, &b.srcX, &b.srcY, &b.w, &b.h};
    for (size_t i = 0; i < std::size(v); ++i) *v[i] = ReadS32(in + 4 + 4 * i);
    return b;
}

// A text window's record; its text layer's pixels are not ours to store,
// so the layer's buffer reference is written as 0.
void WriteTextWindow(const TextWindow& w, u8* out) {
    // Each value takes four bytes, so the style lies at 0 and the ring index, the ninth value, at
    // 32. The two field offsets below depend on this order, and the 0 in fourth place keeps the
    // later fields where they are.
    const s32 v[] = {w.style, w.x, w.y, 0, w.textLayer.width, w.textLayer.height, w.textLayer.bytesPerPixel,
                     w.panelVariant, w.pageRingIndex};
    for (size_t i = 0; i < std::size(v); ++i) WriteS32(out + 4 * i, v[i]);
}

constexpr u32 kWindowStyleField = 0;
constexpr u32 kWindowRingIndexField = 32;

// A queued line is kept as 1 + its button text slot, any other line as 0:
// only the button captions travel with the record.
u32 LineReference(const MessageLineRef& line) {
    // The shift by one leaves 0 free for "no button text": slot 0 is stored as 1, slot 5 as 6.
    return line.source == LineSource::kButtonText ? 1u + line.index : 0u;
}

// The inverse of LineReference: 1 gives slot 0 and kButtonTextCount the last slot. A larger value
// becomes a default line like 0, so a bad reference cannot index past the caption table.
MessageLineRef LineFromReference(u32 v) {
    if (v >= 1 && v <= static_cast<u32>(kButtonTextCount)) return MessageLineRef::Button(static_cast<u16>(v - 1));
    return MessageLineRef{};
}

// Folds several flags into the one value the record has room for; the first match wins. BlankHalf
// must be tested before SceneHidden, because restoring a half fade to a colour sets both, and the
// other order would save it as a full fade-out.
s32 ScreenState() {
    if (SceneFilterFlags.multiply != 0) return kScreenMultiply;
    if (SceneFilterFlags.negative != 0) return kScreenNegative;
    if (SceneFilterFlags.grey != 0) return kScreenGrey;
    if (BlankHalf != 0) return kScreenHalfOutColour;
    if (SceneHidden != 0) return kScreenOutColour;
    return kScreenPlain;
}

// An id is -1, a picture from kFirstPictureBackground on, or below that a script colour that must
// exist.
bool IsBackgroundId(s32 id) {
    return id == -1 || id >= kFirstPictureBackground || (id >= 0 && ScriptColour(id) != kNoScriptColour);
}

void FillWithColour(platform::Hwnd hwnd, s32 surface, s32 colour) {
    // A colour number without a script colour leaves the surface's pixels as they were.
    const u32 c = ScriptColour(colour);
    if (c != kNoScriptColour) FillSurfaceRect(hwnd, surface, 0, 0, kCanvasWidth, kCanvasHeight, c);
}

void DrawBackgroundImageInto(s32 surface) {
    // Does nothing while either image has no pixels. A picture larger than the canvas shows its
    // top left part.
    const Image& dst = Surf(surface);
    if (dst.bits == nullptr || BackgroundImage.bits == nullptr) return;
    BlitClipped(dst, Point{0, 0}, BackgroundImage, Whole(BackgroundImage), BlendMode::Copy,
                Rect{0, 0, kCanvasWidth, kCanvasHeight});
}

// The panned background comes back at its resting window; the copies of it
// made in one second calibrate the pans that follow.
s32 RestoreScrolledBackground(platform::Hwnd hwnd) {
    // In these fields right and bottom serve as the width and height of the window, left and top
    // as its place on the canvas, and view_x and view_y as the point of the picture it shows. This
    // is a reference, so the caller must have filled ScrollState.fields already.
    const ScrollFields& f = ScrollState.fields;
    const s32 width = BackgroundImage.width, height = BackgroundImage.height;
    ScrollState.picture_width = width;
    ScrollState.picture_height = height;
    // Both surfaces take the size of the picture rather than of the canvas, since a pan needs the
    // parts outside the window too.
    if (CreateSurface24(hwnd, width, height, kSurfaceCgBuf) == 0) {
        FatalError(hwnd, kFatalDib, "cgbuf");
        return 0;
    }
    if (CreateSurface24(hwnd, width, height, kSurfaceScrollBuf) == 0) {
        FatalError(hwnd, kFatalDib, "scrollbuf");
        return 0;
    }
    Blit(Surf(kSurfaceCgBuf), Point{0, 0}, BackgroundImage, Whole(BackgroundImage), BlendMode::Copy);
    CopySurface(kSurfaceScrollBuf, kSurfaceCgBuf, 0, 0, width, height, 0, 0);
    const auto copy_window = [&](s32 surface) {
        CopySurface(surface, kSurfaceCgBuf, f.left, f.top, f.right, f.bottom, f.view_x, f.view_y);
    };
    copy_window(kSurfaceMainBuf);
    copy_window(kSurfaceBackBuf);
    // Blocks for about a second while the same window is copied again and again, which leaves the
    // pixels unchanged. The number of copies becomes the rate: 90 copies in that second give
    // ScrollFramesPerSecond = 90. The loop body runs before the test, so at least one copy is
    // counted.
    const u32 start = platform::Milliseconds();
    s32 count = 0;
    do {
        copy_window(kSurfaceMainBuf);
        ++count;
    } while (platform::ClockDiff(platform::Milliseconds(), start) < 1000);
    ScrollFramesPerSecond = std::max(count, 1);
    CopySurface(kSurfaceCgBuf, kSurfaceBackBuf, 0, 0, width, height, 0, 0);
    return 1;
}

// Step 2 of the restore: the previous background into "mainbuf", the
// current one into "backbuf". 0 when a picture could not be had.
s32 RestoreBackground(platform::Hwnd hwnd, const u8* r) {
    // Besides 0 the result can be -1, when the surfaces of a panned background could not be made.
    // RestoreSceneState treats both as failure and passes the value on.
    const s32 id = ReadS16(r + kSceneBackgroundId);
    const s32 screen = ReadS16(r + kSceneButtonScreenId);
    if (screen != -1) {
        // Both ids become picture numbers by the subtraction. CheckSceneState demands that neither
        // lies below kFirstPictureBackground when a button screen is recorded, so neither number
        // is negative here.
        ShowButtonScreen(hwnd, id - kFirstPictureBackground, screen - kFirstPictureBackground, 2);
        return 1;
    }
    FreeButtonScreen();
    if (id >= 0) {
        PreviousBackgroundTag = ReadS32(r + kScenePreviousBackgroundTag);
        const s32 previous = ReadS16(r + kScenePreviousBackgroundId);
        PreviousBackgroundId = previous;
        // Remembers which picture BackgroundImage holds. Previous and current share that one
        // image, so the previous one must be drawn before the current one is loaded over it. When
        // both ids lead to the same picture, it is loaded once and drawn twice.
        s32 loaded = -1;
        if (previous >= kFirstPictureBackground) {
            loaded = BackgroundPicture(previous);
            if (LoadBackgroundCg(hwnd, loaded) == 0) return 0;
            ScrollState.fields = ReadScroll(r + kScenePreviousScroll);
            DrawBackgroundImageInto(kSurfaceMainBuf);
        } else {
            FillWithColour(hwnd, kSurfaceMainBuf, previous);
        }
        BackgroundId = id;
        if (id >= kFirstPictureBackground) {
            BackgroundTag = ReadS32(r + kSceneBackgroundTag);
            const s32 picture = BackgroundPicture(id);
            if (picture != loaded && LoadBackgroundCg(hwnd, picture) == 0) return 0;
            // Both copies are set because SaveSceneState writes the saved one, while
            // RestoreScrolledBackground reads the fields. A save made right after a restore thus
            // stores the same window again.
            ScrollState.fields = ScrollState.saved = ReadScroll(r + kSceneScroll);
            if (ScrollState.fields.active == 0) {
                DrawBackgroundImageInto(kSurfaceBackBuf);
            } else if (RestoreScrolledBackground(hwnd) == 0) {
                // Told apart from the 0 of a picture that could not be loaded.
                return -1;
            }
        } else {
            FillWithColour(hwnd, kSurfaceBackBuf, id);
        }
    }
    PanViewOffsetY = ReadS16(r + kScenePanOffsetY);
    return 1;
}

// Fills every table before the single redraw at the end. Queued lines refer to captions by slot,
// so the captions have to be in place before anything is drawn from them.
void RestoreButtons(platform::Hwnd hwnd, const u8* r) {
    for (s32 i = 0; i < kScriptButtonCount; ++i) {
        ButtonTable[i] = ReadButtonEntry(r + kSceneButtons + i * kButtonEntrySize);
        const u8* t = r + kSceneThumbnailButtons + i * kThumbnailButtonSize;
        ThumbnailButtonTable[i] = ThumbnailButton{ReadS32(t), ReadS32(t + 4), ReadS32(t + 8)};
    }
    ShownSlotThumbnail = ReadS32(r + kSceneShownThumbnail);
    for (s32 i = 0; i < kMessageQueueSlots; ++i) {
        MessageQueue.kinds[i] = r[kSceneQueueKinds + i];
        MessageQueue.lines[i] = LineFromReference(ReadU32(r + kSceneQueueLines + 4 * i));
    }
    for (s32 i = 0; i < kButtonTextCount; ++i) {
        std::memcpy(ButtonTextTable[i], r + kSceneButtonTexts + i * kButtonTextSize, kButtonTextSize);
        // The bytes come from a record and may lack a terminator; forcing one limits a caption to
        // kButtonTextSize - 1 bytes.
        ButtonTextTable[i][kButtonTextSize - 1] = '\0';
    }
    RedrawAllButtons(hwnd);
}

// Shows the used records again one by one in slot order. Fields of SpriteShow that the record does
// not carry are set to 0.
void RestoreSprites(platform::Hwnd hwnd, const u8* r) {
    for (s32 i = 0; i < kSpriteSlots; ++i) {
        SpriteRecord rec;
        ReadSpriteRecord(r + kSceneSprites + i * kSpriteRecordSize, &rec);
        if (rec.picture == -1) continue;
        SpriteShow show;
        show.x = rec.x;
        show.y = rec.y;
        show.picture = rec.picture;
        show.key = rec.key;
        show.blend = rec.blend;
        show.visibility = rec.visibility;
        show.kind = rec.kind;
        show.paste_skip = 0;
        show.replace = 0;
        show.present = 0;
        show.offset = 0;
        show.variant = rec.variant;
        show.no_redraw = 0;
        show.blur = 0;
        show.alpha = rec.alpha;
        ShowSprite(hwnd, show);
    }
}

// Starts the channels in ascending order, whatever order their entries have in the record: an
// entry in slot 3 for channel 0 starts before one in slot 0 for channel 1. If two entries name the
// same channel, only the first is used.
void RestoreAnimChannels(platform::Hwnd hwnd, const u8* r) {
    for (s32 ch = 0; ch < kAnimChannelCount; ++ch) {
        for (s32 i = 0; i < kAnimChannelCount; ++i) {
            const u8* p = r + kSceneAnimParams + i * kAnimParamsSize;
            if (ReadS16(p) == -1 || ReadS16(p + 2) != ch) continue;
            StartAnimChannel(hwnd, ReadS16(p), ch, ReadS16(p + 4), ReadS16(p + 6));
            break;
        }
    }
    // A second pass after all starts, so that the recorded frame stands whatever StartAnimChannel
    // put there.
    for (s32 ch = 0; ch < kAnimChannelCount; ++ch) AnimChannelTable[ch].current = ReadS16(r + kSceneAnimFrames + 2 * ch);
}

// A cell or radius of 0 means that the effect was not in use. The frames themselves are not in the
// record; they are built again from mainbuf with the recorded parameters.
void RestoreFrameEffects(platform::Hwnd hwnd, const u8* r) {
    const s32 cell = ReadS16(r + kSceneMosaicCell);
    if (cell != 0) {
        for (s32 group = 0; group < 3; ++group) BuildMosaicFrames(hwnd, kSurfaceMainBuf, cell, group);
        EffectSequenceDone = ReadS16(r + kSceneSequenceDone);
        if (EffectSequenceDone != 0) {
            // The frames lie below each other in the strip, frame 0 at y = 0, so this offset picks
            // the last one. A finished sequence rests on that frame.
            CopySurface(kSurfaceBackBuf, kSurfaceAnmBuf, 0, 0, kCanvasWidth, kEffectFrameHeight, 0,
                        (kEffectFrames - 1) * kEffectFrameHeight);
        }
    }
    const s32 radius = ReadS16(r + kSceneScatterRadius);
    if (radius != 0) {
        // Counts from 1, with 0 for no frame: a recorded 3 passes index 2 to PlayEffectFrames.
        const s32 shown = ReadS16(r + kSceneFrameShown);
        BuildScatterFrames(hwnd, kSurfaceMainBuf, radius, ReadS16(r + kSceneScatterSeries));
        EffectFrameShown = shown;
        if (shown != 0) PlayEffectFrames(hwnd, kSurfaceMainBuf, 0, 0, shown - 1);
    }
}

// Keeps "backbuf"'s picture across a fade that overwrites it.
class KeptBackBuf {
public:
    // Without pixels in backbuf, or when the copy cannot be created, kept_ stays empty and PutBack
    // does nothing.
    KeptBackBuf() {
        const Image& back = Surf(kSurfaceBackBuf);
        if (back.bits != nullptr && CreateImage(&kept_, back.width, back.height, back.bytesPerPixel) != 0)
            Blit(kept_, Point{0, 0}, back, Whole(back), BlendMode::Copy);
    }
    // The destructor releases the image, so a copied object would release the same pixels twice.
    KeptBackBuf(const KeptBackBuf&) = delete;
    KeptBackBuf& operator=(const KeptBackBuf&) = delete;
    ~KeptBackBuf() { ReleaseImage(&kept_); }
    void PutBack() const {
        if (kept_.bits != nullptr) Blit(Surf(kSurfaceBackBuf), Point{0, 0}, kept_, Whole(kept_), BlendMode::Copy);
    }

private:
    Image kept_;
};

// Shows the finished scene in the recorded screen state. The flags are cleared first and each case
// sets those of its own state, so a later ScreenState call can report it again.
void ShowRestoredScene(platform::Hwnd hwnd, s32 state, s32 colour) {
    SceneHidden = 0;
    BlankHalf = 0;
    ResumeRerunFlag = 0;
    switch (state) {
        case kScreenPlain: FadeInScene(hwnd, kFadeSpeed, 0); break;
        case kScreenOutColour: {
            // The old picture fades to the colour; the scene waits behind it
            // for the next in-transition.
            KeptBackBuf kept;
            CopySurface(kSurfaceMainBuf, kSurfaceCgBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
            FadeOutToColour(hwnd, kFadeSpeed, 0, colour);
            kept.PutBack();
            break;
        }
        case kScreenHalfOutColour: {
            KeptBackBuf kept;
            // A colour from 0 on is mixed straight into backbuf. For a negative one the mix is
            // made with mainbuf, which keeps its picture if the number has no script colour. Both
            // ways change backbuf itself, so the unmixed scene is put back once the fade has used
            // it.
            if (colour >= 0) {
                HalfFadeImageToColour(Surf(kSurfaceBackBuf), Surf(kSurfaceBackBuf), colour);
                FadeInScene(hwnd, kFadeSpeed, 0);
                SceneHidden = 1;
                BlankColour = colour;
            } else {
                FillWithColour(hwnd, kSurfaceMainBuf, colour);
                AverageImages(Surf(kSurfaceBackBuf), Surf(kSurfaceMainBuf), Surf(kSurfaceBackBuf));
                FadeInScene(hwnd, kFadeSpeed, 0);
            }
            kept.PutBack();
            BlankHalf = 1;
            break;
        }
        case kScreenGrey:
            ShowGreyscaleOverlay(hwnd, kGreyOverlayPicture, 0);
            SceneFilterFlags.grey = 1;
            FadeInScene(hwnd, kFadeSpeed, 0);
            break;
        case kScreenNegative:
            InvertScene(hwnd, 0);
            SceneFilterFlags.negative = 1;
            FadeInScene(hwnd, kFadeSpeed, 0);
            break;
        case kScreenMultiply:
            ShowMultiplyOverlay(hwnd, kMultiplyOverlayPicture, 0);
            SceneFilterFlags.multiply = 1;
            FadeInScene(hwnd, kFadeSpeed, 0);
            break;
        default: break;
    }
}

}  // namespace

// Changes nothing but the record. Most values are narrowed to s16, so a global that outgrows that
// range would not survive the round trip.
void SaveSceneState(platform::Hwnd, u8* r) {
    WriteS16(r + kSceneBackgroundX, static_cast<s16>(BackgroundLeft));
    WriteS16(r + kScenePanOffsetY, static_cast<s16>(PanViewOffsetY));
    WriteS16(r + kSceneBackgroundId, static_cast<s16>(BackgroundId));
    WriteS16(r + kScenePreviousBackgroundId, static_cast<s16>(PreviousBackgroundId));
    WriteS16(r + kSceneButtonScreenId, static_cast<s16>(ButtonHighlightNumber));
    for (s32 i = 0; i < kSpriteSlots; ++i) {
        // Slots from count on are written as unused, so that old table contents do not come back
        // as sprites.
        const SpriteRecord& rec = i < SpriteTable.count ? SpriteTable.records[i] : kUnusedSpriteRecord;
        WriteSpriteRecord(rec, r + kSceneSprites + i * kSpriteRecordSize);
    }
    for (s32 i = 0; i < kAnimChannelCount; ++i) {
        u8* p = r + kSceneAnimParams + i * kAnimParamsSize;
        const AnimChannelParamsRecord& a = AnimChannelParams[i];
        WriteS16(p, a.animation);
        WriteS16(p + 2, a.channel);
        WriteS16(p + 4, a.mode);
        WriteS16(p + 6, a.alternate);
        WriteS16(r + kSceneAnimFrames + 2 * i, AnimChannelTable[i].current);
    }
    WriteS16(r + kSceneFaceId, static_cast<s16>(FaceLayer.id));
    WriteS16(r + kSceneMosaicCell, static_cast<s16>(EffectMosaicCell));
    WriteS16(r + kSceneSequenceDone, static_cast<s16>(EffectSequenceDone));
    WriteS16(r + kSceneScatterRadius, static_cast<s16>(EffectScatterRadius));
    WriteS16(r + kSceneScatterSeries, static_cast<s16>(EffectScatterSeries));
    WriteS16(r + kSceneFrameShown, static_cast<s16>(EffectFrameShown));
    WriteS16(r + kSceneScreenState, static_cast<s16>(ScreenState()));
    WriteS16(r + kSceneTintMode, static_cast<s16>(SceneFilterFlags.tint));
    WriteS16(r + kSceneBlankColour, static_cast<s16>(BlankColour));
    WriteS16(r + kSceneChoiceBoxClosed, static_cast<s16>(ChoiceBoxClosed));
    // The saved window rather than the fields; restoring sets both from it.
    WriteScroll(ScrollState.saved, r + kSceneScroll);
    for (s32 i = 0; i < kScriptButtonCount; ++i) {
        WriteButtonEntry(ButtonTable[i], r + kSceneButtons + i * kButtonEntrySize);
        u8* t = r + kSceneThumbnailButtons + i * kThumbnailButtonSize;
        WriteS32(t, ThumbnailButtonTable[i].slot);
        WriteS32(t + 4, ThumbnailButtonTable[i].x);
        WriteS32(t + 8, ThumbnailButtonTable[i].y);
    }
    WriteS32(r + kSceneShownThumbnail, ShownSlotThumbnail);
    for (s32 i = 0; i < kMessageQueueSlots; ++i) {
        r[kSceneQueueKinds + i] = MessageQueue.kinds[i];
        WriteU32(r + kSceneQueueLines + 4 * i, LineReference(MessageQueue.lines[i]));
    }
    for (s32 i = 0; i < kButtonTextCount; ++i)
        std::memcpy(r + kSceneButtonTexts + i * kButtonTextSize, ButtonTextTable[i], kButtonTextSize);
    for (s32 i = 0; i < kTextWindowCount; ++i) {
        WriteTextWindow(TextWindowTable[i], r + kSceneTextWindows + i * kSceneTextWindowSize);
        WriteS32(r + kSceneVisibleWindows + 4 * i, VisibleWindowList[i]);
    }
    WriteS32(r + kSceneCurrentWindow, CurrentTextWindow);
    WriteS32(r + kSceneBackgroundTag, BackgroundTag);
    WriteS32(r + kScenePreviousBackgroundTag, PreviousBackgroundTag);
    WriteS32(r + kSceneMovie, CurrentMovie);
    // The 64-bit position is stored as two halves, the low one first: 0x100000002 becomes 2 and
    // then 1. The cast to unsigned keeps the shift free of sign bits.
    WriteU32(r + kSceneMoviePosition, static_cast<u32>(static_cast<u64>(MovieResumePosition)));
    WriteU32(r + kSceneMoviePosition + 4, static_cast<u32>(static_cast<u64>(MovieResumePosition) >> 32));
}

// Tests a record without touching the scene, so a refused one leaves everything as it was. The
// values tested here later serve as table indices, picture numbers and sizes; a new field used
// that way needs its own test.
bool CheckSceneState(const u8* r) {
    if (!IsBackgroundId(ReadS16(r + kSceneBackgroundId))) return false;
    if (!IsBackgroundId(ReadS16(r + kScenePreviousBackgroundId))) return false;
    const s32 screen = ReadS16(r + kSceneButtonScreenId);
    if (screen != -1 && (screen < kFirstPictureBackground || ReadS16(r + kSceneBackgroundId) < kFirstPictureBackground))
        return false;
    for (s32 i = 0; i < kSpriteSlots; ++i) {
        SpriteRecord rec;
        ReadSpriteRecord(r + kSceneSprites + i * kSpriteRecordSize, &rec);
        // The other fields of an unused slot are not tested, since RestoreSprites skips it as
        // well.
        if (rec.picture == -1) continue;
        if (rec.picture < 0 || !InRange(rec.alpha, 0, 255) || !InRange(rec.visibility, 0, 2)) return false;
    }
    for (s32 i = 0; i < kAnimChannelCount; ++i) {
        const u8* p = r + kSceneAnimParams + i * kAnimParamsSize;
        // A picture-less entry has -1 as its animation and its channel is then ignored; otherwise
        // the channel must name a table entry.
        if (ReadS16(p) != -1 && (ReadS16(p) < 0 || !InRange(ReadS16(p + 2), 0, kAnimChannelCount - 1))) return false;
        if (!InRange(ReadS16(r + kSceneAnimFrames + 2 * i), -1, kAnimMaxFrames)) return false;
    }
    if (ReadS16(r + kSceneFaceId) < -1) return false;
    if (ReadS16(r + kSceneMosaicCell) < 0 || !InRange(ReadS16(r + kSceneSequenceDone), 0, 1)) return false;
    if (!InRange(ReadS16(r + kSceneScatterRadius), 0, kMaxScatterRadius)) return false;
    // kEffectFrames itself is allowed because the frame shown counts from 1.
    if (!InRange(ReadS16(r + kSceneScatterSeries), 0, 1) || !InRange(ReadS16(r + kSceneFrameShown), 0, kEffectFrames))
        return false;
    if (!InRange(ReadS16(r + kSceneTintMode), 0, 2)) return false;
    const s32 blank = ReadS16(r + kSceneBlankColour);
    if (blank != -1 && ScriptColour(blank) == kNoScriptColour) return false;
    for (u32 at : {kSceneScroll, kScenePreviousScroll}) {
        const ScrollFields f = ReadScroll(r + at);
        if (!InRange(f.active, 0, 1)) return false;
        // Tested only while scrolling is active. Right and bottom are sizes, so left 100 with
        // right 700 needs a canvas at least 800 wide. The s16 values are added as int and cannot
        // overflow.
        if (f.active != 0 && (f.left < 0 || f.top < 0 || f.right < 0 || f.bottom < 0 || f.left + f.right > kCanvasWidth ||
                              f.top + f.bottom > kCanvasHeight || f.view_x < 0 || f.view_y < 0))
            return false;
    }
    for (s32 i = 0; i < kScriptButtonCount; ++i) {
        // The type lies behind the four bytes of flags.
        if (!InRange(ReadS32(r + kSceneButtons + i * kButtonEntrySize + 4), kButtonHitRegion, kButtonTextLabel))
            return false;
        // -1 stands for no slot, 0-9 for the ten slots of a save page.
        if (!InRange(ReadS32(r + kSceneThumbnailButtons + i * kThumbnailButtonSize), -1, 9)) return false;
    }
    const s32 shown = ReadS32(r + kSceneShownThumbnail);
    if (shown != kNoThumbnailShown && !InRange(shown, -1, 9)) return false;
    for (s32 i = 0; i < kTextWindowCount; ++i) {
        const u8* w = r + kSceneTextWindows + i * kSceneTextWindowSize;
        if (!InRange(ReadS32(w + kWindowStyleField), 0, kTextStyleCount - 1)) return false;
        if (!InRange(ReadS32(w + kWindowRingIndexField), 0, kLogLines - 1)) return false;
    }
    for (s32 i = 0; i < kTextWindowCount; ++i) {
        const s32 id = ReadS32(r + kSceneVisibleWindows + 4 * i);
        // The list ends at the first -1 and entries behind it are not tested, so whoever walks the
        // list must stop there too.
        if (id == -1) break;
        if (!InRange(id, 0, kTextWindowCount - 1)) return false;
    }
    if (!InRange(ReadS32(r + kSceneCurrentWindow), 0, kTextWindowCount - 1)) return false;
    if (ReadS32(r + kSceneMovie) < -1) return false;
    // A set top bit in the high half would make the position negative.
    if ((ReadU32(r + kSceneMoviePosition + 4) & 0x80000000u) != 0) return false;
    return true;
}

// Returns 1 on success, else the 0 or -1 of RestoreBackground. A failure comes after the old
// scene's state has been partly overwritten, so the previous scene cannot simply go on.
s32 RestoreSceneState(platform::Hwnd hwnd, const u8* r) {
    // Puts the picture on display aside before the restore draws over mainbuf; the fade to a
    // colour starts from cgbuf. A panned background fills cgbuf anew.
    CopySurface(kSurfaceCgBuf, kSurfaceMainBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    ScenePreparing = 1;
    SceneHidden = 0;
    BackgroundId = -1;
    SceneFilterFlags.grey = 0;
    SceneFilterFlags.multiply = 0;

    const s32 background = RestoreBackground(hwnd, r);
    if (background <= 0) {
        // Left preparing, every later drawing would go unseen.
        ScenePreparing = 0;
        return background;
    }
    RestoreButtons(hwnd, r);
    // Set before the sprites, so that the mode is already in force when ShowSprite runs.
    SceneFilterFlags.tint = ReadS16(r + kSceneTintMode);
    RestoreSprites(hwnd, r);
    RestoreAnimChannels(hwnd, r);
    RestoreFrameEffects(hwnd, r);
    ShowRestoredScene(hwnd, ReadS16(r + kSceneScreenState), ReadS16(r + kSceneBlankColour));
    // Must follow ShowRestoredScene, which clears this flag before its fades.
    ResumeRerunFlag = 1;

    const s32 movie = ReadS32(r + kSceneMovie);
    if (movie != -1) {
        const s64 position = static_cast<s64>(u64{ReadU32(r + kSceneMoviePosition)} |
                                              u64{ReadU32(r + kSceneMoviePosition + 4)} << 32);
        // With music switched off the movie still plays, at volume 0.
        PlayArchivedMovie(hwnd, movie, Settings.bgm != 0 ? ChannelVolumes[kMusicChannel] : 0, position);
        // Set after the call, so that the recorded position stands and a later save stores it
        // again.
        MovieResumePosition = position;
    }
    return 1;
}

// Reads the fields RestoreSceneState leaves alone and changes no global. Values are copied without
// a test, so the record must have passed CheckSceneState; visible keeps its -1 end mark.
SavedTextWindows ReadSavedTextWindows(const u8* r) {
    SavedTextWindows w;
    for (s32 i = 0; i < kTextWindowCount; ++i) {
        w.visible[i] = ReadS32(r + kSceneVisibleWindows + 4 * i);
        w.ring_index[i] = ReadS32(r + kSceneTextWindows + i * kSceneTextWindowSize + kWindowRingIndexField);
    }
    w.current = ReadS32(r + kSceneCurrentWindow);
    w.face = ReadS16(r + kSceneFaceId);
    w.choice_box_closed = ReadS16(r + kSceneChoiceBoxClosed);
    return w;
}

}  // namespace velmora
