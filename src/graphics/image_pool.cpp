#include "graphics/image_pool.h"

#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "graphics/alpha_runs.h"
#include "graphics/image_cache.h"

namespace velmora {

ImagePoolEntry ImagePool[kImagePoolEntries];

namespace {

u32 g_last_ticket = 0;

u32 NextTicket() {
    if (++g_last_ticket == 0) g_last_ticket = 1;
    return g_last_ticket;
}

struct SizeRequest {
    bool fits = false;  // false: too large to be an image here
    s32 width = 0;
    s32 height = 0;
    s32 bytesPerPixel = 0;
    s64 bytes = 0;
};

s64 Abs(s32 v) { return v < 0 ? -s64{v} : s64{v}; }

// The request with the signs dropped and its size in 64 bits, so that
// neither the absolute value of INT_MIN nor the product can wrap.
SizeRequest Measure(s32 width, s32 height, s32 bytesPerPixel) {
    SizeRequest r;
    const s64 w = Abs(width), h = Abs(height), b = Abs(bytesPerPixel);
    const s64 stride = ImageStride(w, b);
    r.bytes = h * stride;
    r.fits = w <= kMaxImageBytes && h <= kMaxImageBytes && b <= kMaxImageBytes && stride <= kMaxImageBytes &&
             r.bytes <= kMaxImageBytes;
    r.width = static_cast<s32>(w);
    r.height = static_cast<s32>(h);
    r.bytesPerPixel = static_cast<s32>(b);
    return r;
}

// The free buffer of smallest capacity inside the window; the lowest index
// on a tie; -1 for none.
s32 FindBestFit(u64 bytes) {
    s32 best = -1;
    for (s32 i = 0; i < kImagePoolEntries && ImagePool[i].bits; ++i) {
        const ImagePoolEntry& e = ImagePool[i];
        if (e.inUse || !InSizeWindow(e.capacity, bytes)) continue;
        if (best < 0 || e.capacity < ImagePool[best].capacity) best = i;
    }
    return best;
}

s32 FirstUnusedEntry() {
    for (s32 i = 0; i < kImagePoolEntries; ++i)
        if (!ImagePool[i].bits) return i;
    return -1;
}

// Makes the buffer of a new entry; -1 when the heap refuses (the allocator
// shows the fatal message with the byte count).
s32 AddBuffer(s32 index, u64 bytes) {
    void* block = GrowBuffer(MainWindow, nullptr, static_cast<size_t>(bytes));
    if (!block) return -1;
    ImagePool[index] = ImagePoolEntry{};
    ImagePool[index].bits = static_cast<u8*>(block);
    ImagePool[index].capacity = bytes;
    return index;
}

ImagePoolEntry* EntryOf(const u8* bits) {
    if (!bits) return nullptr;
    for (ImagePoolEntry& e : ImagePool) {
        if (!e.bits) break;
        if (e.bits == bits) return &e;
    }
    return nullptr;
}

}  // namespace

s32 CreateImage(Image* image, s32 width, s32 height, s32 bytesPerPixel) {
    const SizeRequest req = Measure(width, height, bytesPerPixel);
    ReleaseImage(image);
    *image = Image{};
    if (!req.fits) {
        char detail[64];
        FormatText(detail, "%lld Byte", static_cast<long long>(req.bytes));
        FatalError(MainWindow, kFatalMemory, detail);
        return 0;
    }
    const u64 bytes = static_cast<u64>(req.bytes);
    s32 index = FindBestFit(bytes);
    while (index < 0 && EvictCachedImageForSize(bytes)) index = FindBestFit(bytes);
    if (index < 0) {
        index = FirstUnusedEntry();
        if (index < 0) {
            FatalError(MainWindow, kFatalMemory, "dibmaneger");
            return 0;
        }
        if (AddBuffer(index, bytes) < 0) return 0;
    }
    ImagePoolEntry& e = ImagePool[index];
    e.inUse = 1;
    e.width = req.width;
    e.height = req.height;
    e.bytesPerPixel = req.bytesPerPixel;
    e.ticket = NextTicket();
    *image = Image{e.bits, e.width, e.height, e.bytesPerPixel, e.ticket};
    return 1;
}

s32 ReleaseImage(Image* image) {
    ImagePoolEntry* e = EntryOf(image->bits);
    if (!e || !e->inUse || e->ticket != image->poolTicket) return 0;
    ForgetImageRuns(*image);
    e->inUse = 0;
    e->width = e->height = e->bytesPerPixel = 0;
    e->ticket = 0;
    *image = Image{};
    return 1;
}

s32 CanCreateImage(s32 width, s32 height, s32 bytesPerPixel) {
    const SizeRequest req = Measure(width, height, bytesPerPixel);
    if (!req.fits) return 0;
    const u64 bytes = static_cast<u64>(req.bytes);
    if (FindBestFit(bytes) >= 0) return 1;
    if (bytes + ImagePoolSize() >= kImagePoolCacheLimit) return 0;
    // A full table only means the picture is not cached; it must not stop
    // the game the way a plain CreateImage would.
    const s32 index = FirstUnusedEntry();
    if (index < 0) return 0;
    return AddBuffer(index, bytes) >= 0 ? 1 : 0;
}

void FreeAllImages() {
    for (ImagePoolEntry& e : ImagePool) {
        if (e.bits) FreeMem(MainWindow, e.bits);
        e = ImagePoolEntry{};
    }
}

u64 ImagePoolSize() {
    u64 total = 0;
    for (const ImagePoolEntry& e : ImagePool) {
        if (!e.bits) break;
        total += e.capacity;
    }
    return total;
}

u64 ImageBufferCapacity(const u8* bits) {
    const ImagePoolEntry* e = EntryOf(bits);
    return e ? e->capacity : 0;
}

}  // namespace velmora
