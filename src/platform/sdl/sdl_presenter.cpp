/*
 * Draws the engine's device frames through the SDL renderer of a native window. PresentDrawList
 * brings the window's tiles, one SDL texture for each engine texture slot, up to date, stores the
 * draw list and calls Present. DrawPresented paints from that stored list, so a frame can be
 * repainted without a new one from the engine. Rectangles noted by NoteDrawnOverFrame are then
 * copied from the canvas on top, until the next PresentDrawList empties their list.
 */
#include <algorithm>

#include "platform/sdl/sdl_backend.h"

namespace velmora::platform {

SdlBackend::Native* SdlBackend::MainNative() {
    for (auto& [hwnd, native] : natives_) {
        if (native.renderer != nullptr) return &native;
    }
    return nullptr;
}

bool SdlBackend::RendererAvailable() { return MainNative() != nullptr; }

bool SdlBackend::RendererCaps(DeviceType type, DeviceCaps* out) {
    Native* n = MainNative();
    SDL_RendererInfo info;
    if (n == nullptr || SDL_GetRendererInfo(n->renderer, &info) != 0) return false;
    // The accelerated device type needs an accelerated renderer; the
    // software one serves as the reference device.
    if (type == DeviceType::Hal && (info.flags & SDL_RENDERER_ACCELERATED) == 0) return false;
    out->max_streams = 1;
    out->max_primitive_count = 0xFFFFF;
    // SDL reports 0 when the renderer names no limit, and the fixed size stands in for it.
    out->max_texture_width = info.max_texture_width > 0 ? info.max_texture_width : 16384;
    out->max_texture_height = info.max_texture_height > 0 ? info.max_texture_height : 16384;
    return true;
}

void SdlBackend::DestroyTiles(Native& n) {
    for (SDL_Texture* t : n.tiles) {
        if (t != nullptr) SDL_DestroyTexture(t);
    }
    n.tiles.clear();
}

s32 SdlBackend::PresentDrawList(Hwnd hwnd, const DrawList& list, const std::vector<PresenterTexture>& textures) {
    Native* n = Find(hwnd);
    if (n == nullptr || n->renderer == nullptr) return D3DERR_INVALIDCALL;
    // The flag is used up by one present: that call reports the loss without uploading or drawing,
    // and the next one goes ahead.
    if (device_reset_) {
        device_reset_ = false;
        return D3DERR_DEVICELOST;
    }
    // Tiles share their index with the engine's textures, and DrawItem::texture uses the same
    // number, so a dead texture leaves an empty slot instead of moving the others.
    if (n->tiles.size() < textures.size()) n->tiles.resize(textures.size(), nullptr);
    for (size_t i = 0; i < textures.size(); ++i) {
        const PresenterTexture& t = textures[i];
        SDL_Texture*& tile = n->tiles[i];
        int w = 0, h = 0;
        if (tile != nullptr) SDL_QueryTexture(tile, nullptr, nullptr, &w, &h);
        // An SDL texture cannot be resized, so a new size also means a new tile, which then counts
        // as fresh.
        if (tile != nullptr && (!t.alive || w != t.width || h != t.height)) {
            SDL_DestroyTexture(tile);
            tile = nullptr;
        }
        if (!t.alive) continue;
        bool fresh = tile == nullptr;
        if (fresh)
            tile = SDL_CreateTexture(n->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, t.width, t.height);
        if (tile == nullptr) return D3DERR_INVALIDCALL;
        // Only the changed part goes up; a new texture takes all of it.
        const Rect r = fresh ? Rect{0, 0, t.width, t.height} : t.changed;
        // An empty changed area means the tile already holds the current texels.
        if (r.left >= r.right || r.top >= r.bottom) continue;
        const SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
        // The source is the first changed texel within the full picture, so the pitch stays that
        // of a whole row. With width 256, left 8 and top 2 it starts 2 * 256 + 8 = 520 texels in,
        // and each row is 1024 bytes on.
        const u32* first = t.texels.data() + static_cast<size_t>(r.top) * static_cast<size_t>(t.width) + r.left;
        SDL_UpdateTexture(tile, &area, first, t.width * 4);
    }
    n->list = list;
    n->presenting = true;
    // Whatever was drawn over the previous frame must not cover the new one, so the list is
    // emptied before Present.
    n->over_frame.clear();
    Present(*n);
    return D3D_OK;
}

void SdlBackend::DrawPresented(Native& n) {
    const u32 c = n.list.clear_colour;
    SDL_SetRenderDrawColor(n.renderer, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
    SDL_RenderClear(n.renderer);
    const float s = n.list.scale > 0 ? n.list.scale : 1.0f;
    for (const DrawItem& item : n.list.items) {
        if (item.texture < 0 || static_cast<size_t>(item.texture) >= n.tiles.size()) continue;
        SDL_Texture* tile = n.tiles[static_cast<size_t>(item.texture)];
        if (tile == nullptr) continue;
        SDL_Rect src{item.source.left, item.source.top, item.source.right - item.source.left,
                     item.source.bottom - item.source.top};
        // Only the item is scaled, not the strip above the canvas: at scale 2 and strip 20, an
        // item at y 10 lands at 2 * 10 + 20 = 40.
        SDL_FRect dst{item.x * s, item.y * s + static_cast<float>(n.strip), static_cast<float>(src.w) * s,
                      static_cast<float>(src.h) * s};
        SDL_RenderCopyF(n.renderer, tile, &src, &dst);
    }
    if (n.canvas == nullptr) return;
    // These come last so that they lie over the frame's items; they are in canvas pixels and are
    // not scaled.
    for (const Rect& r : n.over_frame) {
        SDL_Rect src{r.left, r.top, r.right - r.left, r.bottom - r.top};
        SDL_Rect dst{r.left, r.top + n.strip, src.w, src.h};
        SDL_RenderCopy(n.renderer, n.canvas, &src, &dst);
    }
}

void SdlBackend::NoteDrawnOverFrame(Native& n, const Rect& rect) {
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, n.width), std::min(rect.bottom, n.height)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    // Many small draws between two presents make one rectangle.
    if (n.over_frame.size() >= 16) {
        Rect& u = n.over_frame.front();
        // u refers to the front element, which gathers the union while the loop reads the rest.
        // Shrinking a vector does not reallocate it, so u is still valid after the resize. The
        // list therefore holds at most 16 rectangles, and a 17th folds them into one.
        for (const Rect& o : n.over_frame)
            u = Rect{std::min(u.left, o.left), std::min(u.top, o.top), std::max(u.right, o.right), std::max(u.bottom, o.bottom)};
        n.over_frame.resize(1);
        u = Rect{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right), std::max(u.bottom, r.bottom)};
        return;
    }
    n.over_frame.push_back(r);
}

bool SdlBackend::RendererReset(Hwnd hwnd) {
    // The renderer's textures are gone; the next present makes them again
    // from the kept texels.
    if (Native* n = Find(hwnd)) DestroyTiles(*n);
    return true;
}

void SdlBackend::RendererReleased(Hwnd hwnd) {
    if (Native* n = Find(hwnd)) {
        DestroyTiles(*n);
        // Cleared before Present, so that the redraw already sees the window as no longer
        // presenting.
        n->presenting = false;
        Present(*n);
    }
}

}  // namespace velmora::platform
