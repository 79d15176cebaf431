/*
 * Keeps the state of a single Direct3D-style device and its textures, and hands finished draw
 * lists to the backend. The order is object, device, then textures, sprite and Present; most calls
 * made without a device fail. Texels live here, and each texture gathers a changed rectangle that
 * UnlockTexture grows and a successful Present clears. Once the device is lost, Present keeps
 * failing until ResetPresenterDevice succeeds. RenderDrawListToWindow stands apart: it composes a
 * draw list in software from its arguments alone.
 */
#include "platform/presenter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/windows.h"

namespace velmora::platform {

namespace {

// `object`, `device` and `sprite` only say whether each has been created. Each light is stored
// with its enabled flag.
struct DeviceRecord {
    bool object = false;
    bool device = false;
    bool sprite = false;
    bool lost = false;
    Hwnd window = kNoWindow;
    DeviceType type = DeviceType::Hal;
    PresentParameters params;
    Rect viewport;
    std::map<u32, u32> render_states;
    std::map<u32, std::pair<Light, bool>> lights;
    Material material;
};

DeviceRecord g_device;
std::vector<PresenterTexture> g_textures;
// How often each texture was locked, parallel to g_textures: both are indexed by texture id and
// must grow and be cleared together.
std::vector<u64> g_locks;
u64 g_presents = 0;

// Lets the backend make a given call fail. Without a backend nothing fails here.
bool Fails(PresenterCall call) { return HasBackend() && CurrentBackend().PresenterCallFails(call); }

Rect Whole(const PresenterTexture& t) { return Rect{0, 0, t.width, t.height}; }

// The smallest rectangle around both. An empty `a` is ignored, but `b` must not be empty, which
// UnlockTexture checks first. {0,0,4,4} and {10,2,12,3} give {0,0,12,4}.
Rect Bounds(const Rect& a, const Rect& b) {
    if (a.left >= a.right || a.top >= a.bottom) return b;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect BackBufferRect() {
    Rect c;
    if (!GetClientRect(g_device.window, &c)) return Rect{};
    return c;
}

}  // namespace

bool CreatePresenterObject() {
    // The backend check comes first, because the other conditions call into the backend.
    if (!HasBackend() || !CurrentBackend().RendererAvailable() || Fails(PresenterCall::CreateObject)) return false;
    g_device.object = true;
    return true;
}

bool HasPresenterObject() { return g_device.object; }

bool GetDeviceCaps(DeviceType type, DeviceCaps* out) {
    if (!g_device.object) return false;
    return CurrentBackend().RendererCaps(type, out);
}

SurfaceFormat FormatOfDepth(s32 bits_per_pixel) {
    if (bits_per_pixel >= 24) return SurfaceFormat::X8R8G8B8;
    if (bits_per_pixel == 16) return SurfaceFormat::R5G6B5;
    if (bits_per_pixel == 15) return SurfaceFormat::X1R5G5B5;
    return SurfaceFormat::Unknown;
}

bool CheckDeviceType(SurfaceFormat display, SurfaceFormat back_buffer) {
    if (display == SurfaceFormat::X8R8G8B8) return back_buffer == SurfaceFormat::X8R8G8B8;
    // The two 16-bit formats may be mixed freely, while a 32-bit display takes only its own
    // format.
    if (display == SurfaceFormat::R5G6B5 || display == SurfaceFormat::X1R5G5B5)
        return back_buffer == SurfaceFormat::R5G6B5 || back_buffer == SurfaceFormat::X1R5G5B5;
    return false;
}

bool CheckDeviceFormat(SurfaceFormat display, SurfaceFormat candidate) {
    if (display == SurfaceFormat::Unknown) return false;
    return candidate != SurfaceFormat::Unknown;
}

bool CheckDepthStencilMatch(SurfaceFormat target, SurfaceFormat depth) {
    return target != SurfaceFormat::Unknown && depth == SurfaceFormat::D24S8;
}

// The record is written only after every check has passed, so a failed call leaves an earlier
// device as it was. Render states, lights and textures are not cleared here; ReleaseDevice does
// that.
s32 CreateDevice(Hwnd hwnd, DeviceType type, const PresentParameters& params) {
    if (!g_device.object || !IsWindow(hwnd)) return D3DERR_INVALIDCALL;
    DeviceCaps caps;
    if (!CurrentBackend().RendererCaps(type, &caps)) return D3DERR_NOTAVAILABLE;
    if (Fails(PresenterCall::CreateDevice)) return D3DERR_NOTAVAILABLE;
    g_device.device = true;
    g_device.lost = false;
    g_device.window = hwnd;
    g_device.type = type;
    g_device.params = params;
    g_device.viewport = BackBufferRect();
    return D3D_OK;
}

bool HasDevice() { return g_device.device; }
Hwnd DeviceWindow() { return g_device.window; }

// Values are only stored for GetRenderState, which gives 0 for a state never set.
// RenderDrawListToWindow does not look at them.
s32 SetRenderState(u32 state, u32 value) {
    if (!g_device.device) return D3DERR_INVALIDCALL;
    g_device.render_states[state] = value;
    return D3D_OK;
}

u32 GetRenderState(u32 state) {
    auto it = g_device.render_states.find(state);
    return it != g_device.render_states.end() ? it->second : 0;
}

s32 SetLight(u32 index, const Light& light) {
    if (!g_device.device) return D3DERR_INVALIDCALL;
    // The index creates a missing entry with its flag false, so a new light stays off until
    // LightEnable. Setting it again keeps the flag.
    g_device.lights[index].first = light;
    return D3D_OK;
}

s32 LightEnable(u32 index, bool enable) {
    if (!g_device.device) return D3DERR_INVALIDCALL;
    g_device.lights[index].second = enable;
    return D3D_OK;
}

s32 SetMaterial(const Material& material) {
    if (!g_device.device) return D3DERR_INVALIDCALL;
    g_device.material = material;
    return D3D_OK;
}

bool GetLight(u32 index, Light* out, bool* enabled) {
    auto it = g_device.lights.find(index);
    if (it == g_device.lights.end()) return false;
    *out = it->second.first;
    *enabled = it->second.second;
    return true;
}

Material GetMaterial() { return g_device.material; }

s32 SetViewport(const Rect& viewport) {
    if (!g_device.device || Fails(PresenterCall::SetViewport)) return D3DERR_INVALIDCALL;
    g_device.viewport = viewport;
    return D3D_OK;
}

Rect GetViewport() { return g_device.viewport; }

// Returns the texture id, or -1 on failure rather than an error code. New texels are opaque black,
// and the whole texture counts as changed so that the next Present covers it.
s32 CreateTexture(s32 width, s32 height) {
    if (!g_device.device || width <= 0 || height <= 0 || Fails(PresenterCall::CreateTexture)) return -1;
    PresenterTexture t;
    t.alive = true;
    t.width = width;
    t.height = height;
    t.texels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    t.changed = Whole(t);
    // Takes the first released slot before growing the list, and the lock count of that slot
    // starts again at 0.
    for (size_t i = 0; i < g_textures.size(); ++i) {
        if (!g_textures[i].alive) {
            g_textures[i] = std::move(t);
            g_locks[i] = 0;
            return static_cast<s32>(i);
        }
    }
    g_textures.push_back(std::move(t));
    g_locks.push_back(0);
    return static_cast<s32>(g_textures.size() - 1);
}

void ReleaseTexture(s32 id) {
    if (id < 0 || static_cast<size_t>(id) >= g_textures.size()) return;
    // The slot is emptied, not erased, because erasing it would shift the ids of all later
    // textures.
    g_textures[static_cast<size_t>(id)] = PresenterTexture{};
}

bool LockTexture(s32 id, LockedRect* out) {
    if (id < 0 || static_cast<size_t>(id) >= g_textures.size() || !g_textures[static_cast<size_t>(id)].alive) return false;
    if (Fails(PresenterCall::LockTexture)) return false;
    PresenterTexture& t = g_textures[static_cast<size_t>(id)];
    // A running total of successful locks. UnlockTexture does not lower it.
    ++g_locks[static_cast<size_t>(id)];
    out->bits = t.texels.data();
    // The pitch is in bytes, four per texel: a width of 100 gives 400.
    out->pitch = t.width * 4;
    return true;
}

void UnlockTexture(s32 id, const Rect* changed) {
    if (id < 0 || static_cast<size_t>(id) >= g_textures.size()) return;
    PresenterTexture& t = g_textures[static_cast<size_t>(id)];
    // Null means the whole texture. Otherwise the rectangle is clipped to the texture, and one
    // that ends up empty adds nothing. Several unlocks between two presents merge into one
    // rectangle.
    Rect r = Whole(t);
    if (changed != nullptr)
        r = Rect{std::max(changed->left, 0), std::max(changed->top, 0), std::min(changed->right, t.width),
                 std::min(changed->bottom, t.height)};
    if (r.left < r.right && r.top < r.bottom) t.changed = Bounds(t.changed, r);
}

const std::vector<PresenterTexture>& PresenterTextures() { return g_textures; }

u64 TextureLocks(s32 id) {
    return id >= 0 && static_cast<size_t>(id) < g_locks.size() ? g_locks[static_cast<size_t>(id)] : 0;
}

s32 CreateSprite() {
    if (!g_device.device || Fails(PresenterCall::CreateSprite)) return D3DERR_INVALIDCALL;
    g_device.sprite = true;
    return D3D_OK;
}

bool HasSprite() { return g_device.sprite; }
void ReleaseSprite() { g_device.sprite = false; }

s32 Present(const DrawList& list) {
    if (!g_device.device) return D3DERR_INVALIDCALL;
    if (g_device.lost) return D3DERR_DEVICELOST;
    s32 r = CurrentBackend().PresentDrawList(g_device.window, list, g_textures);
    if (r == D3DERR_DEVICELOST) {
        g_device.lost = true;
        return r;
    }
    if (r == D3D_OK) {
        // Cleared only on success, so after a failed present the changes are still marked for the
        // next one.
        for (PresenterTexture& t : g_textures) t.changed = Rect{};
        ++g_presents;
    }
    return r;
}

// Tells a caller when to reset: D3DERR_DEVICELOST means wait, D3DERR_DEVICENOTRESET means the
// backend is back and ResetPresenterDevice may be tried.
s32 TestCooperativeLevel() {
    if (!g_device.device) return D3DERR_INVALIDCALL;
    if (!g_device.lost) return D3D_OK;
    return CurrentBackend().RendererState() == D3DERR_DEVICELOST ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
}

s32 ResetPresenterDevice(const PresentParameters& params) {
    if (!g_device.device) return D3DERR_INVALIDCALL;
    if (CurrentBackend().RendererState() == D3DERR_DEVICELOST) {
        g_device.lost = true;
        return D3DERR_DEVICELOST;
    }
    // If either step fails, parameters, viewport, textures and the lost flag keep their values, so
    // the caller can try again.
    if (Fails(PresenterCall::Reset) || !CurrentBackend().RendererReset(g_device.window)) return D3DERR_INVALIDCALL;
    g_device.params = params;
    g_device.lost = false;
    g_device.viewport = BackBufferRect();
    // The renderer starts empty: every texture is taken up again from the
    // kept texels.
    for (PresenterTexture& t : g_textures) t.changed = t.alive ? Whole(t) : Rect{};
    return D3D_OK;
}

void NoteDeviceLost() {
    if (g_device.device) g_device.lost = true;
}

void ReleaseDevice() {
    // The backend is told first, while the window is still recorded. A second call finds no device
    // and does not tell it again.
    if (g_device.device && HasBackend()) CurrentBackend().RendererReleased(g_device.window);
    g_textures.clear();
    g_locks.clear();
    g_device.sprite = false;
    g_device.device = false;
    g_device.lost = false;
    g_device.window = kNoWindow;
    g_device.render_states.clear();
    g_device.lights.clear();
    g_device.material = Material{};
}

void ReleasePresenterObject() {
    // The device goes before the object it was made from.
    ReleaseDevice();
    g_device.object = false;
}

s32 RenderDrawListToWindow(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures) {
    Rect client;
    if (!GetClientRect(hwnd, &client)) return D3DERR_INVALIDCALL;
    const s32 w = client.right, h = client.bottom;
    // A window without client area has nothing to show, which counts as success.
    if (w <= 0 || h <= 0) return D3D_OK;
    std::vector<u32> frame(static_cast<size_t>(w) * static_cast<size_t>(h), list.clear_colour);
    const double s = list.scale > 0 ? list.scale : 1.0;
    // Items are painted in list order, so later ones cover earlier ones. Those with an unknown or
    // released texture, or an empty source, are skipped.
    for (const DrawItem& item : list.items) {
        if (item.texture < 0 || static_cast<size_t>(item.texture) >= textures.size()) continue;
        const PresenterTexture& t = textures[static_cast<size_t>(item.texture)];
        if (!t.alive) continue;
        const Rect src{std::max(item.source.left, 0), std::max(item.source.top, 0), std::min(item.source.right, t.width),
                       std::min(item.source.bottom, t.height)};
        if (src.left >= src.right || src.top >= src.bottom) continue;
        // The quad's corners on the target; a pixel is covered when its centre
        // lies inside, and takes the texel under that centre.
        const double x0 = item.x * s, y0 = item.y * s;
        const double x1 = x0 + (src.right - src.left) * s, y1 = y0 + (src.bottom - src.top) * s;
        // Example: x = 1, scale 1.5 and a source 2 wide give x0 = 1.5 and x1 = 4.5, so pixels 1 to
        // 3 are covered, with texels 0, 0 and 1. A quad starting at 4.5 begins at pixel 4, so
        // neighbours neither overlap nor leave a gap.
        const s32 px0 = std::max(0, static_cast<s32>(std::ceil(x0 - 0.5)));
        const s32 py0 = std::max(0, static_cast<s32>(std::ceil(y0 - 0.5)));
        const s32 px1 = std::min(w, static_cast<s32>(std::ceil(x1 - 0.5)));
        const s32 py1 = std::min(h, static_cast<s32>(std::ceil(y1 - 0.5)));
        for (s32 py = py0; py < py1; ++py) {
            s32 ty = src.top + static_cast<s32>((py + 0.5 - y0) / s);
            // Rounding in the division could land one past the last row; the column below is held
            // back in the same way.
            ty = std::min(ty, src.bottom - 1);
            u32* row = frame.data() + static_cast<size_t>(py) * static_cast<size_t>(w);
            const u32* texels = t.texels.data() + static_cast<size_t>(ty) * static_cast<size_t>(t.width);
            for (s32 px = px0; px < px1; ++px) {
                s32 tx = src.left + static_cast<s32>((px + 0.5 - x0) / s);
                // Alpha is forced to opaque, so texels replace what lies beneath and are never
                // blended.
                row[px] = texels[std::min(tx, src.right - 1)] | 0xFF000000u;
            }
        }
    }
    ShowFrameInWindow(hwnd, frame.data(), w, h);
    return D3D_OK;
}

u64 PresentCount() { return g_presents; }

// Clears the record without calling the backend, unlike ReleaseDevice, and also sets the present
// count to 0, which releasing a device does not.
void ResetPresenter() {
    g_device = DeviceRecord{};
    g_textures.clear();
    g_locks.clear();
    g_presents = 0;
}

}  // namespace velmora::platform
