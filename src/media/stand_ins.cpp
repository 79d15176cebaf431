#include "media/stand_ins.h"

namespace velmora {

s32 CurrentMovie = -1;
s32 InitMovieSystem() { return 1; }
void ExitMovieSystem() {}
s32 IsMoviePlaying() { return 0; }
void StopMovie() {}
s32 GetMovieRunState() { return 0; }
void ToggleMoviePause() {}

void HandleMovieEvents() {}

}  // namespace velmora
