// Handlers of the sound commands: the channel plays and stops they share,
// background voices, music, volumes and the settings screen's sound test.
#include "frame/main_window.h"
#include "frame/settings.h"
#include "media/music.h"
#include "media/sound_ids.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/waits.h"
#include "text/buttons.h"
#include "text/message_renderer.h"
#include "text/system_buttons.h"

namespace velmora {

namespace {

// Skipping in any of its forms: sounds start and stop without their fades.
// Effects off alone keeps them.
bool Skipping() { return SkipMode != 0 || CtrlSkipFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2); }

bool ValidChannel(s32 channel) { return channel >= 0 && channel < kSoundChannelCount; }

// Background voices use channels from 4 up: scripts number them from 1, and the background voice
// commands add 3, so voice 1 plays on channel 4 and voice 3 on channel 6.
constexpr s32 kFirstBackgroundVoiceChannel = 4;
constexpr s32 kBackgroundVoiceStarted = 2;
constexpr s32 kTestMusicTrack = 0;
constexpr s32 kTestEffectId = 1029;
constexpr s32 kTestBackgroundVoiceId = 2268;

// Runs `play` with one setting forced on, and puts it back at once.
template <typename Play>
void WithSettingOn(s32& setting, Play play) {
    // `setting` is a reference to the live setting, so the calls made by `play` see 1. Code that
    // reads the setting after `play` has returned sees the player's value again.
    const s32 kept = setting;
    setting = 1;
    play();
    setting = kept;
}

}  // namespace

// Type 2 marks a loop to restore, type 3 and above wait for the end of the sound, and other types
// play once and return. The result is 0 only when a type 3 sound is dropped because of skipping.
s32 PlaySoundChannel(platform::Hwnd hwnd, s32 id, s32 fade, s32 type, s32 channel) {
    if (ResumeRerunFlag != 0 || DemoAborted != 0) return 1;
    // The channel indexes the record table: one outside it is ignored.
    if (!ValidChannel(channel)) return 1;
    if (Skipping()) fade = 0;
    // Cleared before the early return below, so even a skipped type 3 sound makes the channel
    // forget its earlier loop.
    SoundChannelTable[channel].restoreLoop = 0;
    if (type == 3 && Skipping()) return 0;
    PlaySoundById(hwnd, id, type == 2 ? 1 : 0, fade, channel);
    // Background voice channels leave here: they keep their state in soundId and bgvState instead
    // of restoreLoop, and no type waits on them.
    if (channel >= kFirstBackgroundVoiceChannel) return 1;
    if (type == 2) {
        SoundChannelTable[channel].restoreLoop = 1;
    } else if (type >= 3) {
        WaitSoundEnd(hwnd, channel, type == 3 ? 1 : 0);
    }
    return 1;
}

// During the re-run the record stays as it is. After an aborted demo StopSound isn't called, but
// the record is still cleared.
void StopSoundChannel(platform::Hwnd hwnd, s32 fade, s32 channel) {
    if (ResumeRerunFlag != 0 || !ValidChannel(channel)) return;
    if (DemoAborted == 0) StopSound(hwnd, channel, fade);
    SoundChannelTable[channel].speakerBits = 0;
    SoundChannelTable[channel].bgvState = 0;
}

// Values above 4 count as 4. So 3 passes if either bit 1 or bit 2 is set in voicechr, 6 tests bit
// 4 alone, and 0 never passes.
bool IsSpeakerVoiceEnabled(s32 bits) { return ((bits < 5 ? bits : 4) & Settings.voicechr) != 0; }

s32 CmdPlaySoundChannel(platform::Hwnd hwnd, const CommandArgs& args) {
    // Scripts count these channels from 0, so script channel 0 is table channel 1.
    return PlaySoundChannel(hwnd, args.E(0), args.E(1), args.E(2), args.E(3) + 1);
}

s32 CmdPlaySoundEffect(platform::Hwnd hwnd, const CommandArgs& args) {
    // The effects stop also during the re-run, so that none is left over.
    StopSound(hwnd, 2, 0);
    // Both effect channels are cut without a fade, though the new effect only uses channel 2.
    StopSound(hwnd, 3, 0);
    return PlaySoundChannel(hwnd, args.E(0), args.E(1), args.E(2), 2);
}

s32 CmdStopSoundChannel(platform::Hwnd hwnd, const CommandArgs& args) {
    StopSoundChannel(hwnd, args.E(0), args.E(1) + 1);
    return 1;
}

s32 CmdStopSoundEffects(platform::Hwnd hwnd, const CommandArgs& args) {
    StopSoundChannel(hwnd, args.E(0), 2);
    StopSoundChannel(hwnd, args.E(0), 3);
    return 1;
}

// The record is written during the re-run too, so that a saved game restarts
// the voice.
s32 CmdPlayBackgroundVoice(platform::Hwnd hwnd, const CommandArgs& args) {
    const s32 channel = args.E(2) + 3;
    if (!ValidChannel(channel)) return 1;
    const s32 bits = FindSpeakerNames(args.S(3));
    SoundChannelRecord& record = SoundChannelTable[channel];
    record.speakerBits = bits;
    // A speaker switched off in the settings is not played, yet the record below is still filled
    // in as started.
    if (IsSpeakerVoiceEnabled(bits)) PlaySoundChannel(hwnd, args.E(0), args.E(1), 2, channel);
    record.soundId = args.E(0);
    record.bgvState = kBackgroundVoiceStarted;
    return 1;
}

s32 CmdStopBackgroundVoice(platform::Hwnd hwnd, const CommandArgs& args) {
    // Voice 0 means channels 4 to 6 together; voice 2 alone is channel 5.
    const s32 channel = args.E(1);
    if (channel != 0) {
        StopSoundChannel(hwnd, args.E(0), channel + 3);
    } else {
        for (s32 ch = 4; ch <= 6; ++ch) StopSoundChannel(hwnd, args.E(0), ch);
    }
    return 1;
}

s32 CmdPlayBgm(platform::Hwnd hwnd, const CommandArgs& args) {
    PlayBgm(hwnd, args.E(0), 1, Skipping() ? 0 : args.E(1));
    return 1;
}

s32 CmdPlayBgmOnce(platform::Hwnd hwnd, const CommandArgs& args) {
    PlayBgm(hwnd, args.E(0), 0, args.E(1));
    return 1;
}

s32 CmdFadeOutBgm(platform::Hwnd hwnd, const CommandArgs& args) {
    FadeOutBgm(hwnd, Skipping() ? 0 : args.E(0));
    return 1;
}

s32 CmdForgetBgmTrack(platform::Hwnd, const CommandArgs&) {
    // Only the remembered track number is dropped; no stop or fade is requested here.
    CurrentBgmTrack = -1;
    return 1;
}

s32 CmdSetVoice(platform::Hwnd, const CommandArgs& args) {
    CurrentVoiceId = args.E(0);
    return 1;
}

s32 CmdSetCategoryVolume(platform::Hwnd, const CommandArgs& args) {
    SetCategoryVolume(args.E(0), args.E(1));
    return 1;
}

s32 CmdLinkSliderToVolume(platform::Hwnd, const CommandArgs& args) {
    LinkSliderToVolume(args.E(0), args.E(1));
    return 1;
}

s32 CmdTestSound(platform::Hwnd hwnd, const CommandArgs& args) {
    // 0 starts all four samples, 1 to 4 start one each, and other values do nothing. The effect
    // and voice samples bypass PlaySoundChannel, so the channel records stay unchanged here.
    const s32 which = args.E(0);
    if (which == 0 || which == 1) {
        WithSettingOn(Settings.bgm, [&] { PlayBgm(hwnd, kTestMusicTrack, 1, 0); });
    }
    if (which == 0 || which == 2) {
        WithSettingOn(Settings.se, [&] { PlaySoundById(hwnd, kTestEffectId, 0, 0, 2); });
    }
    if (which == 0 || which == 3) {
        WithSettingOn(Settings.voice2, [&] { PlaySoundById(hwnd, kSampleVoiceId, 0, 0, kVoiceChannel); });
    }
    if (which == 0 || which == 4) {
        WithSettingOn(Settings.bgv, [&] { PlaySoundById(hwnd, kTestBackgroundVoiceId, 0, 0, 4); });
    }
    return 1;
}

}  // namespace velmora
