// Copies of the most recently decoded pictures, keyed by archive kind and
// number, so that showing a picture again skips the archive and the decoder.
// The copies live on pool buffers and give them back when the pool needs
// room.
#pragma once
#include "base/types.h"
#include "graphics/image.h"

namespace velmora {

// Archive kinds of the cache keys.
constexpr s32 kCacheEmpty = 0;
constexpr s32 kCachePartPicture = 1;  // pall archives
constexpr s32 kCacheCgPicture = 2;    // gall archives

struct ImageCacheEntry {
    s32 kind = kCacheEmpty;
    s32 number = 0;
    Image image;  // no pixels: the entry is empty
};

constexpr s32 kImageCacheEntries = 64;
// Entry 0 is the most recently used.
extern ImageCacheEntry ImageCache[kImageCacheEntries];

// Stores a copy at the front when there is room for it, or when a cached
// picture of fitting size can make room; otherwise nothing is cached.
void CacheImage(s32 kind, s32 number, const Image& image);
// On a hit the entry moves to the front and the picture goes to the record,
// copied when memory allows, else handed over (the entry then leaves the
// cache). 1 on a hit.
s32 LookupCachedImage(s32 kind, s32 number, Image* image);
// Releases every cached picture (engine shutdown).
void ClearImageCache();

// For the pool: evicts the least recently used picture whose buffer serves a
// request of `bytes`. 1 when one went.
s32 EvictCachedImageForSize(u64 bytes);

}  // namespace velmora
