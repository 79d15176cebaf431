/*
 * Keeps a fixed pool of sound buffers and mixes the playing ones into one stream of 16-bit stereo
 * frames. The device is opened first; the calls that take a buffer fail, or give 0 or do nothing,
 * while it is closed. They change atomic fields that MixSound reads without a lock when the
 * backend's output pulls. A released buffer keeps its memory for reuse, and the memory is freed
 * only when the device is released, after the output has been closed.
 */
#include "platform/sound_device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>


#include "platform/backend.h"
#include "platform/sound_mix.h"

namespace velmora::platform {

// One slot of the pool. The atomic fields are shared with the mixer; volume is used by the control
// calls alone, and data and bytes are set before in_use makes the slot visible.
class SoundBuffer {
public:
    // Published to the mixer with release order once data and bytes are set.
    std::atomic<bool> in_use{false};
    std::atomic<bool> playing{false};
    std::atomic<bool> looping{false};
    std::atomic<bool> lost{false};
    // In bytes and on a frame boundary; moved by both the mixer and SetSoundBufferPosition.
    std::atomic<u32> position{0};
    // The factor the mixer applies, worked out when the volume is set so that no pull has to
    // compute a power.
    std::atomic<s32> gain{65536};
    s32 volume = kVolumeFull;
    u32 bytes = 0;
    // The memory stays put while the device is open, so a pull that is still
    // reading a buffer released under it never reads freed memory.
    u32 capacity = 0;
    s16* data = nullptr;
};

namespace {

constexpr size_t kBufferSlots = 16;

// Callers hold pointers into this array, so a slot's address stays valid after its buffer is
// released.
SoundBuffer g_buffers[kBufferSlots];
bool g_open = false;
// Size of the latest pull, from which GetSoundBufferPosition works out the write cursor.
std::atomic<u32> g_pull_bytes{0};

bool Fails(SoundCall call) { return HasBackend() && CurrentBackend().SoundCallFails(call); }

bool SameFormat(const WaveFormat& a, const WaveFormat& b) {
    return a.format_tag == b.format_tag && a.channels == b.channels && a.samples_per_sec == b.samples_per_sec &&
           a.avg_bytes_per_sec == b.avg_bytes_per_sec && a.block_align == b.block_align &&
           a.bits_per_sample == b.bits_per_sample;
}

bool Usable(const SoundBuffer* b) { return g_open && b != nullptr && b->in_use.load(std::memory_order_relaxed); }

// Chosen when the device opens, before the output pulls.
const MixKernels* g_kernels = &ScalarMixKernels();

// Adds (or, first in a pull, stores) n frames of one buffer into the
// accumulator and moves its cursor; false when it had nothing to give.
template <bool kStore>
bool MixBuffer(SoundBuffer& b, s32* acc, u32 n) {
    // pos must keep the value loaded here: the exchange at the end stores the new cursor only if
    // the position still equals it.
    u32 pos = b.position.load(std::memory_order_acquire);
    const u32 total = b.bytes / kDeviceFrameBytes;
    const s32 gain = b.gain.load(std::memory_order_relaxed);
    const bool loop = b.looping.load(std::memory_order_relaxed);
    const s16* d = b.data;
    u32 frame = pos / kDeviceFrameBytes;
    if (total == 0) return false;
    if (frame >= total) frame = 0;
    u32 i = 0;
    while (i < n) {
        // A run stops at the end of the pull or of the buffer, whichever is nearer. For a looping
        // buffer of 100 frames at frame 90 with n = 30, the runs are 10 and 20 frames and the
        // cursor ends at 20.
        u32 run = std::min(n - i, total - frame);
        const s16* src = d + 2 * static_cast<size_t>(frame);
        s32* dst = acc + 2 * static_cast<size_t>(i);
        // Adding silence can be skipped, but the storing pass must still write, since the
        // accumulator starts uninitialised. The cursor moves either way.
        if (gain != 0 || kStore) g_kernels->put(dst, src, 2 * run, gain, kStore);
        i += run;
        frame += run;
        if (frame >= total) {
            frame = 0;
            // A buffer that does not loop ends here with its cursor back at 0, so the next play
            // starts from the beginning.
            if (!loop) {
                b.playing.store(false, std::memory_order_release);
                break;
            }
        }
    }
    // Later buffers add onto these frames, so the part after a short buffer's end must be zero.
    if (kStore && i < n) std::memset(acc + 2 * static_cast<size_t>(i), 0, sizeof(s32) * 2 * (n - i));
    // A position set meanwhile wins over the mixer's.
    b.position.compare_exchange_strong(pos, frame * kDeviceFrameBytes, std::memory_order_acq_rel);
    return true;
}

}  // namespace

bool CreateSoundDevice() {
    if (g_open) return true;
    if (!HasBackend() || Fails(SoundCall::CreateDevice)) return false;
    for (SoundBuffer& b : g_buffers) {
        b.in_use.store(false);
        b.playing.store(false);
    }
    g_pull_bytes.store(0);
    g_kernels = &BestMixKernels();
    // Open before the backend starts pulling.
    g_open = true;
    if (!CurrentBackend().OpenAudioOutput()) {
        g_open = false;
        return false;
    }
    return true;
}

bool SoundDeviceOpen() { return g_open; }

void ReleaseSoundDevice() {
    if (!g_open) return;
    // The output is closed before the loop frees the memory that MixSound reads.
    if (HasBackend()) CurrentBackend().CloseAudioOutput();
    g_open = false;
    for (SoundBuffer& b : g_buffers) {
        b.in_use.store(false);
        b.playing.store(false);
        std::free(b.data);
        b.data = nullptr;
        b.capacity = 0;
        b.bytes = 0;
    }
}

bool SetSoundCooperativeLevel(Hwnd) { return g_open && !Fails(SoundCall::CooperativeLevel); }

bool SetPrimaryFormat(const WaveFormat& format) {
    return g_open && !Fails(SoundCall::PrimaryFormat) && SameFormat(format, kDeviceFormat);
}

SoundBuffer* CreateSoundBuffer(const SoundBufferDesc& desc) {
    if (!g_open || Fails(SoundCall::CreateBuffer)) return nullptr;
    if ((desc.flags & kBufferPrimary) != 0 || desc.format == nullptr || !SameFormat(*desc.format, kDeviceFormat) ||
        desc.bytes == 0 || desc.bytes % kDeviceFrameBytes != 0)
        return nullptr;
    // A free slot whose memory is large enough, else one without memory.
    SoundBuffer* slot = nullptr;
    // The first fit wins, not the closest. A slot's memory does not grow: one that holds 4000
    // bytes cannot take 8000, which then needs a slot without memory, or the call returns null.
    for (SoundBuffer& b : g_buffers) {
        if (!b.in_use.load() && b.capacity >= desc.bytes) {
            slot = &b;
            break;
        }
    }
    if (slot == nullptr) {
        for (SoundBuffer& b : g_buffers) {
            if (!b.in_use.load() && b.data == nullptr) {
                b.data = static_cast<s16*>(std::calloc(desc.bytes / 2, sizeof(s16)));
                if (b.data == nullptr) return nullptr;
                b.capacity = desc.bytes;
                slot = &b;
                break;
            }
        }
    }
    if (slot == nullptr) return nullptr;
    // A reused slot still holds the previous buffer's samples.
    std::memset(slot->data, 0, desc.bytes);
    slot->bytes = desc.bytes;
    slot->volume = kVolumeFull;
    slot->gain.store(kUnityGain);
    slot->position.store(0);
    slot->playing.store(false);
    slot->looping.store(false);
    slot->lost.store(false);
    // Set last: the release store pairs with the acquire load in MixSound, so a mixer that sees
    // the slot in use also sees its data and size.
    slot->in_use.store(true, std::memory_order_release);
    return slot;
}

void ReleaseSoundBuffer(SoundBuffer* buffer) {
    if (!Usable(buffer)) return;
    buffer->playing.store(false);
    buffer->in_use.store(false, std::memory_order_release);
}

u32 SoundBufferBytes(const SoundBuffer* buffer) { return Usable(buffer) ? buffer->bytes : 0; }

bool LockSoundBuffer(SoundBuffer* buffer, u32 offset, u32 bytes, void** first, u32* first_bytes, void** second,
                     u32* second_bytes, u32 flags) {
    if (!Usable(buffer) || first == nullptr || first_bytes == nullptr || buffer->lost.load() ||
        Fails(SoundCall::Lock))
        return false;
    const u32 size = buffer->bytes;
    if ((flags & kLockEntireBuffer) != 0) {
        offset = 0;
        bytes = size;
    }
    // The region may wrap past the end but may not be longer than the buffer. With size 1000,
    // offset 800 and 300 bytes, the first part is 200 bytes at 800 and the second 100 bytes at the
    // start.
    if (offset >= size || bytes == 0 || bytes > size) return false;
    u8* base = reinterpret_cast<u8*>(buffer->data);
    u32 head = std::min(bytes, size - offset);
    *first = base + offset;
    *first_bytes = head;
    if (head < bytes) {
        // A region that wraps cannot be handed out without a place for its second part.
        if (second == nullptr || second_bytes == nullptr) return false;
        *second = base;
        *second_bytes = bytes - head;
    } else {
        if (second != nullptr) *second = nullptr;
        if (second_bytes != nullptr) *second_bytes = 0;
    }
    return true;
}

// Lock hands out the buffer's own memory, so there is nothing to copy back and the region
// arguments are ignored.
bool UnlockSoundBuffer(SoundBuffer* buffer, void*, u32, void*, u32) {
    return Usable(buffer) && !Fails(SoundCall::Unlock);
}

bool PlaySoundBuffer(SoundBuffer* buffer, u32 flags) {
    if (!Usable(buffer) || buffer->lost.load() || Fails(SoundCall::Play)) return false;
    // Stored before playing, whose release order makes a mixer that sees the start also see the
    // right loop setting. The position is left alone, so a stopped buffer resumes where it was.
    buffer->looping.store((flags & kPlayLooping) != 0);
    buffer->playing.store(true, std::memory_order_release);
    return true;
}

bool StopSoundBuffer(SoundBuffer* buffer) {
    if (!Usable(buffer) || Fails(SoundCall::Stop)) return false;
    buffer->playing.store(false, std::memory_order_release);
    return true;
}

bool SetSoundBufferPosition(SoundBuffer* buffer, u32 position) {
    if (!Usable(buffer) || position >= buffer->bytes || Fails(SoundCall::SetPosition))
        return false;
    // Rounded down to a whole frame: with 4-byte frames, 1003 becomes 1000.
    buffer->position.store(position - position % kDeviceFrameBytes, std::memory_order_release);
    return true;
}

bool GetSoundBufferPosition(SoundBuffer* buffer, u32* play, u32* write) {
    if (!Usable(buffer) || Fails(SoundCall::GetPosition)) return false;
    const u32 size = buffer->bytes;
    u32 p = buffer->position.load(std::memory_order_acquire) % size;
    // Held to one frame less than the buffer, so the write cursor cannot come round to the play
    // cursor. With size 1000, play at 900 and a pull of 400, write is 1300 % 1000 = 300. The size
    // is not zero, since CreateSoundBuffer refuses that.
    u32 pull = std::min(g_pull_bytes.load(std::memory_order_relaxed), size - kDeviceFrameBytes);
    if (play != nullptr) *play = p;
    if (write != nullptr) *write = (p + pull) % size;
    return true;
}

bool GetSoundBufferStatus(SoundBuffer* buffer, u32* status) {
    if (!Usable(buffer) || status == nullptr || Fails(SoundCall::GetStatus)) return false;
    u32 s = 0;
    // Looping is reported only together with playing, so a stopped buffer shows neither.
    if (buffer->playing.load()) s |= kStatusPlaying | (buffer->looping.load() ? kStatusLooping : 0);
    if (buffer->lost.load()) s |= kStatusLost;
    *status = s;
    return true;
}

bool RestoreSoundBuffer(SoundBuffer* buffer) {
    if (!Usable(buffer) || Fails(SoundCall::Restore)) return false;
    // The memory was kept when the buffer was lost, so clearing the flag is enough; playback does
    // not restart by itself.
    buffer->lost.store(false);
    return true;
}

bool SetSoundBufferVolume(SoundBuffer* buffer, s32 volume) {
    // A volume out of range is refused, not clamped.
    if (!Usable(buffer) || volume < kVolumeSilent || volume > kVolumeFull || Fails(SoundCall::SetVolume)) return false;
    buffer->volume = volume;
    buffer->gain.store(VolumeToGain(volume), std::memory_order_relaxed);
    return true;
}

bool GetSoundBufferVolume(SoundBuffer* buffer, s32* volume) {
    if (!Usable(buffer) || volume == nullptr) return false;
    *volume = buffer->volume;
    return true;
}

s32 VolumeToGain(s32 volume) {
    if (volume <= kVolumeSilent) return 0;
    if (volume >= kVolumeFull) return kUnityGain;
    // Volume counts hundredths of a decibel, so 2000 steps down are a factor of ten: -2000 gives a
    // tenth of unity gain, and -600 about half.
    return static_cast<s32>(std::lround(kUnityGain * std::pow(10.0, volume / 2000.0)));
}

void MixSound(s16* out, u32 frames) {
    g_pull_bytes.store(frames * kDeviceFrameBytes, std::memory_order_relaxed);
    constexpr u32 kBlock = 512;
    // Sums are kept in 32 bits so that loud buffers can exceed the 16-bit range until saturate
    // clips the total. The block size bounds the stack use: 1200 frames go as 512, 512 and 176.
    s32 acc[2 * kBlock];
    for (u32 done = 0; done < frames;) {
        const u32 n = std::min(kBlock, frames - done);
        bool stored = false;
        for (SoundBuffer& b : g_buffers) {
            if (!b.in_use.load(std::memory_order_acquire) || !b.playing.load(std::memory_order_acquire)) continue;
            if (stored) {
                MixBuffer<false>(b, acc, n);
            } else {
                // The first buffer with something to give stores, which saves clearing the
                // accumulator. If it returns false, nothing was written and the next one stores
                // instead.
                stored = MixBuffer<true>(b, acc, n);
            }
        }
        if (!stored) std::memset(acc, 0, sizeof(s32) * 2 * n);
        g_kernels->saturate(out + 2 * static_cast<size_t>(done), acc, 2 * n);
        done += n;
    }
}

void LoseSoundBuffers() {
    for (SoundBuffer& b : g_buffers) {
        if (!b.in_use.load()) continue;
        // Playback stops at once, and Lock and Play refuse the buffer until RestoreSoundBuffer
        // clears the flag.
        b.playing.store(false);
        b.lost.store(true);
    }
}

bool StartSoundWorker(SoundWorkerRound round) { return HasBackend() && CurrentBackend().StartSoundWorker(round); }

void JoinSoundWorker() {
    if (HasBackend()) CurrentBackend().JoinSoundWorker();
}

}  // namespace velmora::platform
