/*
 * Keeps the record of which track is wanted apart from whether it sounds. PlayBgm writes that
 * record and then starts the stream on the music channel only if conditions allow, while
 * StartBgmTrack starts a track without changing the record. DuckBgm remembers the current track
 * when a system screen opens, and FadeOutBgm brings it back if the screen played its own.
 */
#include "frame/window_state.h"
#include "media/music.h"

#include "base/format.h"
#include "frame/settings.h"
#include "media/sound_ids.h"
#include "script/variables.h"

namespace velmora {

s32 CurrentBgmTrack = -1;
s32 CurrentBgmLoop = 0;
s32 SystemScreenActive = 0;
s32 DuckedBgmTrack = -1;

namespace {

constexpr u32 kDuckWord = 7;
constexpr u32 kReapplyVolumeBit = 2048;

// `previous` is the track recorded before the request.
s32 StartTrack(platform::Hwnd hwnd, s32 track, s32 loop, s32 fade_in, s32 previous) {
    if (IsStreamPlaying(kMusicChannel) != 0) {
        // Asking for the track already playing leaves it running, and at most its volume is set
        // again. A different track cuts the old one first.
        if (track == previous && track != -1) {
            if (GetVarBits(kDuckWord, kReapplyVolumeBit) != 0) SetChannelVolume(kMusicChannel, ChannelVolumes[kMusicChannel]);
            return 1;
        }
        FadeOutStream(kMusicChannel, 0);
    }
    SoundSource source;
    if (OpenBgmEntry(hwnd, track, &source) == 0) return 0;
    return PlayStream(source, kMusicChannel, loop, fade_in);
}

}  // namespace

s32 PlayBgm(platform::Hwnd hwnd, s32 track, s32 loop, s32 fade_in) {
    s32 previous = CurrentBgmTrack;
    // Recorded before the checks, so the request is remembered even while music is off or the
    // window minimised. StartTrack therefore gets the old track separately.
    CurrentBgmTrack = track;
    CurrentBgmLoop = loop;
    if (WindowMinimised != 0 || SessionLockCount != 0 || Settings.bgm == 0 || track == -1) return 0;
    return StartTrack(hwnd, track, loop, fade_in, previous);
}

s32 StartBgmTrack(platform::Hwnd hwnd, s32 track, s32 loop, s32 fade_in) {
    return StartTrack(hwnd, track, loop, fade_in, CurrentBgmTrack);
}

s32 OpenBgmEntry(platform::Hwnd hwnd, s32 track, SoundSource* source) {
    char path[kPathSize - 1];
    FormatText(path, "%s\\ball.dat", DataFolder);
    return OpenSoundArchiveEntry(hwnd, path, track, 0, source);
}

s32 IsBgmPlaying(platform::Hwnd) { return IsStreamPlaying(kMusicChannel); }
s32 PauseBgm() { return PauseStream(kMusicChannel); }
s32 ResumeBgm(platform::Hwnd) { return ResumeStream(kMusicChannel); }
void StopBgm(platform::Hwnd) { FadeOutStream(kMusicChannel, 0); }
void EndBgmLoop() { ClearStreamLoop(kMusicChannel); }

void FadeOutBgm(platform::Hwnd hwnd, s32 count) {
    // On this path the track record stays set, whereas a plain fade clears it to -1.
    if (Settings.bgm != 0 && SystemScreenActive != 0 && DuckedBgmTrack >= 0) {
        // A system screen ending its own music gets the story's back, ducked.
        if (DuckedBgmTrack != CurrentBgmTrack) PlayBgm(hwnd, DuckedBgmTrack, 1, 0);
        SetChannelVolume(kMusicChannel, ChannelVolumes[kMusicChannel]);
        return;
    }
    FadeOutStream(kMusicChannel, count);
    CurrentBgmTrack = -1;
}

void StopAllChannels(platform::Hwnd) {
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) FadeOutStream(ch, 0);
    CurrentBgmTrack = -1;
    SoundChannelTable[2].restoreLoop = 0;
    SoundChannelTable[3].restoreLoop = 0;
}

void DuckBgm(platform::Hwnd) {
    // The flag is set before the volume call: the same stored volume is sent again, and only the
    // flag differs.
    SystemScreenActive = 1;
    DuckedBgmTrack = CurrentBgmTrack;
    if (Settings.bgm != 0) SetChannelVolume(kMusicChannel, ChannelVolumes[kMusicChannel]);
}

void UnduckBgm(platform::Hwnd) {
    SystemScreenActive = 0;
    if (Settings.bgm != 0) SetChannelVolume(kMusicChannel, ChannelVolumes[kMusicChannel]);
}

void ResetMusicState() {
    CurrentBgmTrack = -1;
    CurrentBgmLoop = 0;
    SystemScreenActive = 0;
    DuckedBgmTrack = -1;
}

}  // namespace velmora
