// The eight streaming sound channels: one two-second ring buffer of 44.1 kHz
// 16-bit stereo and one decoder each, the public channel operations, and the
// worker that refills the rings, ends finished sounds and runs the fades.
#pragma once
#include <mutex>

#include "base/types.h"
#include "media/stream_decoder.h"
#include "platform/sound_device.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kSoundChannelCount = 8;
constexpr u32 kStreamBytesPerSecond = 176400;
constexpr u32 kStreamBlockAlign = 4;
constexpr u32 kStreamRingBytes = 2 * kStreamBytesPerSecond;
constexpr u32 kStreamBufferFlags = platform::kBufferPosition2 | platform::kBufferGlobalFocus |
                                   platform::kBufferPositionNotify | platform::kBufferCtrlVolume;

constexpr s32 kChannelStopped = 0;
constexpr s32 kChannelPaused = 1;
constexpr s32 kChannelPlaying = 2;

constexpr s32 kFadeNone = 0;
constexpr s32 kFadeIn = 1;
constexpr s32 kFadeOut = 2;

struct StreamChannel {
    platform::SoundBuffer* buffer = nullptr;
    s32 state = kChannelStopped;
    s32 loop = 0;
    s32 fillCursor = -1;  // -1: not primed
    u32 startTime = 0;
    u32 pauseTime = 0;
    s32 fadeMode = kFadeNone;
    u32 fadeStart = 0;
    u32 fadeLength = 0;
    // The last pass a sound without its loop flag plays: 1, or the pass in
    // which its loop was cleared.
    s32 endPass = 1;
};
extern StreamChannel StreamChannels[kSoundChannelCount];

// Buffer volume in hundredths of a decibel for 0 to 100 percent.
extern const s32 VolumeAttenuationTable[101];

// Taken by the worker and every public sound operation.
std::recursive_mutex& SoundLock();

s32 InitSound(platform::Hwnd hwnd);
void ShutdownSound(platform::Hwnd hwnd);
s32 PlayStream(const SoundSource& source, s32 channel, s32 loop, s32 fade_in);
s32 IsStreamPlaying(s32 channel);
s32 IsStreamLooping(s32 channel);
s32 GetStreamPass(s32 channel);
s32 SetStreamLoop(s32 channel, s32 flag);
s32 ClearStreamLoop(s32 channel);
s32 PauseStream(s32 channel);
s32 ResumeStream(s32 channel);
s32 FadeOutStream(s32 channel, s32 count);
s32 SetStreamVolume(s32 channel, s32 percent);
s32 VolumeToAttenuation(s32 percent);

// The steps behind them, under the lock.
s32 StartStream(s32 channel);
s32 PrimeStream(s32 channel);
s32 RefillStreamBuffer(s32 channel);
u32 ResumeStartTime(s32 channel);
void BeginFadeIn(s32 channel, s32 count);
void BeginFadeOut(s32 channel, s32 count);
s32 StopStream(s32 channel);

// One round of the sound worker thread (SoundWorkerThread: the backend wakes
// it every 100 ms); false once the device is gone and the thread ends.
bool SoundWorkerRound();

void ResetSoundChannels();

}  // namespace velmora
