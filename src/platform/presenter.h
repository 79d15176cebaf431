// The texture presenter: one rendering device over the main window, with
// textures whose texels are kept here (so they survive a reset of the
// device, as managed textures do), render states kept as values, a lost and
// reset cycle, and presents of a draw list. The backend shows a draw list
// with its own renderer; the shared default renders it in software into the
// window's picture.
#pragma once
#include <vector>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

constexpr s32 D3D_OK = 0;
constexpr s32 E_FAIL = static_cast<s32>(0x80004005u);
constexpr s32 D3DERR_NOTAVAILABLE = static_cast<s32>(0x8876086Au);
constexpr s32 D3DERR_INVALIDCALL = static_cast<s32>(0x8876086Cu);
constexpr s32 D3DERR_DEVICELOST = static_cast<s32>(0x88760868u);
constexpr s32 D3DERR_DEVICENOTRESET = static_cast<s32>(0x88760869u);

// Accelerated and software renderers.
enum class DeviceType : u8 { Hal, Ref };

struct DeviceCaps {
    s32 max_streams = 0;
    s32 max_primitive_count = 0;
    s32 max_texture_width = 0;
    s32 max_texture_height = 0;
};

// Surface formats the device speaks of.
enum class SurfaceFormat : u8 { Unknown, X8R8G8B8, A8R8G8B8, X1R5G5B5, R5G6B5, D24S8 };

struct PresentParameters {
    SurfaceFormat back_buffer_format = SurfaceFormat::Unknown;
    s32 back_buffer_count = 0;
    bool discard = false;
    bool windowed = false;
    bool auto_depth_stencil = false;
    s32 multisample = 0;
};

// Calls a test can make fail.
enum class PresenterCall : u8 { CreateObject, CreateDevice, SetViewport, CreateTexture, CreateSprite, LockTexture, Reset };

// One textured quad: `source` of the texture at `x`, `y` (before the
// transform), everything scaled by the list's `scale`.
struct DrawItem {
    s32 texture = -1;
    Rect source;
    float x = 0;
    float y = 0;
};
struct DrawList {
    u32 clear_colour = 0xFF000000u;  // 0xAARRGGBB
    float scale = 1.0f;
    std::vector<DrawItem> items;
};

// A texture's texels, 0xAARRGGBB, rows top-down; `changed` (the bounds of
// what changed) until the backend has taken them up.
struct PresenterTexture {
    bool alive = false;
    s32 width = 0;
    s32 height = 0;
    std::vector<u32> texels;
    Rect changed;  // empty: nothing
};
struct LockedRect {
    u32* bits = nullptr;
    s32 pitch = 0;  // bytes
};

// The device object: false when the machine has no renderer.
bool CreatePresenterObject();
bool HasPresenterObject();
bool GetDeviceCaps(DeviceType type, DeviceCaps* out);
// 32-bit displays offer X8R8G8B8, 16-bit ones R5G6B5 and X1R5G5B5.
bool CheckDeviceType(SurfaceFormat display, SurfaceFormat back_buffer);
bool CheckDeviceFormat(SurfaceFormat display, SurfaceFormat candidate);
bool CheckDepthStencilMatch(SurfaceFormat target, SurfaceFormat depth);
SurfaceFormat FormatOfDepth(s32 bits_per_pixel);

s32 CreateDevice(Hwnd hwnd, DeviceType type, const PresentParameters& params);
bool HasDevice();
Hwnd DeviceWindow();
s32 SetRenderState(u32 state, u32 value);
u32 GetRenderState(u32 state);
s32 SetViewport(const Rect& viewport);
Rect GetViewport();

// The fixed-function lighting: kept as values, nothing drawn is lit.
struct Light {
    u32 diffuse = 0;  // 0xAARRGGBB
    u32 ambient = 0;
    float direction[3] = {0, 0, 0};
};
struct Material {
    u32 diffuse = 0;
    u32 ambient = 0;
};
s32 SetLight(u32 index, const Light& light);
s32 LightEnable(u32 index, bool enable);
s32 SetMaterial(const Material& material);
bool GetLight(u32 index, Light* out, bool* enabled);
Material GetMaterial();

// Returns the texture's id, or -1.
s32 CreateTexture(s32 width, s32 height);
void ReleaseTexture(s32 id);
// Every texel of a texture keeps its content across a lock.
bool LockTexture(s32 id, LockedRect* out);
// `changed`: the texels written (null: all of them).
void UnlockTexture(s32 id, const Rect* changed = nullptr);
const std::vector<PresenterTexture>& PresenterTextures();
// Counts locks, for tests.
u64 TextureLocks(s32 id);

s32 CreateSprite();
bool HasSprite();
void ReleaseSprite();

// Draws the list and shows it. D3DERR_DEVICELOST while the device is lost.
s32 Present(const DrawList& list);
s32 TestCooperativeLevel();
// Rebuilds the device from the kept texels; the viewport becomes the back buffer.
s32 ResetPresenterDevice(const PresentParameters& params);
// The backend reports that its renderer lost its device.
void NoteDeviceLost();
// Releases the device (textures and sprite with it) and the object.
void ReleaseDevice();
void ReleasePresenterObject();

// The software rendering of a draw list into the window's picture.
s32 RenderDrawListToWindow(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures);

// Presents shown, for tests.
u64 PresentCount();
void ResetPresenter();

}  // namespace velmora::platform
