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

}  // namespace velmora
