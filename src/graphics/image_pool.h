// The pool of pixel buffers behind every image. Buffers are made on demand,
// handed to the next image of a fitting size once free, and freed only at
// shutdown, so that steady scene changes allocate nothing.
#pragma once
#include "base/types.h"
#include "graphics/image.h"

namespace velmora {

struct ImagePoolEntry {
    s32 inUse = 0;
    u8* bits = nullptr;  // null: never used (entries with buffers form a prefix)
    s32 width = 0;       // the image last created on the buffer; 0 when free
    s32 height = 0;
    s32 bytesPerPixel = 0;
    u64 capacity = 0;  // the bytes asked for when the buffer was made
    u32 ticket = 0;    // the hand-out now holding it; 0 when free
};

constexpr s32 kImagePoolEntries = 256;
// The pool may grow past this only for plain images, never for the cache.
constexpr u64 kImagePoolCacheLimit = 20971520;
// No image is larger than this; bigger (or wrapped) sizes are refused.
constexpr s64 kMaxImageBytes = s64{1} << 28;

extern ImagePoolEntry ImagePool[kImagePoolEntries];

// Gives the record a buffer for a width x height picture (signs are
// dropped); whatever the record held is released first. The buffer's old
// contents stay. 0 when no buffer can be had (the fatal message is shown).
s32 CreateImage(Image* image, s32 width, s32 height, s32 bytesPerPixel);
// Gives the record's buffer back to the pool, drops its run list and zeroes
// the record; 0 (changing nothing) for a record that does not hold the
// buffer: not a pool buffer, or a stale copy of one handed out again since.
s32 ReleaseImage(Image* image);
// 1 when CreateImage could proceed without evicting a cached picture: a free
// buffer fits, or a new one keeps the pool under the cache limit (it is
// then made now, as a free entry).
s32 CanCreateImage(s32 width, s32 height, s32 bytesPerPixel);
// Frees every buffer (engine shutdown).
void FreeAllImages();

// Size window of a request of n bytes: the capacities a buffer may have to
// serve it, [n, max(15n/10, n + 500000)).
constexpr bool InSizeWindow(u64 capacity, u64 n) {
    const u64 wide = n * 15 / 10;
    const u64 end = wide > n + 500000 ? wide : n + 500000;
    return capacity >= n && capacity < end;
}
// The sum of the capacities of every buffer, in use or free.
u64 ImagePoolSize();
// The capacity of a pool buffer, 0 for any other pointer.
u64 ImageBufferCapacity(const u8* bits);

}  // namespace velmora
