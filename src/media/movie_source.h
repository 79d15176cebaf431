// The movie memory source: an archived movie is read in place, through two
// 2 MiB windows that follow each other down the entry while the player reads.
#pragma once
#include <atomic>
#include <mutex>

#include "base/types.h"
#include "frame/files.h"
#include "platform/movie_service.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr u32 kMovieWindowBytes = 2097152;
constexpr u32 kMovieEntryHeadBytes = 6;
constexpr s32 kMovieSlots = 1;

// Results of the stream operations.
constexpr s32 kStreamOk = 0;
constexpr s32 kStreamFalse = 1;
constexpr s32 kStreamFailed = -1;

// What OpenMovieEntry prepared for a stream: the window buffers (owned by the
// movie player), the stream's length and where it starts in the file, and
// the bytes each window holds after opening.
struct MovieSourceSlot {
    u8* buffers[2] = {nullptr, nullptr};
    s64 length = 0;
    s64 data_offset = 0;
    s64 start[2] = {0, 0};
    s64 end[2] = {0, 0};
};
extern MovieSourceSlot MovieSourceSlots[kMovieSlots];

// Opens movie n's archive, finds its entry, skips the head and reads the
// first two windows. 1 and the open file, or 0 with the file closed.
s32 OpenMovieEntry(platform::Hwnd hwnd, s32 n, s32 slot, GameFile* file);

class CMemStream {
public:
    CMemStream(s32 slot, GameFile file);
    virtual ~CMemStream();
    CMemStream(const CMemStream&) = delete;
    CMemStream& operator=(const CMemStream&) = delete;

    // kStreamOk and the new position when 0 <= position <= length, else
    // kStreamFalse and the position stays.
    virtual s32 SetPointer(s64 position);
    // kStreamOk; kStreamFailed when the file could not be read (what was
    // served before the failure is in `bytes_read`).
    virtual s32 Read(u8* buffer, u32 count, s32 align, u32* bytes_read);
    virtual s64 Size(s64* available);
    virtual u32 Alignment();
    virtual void Lock();
    virtual void Unlock();

    // For tests: the windows, the current one, the position.
    s64 WindowStart(s32 i) const { return start_[i]; }
    s64 WindowEnd(s32 i) const { return end_[i]; }
    s32 Current() const { return current_; }
    s64 Position() const { return position_; }
    s64 Length() const { return length_; }

private:
    bool ReadWindow(s32 i, s64 start, s64 end);
    bool Reposition();
    bool Covered(s64 bytes) const;

    std::recursive_mutex lock_;
    u8* buffers_[2];
    s64 length_;
    s64 position_ = 0;
    s64 start_[2];
    s64 end_[2];
    s64 data_offset_;
    s32 current_ = 0;
    GameFile file_;
    s64 file_position_ = -1;  // where the file stands, -1 unknown
    u32 rate_ = 0xFFFFFFFFu;
    u32 start_time_;
};

// The source the movie service's demuxer reads: the stream offered as an
// MPEG-1 system stream, reference counted.
class CMemReader : public platform::MovieSource {
public:
    explicit CMemReader(CMemStream* stream);
    ~CMemReader() override;
    s32 ReadAt(s64 position, u8* buffer, s32 count) override;
    s64 Length() override;
    const char* MediaSubtype() const override { return platform::kMediaSubtypeMpeg1System; }
    u32 AddRef() override;
    u32 Release() override;
    s32 Register() { return kStreamOk; }
    s32 Unregister() { return kStreamOk; }

private:
    CMemStream* stream_;
    std::atomic<u32> references_{0};
};

// Construction with the memory fatal error on failure; NULL then.
CMemStream* CreateMemStream(platform::Hwnd hwnd, s32 slot, GameFile file);
CMemReader* CreateMemReader(platform::Hwnd hwnd, CMemStream* stream);
// Makes the next allocation of a stream or reader fail (tests).
void FailMovieSourceAllocationForTest(bool stream, bool reader);

void ResetMovieSourceState();

}  // namespace velmora
