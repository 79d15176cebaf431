/*
 * Turns the alpha of an image into a compact list of run codes and keeps up to kAlphaRunSlots such
 * lists for drawing. BuildImageRuns picks a free slot, and a RunEncoder scans the pixels and sends
 * codes through a RunWriter into that slot's buffer. GetImageRuns finds a list again by pixel
 * pointer and shape, and SeekRunRow and SkipToNextRunRow move through it. Changed pixels are not
 * noticed, so the list must be built again or forgotten when they change or their memory is
 * released. The cache is shared and has no lock.
 */
#include "graphics/alpha_runs.h"

#include <cstdlib>

namespace velmora {

AlphaRunSlot AlphaRunCache[kAlphaRunSlots];

namespace {

constexpr size_t kInitialRunBuffer = 16384;
constexpr s32 kLongestRun = 65535;  // what a two-byte length can say

// Appends codes to a growing buffer; a failed growth marks the writer failed.
class RunWriter {
public:
    RunWriter(u8* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    // A buffer left in the slot by an earlier list is written over from its beginning; memory is
    // allocated only when there is none.
    bool Start() {
        if (buffer_) return true;
        buffer_ = static_cast<u8*>(std::malloc(kInitialRunBuffer));
        if (!buffer_) return false;
        capacity_ = kInitialRunBuffer;
        owns_new_ = true;
        return true;
    }

    // Every code is at most three bytes; room is made before each one.
    bool Code(u8 code, s32 a = -1, s32 b = -1) {
        // One byte more than a code needs is kept spare: a buffer of 16384 bytes doubles once
        // 16381 are used. When realloc fails the old block is still valid, so the members are left
        // as they were.
        if (used_ + 3 >= capacity_) {
            u8* grown = static_cast<u8*>(std::realloc(buffer_, capacity_ * 2));
            if (!grown) return false;
            buffer_ = grown;
            capacity_ *= 2;
        }
        buffer_[used_++] = code;
        // A negative operand means absent, while 0 is written, as in a row change that skips no
        // pixels.
        if (a >= 0) buffer_[used_++] = static_cast<u8>(a);
        if (b >= 0) buffer_[used_++] = static_cast<u8>(b);
        return true;
    }

    // After a failure: a buffer this build allocated goes, an old one stays.
    u8* Abandon() {
        // A buffer taken over from the slot may have been moved by an earlier growth, so the
        // caller must store the pointer returned here even though the build failed.
        if (owns_new_) {
            std::free(buffer_);
            buffer_ = nullptr;
            capacity_ = 0;
        }
        return buffer_;
    }

    u8* buffer() const { return buffer_; }
    size_t capacity() const { return capacity_; }

private:
    u8* buffer_;
    size_t capacity_;
    size_t used_ = 0;
    bool owns_new_ = false;
};

class RunEncoder {
public:
    RunEncoder(const Image& image, RunWriter* out) : image_(image), out_(*out) {}

    // Scans from the current position, writes one run and steps past it. Once x reaches the width,
    // RowEnd chooses the next row, so rows without visible pixels get no runs of their own.
    bool Encode() {
        s32 x = 0;
        s32 y = 0;
        while (y < image_.height) {
            if (x >= image_.width) {
                if (!RowEnd(&x, &y)) return false;
                continue;
            }
            const u32 a = Alpha(x, y);
            if (a != 0) {
                const bool opaque = a == 255;
                s32 n = 1;
                while (x + n < image_.width) {
                    const u32 next = Alpha(x + n, y);
                    // An opaque run ends at the first value other than 255, a partial run at the
                    // first 0 or 255.
                    if (opaque ? next != 255 : (next == 0 || next == 255)) break;
                    ++n;
                }
                if (!Run(opaque ? kRunOpaque : kRunPartial, n)) return false;
                x += n;
                continue;
            }
            s32 n = 1;
            while (x + n < image_.width && Alpha(x + n, y) == 0) ++n;
            if (x + n == image_.width) {
                x = image_.width;  // only transparent pixels follow: the row ends here
                continue;
            }
            // The rest of a longer gap is found again on the next pass: 600 clear pixels become
            // 255, 255 and 90.
            if (n > 255) n = 255;
            if (!out_.Code(kRunClear, n)) return false;
            x += n;
        }
        // RowEnd has normally written the end code already; it is added here for an image of
        // height 0, where the loop never runs.
        return ended_ || out_.Code(kRunEnd);
    }

private:
    u32 Alpha(s32 x, s32 y) const {
        const u8* row = ImageRow(image_, y);
        // In a 32-bit pixel the fourth byte is the alpha; in an 8-bit image the pixel itself is.
        return image_.bytesPerPixel == 4 ? row[s64{x} * 4 + 3] : row[x];
    }

    // A run of n pixels, split where a length no longer fits its code.
    bool Run(RunCode shortCode, s32 n) {
        const RunCode longCode = shortCode == kRunOpaque ? kRunOpaqueLong : kRunPartialLong;
        while (n > 0) {
            const s32 part = n > kLongestRun ? kLongestRun : n;
            // A run of 300 becomes the long code with 1 and 44. One of 70000 is split into 65535
            // (255, 255) and 4465 (17, 113).
            const bool ok = part > 255 ? out_.Code(longCode, part >> 8, part & 0xFF) : out_.Code(shortCode, part);
            if (!ok) return false;
            n -= part;
        }
        return true;
    }

    // The row y ended: find the next row with a visible pixel and step there
    // (at most 255 rows per code), or end the list.
    bool RowEnd(s32* x, s32* y) {
        for (s32 k = 1;; ++k) {
            const s32 row = *y + k;
            if (row >= image_.height) {
                *y = image_.height;
                ended_ = true;
                return out_.Code(kRunEnd);
            }
            s32 clear = 0;
            while (clear < image_.width && Alpha(clear, row) == 0) ++clear;
            if (clear == image_.width) continue;  // transparent throughout
            // A wider margin is finished by Encode: 400 clear pixels give a skip of 255, then a
            // clear run of 145.
            const s32 skip = clear > 255 ? 255 : clear;
            // If the next visible row is 300 down, this code goes 255 rows and lands on a
            // transparent row. Encode finds nothing there and calls RowEnd again, which writes the
            // remaining 45.
            const s32 rows = k > 255 ? 255 : k;
            *y += rows;
            *x = skip;
            return out_.Code(kRunNextRow, rows, skip);
        }
    }

    const Image& image_;
    RunWriter& out_;
    bool ended_ = false;
};

bool TakesRuns(const Image& image) {
    return image.bits && (image.bytesPerPixel == 1 || image.bytesPerPixel == 4);
}

// A length of 0 stands for the end code and for unknown values alike, and makes SkipToNextRunRow
// stop.
s32 CodeLength(u8 code) {
    switch (code) {
        case kRunNextRow:
        case kRunOpaqueLong:
        case kRunPartialLong:
            return 3;
        case kRunClear:
        case kRunOpaque:
        case kRunPartial:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

s32 BuildImageRuns(const Image& image) {
    if (!TakesRuns(image) || image.width < 0 || image.height < 0) return 0;
    // Done before the search, so an image never holds two slots and its own old slot can be reused
    // when the others are taken.
    ForgetImageRuns(image);
    for (AlphaRunSlot& slot : AlphaRunCache) {
        if (slot.key) continue;
        RunWriter writer(slot.runList, slot.capacity);
        if (!writer.Start()) return 0;
        RunEncoder encoder(image, &writer);
        if (!encoder.Encode()) {
            // The key is still null, so the slot stays free; only its buffer and size are brought
            // up to date.
            slot.runList = writer.Abandon();
            slot.capacity = slot.runList ? writer.capacity() : 0;
            return 0;
        }
        slot.runList = writer.buffer();
        slot.capacity = writer.capacity();
        slot.key = image.bits;
        slot.width = image.width;
        slot.height = image.height;
        slot.bytesPerPixel = image.bytesPerPixel;
        return 1;
    }
    return 0;
}

// The list still belongs to the cache: the pointer holds until the slot is built again or the
// cache is freed.
const u8* GetImageRuns(const Image& image) {
    if (!TakesRuns(image)) return nullptr;
    for (const AlphaRunSlot& slot : AlphaRunCache) {
        if (slot.key == image.bits && slot.width == image.width && slot.height == image.height &&
            slot.bytesPerPixel == image.bytesPerPixel)
            return slot.runList;
    }
    return nullptr;
}

void ForgetImageRuns(const Image& image) {
    if (!image.bits) return;
    for (AlphaRunSlot& slot : AlphaRunCache) {
        // The shape is not compared, so lists of every image sharing these pixels are dropped.
        if (slot.key == image.bits) slot.key = nullptr;
    }
}

void FreeImageRunCache() {
    for (AlphaRunSlot& slot : AlphaRunCache) {
        std::free(slot.runList);
        slot = AlphaRunSlot{};
    }
}

// For row 0 nothing is read and column and row are both 0. On failure only the cursor is changed,
// and it then stands at the code that stopped the walk.
s32 SeekRunRow(s32 row, const u8** cursor, s32* column, s32* rowReached) {
    const u8* c = *cursor;
    s32 at = 0;
    s32 col = 0;
    while (at < row) {
        const u8 code = c[0];
        if (code == kRunNextRow) {
            // The step can pass the wanted row: seeking row 5 with a first row change of 8 reports
            // row 8, meaning that rows 5 to 7 have nothing to draw.
            at += c[1];
            // Assigned, not added, because the column starts over with each row.
            col = c[2];
        } else if (code == kRunOpaqueLong || code == kRunPartialLong) {
            col += c[1] * 256 + c[2];
        } else if (code == kRunClear || code == kRunOpaque || code == kRunPartial) {
            col += c[1];
        } else {
            *cursor = c;
            return 0;  // the end code (or nothing we know) came first
        }
        c += CodeLength(code);
    }
    *cursor = c;
    *column = col;
    *rowReached = at;
    return 1;
}

const u8* SkipToNextRunRow(const u8* cursor) {
    while (cursor[0] != kRunNextRow && CodeLength(cursor[0]) > 0) cursor += CodeLength(cursor[0]);
    return cursor;
}

}  // namespace velmora
