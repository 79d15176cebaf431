/*
 * Keeps copies of pictures in a fixed table ordered by recency: a hit or a new copy goes to index
 * 0, and room is made from the highest index down. The order is held by shifting entries, so an
 * index may be stale after a call that can evict, including CreateImage, which calls back here
 * when no free buffer fits. A stored record owns its pool buffer until that is released or handed
 * to a caller.
 */
#include "graphics/image_cache.h"

#include "graphics/blit.h"
#include "graphics/image_pool.h"

namespace velmora {

ImageCacheEntry ImageCache[kImageCacheEntries];

namespace {

// The buffer of a hit being copied out; its own copy's allocation must not
// evict it.
const u8* g_pinned = nullptr;

// Entries before index keep their places, so a hit pinned at index 0 stays there while others go.
void Evict(s32 index) {
    if (ImageCache[index].image.bits) ReleaseImage(&ImageCache[index].image);
    for (s32 i = index; i + 1 < kImageCacheEntries; ++i) ImageCache[i] = ImageCache[i + 1];
    ImageCache[kImageCacheEntries - 1] = ImageCacheEntry{};
}

void MoveToFront(s32 index) {
    const ImageCacheEntry entry = ImageCache[index];
    for (s32 i = index; i > 0; --i) ImageCache[i] = ImageCache[i - 1];
    ImageCache[0] = entry;
}

u64 ByteSize(const Image& image) { return static_cast<u64>(ImageByteSize(image)); }

s32 CopyWhole(const Image& from, Image* to) {
    if (!CreateImage(to, from.width, from.height, from.bytesPerPixel)) return 0;
    if (!Blit(*to, {0, 0}, from, {0, 0, from.width, from.height}, BlendMode::Copy)) {
        ReleaseImage(to);
        return 0;
    }
    return 1;
}

}  // namespace

s32 EvictCachedImageForSize(u64 bytes) {
    for (s32 i = kImageCacheEntries - 1; i >= 0; --i) {
        const Image& image = ImageCache[i].image;
        if (!image.bits || image.bits == g_pinned) continue;
        if (InSizeWindow(ImageBufferCapacity(image.bits), bytes)) {
            Evict(i);
            return 1;
        }
    }
    return 0;
}

void CacheImage(s32 kind, s32 number, const Image& image) {
    if (!image.bits) return;
    // CanCreateImage may add a free buffer to the pool, which CreateImage then picks up for the
    // copy; evicting leaves a free one in the same way.
    const bool admitted = CanCreateImage(image.width, image.height, image.bytesPerPixel) ||
                          EvictCachedImageForSize(ByteSize(image));
    if (!admitted) return;
    if (ImageCache[kImageCacheEntries - 1].image.bits) Evict(kImageCacheEntries - 1);
    for (s32 i = kImageCacheEntries - 1; i > 0; --i) ImageCache[i] = ImageCache[i - 1];
    ImageCache[0] = ImageCacheEntry{};
    Image copy;
    if (!CopyWhole(image, &copy)) return;
    ImageCache[0] = ImageCacheEntry{kind, number, copy};
}

s32 LookupCachedImage(s32 kind, s32 number, Image* image) {
    s32 found = -1;
    for (s32 i = 0; i < kImageCacheEntries; ++i) {
        if (ImageCache[i].kind == kind && ImageCache[i].number == number) {
            found = i;
            break;
        }
    }
    // An empty entry has kind 0 and number 0, so a lookup with those values can match one; the
    // pixel test turns that into a miss.
    if (found < 0 || !ImageCache[found].image.bits) return 0;
    MoveToFront(found);
    const Image cached = ImageCache[0].image;
    const u64 size = ByteSize(cached);
    // CreateImage releases the caller's old buffer first, so that buffer counts as room when its
    // picture's size suits.
    const bool roomy = (image->bits && InSizeWindow(ByteSize(*image), size)) ||
                       CanCreateImage(cached.width, cached.height, cached.bytesPerPixel);
    if (roomy) {
        g_pinned = cached.bits;
        const s32 copied = CopyWhole(cached, image);
        g_pinned = nullptr;
        if (copied) return 1;
    }
    // Memory is short: the cached picture itself changes hands.
    ReleaseImage(image);
    *image = ImageCache[0].image;
    // Cleared first, or Evict would return to the pool the buffer the caller now holds.
    ImageCache[0].image = Image{};
    Evict(0);
    return 1;
}

void ClearImageCache() {
    for (ImageCacheEntry& entry : ImageCache) {
        if (entry.image.bits) ReleaseImage(&entry.image);
        entry = ImageCacheEntry{};
    }
    g_pinned = nullptr;
}

}  // namespace velmora
