// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

// movie playback
extern s32 CurrentMovie;
s32 InitMovieSystem();
void ExitMovieSystem();
s32 IsMoviePlaying();
void StopMovie();
s32 GetMovieRunState();
void ToggleMoviePause();

// sound ids, channel roles and volumes
void RestoreVolumes();
s32 IsWaitingForVoice(platform::Hwnd hwnd, s32 channel);
void FreeSoundDecoderBuffers();

// streaming sound channels
s32 InitSound(platform::Hwnd hwnd);
void ShutdownSound(platform::Hwnd hwnd);

// music control
extern s32 CurrentBgmTrack;
void StopAllChannels(platform::Hwnd hwnd);
void UnduckBgm(platform::Hwnd hwnd);

// music control: fade the music out over count x 500 ms and forget the track
void FadeOutBgm(platform::Hwnd hwnd, s32 count);

// sound ids, channel roles and volumes: one percentage per channel
constexpr s32 kSoundChannelCount = 8;
extern s32 ChannelVolumes[kSoundChannelCount];

// sound ids, channel roles and volumes: playing, stopping and asking
s32 PlaySoundById(platform::Hwnd hwnd, s32 id, s32 loop, s32 fade, s32 channel);
s32 StopSound(platform::Hwnd hwnd, s32 channel, s32 fade);
s32 IsSoundPlaying(platform::Hwnd hwnd, s32 channel);
s32 IsSoundPlayingOnce(platform::Hwnd hwnd, s32 channel);
s32 IsAnySoundEffectPlayingOnce(platform::Hwnd hwnd);
void StopSoundEffects(platform::Hwnd hwnd);
// Until the channels stream, what each one plays: PlaySoundById starts a
// sound here, StopSound ends it and the queries read it; the callers' tests
// set it to stand in for a sound that is still playing.
struct StandInChannel {
    s32 sound_id = -1;
    s32 playing = 0;
    s32 looping = 0;
};
extern StandInChannel StandInChannels[kSoundChannelCount];

// music control: play the track to its end once, and stop it
void EndBgmLoop();
void StopBgm(platform::Hwnd hwnd);

// movie playback: the filter graph's event notification
void HandleMovieEvents();

// sound ids, channel roles and volumes: the settings screen's volumes to the channels
void SaveVolumes();

}  // namespace velmora
