/*
 * Turns a sound number into an archive file and entry, opens it and hands it to PlayStream on a
 * channel. SoundChannelTable records what was asked of each channel, independently of whether it
 * is still sounding. Volumes are kept as percentages in ChannelVolumes and MasterVolume and pushed
 * to the device through SetChannelVolume; the fades read the same values. Calls that take a
 * channel check its range here or in the stream operations below them.
 */
#include "media/sound_ids.h"

#include "base/format.h"
#include "base/le.h"
#include "frame/archive.h"
#include "frame/files.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "media/music.h"
#include "script/variables.h"
#include "text/buttons.h"
#include "text/message_renderer.h"

namespace velmora {

// A soundId stays after its sound has ended or been stopped by StopSound; StopAllSounds and the
// resets clear it.
SoundChannelRecord SoundChannelTable[kSoundChannelCount];
s32 ChannelVolumes[kSoundChannelCount] = {30, 70, 50, 50, 50, 50, 50, 50};
s32& MasterVolume = Settings.mastervol;
s32 VoiceRepeat = 0;
s32 LoopFollowsVoiceRepeat[kSoundChannelCount];

namespace {

constexpr u32 kDuckWord = 7;
// While this bit is set in the word above, SetChannelVolume does not lower the music.
constexpr u32 kNoDuckBit = 2048;

// A single snapshot: saving again replaces it, and restoring uses it up.
struct SavedVolumes {
    s32 channels[kSoundChannelCount] = {};
    s32 master = 0;
    bool saved = false;
};
SavedVolumes g_saved;

bool ValidChannel(s32 ch) { return ch >= 0 && ch < kSoundChannelCount; }

// The channel's on/off setting. Channel 7 has none: the request's fade-in
// value stands in for it.
bool ChannelEnabled(s32 ch, s32 fade) {
    switch (ch) {
        case 0: return Settings.bgm != 0;
        case 1: return Settings.voice != 0;
        case 2:
        case 3: return Settings.se != 0;
        case 4:
        case 5:
        case 6: return Settings.bgv != 0;
        default: return fade != 0;
    }
}

}  // namespace

// Writes 128 bytes, which out must have room for. The field order is the stored format and must
// match ReadSoundChannelTable.
void WriteSoundChannelTable(u8* out) {
    ByteWriter w(out, kSoundChannelCount * kSoundChannelRecordSize);
    for (const SoundChannelRecord& r : SoundChannelTable) {
        w.S32(r.soundId);
        w.S32(r.speakerBits);
        w.S32(r.restoreLoop);
        w.S32(r.bgvState);
    }
}

// Fills in the records but starts no sound.
void ReadSoundChannelTable(const u8* in) {
    ByteReader r(in, kSoundChannelCount * kSoundChannelRecordSize);
    for (SoundChannelRecord& rec : SoundChannelTable) {
        rec.soundId = r.S32();
        rec.speakerBits = r.S32();
        rec.restoreLoop = r.S32();
        rec.bgvState = r.S32();
    }
}

// Returns the channel, or -1 on failure, so 0 is success on the music channel. Fades are in half
// seconds, at most 4, which is two seconds.
s32 PlaySoundById(platform::Hwnd hwnd, s32 id, s32 loop, s32 fade, s32 ch) {
    // The channel is checked first: it indexes the table below.
    if (!ValidChannel(ch) || id < 0 || fade < 0 || fade > 4) return -1;
    // Recorded before the setting is checked, so a sound refused because its category is off still
    // shows as the channel's sound.
    SoundChannelTable[ch].soundId = id;
    if (!ChannelEnabled(ch, fade)) return -1;
    SoundSource source;
    if (OpenSoundEntry(hwnd, id, &source) == 0) {
        SoundChannelTable[ch].soundId = -1;
        CurrentVoiceId = -1;
        return -1;
    }
    s32 started;
    // A loop of -1 on the voice channel follows the voice repeat option, now and when
    // SetVoiceRepeat changes it. On other channels -1 is just a nonzero loop.
    if (ch == kVoiceChannel && loop == -1) {
        LoopFollowsVoiceRepeat[ch] = 1;
        started = PlayStream(source, ch, VoiceRepeat, fade);
    } else {
        LoopFollowsVoiceRepeat[ch] = 0;
        started = PlayStream(source, ch, loop != 0 ? 1 : 0, fade);
    }
    // PlayStream owns the file by now, so a failed start leaves nothing to close here.
    return started != 0 ? ch : -1;
}

s32 StopSound(platform::Hwnd, s32 ch, s32 fade) {
    if (!ValidChannel(ch)) return 0;
    s32 result = FadeOutStream(ch, fade);
    // Cleared at once, even though a fade may still be running.
    SoundChannelTable[ch].restoreLoop = 0;
    return result;
}

s32 PauseSound(platform::Hwnd, s32 ch) { return PauseStream(ch); }
s32 ResumeSound(platform::Hwnd, s32 ch) { return ResumeStream(ch); }
s32 IsSoundPlaying(platform::Hwnd, s32 ch) { return IsStreamPlaying(ch); }
s32 IsSoundLooping(platform::Hwnd, s32 ch) { return IsStreamLooping(ch); }

s32 IsSoundPlayingOnce(platform::Hwnd, s32 ch) {
    return IsStreamPlaying(ch) != 0 && IsStreamLooping(ch) == 0 ? 1 : 0;
}

// A looping voice holds the wait during its first pass and then lets go. If its loop is cleared in
// pass 3, it counts as playing once and holds the wait again until it ends.
s32 IsWaitingForVoice(platform::Hwnd hwnd, s32 ch) {
    if (ch == kVoiceChannel) {
        if (Settings.wwait == 0) return 0;
        if (GetStreamPass(ch) == 1) return 1;
    }
    return IsSoundPlayingOnce(hwnd, ch);
}

s32 SetVoiceRepeat(platform::Hwnd, s32 ch, s32 flag) {
    VoiceRepeat = flag;
    // The option is stored in any case, but reaches the sounding voice only if that was started
    // with loop -1. SetStreamLoop returns 0 when the channel is not playing.
    if (ValidChannel(ch) && LoopFollowsVoiceRepeat[ch] != 0) return SetStreamLoop(ch, flag);
    return 1;
}

s32 GetVoiceRepeat(platform::Hwnd) { return VoiceRepeat; }

s32 GetChannelSoundId(platform::Hwnd, s32 ch) { return ValidChannel(ch) ? SoundChannelTable[ch].soundId : -1; }

s32 GetSampleVoiceId() { return kSampleVoiceId; }

void StopSoundEffects(platform::Hwnd hwnd) {
    StopSound(hwnd, 2, 0);
    StopSound(hwnd, 3, 0);
}

void StopBackgroundVoices(platform::Hwnd hwnd) {
    for (s32 ch = 4; ch <= 6; ++ch) StopSound(hwnd, ch, 0);
}

s32 IsAnySoundEffectPlayingOnce(platform::Hwnd hwnd) {
    return IsSoundPlayingOnce(hwnd, 2) != 0 || IsSoundPlayingOnce(hwnd, 3) != 0 ? 1 : 0;
}

void StopAllSounds(platform::Hwnd hwnd) {
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) {
        StopSound(hwnd, ch, 0);
        SoundChannelTable[ch].soundId = -1;
        SoundChannelTable[ch].speakerBits = 0;
    }
}

// Leaves restoreLoop and bgvState as they are, unlike ResetSoundIdsState, which clears whole
// records.
void ResetSoundChannelTable() {
    for (SoundChannelRecord& r : SoundChannelTable) {
        r.soundId = -1;
        r.speakerBits = 0;
    }
}

// On success the caller owns the open file through source; on failure the file is closed and
// source is untouched.
s32 OpenSoundArchiveEntry(platform::Hwnd hwnd, const char* path, s32 entry, s32 no_prompt, SoundSource* source) {
    if (source == nullptr) return 0;
    GameFile file = OpenGameFile(path, kOpenRead, no_prompt);
    if (file == kInvalidGameFile) return 0;
    u32 size = SeekArchiveEntry(hwnd, entry, file, 1);
    u8 head[4];
    u32 got = 0;
    // An entry too short for its loop start holds no stream.
    if (size < sizeof head || !ReadGameFile(file, head, sizeof head, 1, &got) || got != sizeof head) {
        CloseGameFile(file);
        return 0;
    }
    // Having read the head, the file stands at the stream's first byte. An entry of 1000 bytes
    // leaves a stream of 996.
    s64 offset = SeekGameFile(file, 0, 0, kSeekCurrent);
    if (offset < 0) {
        CloseGameFile(file);
        return 0;
    }
    source->file = file;
    source->loopStart = ReadS32(head);
    source->offset = offset;
    source->size = static_cast<s32>(size - sizeof head);
    return 1;
}

s32 OpenSoundEntry(platform::Hwnd hwnd, s32 id, SoundSource* source) {
    if (EngineState == 3 || id < 0) return 0;
    s32 n = GetArchiveFileNumber(id);
    // Picks the folder by file number: file 1 comes from the disc in mode 0 but from the data
    // folder in mode 1. In other modes everything comes from the data folder.
    bool disc = (InstallMode == 0 && n > 0) || (InstallMode == 1 && n > 1);
    char path[kPathSize - 1];
    FormatText(path, "%s\\vall%02d.dat", disc ? DiscDataFolder : DataFolder, n);
    return OpenSoundArchiveEntry(hwnd, path, GetArchiveEntryIndex(id), 1, source);
}

// Lowers the music to a quarter while a system screen is active, so 30 becomes 7. ChannelVolumes
// keeps the full value, and the result is 1 even if the channel refused.
s32 SetChannelVolume(s32 ch, s32 p) {
    if (ch == kMusicChannel && SystemScreenActive != 0 && GetVarBits(kDuckWord, kNoDuckBit) == 0 &&
        IsSliderDragging() == 0)
        p /= 4;
    SetStreamVolume(ch, p);
    return 1;
}

// One channel speaks for its whole category: channel 2 for 2, 3 and 7, channel 4 for 4 to 6.
s32 GetCategoryVolume(s32 category) {
    switch (category) {
        case 0: return MasterVolume;
        case 1: return ChannelVolumes[0];
        case 2: return ChannelVolumes[2];
        case 3: return ChannelVolumes[1];
        case 4: return ChannelVolumes[4];
        default: return 0;
    }
}

void SetCategoryVolume(s32 category, s32 p) {
    // An unchanged value is not sent to the device again, so storing a new value directly
    // beforehand would make this call do nothing.
    if (p == GetCategoryVolume(category)) return;
    auto set = [p](std::initializer_list<s32> channels) {
        for (s32 ch : channels) {
            ChannelVolumes[ch] = p;
            SetChannelVolume(ch, p);
        }
    };
    switch (category) {
        case 0:
            MasterVolume = p;
            // The percentages stay the same, but each attenuation depends on MasterVolume, which
            // therefore has to be assigned first.
            for (s32 ch : {0, 2, 3, 7, 1, 4, 5, 6}) SetChannelVolume(ch, ChannelVolumes[ch]);
            break;
        case 1: set({0}); break;
        case 2: set({2, 3, 7}); break;
        case 3: set({1}); break;
        case 4: set({4, 5, 6}); break;
        default: break;
    }
}

void SaveVolumes() {
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) g_saved.channels[ch] = ChannelVolumes[ch];
    g_saved.master = MasterVolume;
    g_saved.saved = true;
}

void RestoreVolumes() {
    if (!g_saved.saved) return;
    g_saved.saved = false;
    // Each category takes the saved value of its representative channel, so channels 3 and 7 come
    // back with channel 2's volume.
    SetCategoryVolume(0, g_saved.master);
    SetCategoryVolume(1, g_saved.channels[0]);
    SetCategoryVolume(2, g_saved.channels[2]);
    SetCategoryVolume(3, g_saved.channels[1]);
    SetCategoryVolume(4, g_saved.channels[4]);
}

// The lock keeps the worker from decoding while the decoders close. Its next round finds no stream
// on those channels and stops them.
void FreeSoundDecoderBuffers() {
    std::lock_guard<std::recursive_mutex> lock(SoundLock());
    ResetStreamDecoders();
}

void ResetSoundIdsState() {
    for (SoundChannelRecord& r : SoundChannelTable) r = SoundChannelRecord{};
    // These must match the initial values of ChannelVolumes above. Sounding buffers and the master
    // volume are not touched.
    const s32 defaults[kSoundChannelCount] = {30, 70, 50, 50, 50, 50, 50, 50};
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) {
        ChannelVolumes[ch] = defaults[ch];
        LoopFollowsVoiceRepeat[ch] = 0;
    }
    VoiceRepeat = 0;
    g_saved = SavedVolumes{};
}

}  // namespace velmora
