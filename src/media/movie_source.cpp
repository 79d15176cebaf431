/*
 * Serves an archived movie as a seekable byte stream from two adjoining buffers. OpenMovieEntry
 * fills the slot with the entry's place, its buffers and the first bytes; the stream copies those
 * values when constructed, and the reader turns each positioned request into a pointer move plus a
 * read. When a read crosses into the other window, the one left behind is refilled with what
 * follows. The slot keeps the buffers, so the stream must be gone before they are freed.
 */
#include "media/movie_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/format.h"
#include "frame/archive.h"
#include "frame/engine_state.h"
#include "frame/settings.h"
#include "frame/messages.h"
#include "frame/os_services.h"
#include "platform/clock.h"

namespace velmora {

MovieSourceSlot MovieSourceSlots[kMovieSlots];

namespace {

// One-shot switches: the next creation call clears its own flag, whether or not it got as far as
// allocating.
bool g_fail_stream = false;
bool g_fail_reader = false;

// A short read counts as failure, and zero bytes succeed without touching the file.
bool ReadExactly(GameFile file, u8* buffer, s64 bytes) {
    u32 got = 0;
    return bytes == 0 ||
           (ReadGameFile(file, buffer, static_cast<u32>(bytes), 1, &got) != 0 && got == static_cast<u32>(bytes));
}

bool SeekTo(GameFile file, s64 offset) {
    return SeekGameFile(file, static_cast<u32>(offset), static_cast<s32>(offset >> 32), kSeekBegin) == offset;
}

}  // namespace

// `*file` is written only on success, but the slot may already hold new bounds after a failure.
// Movie 6 gives "mall01.dat" and entry 2.
s32 OpenMovieEntry(platform::Hwnd hwnd, s32 n, s32 slot, GameFile* file) {
    if (n < 0 || slot < 0 || slot >= kMovieSlots || file == nullptr) return 0;
    char path[260];
    if (FormatText(path, "%s\\mall%02d.dat", DataFolder, n / 4) >= sizeof path - 1) return 0;
    CopyText(PathBuffer, sizeof PathBuffer, path);
    GameFile f = OpenGameFile(path, kOpenRead, 0);
    if (f == kInvalidGameFile) return 0;
    MovieSourceSlot& s = MovieSourceSlots[slot];
    const u32 size = SeekArchiveEntry(hwnd, n % 4, f, 1);
    // An entry shorter than its head holds no stream (its length would be
    // negative).
    s64 offset = size >= kMovieEntryHeadBytes ? SeekGameFile(f, kMovieEntryHeadBytes, 0, kSeekCurrent) : -1;
    if (offset < 0) {
        CloseGameFile(f);
        return 0;
    }
    s.length = static_cast<s64>(size) - kMovieEntryHeadBytes;
    s.data_offset = offset;
    s.start[0] = 0;
    // The second window starts where the first ends. A stream of 3000000 bytes gives 0..2097152
    // and 2097152..3000000; one of 1000 bytes gives 0..1000 and an empty 1000..1000, for which no
    // buffer is requested.
    s.end[0] = std::min<s64>(s.length, kMovieWindowBytes);
    s.start[1] = s.end[0];
    s.end[1] = std::min<s64>(s.end[0] + kMovieWindowBytes, s.length);
    for (s32 i = 0; i < 2; ++i) {
        const s64 bytes = s.end[i] - s.start[i];
        if (bytes == 0) continue;
        void* grown = GrowBuffer(hwnd, s.buffers[i], static_cast<size_t>(bytes));
        if (grown == nullptr || !ReadExactly(f, static_cast<u8*>(grown), bytes)) {
            // The slot takes the buffer even when the read failed, so that freeing the slot's
            // buffers still reaches it.
            if (grown != nullptr) s.buffers[i] = static_cast<u8*>(grown);
            CloseGameFile(f);
            return 0;
        }
        s.buffers[i] = static_cast<u8*>(grown);
    }
    *file = f;
    return 1;
}

CMemStream::CMemStream(s32 slot, GameFile file)
    : buffers_{MovieSourceSlots[slot].buffers[0], MovieSourceSlots[slot].buffers[1]},
      length_(MovieSourceSlots[slot].length),
      start_{MovieSourceSlots[slot].start[0], MovieSourceSlots[slot].start[1]},
      end_{MovieSourceSlots[slot].end[0], MovieSourceSlots[slot].end[1]},
      data_offset_(MovieSourceSlots[slot].data_offset),
      file_(file),
      start_time_(platform::Milliseconds()) {}

CMemStream::~CMemStream() = default;

s32 CMemStream::SetPointer(s64 position) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (position < 0 || position > length_) return kStreamFalse;
    position_ = position;
    return kStreamOk;
}

// The file is sought only when it does not already stand at the window's first byte. An empty
// window succeeds before its buffer, which may be null, is looked at.
bool CMemStream::ReadWindow(s32 i, s64 start, s64 end) {
    start_[i] = start;
    end_[i] = end;
    const s64 bytes = end - start;
    if (bytes == 0) return true;
    bool ok = file_position_ == data_offset_ + start || SeekTo(file_, data_offset_ + start);
    ok = ok && buffers_[i] != nullptr && ReadExactly(file_, buffers_[i], bytes);
    if (ok) {
        file_position_ = data_offset_ + end;
        return true;
    }
    // A window whose refill failed holds nothing, so no stale byte is
    // served from it later.
    start_[i] = end_[i] = length_;
    // The file's place is unknown after a failure; -1 matches no offset, so the next refill seeks.
    file_position_ = -1;
    return false;
}

// Window 0 is made to begin exactly at the position, with window 1 following. If window 0 already
// reaches the end of the stream, window 1 keeps its old bounds.
bool CMemStream::Reposition() {
    current_ = 0;
    if (!ReadWindow(0, position_, std::min<s64>(position_ + kMovieWindowBytes, length_))) return false;
    if (end_[0] < length_) return ReadWindow(1, end_[0], std::min<s64>(end_[0] + kMovieWindowBytes, length_));
    return true;
}

// The other window counts only if it starts exactly where the current one ends, so a leftover from
// before a jump is not joined on. A position equal to the current end is accepted: the bytes then
// come from the other window alone.
bool CMemStream::Covered(s64 bytes) const {
    const s32 c = current_;
    const s32 o = 1 - c;
    if (position_ < start_[c] || position_ > end_[c]) return false;
    if (position_ + bytes <= end_[c]) return true;
    return start_[o] == end_[c] && position_ + bytes <= end_[o];
}

s32 CMemStream::Read(u8* buffer, u32 count, s32, u32* bytes_read) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A request past the end is shortened and still succeeds, with the smaller count reported.
    s64 n = std::clamp<s64>(length_ - position_, 0, count);
    if (rate_ != 0xFFFFFFFFu && rate_ != 0) {
        const u32 due = static_cast<u32>((position_ + n) / rate_);
        const u32 passed = platform::Milliseconds() - start_time_;
        if (passed < due) platform::SleepFor(due - passed);
    }
    s64 done = 0;
    while (done < n) {
        const s32 c = current_;
        const s32 o = 1 - c;
        bool ok = true;
        if (position_ < start_[c] || position_ > end_[c]) {
            // The position has moved into the other window: that one becomes current, and the one
            // left is refilled with the bytes after it.
            if (start_[o] <= position_ && position_ < end_[o]) {
                current_ = o;
                ok = ReadWindow(c, end_[o], std::min<s64>(end_[o] + kMovieWindowBytes, length_));
            } else {
                ok = Reposition();
            }
        }
        // A request longer than the rest of this window and the whole next
        // one is served in pieces, so no copy runs past a buffer.
        s64 piece = std::min<s64>(n - done, end_[current_] - position_ + kMovieWindowBytes);
        // Repositioning moves the window's end, so the piece has to be worked out again
        // afterwards.
        if (ok && !Covered(piece)) {
            ok = Reposition();
            piece = std::min<s64>(n - done, end_[current_] - position_ + kMovieWindowBytes);
        }
        if (!ok) {
            if (bytes_read != nullptr) *bytes_read = static_cast<u32>(done);
            return kStreamFailed;
        }
        const s32 cur = current_;
        const s64 k = std::min(piece, end_[cur] - position_);
        if (k > 0) std::memcpy(buffer + done, buffers_[cur] + (position_ - start_[cur]), static_cast<size_t>(k));
        // With the position at 2097000 and 1000 bytes wanted, 152 come from the tail of window
        // 0..2097152 and 848 from the start of the next.
        if (k < piece) {
            const s32 next = 1 - cur;
            current_ = next;
            std::memcpy(buffer + done + k, buffers_[next], static_cast<size_t>(piece - k));
            // The window just left follows the new current one.
            const s64 start = end_[next];
            ok = ReadWindow(cur, start, std::min<s64>(start + kMovieWindowBytes, length_));
        }
        done += piece;
        position_ += piece;
        if (!ok) {
            if (bytes_read != nullptr) *bytes_read = static_cast<u32>(done);
            return kStreamFailed;
        }
    }
    if (bytes_read != nullptr) *bytes_read = static_cast<u32>(n);
    return kStreamOk;
}

s64 CMemStream::Size(s64* available) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (available != nullptr) {
        const u64 made = static_cast<u64>(platform::Milliseconds() - start_time_) * rate_;
        *available = static_cast<s64>(std::min<u64>(static_cast<u64>(length_), made));
    }
    return length_;
}

u32 CMemStream::Alignment() { return 1; }
void CMemStream::Lock() { lock_.lock(); }
void CMemStream::Unlock() { lock_.unlock(); }

CMemReader::CMemReader(CMemStream* stream) : stream_(stream) {}
CMemReader::~CMemReader() = default;

// The lock spans both calls so that no other reader moves the position between them; it is
// recursive because each call locks again.
s32 CMemReader::ReadAt(s64 position, u8* buffer, s32 count) {
    if (count <= 0) return 0;
    stream_->Lock();
    u32 got = 0;
    s32 result = -1;
    if (stream_->SetPointer(position) == kStreamOk &&
        stream_->Read(buffer, static_cast<u32>(count), 1, &got) == kStreamOk)
        result = static_cast<s32>(got);
    stream_->Unlock();
    return result;
}

s64 CMemReader::Length() { return stream_->Size(nullptr); }

// The count starts at zero, so a new reader needs an AddRef before its first Release.
u32 CMemReader::AddRef() { return references_.fetch_add(1) + 1; }

u32 CMemReader::Release() {
    const u32 left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

CMemStream* CreateMemStream(platform::Hwnd hwnd, s32 slot, GameFile file) {
    CMemStream* stream = nullptr;
    if (!g_fail_stream && slot >= 0 && slot < kMovieSlots) stream = new (std::nothrow) CMemStream(slot, file);
    g_fail_stream = false;
    if (stream == nullptr) FatalError(hwnd, kFatalMemory, "fail to create CMemStream");
    return stream;
}

CMemReader* CreateMemReader(platform::Hwnd hwnd, CMemStream* stream) {
    CMemReader* reader = nullptr;
    if (!g_fail_reader && stream != nullptr) reader = new (std::nothrow) CMemReader(stream);
    g_fail_reader = false;
    if (reader == nullptr) FatalError(hwnd, kFatalMemory, "fail to create CMemReader");
    return reader;
}

void FailMovieSourceAllocationForTest(bool stream, bool reader) {
    g_fail_stream = stream;
    g_fail_reader = reader;
}

void ResetMovieSourceState() {
    for (MovieSourceSlot& s : MovieSourceSlots) {
        std::free(s.buffers[0]);
        std::free(s.buffers[1]);
        s = MovieSourceSlot{};
    }
    g_fail_stream = g_fail_reader = false;
}

}  // namespace velmora
