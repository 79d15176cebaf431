// Sounds by number and channel: the sound archives, what each channel plays
// (which game snapshots keep), the channels' on/off settings, voice repeat,
// the waits on voices, and the volume categories with the master volume and
// the music duck.
#pragma once
#include "base/types.h"
#include "media/sound_channels.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kMusicChannel = 0;
constexpr s32 kVoiceChannel = 1;
constexpr s32 kSampleVoiceId = 2242;

struct SoundChannelRecord {
    s32 soundId = -1;
    s32 speakerBits = 0;
    s32 restoreLoop = 0;
    s32 bgvState = 0;
};
constexpr u32 kSoundChannelRecordSize = 16;
extern SoundChannelRecord SoundChannelTable[kSoundChannelCount];
// The table as the game snapshot holds it, field by field (8 x 16 bytes).
void WriteSoundChannelTable(u8* out);
void ReadSoundChannelTable(const u8* in);

// Percentages: one per channel, and the master volume over them all (the
// settings' own store, which the registry, the settings record and the
// settings words write).
extern s32 ChannelVolumes[kSoundChannelCount];
extern s32& MasterVolume;

// Voices loop while on; per channel, whether its loop follows the option.
extern s32 VoiceRepeat;
extern s32 LoopFollowsVoiceRepeat[kSoundChannelCount];

s32 PlaySoundById(platform::Hwnd hwnd, s32 id, s32 loop, s32 fade, s32 channel);
s32 StopSound(platform::Hwnd hwnd, s32 channel, s32 fade);
s32 PauseSound(platform::Hwnd hwnd, s32 channel);
s32 ResumeSound(platform::Hwnd hwnd, s32 channel);
s32 IsSoundPlaying(platform::Hwnd hwnd, s32 channel);
s32 IsSoundLooping(platform::Hwnd hwnd, s32 channel);
s32 IsSoundPlayingOnce(platform::Hwnd hwnd, s32 channel);
s32 IsWaitingForVoice(platform::Hwnd hwnd, s32 channel);
s32 SetVoiceRepeat(platform::Hwnd hwnd, s32 channel, s32 flag);
s32 GetVoiceRepeat(platform::Hwnd hwnd);
s32 GetChannelSoundId(platform::Hwnd hwnd, s32 channel);
s32 GetSampleVoiceId();
void StopSoundEffects(platform::Hwnd hwnd);
void StopBackgroundVoices(platform::Hwnd hwnd);
s32 IsAnySoundEffectPlayingOnce(platform::Hwnd hwnd);
void StopAllSounds(platform::Hwnd hwnd);
void ResetSoundChannelTable();
s32 OpenSoundEntry(platform::Hwnd hwnd, s32 id, SoundSource* source);
// Opens entry `entry` of the archive at `path`: the loop start head, then
// the stream. The music archive shares it.
s32 OpenSoundArchiveEntry(platform::Hwnd hwnd, const char* path, s32 entry, s32 no_prompt, SoundSource* source);
s32 SetChannelVolume(s32 channel, s32 percent);
s32 GetCategoryVolume(s32 category);
void SetCategoryVolume(s32 category, s32 percent);
void SaveVolumes();
void RestoreVolumes();
// Closes every channel's decoder and its file.
void FreeSoundDecoderBuffers();

void ResetSoundIdsState();

}  // namespace velmora
