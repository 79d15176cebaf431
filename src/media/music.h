// Music on channel 0 from the music archive: the current track and its loop
// flag (snapshots keep them), playing, pausing, stopping, fading, letting a
// track run out, and the duck to a quarter behind the system screens.
#pragma once
#include "base/types.h"
#include "media/stream_decoder.h"
#include "platform/win_defs.h"

namespace velmora {

extern s32 CurrentBgmTrack;
extern s32 CurrentBgmLoop;
extern s32 SystemScreenActive;
extern s32 DuckedBgmTrack;

s32 PlayBgm(platform::Hwnd hwnd, s32 track, s32 loop, s32 fade_in);
s32 StartBgmTrack(platform::Hwnd hwnd, s32 track, s32 loop, s32 fade_in);
s32 OpenBgmEntry(platform::Hwnd hwnd, s32 track, SoundSource* source);
s32 IsBgmPlaying(platform::Hwnd hwnd);
s32 PauseBgm();
s32 ResumeBgm(platform::Hwnd hwnd);
void StopBgm(platform::Hwnd hwnd);
void EndBgmLoop();
void FadeOutBgm(platform::Hwnd hwnd, s32 count);
void StopAllChannels(platform::Hwnd hwnd);
void DuckBgm(platform::Hwnd hwnd);
void UnduckBgm(platform::Hwnd hwnd);

void ResetMusicState();

}  // namespace velmora
