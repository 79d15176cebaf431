/*
 * Plays decoded streams through device ring buffers that loop while fresh audio is written behind
 * the play cursor. PlayStream opens the channel's decoder and sets its volume or fade, then
 * StartStream fills the ring and starts it. From there SoundWorkerRound tops up the ring, ends the
 * sound by comparing elapsed time with the stream's length, and moves fades along. The worker and
 * the callers share StreamChannels, which is why the operations hold SoundLock. InitSound has to
 * succeed before a channel can be used.
 */
#include "media/sound_channels.h"

#include <algorithm>
#include <climits>

#include "media/sound_ids.h"
#include "platform/clock.h"

namespace velmora {

using platform::SoundBuffer;

StreamChannel StreamChannels[kSoundChannelCount];

// 2000 x log10(p / 100) truncated toward zero, with 99 percent at full volume.
const s32 VolumeAttenuationTable[101] = {
    -10000, -4000, -3397, -3045, -2795, -2602, -2443, -2309, -2193, -2091,  //
    -2000,  -1917, -1841, -1772, -1707, -1647, -1591, -1539, -1489, -1442,  //
    -1397,  -1355, -1315, -1276, -1239, -1204, -1170, -1137, -1105, -1075,  //
    -1045,  -1017, -989,  -962,  -937,  -911,  -887,  -863,  -840,  -817,   //
    -795,   -774,  -753,  -733,  -713,  -693,  -674,  -655,  -637,  -619,   //
    -602,   -584,  -567,  -551,  -535,  -519,  -503,  -488,  -473,  -458,   //
    -443,   -429,  -415,  -401,  -387,  -374,  -360,  -347,  -334,  -322,   //
    -309,   -297,  -285,  -273,  -261,  -249,  -238,  -227,  -215,  -204,   //
    -193,   -183,  -172,  -161,  -151,  -141,  -131,  -120,  -111,  -101,   //
    -91,    -81,   -72,   -63,   -53,   -44,   -35,   -26,   -17,   0,      //
    0,
};

namespace {

// True from the end of a complete InitSound until shutdown, reset or a rebuild of the device;
// while false, Usable refuses every channel.
bool g_ready = false;

using Guard = std::lock_guard<std::recursive_mutex>;

// The lock, the device and the index: what every operation checks first.
bool Usable(s32 ch) { return g_ready && ch >= 0 && ch < kSoundChannelCount; }

u32 Now() { return platform::Milliseconds(); }

// What a stop clears; the loop flag and the decoder stay.
void ResetChannel(StreamChannel& c) {
    c.state = kChannelStopped;
    c.startTime = c.pauseTime = 0;
    c.fadeMode = kFadeNone;
    c.fadeStart = c.fadeLength = 0;
    // With no fill cursor, the next StartStream primes from the first frame instead of resuming.
    c.fillCursor = -1;
}

// Also undoes a half-finished InitSound, so it can meet channels whose buffer is still null.
// Buffers go before the device that made them.
void ReleaseEverything() {
    for (StreamChannel& c : StreamChannels) {
        platform::ReleaseSoundBuffer(c.buffer);
        c.buffer = nullptr;
    }
    platform::ReleaseSoundDevice();
}

// A locked region that runs past the ring's end comes back in two pieces; they are filled in order
// because the decoder only moves forward. The buffer is unlocked even when decoding failed.
bool FillRegion(s32 ch, u32 offset, u32 bytes, u32 flags) {
    SoundBuffer* buffer = StreamChannels[ch].buffer;
    void* first = nullptr;
    void* second = nullptr;
    u32 first_bytes = 0, second_bytes = 0;
    if (!platform::LockSoundBuffer(buffer, offset, bytes, &first, &first_bytes, &second, &second_bytes, flags))
        return false;
    bool ok = FillStreamData(ch, static_cast<u8*>(first), first_bytes) != 0;
    if (ok && second != nullptr) ok = FillStreamData(ch, static_cast<u8*>(second), second_bytes) != 0;
    bool unlocked = platform::UnlockSoundBuffer(buffer, first, first_bytes, second, second_bytes);
    return ok && unlocked;
}

bool SetVolume(s32 ch, s32 percent) {
    return platform::SetSoundBufferVolume(StreamChannels[ch].buffer, VolumeToAttenuation(percent));
}

// A count is in half seconds: 3 gives a fade of 1500 ms.
void StartFade(s32 ch, s32 mode, s32 count) {
    StreamChannel& c = StreamChannels[ch];
    c.fadeMode = mode;
    c.fadeStart = Now();
    c.fadeLength = static_cast<u32>(count) * 500;
}

// Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
s32 PassNow(s32 ch) { return StreamPassCount(ch, Now() - StreamChannels[ch].startTime); }

// Sets the volume for the present moment of a linear fade. With channel volume 50, length 1000 ms
// and 400 ms elapsed, e is 20: a fade-in sets 20, a fade-out 30. A zero length makes e equal v,
// which finishes the fade at once and avoids dividing by zero.
void AdvanceFade(s32 ch) {
    StreamChannel& c = StreamChannels[ch];
    if (c.fadeMode == kFadeNone) return;
    const s64 v = ChannelVolumes[ch];
    const u32 elapsed = Now() - c.fadeStart;
    const s64 e = c.fadeLength == 0 ? v : v * elapsed / c.fadeLength;
    if (c.fadeMode == kFadeIn) {
        if (e < v) {
            SetVolume(ch, static_cast<s32>(e));
        } else {
            c.fadeMode = kFadeNone;
            SetVolume(ch, static_cast<s32>(v));
        }
    } else if (v - e > 0) {
        SetVolume(ch, static_cast<s32>(v - e));
    } else {
        c.fadeMode = kFadeNone;
        StopStream(ch);
    }
}

}  // namespace

// Recursive because operations nest: ResumeStream calls StartStream, which calls PrimeStream, and
// each takes the lock.
std::recursive_mutex& SoundLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Scales the channel's percentage by the master volume, then looks up the attenuation. 70 percent
// under a master of 50 gives 35, so -911. The clamp keeps the index inside the table for
// out-of-range settings.
s32 VolumeToAttenuation(s32 percent) {
    s64 v = static_cast<s64>(percent) * MasterVolume / 100;
    return VolumeAttenuationTable[std::clamp<s64>(v, 0, 100)];
}

// Does nothing when the device is already up; otherwise builds the device, the primary format, the
// rings and the worker in that order. Any failure releases what was made and returns 0.
s32 InitSound(platform::Hwnd hwnd) {
    Guard lock(SoundLock());
    if (g_ready && platform::SoundDeviceOpen()) return 1;
    g_ready = false;
    bool ok = platform::CreateSoundDevice() && platform::SetSoundCooperativeLevel(hwnd);
    if (ok) ok = platform::SetPrimaryFormat(platform::kDeviceFormat);
    for (s32 ch = 0; ok && ch < kSoundChannelCount; ++ch) {
        StreamChannel& c = StreamChannels[ch];
        c = StreamChannel{};
        platform::SoundBufferDesc desc;
        desc.flags = kStreamBufferFlags;
        desc.bytes = kStreamRingBytes;
        desc.format = &platform::kDeviceFormat;
        c.buffer = platform::CreateSoundBuffer(desc);
        ok = c.buffer != nullptr;
    }
    // The worker starts once every ring exists. Its first round waits for the lock held here, so
    // it cannot see a half-built state.
    if (ok) ok = platform::StartSoundWorker(&SoundWorkerRound);
    if (!ok) {
        ReleaseEverything();
        ResetSoundChannelTable();
        return 0;
    }
    g_ready = true;
    return 1;
}

void ShutdownSound(platform::Hwnd) {
    {
        Guard lock(SoundLock());
        if (!g_ready) return;
        for (s32 ch = 0; ch < kSoundChannelCount; ++ch) {
            if (StreamChannels[ch].state == kChannelPlaying) StopStream(ch);
            CloseStream(ch);
        }
        ReleaseEverything();
        g_ready = false;
    }
    // The worker needs the lock to see the device gone.
    platform::JoinSoundWorker();
}

// Takes over source.file whatever the result: it is closed here, by a failed OpenStream, or later
// by the channel's decoder. Callers must not close it.
s32 PlayStream(const SoundSource& source, s32 ch, s32 loop, s32 fade_in) {
    Guard lock(SoundLock());
    if (!Usable(ch)) {
        // The channel never took the file over; nobody else would close it.
        CloseGameFile(source.file);
        return 0;
    }
    // Playback stops before the decoder closes, and the stop drops the fill cursor so that
    // StartStream primes the new sound.
    StopStream(ch);
    CloseStream(ch);
    StreamChannel& c = StreamChannels[ch];
    // The loop flag must be set before StartStream, because FillStreamData reads it while priming
    // a sound shorter than the ring.
    c.loop = loop != 0 ? 1 : 0;
    c.endPass = 1;
    // A loop whose start lies outside the stream could never fill a ring.
    if (OpenStream(ch, source) == 0 || (c.loop != 0 && !StreamLoopValid(ch))) {
        StopStream(ch);
        CloseStream(ch);
        return 0;
    }
    // Set before playback starts, so a faded sound begins at volume 0 and not at the level the
    // last sound left.
    BeginFadeIn(ch, fade_in);
    if (StartStream(ch) == 0) {
        StopStream(ch);
        return 0;
    }
    return 1;
}

// Serves both a fresh start and a resume: a negative fill cursor means the ring must be primed,
// any other value means it still holds the paused audio.
s32 StartStream(s32 ch) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return 0;
    StreamChannel& c = StreamChannels[ch];
    bool primed = false;
    if (c.fillCursor < 0) {
        if (PrimeStream(ch) == 0) return 0;
        primed = true;
    }
    c.state = kChannelPlaying;
    // A resumed sound gets a start time moved back by what was already heard, since passes are
    // counted from it.
    c.startTime = primed ? Now() : ResumeStartTime(ch);
    c.pauseTime = 0;
    return platform::PlaySoundBuffer(c.buffer, platform::kPlayLooping) ? 1 : 0;
}

s32 PrimeStream(s32 ch) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return 0;
    StreamChannel& c = StreamChannels[ch];
    u32 status = 0;
    if (!platform::GetSoundBufferStatus(c.buffer, &status)) return 0;
    // A lost buffer has to be restored before it can be locked; the full fill below then rewrites
    // its contents.
    if ((status & platform::kStatusLost) != 0 && !platform::RestoreSoundBuffer(c.buffer)) return 0;
    if (SeekStream(ch, 0) == 0) return 0;
    if (!FillRegion(ch, 0, 0, platform::kLockEntireBuffer)) return 0;
    // Zero stands for a full ring here: the next write goes to offset 0 once the play cursor has
    // moved on.
    c.fillCursor = 0;
    return 1;
}

// Overwrites what has been heard, from the fill cursor up to the play cursor. With fill at 300000,
// play at 20000 and write at 30000, it fills 300000 to 352800, then 0 to 20000. Returns 0 if the
// ring was never primed.
s32 RefillStreamBuffer(s32 ch) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return 0;
    StreamChannel& c = StreamChannels[ch];
    if (c.fillCursor < 0) return 0;
    u32 play = 0, write = 0;
    if (!platform::GetSoundBufferPosition(c.buffer, &play, &write)) return 0;
    const u32 fill = static_cast<u32>(c.fillCursor);
    // The play cursor has wrapped since the last refill: the end first.
    if (play < fill && write < fill) {
        if (!FillRegion(ch, fill, kStreamRingBytes - fill, 0)) return 0;
        c.fillCursor = 0;
    }
    // Equal cursors are a full ring: nothing has been heard yet.
    const u32 p = play - play % kStreamBlockAlign;
    const u32 from = static_cast<u32>(c.fillCursor);
    // When the write cursor has wrapped but the play cursor has not, nothing is written; a later
    // round does both parts. Since p is rounded down to a whole frame, the fill cursor stays on a
    // frame boundary.
    if (from < p && from < write) {
        if (!FillRegion(ch, from, p - from, 0)) return 0;
        c.fillCursor = static_cast<s32>(p);
    }
    return 1;
}

// Works out a start time that makes the elapsed time match the audio heard before the pause. The
// decoder's position less the unheard bytes gives the place in the stream but not the pass, so the
// clock picks the nearest pass.
u32 ResumeStartTime(s32 ch) {
    Guard lock(SoundLock());
    StreamChannel& c = StreamChannels[ch];
    const u32 now = Now();
    // Despite its name, this is how long the sound ran from start to pause.
    const u32 paused_for = c.pauseTime - c.startTime;
    const s64 total = StreamTotalFrames(ch);
    s64 v = StreamPosition(ch);
    const s64 section = total - StreamLoopStart(ch);
    u32 play = 0;
    // Without a usable position the clock alone decides, cut to whole seconds: 3700 ms count as
    // 3000.
    if (v < 0 || total < 0 || section <= 0 || !platform::GetSoundBufferPosition(c.buffer, &play, nullptr))
        return now - paused_for / 1000 * 1000;
    const s64 s = static_cast<s64>(paused_for) * 44100 / 1000;
    // Bytes in the ring not yet heard; equal cursors are a full ring.
    s64 ahead = static_cast<s64>(c.fillCursor) - play;
    if (c.fillCursor < 0 || ahead <= 0) ahead += kStreamRingBytes;
    v -= ahead / kStreamBlockAlign;
    // v and m are the same place one loop section apart, and are raised until they enclose s. With
    // section 44100, v 10000 and s 100000, k is 2, giving v 98200 and m 142300; v is nearer, so
    // the start lies 2226 ms back.
    s64 m = v + section;
    if (m < s) {
        s64 k = (s - m + section - 1) / section;
        v += k * section;
        m += k * section;
    }
    const s64 c_frames = std::max<s64>(m - s > s - v ? v : m, 0);
    return now - static_cast<u32>(c_frames * 1000 / 44100);
}

void BeginFadeIn(s32 ch, s32 count) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return;
    count = std::clamp(count, 0, 99);
    SetVolume(ch, count == 0 ? ChannelVolumes[ch] : 0);
    if (count != 0) StartFade(ch, kFadeIn, count);
}

void BeginFadeOut(s32 ch, s32 count) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return;
    count = std::clamp(count, 0, 99);
    if (count == 0) {
        StopStream(ch);
        return;
    }
    // The fade is computed down from the channel volume, so the buffer is put there first,
    // whatever level it had.
    SetVolume(ch, ChannelVolumes[ch]);
    StartFade(ch, kFadeOut, count);
}

// Rewinds the ring as well, because priming writes from offset 0. The decoder stays open, and if
// the device refuses, the channel's state is left as it was.
s32 StopStream(s32 ch) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return 0;
    StreamChannel& c = StreamChannels[ch];
    if (!platform::StopSoundBuffer(c.buffer) || !platform::SetSoundBufferPosition(c.buffer, 0)) return 0;
    ResetChannel(c);
    return 1;
}

s32 IsStreamPlaying(s32 ch) {
    Guard lock(SoundLock());
    return Usable(ch) && StreamChannels[ch].state == kChannelPlaying ? 1 : 0;
}

s32 IsStreamLooping(s32 ch) {
    Guard lock(SoundLock());
    return Usable(ch) && StreamChannels[ch].state == kChannelPlaying ? StreamChannels[ch].loop : 0;
}

s32 GetStreamPass(s32 ch) {
    Guard lock(SoundLock());
    return Usable(ch) && StreamChannels[ch].state == kChannelPlaying ? PassNow(ch) : 0;
}

s32 SetStreamLoop(s32 ch, s32 flag) {
    Guard lock(SoundLock());
    if (!Usable(ch) || StreamChannels[ch].state != kChannelPlaying) return 0;
    StreamChannel& c = StreamChannels[ch];
    if (flag != 0) {
        if (!StreamLoopValid(ch)) return 0;
        c.loop = 1;
        return 1;
    }
    // Cleared, the sound plays out the pass it is in.
    if (c.loop != 0) c.endPass = std::max(PassNow(ch), 1);
    c.loop = 0;
    return 1;
}

s32 ClearStreamLoop(s32 ch) { return SetStreamLoop(ch, 0); }

// Leaves the play and fill cursors where they are, which is how StartStream recognises a resume;
// pauseTime feeds ResumeStartTime.
s32 PauseStream(s32 ch) {
    Guard lock(SoundLock());
    if (!Usable(ch) || StreamChannels[ch].state != kChannelPlaying) return 0;
    StreamChannel& c = StreamChannels[ch];
    if (!platform::StopSoundBuffer(c.buffer)) return 0;
    c.state = kChannelPaused;
    c.pauseTime = Now();
    return 1;
}

s32 ResumeStream(s32 ch) {
    Guard lock(SoundLock());
    if (!Usable(ch) || StreamChannels[ch].state != kChannelPaused) return 0;
    return StartStream(ch);
}

s32 FadeOutStream(s32 ch, s32 count) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return 0;
    if (count <= 0) return StopStream(ch);
    BeginFadeOut(ch, std::min(count, 99));
    return 1;
}

// Changes the buffer but not ChannelVolumes, so a running fade overrides it in the next round.
s32 SetStreamVolume(s32 ch, s32 percent) {
    Guard lock(SoundLock());
    if (!Usable(ch)) return 0;
    return SetVolume(ch, percent) ? 1 : 0;
}

bool SoundWorkerRound() {
    Guard lock(SoundLock());
    if (!platform::SoundDeviceOpen()) return false;
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) {
        StreamChannel& c = StreamChannels[ch];
        s32 pass = PassNow(ch);
        // Pass 0 means no open stream. A one-shot of 3 seconds is in pass 2 after 3.1 seconds,
        // past its endPass of 1, and is stopped. Channels already stopped pass through here too,
        // harmlessly repeating the stop.
        if (pass == 0 || (c.loop == 0 && pass > c.endPass)) {
            StopStream(ch);
            continue;
        }
        u32 status = 0;
        if (platform::GetSoundBufferStatus(c.buffer, &status) && (status & platform::kStatusPlaying) != 0 &&
            (status & platform::kStatusLost) == 0)
            RefillStreamBuffer(ch);
    }
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) AdvanceFade(ch);
    return true;
}

void ResetSoundChannels() {
    // Called before taking the lock, because it joins the worker, which needs the lock to finish.
    // It also releases the rings before their pointers are overwritten below.
    ShutdownSound(platform::kNoWindow);
    Guard lock(SoundLock());
    ResetStreamDecoders();
    for (StreamChannel& c : StreamChannels) c = StreamChannel{};
    g_ready = false;
}

}  // namespace velmora
