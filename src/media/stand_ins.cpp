#include "media/stand_ins.h"

namespace velmora {

s32 CurrentMovie = -1;
s32 InitMovieSystem() { return 1; }
void ExitMovieSystem() {}
s32 IsMoviePlaying() { return 0; }
void StopMovie() {}
s32 GetMovieRunState() { return 0; }
void ToggleMoviePause() {}

void RestoreVolumes() {}
s32 IsWaitingForVoice(platform::Hwnd, s32) { return 0; }
void FreeSoundDecoderBuffers() {}

s32 InitSound(platform::Hwnd) { return 1; }
void ShutdownSound(platform::Hwnd) {}

s32 CurrentBgmTrack = -1;
void StopAllChannels(platform::Hwnd) {}
void UnduckBgm(platform::Hwnd) {}

void FadeOutBgm(platform::Hwnd, s32) {}

s32 ChannelVolumes[kSoundChannelCount] = {30, 70, 50, 50, 50, 50, 50, 50};

StandInChannel StandInChannels[kSoundChannelCount];
s32 PlaySoundById(platform::Hwnd, s32 id, s32 loop, s32, s32 channel) {
    if (id < 0 || channel < 0 || channel >= kSoundChannelCount) return -1;
    StandInChannels[channel] = StandInChannel{id, 1, loop > 0 ? 1 : 0};
    return channel;
}
s32 StopSound(platform::Hwnd, s32 channel, s32) {
    if (channel < 0 || channel >= kSoundChannelCount) return 0;
    StandInChannels[channel].playing = 0;
    return 1;
}
s32 IsSoundPlaying(platform::Hwnd, s32 channel) {
    return channel >= 0 && channel < kSoundChannelCount ? StandInChannels[channel].playing : 0;
}
s32 IsSoundPlayingOnce(platform::Hwnd hwnd, s32 channel) {
    return IsSoundPlaying(hwnd, channel) != 0 && StandInChannels[channel].looping == 0 ? 1 : 0;
}
s32 IsAnySoundEffectPlayingOnce(platform::Hwnd hwnd) {
    return IsSoundPlayingOnce(hwnd, 2) != 0 || IsSoundPlayingOnce(hwnd, 3) != 0 ? 1 : 0;
}
void StopSoundEffects(platform::Hwnd hwnd) {
    StopSound(hwnd, 2, 0);
    StopSound(hwnd, 3, 0);
}

void EndBgmLoop() { StandInChannels[0].looping = 0; }
void StopBgm(platform::Hwnd hwnd) { StopSound(hwnd, 0, 0); }

void HandleMovieEvents() {}

void SaveVolumes() {}

}  // namespace velmora
