/*
 * Builds the picture the window shows and sends changed rectangles of it to the screen.
 * PresentRect has ComposeFrame lay the interface over the scene from mainbuf in virtualbuf, then
 * uploads the result and invalidates the window area. Mainbuf itself stays free of these overlays,
 * so the same scene can be composed again when a window or box changes. The copy helpers, and a
 * clear of mainbuf, end in that same path, while the plain fills and the half fade change pixels
 * without presenting them.
 */
#include "frame/presenter.h"
#include "graphics/compose.h"

#include <algorithm>

#include "frame/engine_state.h"
#include "graphics/blit.h"
#include "graphics/image_pool.h"
#include "graphics/kernels.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/canvas.h"
#include "platform/windows.h"
#include "text/choice_box.h"
#include "text/message_box.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

namespace {

constexpr Rect kCanvasRect{0, 0, kCanvasWidth, kCanvasHeight};

// Rectangles that do not overlap give an inverted result, so test it with IsEmpty before use:
// columns 0 to 10 against 20 to 30 give left 20 and right 10.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// {x, y, x + width, y + height + extra_rows}, the far edges held inside the
// s32 range.
Rect RectAt(s32 x, s32 y, s32 width, s32 height, s32 extra_rows = 0) {
    // The sums are made in 64 bits because x + width can pass the s32 limit: x 2147483600 with
    // width 800 is held at 2147483647 instead of wrapping to a negative edge.
    return Rect{x, y, static_cast<s32>(std::min<s64>(s64{x} + width, INT32_MAX)),
                static_cast<s32>(std::min<s64>(s64{y} + height + extra_rows, INT32_MAX))};
}

Rect Whole(const Image& image) { return Rect{0, 0, image.width, image.height}; }

void DrawWhole(const Image& dst, Point at, const Image& src, const Rect& clip) {
    BlitClipped(dst, at, src, Whole(src), BlendMode::Blend, clip);
}

// The text windows bottom to top, each with its panel and text layer, and
// the wait indicator on the current one.
void DrawTextWindows(const Image& dst, const Rect& clip) {
    for (s32 i = 0; i < kTextWindowCount; ++i) {
        const s32 id = VisibleWindowList[i];
        // The first id outside the table ends the list, so entries after it are not drawn.
        if (id < 0 || id >= kTextWindowCount) break;
        const TextWindow& w = TextWindowTable[id];
        DrawWhole(dst, Point{w.x, w.y}, GetWindowImage(id), clip);
        DrawWhole(dst, Point{w.x, w.y}, w.textLayer, clip);
        // Drawn before the next window in the list, so a window higher up covers the indicator;
        // its position is relative to the window's corner.
        if (id == CurrentTextWindow && WaitIndicatorShown != 0) {
            const Point p = GetWaitIndicatorPos(id);
            DrawWhole(dst, Point{w.x + p.x, w.y + p.y}, WaitIndicatorImage, clip);
        }
    }
}

}  // namespace

s32 PresentRect(s32 x, s32 y, s32 width, s32 height, s32 repaint) {
    if (width <= 0 || height <= 0) return 0;
    ComposeFrame(*SurfaceImage(kSurfaceVirtualBuf), kComposeMainBuf, 0, Point{x, y}, Size{width, height});
    // One row more than was composed, as the presenter has always been
    // handed; never anything outside the canvas.
    const Rect shown = Intersect(RectAt(x, y, width, height, 1), kCanvasRect);
    // With y 550 and height 50 the extra row would end at 601 and is cut to 600; a rectangle
    // wholly off the canvas uploads nothing.
    if (!IsEmpty(shown)) {
        UploadFrameToTextures(MainWindow, SurfaceImage(kSurfaceVirtualBuf), &shown);
        platform::InvalidateRect(MainWindow, &shown);
    }
    if (repaint == 0) return 0;
    return platform::UpdateWindow(MainWindow) ? 1 : 0;
}

void ComposeFrame(const Image& destination, s32 selector, s32 mix, Point point, Size size) {
    const Rect r = RectAt(point.x, point.y, size.width, size.height);
    const Image& main = *SurfaceImage(kSurfaceMainBuf);
    if (selector == kComposeBackBuf) {
        if (mix != 0) {
            AverageImages(destination, main, *SurfaceImage(kSurfaceBackBuf));
        } else {
            Blit(destination, point, *SurfaceImage(kSurfaceBackBuf), r, BlendMode::Copy);
        }
    } else if (selector == kComposeMainBuf) {
        Blit(destination, point, main, r, BlendMode::Copy);
    } else if (selector >= 0) {
        const u32 colour = ScriptColour(selector);
        // An index without a colour leaves the destination's pixels as they were, and the overlays
        // below are still drawn on them.
        if (colour != kNoScriptColour) {
            u32 alpha = 255;
            if (mix != 0) {
                Blit(destination, point, main, r, BlendMode::Copy);
                // About half strength, 127 of 255, so the copy of mainbuf made just above shows
                // through; without mix the colour is opaque and needs no copy.
                alpha = 127;
            }
            FillImageRect(destination, Whole(destination), ColourRefToArgb(colour, alpha), BlendMode::Blend);
        }
    }

    DrawTextWindows(destination, r);
    if (FaceLayer.hidden == 0) {
        const Rect face = FaceLayerRect();
        DrawWhole(destination, Point{face.left, face.top}, FaceLayer.image, r);
    }
    DrawChoiceBoxOverlay(MainWindow, destination, point, size);
    DrawPopupOverlay(MainWindow, destination, point, size);
}

s32 CopyToMainAndPresent(platform::Hwnd, s32 present, s32 index, s32 x, s32 y, s32 width, s32 height,
                         s32 source_x, s32 source_y) {
    // A copy onto itself at the same place would change nothing; a shift within mainbuf still has
    // to be made.
    if (index != kSurfaceMainBuf || x != source_x || y != source_y)
        CopySurface(kSurfaceMainBuf, index, x, y, width, height, source_x, source_y);
    if (present != 0) return PresentRect(x, y, width, height, 1);
    return 1;
}

s32 InvalidateAndCopyToMain(platform::Hwnd hwnd, s32 index, s32 x, s32 y, s32 width, s32 height, s32 source_x,
                            s32 source_y) {
    if (width <= 0 || height <= 0) return 0;
    const Rect r = Intersect(RectAt(x, y, width, height), kCanvasRect);
    if (!IsEmpty(r)) platform::InvalidateRect(MainWindow, &r);
    return CopyToMainAndPresent(hwnd, 1, index, x, y, width, height, source_x, source_y);
}

s32 ClearSurface(platform::Hwnd hwnd, s32 index) {
    Image* image = SurfaceImage(index);
    if (image == nullptr || image->bits == nullptr) return 0;
    // Only the canvas area is zeroed; a surface larger than 800 by 600 keeps its pixels beyond it.
    ClearImageRect(*image, kCanvasRect);
    if (index == kSurfaceMainBuf)
        CopyToMainAndPresent(hwnd, 1, kSurfaceMainBuf, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0);
    ScreenBlanked = 1;
    return 1;
}

s32 FillSurfaceRect(platform::Hwnd hwnd, s32 index, s32 left, s32 top, s32 right, s32 bottom, u32 colour) {
    const Rect r{left, top, right, bottom};
    if (index == kWindowSurface) return IsEmpty(platform::FillWindowRect(hwnd, r, colour)) ? 0 : 1;
    Image* image = SurfaceImage(index);
    if (image == nullptr || image->bits == nullptr) return 0;
    if (image->bytesPerPixel == 1) {
        // The nearer of the 8-bit surface's two colours, black or white (entry 255).
        const u32 sum = (colour & 0xFF) + (colour >> 8 & 0xFF) + (colour >> 16 & 0xFF);
        // The channel sum runs to 765, and 383 is the first whole number above half: 0x808080
        // gives 384 and stores 255, 0x7F7F7F gives 381 and stores 0. FillImageRect writes the
        // colour's alpha byte into such a surface, hence the value in the top byte.
        return FillImageRect(*image, r, sum >= 383 ? 0xFF000000u : 0, BlendMode::Copy);
    }
    return FillImageRect(*image, r, ColourRefToArgb(colour, 255), BlendMode::Copy);
}

s32 FillSaveListSlots(platform::Hwnd hwnd, s32 index) {
    Image* strip = SurfaceImage(index);
    if (strip == nullptr || strip->bits == nullptr) return 0;
    Image thumbnail;
    if (LoadParts(hwnd, 42, &thumbnail) == 0) return 0;
    // Slots start every 160 pixels, from 0 to 1440. The thumbnail is a temporary owned here and is
    // released after the last copy.
    for (s32 slot = 0; slot < 10; ++slot)
        Blit(*strip, Point{slot * 160, 0}, thumbnail, Whole(thumbnail), BlendMode::Copy);
    ReleaseImage(&thumbnail);
    return 1;
}

// Black and white subtract and add; every other colour is laid over.
s32 HalfFadeImageToColour(const Image& destination, const Image& source, s32 colour) {
    if (colour == 0) return SubtractLevel(destination, 255, 1, source);
    if (colour == 15) return AddLevel(destination, 255, 1, source);
    const u32 c = ScriptColour(colour);
    if (c == kNoScriptColour) return 0;
    return FillColourOver(destination, c, 255, 1, source);
}

}  // namespace velmora
