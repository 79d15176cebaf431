/*
 * Puts an 800 by 600 canvas on screen through a grid of textures. Set-up checks the device's
 * abilities, creates the device and makes the tiles; if a step fails, it releases what exists,
 * shows a message and sets Settings.nodx, so later set-ups return at once. Uploading expands a
 * 24-bit picture into the tiles, and rendering draws those tiles with the scale held in
 * WorldMatrix, so the two steps meet only in the textures. DeviceLost carries a loss from one call
 * to the next render, which tries to recover the device before it draws.
 */
#include "frame/presenter.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/messages.h"
#include "frame/screen_modes.h"
#include "frame/screen_state.h"
#include "frame/settings.h"
#include "graphics/blit.h"
#include "graphics/image.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/message_box.h"

namespace velmora {

s32 TileTable[kTileSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Nominal size of one tile; the last column and row may reach past the canvas. Must be set before
// the tiles are made, since the grid is derived from it.
Size TileSize;
s32 DeviceLost = 0;
Matrix4 WorldMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// Kept after set-up because every later reset of the device passes the same parameters again.
platform::PresentParameters PresentParametersValue;

namespace {

using namespace platform;

constexpr s32 kCanvasWidth = 800;
constexpr s32 kCanvasHeight = 600;
constexpr s32 kMaxMonitors = 15;
// Render states the device keeps as values.
constexpr u32 D3DRS_ZENABLE = 7;
constexpr u32 D3DRS_SHADEMODE = 9;
constexpr u32 D3DRS_ZWRITEENABLE = 14;
constexpr u32 D3DRS_ALPHATESTENABLE = 15;
constexpr u32 D3DRS_SPECULARENABLE = 29;
constexpr u32 D3DRS_LIGHTING = 137;
constexpr u32 D3DRS_NORMALIZENORMALS = 143;
constexpr u32 D3DRS_MULTISAMPLEANTIALIAS = 161;
constexpr u32 D3DSHADE_GOURAUD = 2;

// Set while a tile is being copied; an upload that starts meanwhile is dropped, not queued.
bool g_upload_running = false;

void ShowInitFailure(const char* text_sjis) {
    MessageBox(kNoWindow, text_sjis, WarningBoxCaption().c_str(), MB_OK);
}

// The message comes first, then nodx is set, which makes InitVirtualFullScreen return 1 before it
// touches the device again.
void GiveUp(const std::string& text_sjis) {
    ShowInitFailure(text_sjis.c_str());
    Settings.nodx = 1;
}

// The format is converted to CP932 before the code goes in. The cast makes a negative code print
// as eight hex digits under %x.
std::string FormatCode(const char* utf8, s32 code) {
    char text[256];
    FormatText(text, Utf8ToSjis(utf8).c_str(), static_cast<u32>(code));
    return text;
}

bool CapsPass(DeviceType type, DeviceCaps* caps) {
    return GetDeviceCaps(type, caps) && caps->max_streams >= 1 && caps->max_primitive_count >= 0xFFFF;
}

// The monitor whose top-left corner is where the full-screen window was last
// placed; adapter 0 otherwise.
s32 ChooseAdapter() {
    if (ScreenMode == 0 || GetSystemMetrics(SM_CMONITORS) <= 1) return 0;
    std::vector<Rect> monitors = EnumDisplayMonitors();
    for (size_t i = 0; i < monitors.size() && i < static_cast<size_t>(kMaxMonitors); ++i) {
        if (monitors[i].left == WindowPosition.x && monitors[i].top == WindowPosition.y) return static_cast<s32>(i);
    }
    return 0;
}

// Monitor handles count from 1 and adapters from 0, hence the + 1. A mode that reports 0 bits per
// pixel counts as unreadable.
bool AdapterDisplayMode(s32 adapter, DisplayMode* mode) {
    MonitorInfo info;
    if (!GetMonitorInfo(static_cast<Hmonitor>(adapter + 1), &info)) return false;
    return EnumDisplaySettings(info.device_name.c_str(), ENUM_CURRENT_SETTINGS, mode) && mode->bits_per_pixel != 0;
}

// Candidates are tried in a fixed order, 32 bits first, then 15, then 16; Unknown means that none
// was accepted.
SurfaceFormat FirstAccepted(SurfaceFormat display, bool (*accept)(SurfaceFormat, SurfaceFormat)) {
    for (SurfaceFormat f : {SurfaceFormat::X8R8G8B8, SurfaceFormat::X1R5G5B5, SurfaceFormat::R5G6B5}) {
        if (accept(display, f)) return f;
    }
    return SurfaceFormat::Unknown;
}

// The capability gate: the device type, the tile limits, and the formats
// the device must offer. D3D_OK or the failure.
s32 CheckCapabilities(DeviceType* type, DeviceCaps* caps) {
    *type = DeviceType::Hal;
    // The hardware device is preferred and the reference device is the fallback. `caps` ends up
    // describing whichever type passed, and the tile size is later taken from it.
    if (!CapsPass(DeviceType::Hal, caps)) {
        *type = DeviceType::Ref;
        if (!CapsPass(DeviceType::Ref, caps)) return E_FAIL;
    }
    DisplayMode mode;
    if (!AdapterDisplayMode(ChooseAdapter(), &mode)) return D3DERR_NOTAVAILABLE;
    SurfaceFormat display = FormatOfDepth(mode.bits_per_pixel);
    SurfaceFormat back = FirstAccepted(display, CheckDeviceType);
    if (back == SurfaceFormat::Unknown) return D3DERR_NOTAVAILABLE;
    if (!CheckDeviceFormat(display, SurfaceFormat::D24S8) || !CheckDepthStencilMatch(back, SurfaceFormat::D24S8))
        return D3DERR_NOTAVAILABLE;
    // Here the depth match is part of the search, so a format without one gives way to the next
    // candidate. The back buffer above is chosen first and then has to match as it is.
    auto target_ok = [](SurfaceFormat d, SurfaceFormat f) {
        return CheckDeviceFormat(d, f) && CheckDepthStencilMatch(f, SurfaceFormat::D24S8);
    };
    if (FirstAccepted(display, target_ok) == SurfaceFormat::Unknown) return D3DERR_NOTAVAILABLE;
    // Multisampling is only probed; none is used.
    return D3D_OK;
}

// Smallest power of two not below `v`: both 800 and 600 give 1024. `v` must not exceed 2^30, or
// the shift overflows before the loop ends.
s32 CeilPow2AtLeast(s32 v) {
    s32 p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Creates the tiles row by row until they cover the canvas; false when the
// table cannot hold them or one cannot be made.
bool CreateTiles() {
    // Rounded up, so a partly used tile covers the remainder. Tiles of 256 by 256 give 4 columns
    // and 3 rows, 12 slots; tiles of 128 by 128 would need 7 by 5, 35 slots, and are refused.
    const s32 cols = (kCanvasWidth + TileSize.width - 1) / TileSize.width;
    const s32 rows = (kCanvasHeight + TileSize.height - 1) / TileSize.height;
    if (static_cast<s64>(cols) * rows > kTileSlots) return false;
    for (s32 j = 0; j < rows; ++j) {
        for (s32 i = 0; i < cols; ++i) {
            s32 id = CreateTexture(TileSize.width, TileSize.height);
            // Tiles made so far stay in TileTable; the caller's ReleaseDirect3D frees them.
            if (id < 0) return false;
            TileTable[j * cols + i] = id;
        }
    }
    return true;
}

s32 TileColumns() { return TileSize.width > 0 ? (kCanvasWidth + TileSize.width - 1) / TileSize.width : 0; }

// The part of the canvas that a tile covers, cut at the canvas edge. With 256-pixel tiles, index 7
// is column 3 of row 1: x runs from 768 to 800, so only 32 of its columns are used. Divides by the
// column count, so TileSize must be set; callers skip slots that hold no texture.
Rect TileRect(s32 index) {
    const s32 cols = TileColumns();
    const s32 x = (index % cols) * TileSize.width, y = (index / cols) * TileSize.height;
    return Rect{x, y, std::min(x + TileSize.width, kCanvasWidth), std::min(y + TileSize.height, kCanvasHeight)};
}

void ReleaseTiles() {
    for (s32& t : TileTable) {
        if (t >= 0) ReleaseTexture(t);
        t = -1;
    }
}

// Rectangles that don't meet give an inverted result, such as left 200 and right 100, which Empty
// recognises.
Rect Cut(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

void UploadTile(s32 tile, const Rect& tile_rect, const Image& image, const Rect* rect) {
    if (g_upload_running) return;
    g_upload_running = true;
    Rect r = tile_rect;
    if (rect != nullptr) r = Cut(r, *rect);
    // The picture may be smaller than the canvas; without this cut the copy would read past its
    // rows.
    r = Cut(r, Rect{0, 0, std::min(image.width, kCanvasWidth), std::min(image.height, kCanvasHeight)});
    LockedRect locked;
    if (!Empty(r) && LockTexture(TileTable[tile], &locked)) {
        const s64 stride = ImageStride(image.width, 3);
        const s32 tx = (tile % TileColumns()) * TileSize.width, ty = (tile / TileColumns()) * TileSize.height;
        // `y` and `r.left` are canvas coordinates. The source row is flipped, so in a picture 600
        // high canvas row 0 reads stored row 599, while the target subtracts the tile's origin. A
        // pixel takes 3 bytes in the source and 4 in the texture.
        for (s32 y = r.top; y < r.bottom; ++y) {
            // Rows of the picture run bottom-up.
            const u8* src = image.bits + static_cast<s64>(image.height - 1 - y) * stride + static_cast<s64>(r.left) * 3;
            u8* dst = reinterpret_cast<u8*>(locked.bits) + static_cast<s64>(y - ty) * locked.pitch +
                      static_cast<s64>(r.left - tx) * 4;
            ExpandRowBgrToBgra(dst, src, r.right - r.left);
        }
        const Rect written{r.left - tx, r.top - ty, r.right - tx, r.bottom - ty};
        UnlockTexture(TileTable[tile], &written);
    }
    g_upload_running = false;
}

s32 DrawTiles() {
    DrawList list;
    list.clear_colour = 0xFF000000u;
    list.scale = WorldMatrix.m[0][0];
    float ox = 0, oy = 0;
    // Only one axis gets black bars: when the height limits the scale they are at the sides,
    // otherwise above and below. A window has no offset.
    if (ScreenMode != 0) {
        if (HeightLimitsScale == 1) ox = static_cast<float>(LetterboxOffset.x);
        else oy = static_cast<float>(LetterboxOffset.y);
    }
    for (s32 i = 0; i < kTileSlots; ++i) {
        if (TileTable[i] < 0) continue;
        Rect area = TileRect(i);
        DrawItem item;
        item.texture = TileTable[i];
        // Only the used part of the texture is drawn, so the unused rest of an edge tile doesn't
        // show.
        item.source = Rect{0, 0, area.right - area.left, area.bottom - area.top};
        item.x = static_cast<float>(area.left) + ox;
        item.y = static_cast<float>(area.top) + oy;
        list.items.push_back(item);
    }
    return Present(list);
}


}  // namespace

s32 InitVirtualFullScreen() {
    if (Settings.nodx != 0) return 1;
    if (!CreatePresenterObject()) {
        GiveUp(Utf8ToSjis("Direct3Dの初期化に失敗しました。仮想フルスクリーン機能は使用できません"));
        return E_FAIL;
    }
    DeviceType type;
    DeviceCaps caps;
    s32 hr = CheckCapabilities(&type, &caps);
    // The limits must leave the canvas to at most 25 tiles.
    if (hr == D3D_OK) {
        // Same sizes as TileSize gets below, so a grid that could not fit the table is refused
        // before a device is created.
        Size t{std::min(CeilPow2AtLeast(kCanvasWidth), caps.max_texture_width),
               std::min(CeilPow2AtLeast(kCanvasHeight), caps.max_texture_height)};
        if (t.width <= 0 || t.height <= 0 ||
            static_cast<s64>((kCanvasWidth + t.width - 1) / t.width) * ((kCanvasHeight + t.height - 1) / t.height) >
                kTileSlots)
            hr = D3DERR_NOTAVAILABLE;
    }
    if (hr != D3D_OK) {
        ReleasePresenterObject();
        GiveUp(FormatCode("Direct3Dの初期化に失敗しました[%x]。仮想フルスクリーン機能は使用できません", hr));
        return hr;
    }
    DisplayMode mode;
    if (!AdapterDisplayMode(0, &mode)) {
        // Unreadable after the gate: as any other failure of the set-up.
        ReleasePresenterObject();
        GiveUp(FormatCode("Direct3Dの初期化に失敗しました[%x]。仮想フルスクリーン機能は使用できません",
                          D3DERR_NOTAVAILABLE));
        return D3DERR_NOTAVAILABLE;
    }
    PresentParametersValue = PresentParameters{};
    PresentParametersValue.back_buffer_format = FormatOfDepth(mode.bits_per_pixel);
    PresentParametersValue.back_buffer_count = 1;
    PresentParametersValue.discard = true;
    PresentParametersValue.windowed = true;
    s32 first = CreateDevice(MainWindow, type, PresentParametersValue);
    // One more try with the same parameters. If that fails too, the message shows both codes and
    // the first is returned.
    if (first != D3D_OK) {
        s32 second = CreateDevice(MainWindow, type, PresentParametersValue);
        if (second != D3D_OK) {
            ReleasePresenterObject();
            char text[256];
            FormatText(text, Utf8ToSjis("Direct3Dデバイス作成に失敗しました[%x:%x]。仮想フルスクリーン機能は使用できません").c_str(),
                       static_cast<u32>(first), static_cast<u32>(second));
            GiveUp(text);
            return first;
        }
    }
    SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    SetRenderState(D3DRS_ZENABLE, 1);
    SetRenderState(D3DRS_ZWRITEENABLE, 1);
    s32 step = SetViewport(Rect{0, 0, kCanvasWidth, kCanvasHeight});
    // Has to come before CreateTiles, which computes the grid from it.
    TileSize = Size{std::min(1024, caps.max_texture_width), std::min(1024, caps.max_texture_height)};
    if (step == D3D_OK && !CreateTiles()) step = D3DERR_NOTAVAILABLE;
    if (step == D3D_OK) {
        // Fixed-function defaults; nothing drawn here is lit.
        SetRenderState(D3DRS_LIGHTING, 1);
        SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        SetRenderState(D3DRS_SPECULARENABLE, 0);
        Light light;
        light.diffuse = 0xFFFFFFFFu;
        light.ambient = 0xFF808080u;
        light.direction[2] = 1.0f;
        SetLight(0, light);
        SetMaterial(Material{0xFFFFFFFFu, 0xFF808080u});
        SetRenderState(D3DRS_NORMALIZENORMALS, 1);
        LightEnable(0, true);
        SetRenderState(D3DRS_LIGHTING, 0);
        step = CreateSprite();
    }
    if (step != D3D_OK) {
        // A device without its viewport, tiles or sprite cannot draw.
        ReleaseDirect3D();
        GiveUp(FormatCode("Direct3Dの初期化に失敗しました[%x]。仮想フルスクリーン機能は使用できません", step));
        return step;
    }
    // Set last, so the virtual full screen is offered only once the device, tiles and sprite all
    // exist.
    Direct3DActive = 1;
    return D3D_OK;
}

// Called after a successful reset to set these states again and recompute the scale for the
// current ScreenMode. The result is 0 in every case.
s32 RestoreDeviceState() {
    if (!HasPresenterObject() || !HasDevice()) return 0;
    SetRenderState(D3DRS_ZENABLE, PresentParametersValue.auto_depth_stencil ? 1 : 0);
    SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, PresentParametersValue.multisample != 0 ? 1 : 0);
    BuildWorldMatrix();
    return 0;
}

// 1 when the reset worked or there is no device to reset, 0 otherwise. A lost device is kept for
// the next render to recover; another failure releases everything.
s32 ResetDevice() {
    if (!HasPresenterObject() || !HasDevice()) return 1;
    s32 r = ResetPresenterDevice(PresentParametersValue);
    if (r == D3DERR_DEVICELOST) {
        DeviceLost = 1;
        return 0;
    }
    if (r != D3D_OK) {
        ReleaseDirect3D();
        return 0;
    }
    RestoreDeviceState();
    return 1;
}

void ReleaseDirect3D() {
    // Textures go first, while the presenter object they were made through still exists.
    ReleaseTiles();
    ReleasePresenterObject();
    DeviceLost = 0;
    // Without a device the settings screen must not offer the virtual full screen.
    Direct3DActive = 0;
}

// Starts from identity, so leaving mode 2 drops the old scale. In mode 2 DisplayScale is updated
// too, keeping it equal to the drawn scale.
void BuildWorldMatrix() {
    WorldMatrix = Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    if (ScreenMode != 2) return;
    float s = ComputeFullScreenScale();
    DisplayScale = s;
    WorldMatrix.m[0][0] = s;
    WorldMatrix.m[1][1] = s;
}

s32 UploadFrameToTextures(platform::Hwnd hwnd, const Image* image, const Rect* rect) {
    // Slot 0 is filled first, so it stands for the whole grid. 0 is returned only here; a picture
    // that isn't 24-bit is skipped with 1.
    if (TileTable[0] < 0) return 0;
    if (image == nullptr || image->bits == nullptr || image->bytesPerPixel != 3) return 1;
    for (s32 i = 0; i < kTileSlots; ++i) {
        if (TileTable[i] < 0) continue;
        UploadTile(i, TileRect(i), *image, rect);
    }
    Rect whole{0, 0, kCanvasWidth, kCanvasHeight};
    NoteTextureUpload(hwnd, rect != nullptr ? Cut(*rect, whole) : whole);
    return 1;
}

// True means the frame is dealt with, even if nothing was drawn because the device is still lost;
// false means drawing failed or there is no device.
bool RenderVirtualFullScreen() {
    if (!HasPresenterObject() || !HasDevice()) return false;
    if (DeviceLost != 0) {
        // The pause keeps repeated paints from spinning while the device is away.
        platform::SleepFor(100);
        s32 level = TestCooperativeLevel();
        if (level == D3DERR_DEVICELOST) return true;
        if (level == D3DERR_DEVICENOTRESET) {
            s32 r = ResetPresenterDevice(PresentParametersValue);
            // DeviceLost stays set on these early returns, so the next call tests the device
            // again.
            if (r != D3D_OK) return r == D3DERR_DEVICELOST;
            RestoreDeviceState();
        } else if (level != D3D_OK) {
            return false;
        }
        DeviceLost = 0;
    }
    s32 r = DrawTiles();
    if (r == D3DERR_DEVICELOST) {
        DeviceLost = 1;
        return true;
    }
    return r == D3D_OK;
}

// A lost device still counts as available, since it can come back.
s32 IsDirect3DUnavailable() { return !HasPresenterObject() || !HasDevice() ? 1 : 0; }

Size GetTileSize() { return TileSize; }

void ResetPresenterState() {
    // The ids are forgotten here without a ReleaseTexture call for each, unlike in ReleaseTiles.
    for (s32& t : TileTable) t = -1;
    TileSize = Size{};
    DeviceLost = 0;
    WorldMatrix = Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    PresentParametersValue = PresentParameters{};
    g_upload_running = false;
    ResetPresenter();
}

}  // namespace velmora
