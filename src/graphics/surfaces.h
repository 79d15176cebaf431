// The numbered screen surfaces: images the screen is drawn into, with the
// copies between them, the paint of a surface into the window, the raw row
// copy of the animation loader, and drawing an image into a surface with its
// presentation.
#pragma once
#include "base/types.h"
#include "graphics/image.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kSurfaceCount = 56;

// The surfaces the engine names (the names go into the creation failure
// message).
constexpr s32 kSurfaceMainBuf = 0;        // "mainbuf": the composed scene
constexpr s32 kSurfaceBackBuf = 1;        // "backbuf": the next scene, the captured picture of transitions
constexpr s32 kSurfaceAnmBuf = 2;         // "anmbuf": animation cells and effect frames, 800 x 4800
constexpr s32 kSurfaceCgBuf = 8;          // "cgbuf": work area of oversized pictures and panning
constexpr s32 kSurfaceCgBuf3 = 10;        // "cgbuf3": second work area of the panning
constexpr s32 kSurfaceVirtualBuf = 23;    // "virtualbuf": the scene with the interface overlays
constexpr s32 kSurfaceScrollBuf = 25;     // "scrollbuf": copy of the panned picture
constexpr s32 kSurfaceMessageBoxBuf = 29; // the in-game message box while it sits in the popup window
constexpr s32 kSurfaceSaveListBuf = 30;   // "svlistbuf": ten thumbnails of one save page, 1600 x 120
constexpr s32 kSurfaceSaveBuf = 32;       // "svbuf": the current thumbnail, 160 x 120

// One surface. `live` stands where the window system kept a device
// context: a surface exists while it is set. A failed creation leaves the
// size in the image with no pixels.
struct Surface {
    Image image;
    bool live = false;
};

extern Surface SurfaceTable[kSurfaceCount];

// Makes surface `index` at width x height (0 or less becomes 8) with 8 or 24
// bits per pixel, black. A live surface of the same size and depth is kept
// as it is, pixels included. 1 on success.
s32 CreateSurface(platform::Hwnd hwnd, s32 width, s32 height, s32 bits_per_pixel, s32 index);
s32 CreateSurface24(platform::Hwnd hwnd, s32 width, s32 height, s32 index);
void DestroySurface(s32 index);
void DestroyAllSurfaces(platform::Hwnd hwnd);
// Zeroes the table at process start; anything still live is destroyed.
void ClearSurfaceHandles();
// The surface's image (no pixels when it does not exist); null for an index
// outside the table.
Image* SurfaceImage(s32 index);

// A straight copy of a rectangle between surfaces, clipped to both; the
// depths may differ (an 8-bit surface shows 255 as white, all else black).
// Overlapping copies within one surface come out as if read first.
s32 CopySurface(s32 destination, s32 source, s32 x, s32 y, s32 width, s32 height, s32 source_x, s32 source_y);
// Blit of a rectangle between surfaces: copy, or alpha blend with `blend`.
s32 BlitSurface(s32 destination, s32 source, s32 x, s32 y, s32 width, s32 height, s32 source_x, s32 source_y,
                s32 blend);
// The WM_PAINT drawing of a surface: begins the paint, copies the rectangle
// into the window inside the paint rectangle, ends the paint.
s32 PaintFromSurface(platform::Hwnd hwnd, s32 index, s32 x, s32 y, s32 width, s32 height, s32 source_x,
                     s32 source_y);
// Copies `rows` rows of `width` 24-bit pixels (packed, top row first) into
// a 24-bit surface at (x, y), clipped to the surface.
s32 BlitRawRows(s32 index, const u8* pixels, s32 x, s32 y, s32 width, s32 rows);
// Blits the image's rectangle into the surface at (x, y) (alpha blend with
// `blend`); with `present`, unless the surface is "backbuf", the rectangle
// of "mainbuf" is then presented.
s32 DrawImageToSurfaceAndPresent(platform::Hwnd hwnd, s32 index, const Image& image, s32 x, s32 y, s32 width,
                                 s32 height, s32 source_x, s32 source_y, s32 blend, s32 present);

}  // namespace velmora
