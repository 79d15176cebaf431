/*
 * Keeps one triangle image and a shown flag for the current text window, and repaints just the
 * triangle's rectangle when the flag flips. The image has to be prepared before it is shown,
 * because its width and height size that rectangle. Showing, hiding and toggling change nothing
 * while the current window has no indicator place.
 */
#include "text/wait_indicator.h"

#include "graphics/image_pool.h"
#include "graphics/script_colours.h"
#include "graphics/transitions.h"
#include "text/backlog_viewer.h"
#include "text/fonts.h"
#include "text/text_windows.h"

namespace velmora {

Image WaitIndicatorImage;
s32 WaitIndicatorStyle = -1;
s32 WaitIndicatorShown = 0;

namespace {

constexpr char kDownTriangle[] = "\x81\xA5";  // ▼
constexpr char kUpTriangle[] = "\x81\xA3";    // ▲

void SetShown(platform::Hwnd hwnd, s32 shown, s32 immediate) {
    const s32 window = CurrentTextWindow;
    if (window < 0 || window >= kTextWindowCount || HasWaitIndicatorPos(window) == 0) return;
    if (WaitIndicatorShown == shown) return;
    // Set before presenting, because the composer reads the flag to decide whether the triangle is
    // drawn.
    WaitIndicatorShown = shown;
    const TextWindow& w = TextWindowTable[window];
    const Point at = GetWaitIndicatorPos(window);
    // The indicator place is relative to the window: x 100 with place 600 gives left 700.
    const s32 left = w.x + at.x;
    const s32 top = w.y + at.y;
    PresentRectIfNotEmpty(hwnd, Rect{left, top, left + WaitIndicatorImage.width, top + WaitIndicatorImage.height},
                          immediate);
}

}  // namespace

s32 PrepareWaitIndicator(platform::Hwnd) {
    const s32 window = CurrentTextWindow;
    if (window < 0 || window >= kTextWindowCount || HasWaitIndicatorPos(window) == 0) return 1;
    const s32 style = TextWindowTable[window].style;
    if (style == WaitIndicatorStyle && WaitIndicatorImage.bits != nullptr) return 1;
    // Font size 24 gives a 26 by 26 image.
    const s32 size = GetMainFontSize(window) + 2;
    if (CreateImage(&WaitIndicatorImage, size, size, 4) == 0) return 0;
    ClearImage(WaitIndicatorImage);
    DrawMessageText(WaitIndicatorImage, BacklogOpen != 0 ? kUpTriangle : kDownTriangle, Point{0, 0},
                    ScriptColour(20));
    // Recorded only after drawing, so a failed creation does not pass for the new style.
    WaitIndicatorStyle = style;
    return 1;
}

// Presents nothing, unlike hiding.
void ClearWaitIndicatorFlag() { WaitIndicatorShown = 0; }

void ShowWaitIndicator(platform::Hwnd hwnd, s32 immediate) { SetShown(hwnd, 1, immediate); }

void HideWaitIndicator(platform::Hwnd hwnd, s32 immediate) { SetShown(hwnd, 0, immediate); }

void ToggleWaitIndicator(platform::Hwnd hwnd, s32 immediate) { SetShown(hwnd, WaitIndicatorShown != 0 ? 0 : 1, immediate); }

void ResetWaitIndicator() {
    ReleaseImage(&WaitIndicatorImage);
    WaitIndicatorImage = Image{};
    WaitIndicatorStyle = -1;
    WaitIndicatorShown = 0;
}

}  // namespace velmora
