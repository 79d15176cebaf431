// The sound device the engine plays through: one output in a fixed PCM
// format, secondary buffers used as rings with play and write cursors, a
// volume in hundredths of a decibel, and the one pull mixer a backend's audio
// output calls. Every call but MixSound runs under the engine's sound lock;
// MixSound takes no lock and meets the rest through atomics only.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora::platform {

constexpr u16 kWaveFormatPcm = 1;

struct WaveFormat {
    u16 format_tag = kWaveFormatPcm;
    u16 channels = 2;
    u32 samples_per_sec = 44100;
    u32 avg_bytes_per_sec = 176400;
    u16 block_align = 4;
    u16 bits_per_sample = 16;
};
// The only format the device plays: 44.1 kHz, 16-bit, stereo.
constexpr WaveFormat kDeviceFormat{};
constexpr u32 kDeviceRate = 44100;
constexpr u32 kDeviceFrameBytes = 4;

// Buffer capabilities.
constexpr u32 kBufferPrimary = 0x1;
constexpr u32 kBufferCtrlVolume = 0x80;
constexpr u32 kBufferPositionNotify = 0x100;
constexpr u32 kBufferGlobalFocus = 0x8000;
constexpr u32 kBufferPosition2 = 0x10000;

constexpr u32 kPlayLooping = 0x1;
constexpr u32 kLockEntireBuffer = 0x2;

constexpr u32 kStatusPlaying = 0x1;
constexpr u32 kStatusLost = 0x2;
constexpr u32 kStatusLooping = 0x4;

// Volumes in hundredths of a decibel.
constexpr s32 kVolumeSilent = -10000;
constexpr s32 kVolumeFull = 0;

struct SoundBufferDesc {
    u32 flags = 0;
    u32 bytes = 0;  // 0 for the primary buffer
    const WaveFormat* format = nullptr;
};

class SoundBuffer;

// The calls a test backend can make fail.
enum class SoundCall : u8 {
    CreateDevice,
    CooperativeLevel,
    PrimaryFormat,
    CreateBuffer,
    Lock,
    Unlock,
    Play,
    Stop,
    SetPosition,
    GetPosition,
    GetStatus,
    Restore,
    SetVolume,
};

// Opens the backend's audio output; false when there is none.
bool CreateSoundDevice();
bool SoundDeviceOpen();
// Closes the output (no pull runs after it returns) and frees every buffer.
void ReleaseSoundDevice();
bool SetSoundCooperativeLevel(Hwnd hwnd);
// The primary buffer's format: only the device format is taken.
bool SetPrimaryFormat(const WaveFormat& format);

SoundBuffer* CreateSoundBuffer(const SoundBufferDesc& desc);
void ReleaseSoundBuffer(SoundBuffer* buffer);
u32 SoundBufferBytes(const SoundBuffer* buffer);
// The region [offset, offset + bytes) of the ring, as one piece or as two at
// the wrap (second piece null and 0 otherwise).
bool LockSoundBuffer(SoundBuffer* buffer, u32 offset, u32 bytes, void** first, u32* first_bytes, void** second,
                     u32* second_bytes, u32 flags);
bool UnlockSoundBuffer(SoundBuffer* buffer, void* first, u32 first_bytes, void* second, u32 second_bytes);
// Plays from the current position; with kPlayLooping round the ring, else up
// to its end.
bool PlaySoundBuffer(SoundBuffer* buffer, u32 flags);
// Stops; the position is kept.
bool StopSoundBuffer(SoundBuffer* buffer);
bool SetSoundBufferPosition(SoundBuffer* buffer, u32 position);
// play: the next byte the mixer reads; write: play + the bytes of the pull
// under way, the first byte that is safe to write.
bool GetSoundBufferPosition(SoundBuffer* buffer, u32* play, u32* write);
bool GetSoundBufferStatus(SoundBuffer* buffer, u32* status);
bool RestoreSoundBuffer(SoundBuffer* buffer);
bool SetSoundBufferVolume(SoundBuffer* buffer, s32 volume);
bool GetSoundBufferVolume(SoundBuffer* buffer, s32* volume);

// The gain of a volume, 65536 for 0 dB, 0 for -10000 and below.
s32 VolumeToGain(s32 volume);

// The pull: sums every playing buffer into `frames` stereo frames at the
// device rate, saturating. Called by the backend's audio output only.
void MixSound(s16* out, u32 frames);

// What a lost device does to the buffers: every one stops and is lost until
// restored (the test backend scripts it).
void LoseSoundBuffers();

// The sound worker: `round` runs every 100 ms off the window thread (the test
// backend runs it once per 100 ms slept) until it answers false.
using SoundWorkerRound = bool (*)();
bool StartSoundWorker(SoundWorkerRound round);
// Waits for the worker to end.
void JoinSoundWorker();

}  // namespace velmora::platform
