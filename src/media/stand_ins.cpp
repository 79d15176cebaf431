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

}  // namespace velmora
