/*
 * Keeps glyph masks in a fixed array ordered by last use. LookUpGlyph moves a hit to the front and
 * copies its mask into the caller's image; StoreGlyph takes over the last entry and its buffer.
 * Entries own their buffers, and ClearGlyphCache frees them.
 */
#include "text/glyph_cache.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/os_services.h"

namespace velmora {

GlyphCacheEntry GlyphCache[kGlyphCacheEntries];

namespace {

// Mask buffers are at least this large, so that most glyphs fit the buffer
// an entry inherits.
constexpr size_t kMinMaskBuffer = 600;

// Entry `i` to the front, the ones before it one place down.
void MoveToFront(s32 i) {
    const GlyphCacheEntry e = GlyphCache[i];
    // Moved from the back because the ranges overlap. With i = 3, entries 0 to 2 go to 1 to 3;
    // with i = 0 nothing moves.
    std::move_backward(GlyphCache, GlyphCache + i, GlyphCache + i + 1);
    GlyphCache[0] = e;
}

bool SameFace(const char* stored, const char* face) {
    char cut[kGlyphFaceSize];
    // Stored names are cut to this size, so an overlong name matches only when cut the same way.
    CopyText(cut, sizeof cut, face);
    return std::strcmp(stored, cut) == 0;
}

}  // namespace

s32 LookUpGlyph(s32 code, const char* face, const platform::TextMetrics& metrics,
                platform::GlyphMetrics* glyphMetrics, Image* image) {
    if (code == 0) return 0;
    for (s32 i = 0; i < kGlyphCacheEntries; ++i) {
        const GlyphCacheEntry& e = GlyphCache[i];
        if (e.code != code || !(e.metrics == metrics) || !SameFace(e.face, face)) continue;
        MoveToFront(i);
        // After the move, e refers to slot i, which holds a different entry unless i is 0.
        const GlyphCacheEntry& hit = GlyphCache[0];
        *glyphMetrics = hit.glyphMetrics;
        const size_t bytes = static_cast<size_t>(ImageByteSize(hit.mask));
        void* grown = GrowBuffer(MainWindow, image->bits, bytes);
        if (grown == nullptr) return 0;
        image->bits = static_cast<u8*>(grown);
        if (bytes > 0) std::memcpy(image->bits, hit.mask.bits, bytes);
        image->width = hit.mask.width;
        image->height = hit.mask.height;
        image->bytesPerPixel = hit.mask.bytesPerPixel;
        return 1;
    }
    return 0;
}

s32 StoreGlyph(s32 code, const char* face, const platform::TextMetrics& metrics,
               const platform::GlyphMetrics& glyphMetrics, const Image& mask) {
    // The last entry's buffer goes to the new one.
    MoveToFront(kGlyphCacheEntries - 1);
    GlyphCacheEntry& e = GlyphCache[0];
    // If growing the buffer fails, code 0 keeps LookUpGlyph from matching this half-replaced
    // entry.
    e.code = 0;
    const size_t bytes = static_cast<size_t>(ImageByteSize(mask));
    // The capacity is not stored but asked of the allocator, so a smaller mask keeps using the
    // larger buffer.
    if (e.mask.bits == nullptr || malloc_usable_size(e.mask.bits) < bytes) {
        void* grown = GrowBuffer(MainWindow, e.mask.bits, std::max(bytes, kMinMaskBuffer));
        if (grown == nullptr) return 0;
        e.mask.bits = static_cast<u8*>(grown);
    }
    e.code = code;
    e.metrics = metrics;
    CopyText(e.face, sizeof e.face, face);
    e.glyphMetrics = glyphMetrics;
    if (bytes > 0) std::memcpy(e.mask.bits, mask.bits, bytes);
    e.mask.width = mask.width;
    e.mask.height = mask.height;
    e.mask.bytesPerPixel = mask.bytesPerPixel;
    return 1;
}

void ClearGlyphCache() {
    for (GlyphCacheEntry& e : GlyphCache) {
        std::free(e.mask.bits);
        // The freed pointer must go, or StoreGlyph would write through it.
        e = GlyphCacheEntry{};
    }
}

}  // namespace velmora
