// The streaming channels on the virtual clock, heard through the headless
// capture: whole sounds, the end rule, fades round by round, pause and
// resume of a loop, a cleared loop, refusals, refills, lost buffers.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound_env.h"

namespace velmora {
namespace {

using testing::BufferVolume;
using testing::SoundEnv;

// The tests here note the mixed frame count, start streams, move the virtual clock with Pass or
// SleepFor, and compare the capture from that frame on with a reference decode. This depends on no
// time passing between the note and the start. The capture is interleaved stereo, so frame f
// begins at sample 2 * f. The range must already have been mixed, since nothing here checks it.
std::vector<s16> CaptureFrames(SoundEnv& env, u64 from, u64 frames) {
    const std::vector<s16>& c = env->Capture();
    return std::vector<s16>(c.begin() + 2 * from, c.begin() + 2 * (from + frames));
}

TEST(SoundChannels, VolumeToAttenuation) {
    SoundEnv env;
    struct Case {
        s32 percent, master, want;
    };
    // Results are hundredths of a decibel, with the master scaling the percent first: 50 at 50 is
    // 25 percent, -1204. 99 already counts as full, though its exact value would be about -9. Out
    // of range input is held to silence or full volume.
    const Case cases[] = {{0, 100, -10000}, {1, 100, -4000}, {10, 100, -2000}, {50, 100, -602}, {98, 100, -17},
                          {99, 100, 0},     {100, 100, 0},   {50, 50, -1204},  {150, 100, 0},  {-5, 100, -10000}};
    for (const Case& c : cases) {
        MasterVolume = c.master;
        EXPECT_EQ(VolumeToAttenuation(c.percent), c.want) << c.percent << " at " << c.master;
    }
}

TEST(SoundChannels, AOneShotIsHeardWholeAndEndsWithin100ms) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    std::vector<u8> ogg = testing::ToneOgg(500);
    std::vector<s16> ref = testing::StereoReference(ogg);
    SoundSource s = env.OpenOgg(ogg);
    const u64 f0 = env.Frame();
    const u32 t0 = platform::Milliseconds();
    ASSERT_EQ(PlayStream(s, 2, 0, 0), 1);
    while (IsStreamPlaying(2) != 0 && platform::Milliseconds() - t0 < 2000) env.Pass(1);
    const u32 took = platform::Milliseconds() - t0;
    // The sound itself takes 500 ms. The worker looks only once per 100 ms, so the channel may be
    // marked as playing up to one round longer.
    EXPECT_GE(took, 500u);
    EXPECT_LE(took, 600u);
    // 500 ms at 44.1 kHz is 22050 frames.
    EXPECT_EQ(CaptureFrames(env, f0, 22050), ref);
    // From the last frame of the sound until the channel was ended, only zeros may be heard, not
    // older contents of the ring.
    std::vector<s16> after = CaptureFrames(env, f0 + 22050, env.Frame() - f0 - 22050);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](s16 v) { return v == 0; }));
}

TEST(SoundChannels, AtFullVolumeTheCaptureIsTheStreamAcrossRefillsAndTheWrap) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    // Five seconds of 16-bit stereo is 882000 bytes, far more than the start can put in the ring,
    // so the match depends on the worker's refills joining without a gap.
    std::vector<u8> ogg = testing::RampOgg(5 * 44100);
    std::vector<s16> ref = testing::StereoReference(ogg);
    SoundSource s = env.OpenOgg(ogg);
    const u64 f0 = env.Frame();
    ASSERT_EQ(PlayStream(s, 1, 0, 0), 1);
    // The 300 ms beyond the sound leave room for the round that ends it.
    env.Pass(5300);
    EXPECT_EQ(CaptureFrames(env, f0, 5 * 44100), ref);
    EXPECT_EQ(IsStreamPlaying(1), 0);
}

TEST(SoundChannels, BelowFullVolumeTheCaptureIsTheStreamScaled) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    std::vector<u8> ogg = testing::ToneOgg(300, 2, 44100, 350.0f, 0.8f);
    std::vector<s16> ref = testing::StereoReference(ogg);
    // A silent channel mixed first adds nothing.
    ChannelVolumes[1] = 0;
    // It loops, so it stays in the mix for all three volumes below. Its own archive name keeps the
    // later OpenOgg calls from overwriting the file it streams from.
    ASSERT_EQ(PlayStream(env.OpenOgg(testing::ToneOgg(700), 0, "silent.dat"), 1, 1, 0), 1);
    for (s32 percent : {90, 50, 3}) {
        ChannelVolumes[2] = percent;
        // The gain is a 16-bit fraction: 65536 would be unity, and half volume is close to 32768.
        const s32 gain = platform::VolumeToGain(VolumeToAttenuation(percent));
        const u64 f0 = env.Frame();
        ASSERT_EQ(PlayStream(env.OpenOgg(ogg), 2, 0, 0), 1);
        env.Pass(320);
        std::vector<s16> got = CaptureFrames(env, f0, ref.size() / 2);
        // The shift rounds towards minus infinity: with a gain of 32768, a sample of 3 gives 1 but
        // -3 gives -2. A mixer that divided instead would differ on negative samples.
        for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(got[i], (ref[i] * gain) >> 16) << percent << " at " << i;
    }
}

TEST(SoundChannels, TwoFullScaleChannelsSaturate) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    std::vector<u8> ogg = testing::ToneOgg(400, 2, 44100, 200.0f, 0.9f);
    std::vector<s16> ref = testing::StereoReference(ogg);
    // One archive opened twice gives two independent sources of the same sound.
    ASSERT_TRUE(testing::WriteSoundArchive(env.Path("two.dat"), {testing::SoundEntry(0, ogg)}));
    const u64 f0 = env.Frame();
    ASSERT_EQ(PlayStream(env.Open("two.dat", 0), 2, 0, 0), 1);
    // No time passes between the two starts, so the channels line up sample for sample and their
    // sum is exactly twice the reference.
    ASSERT_EQ(PlayStream(env.Open("two.dat", 0), 3, 0, 0), 1);
    env.Pass(350);
    std::vector<s16> got = CaptureFrames(env, f0, 15000);
    bool clipped = false;
    for (size_t i = 0; i < got.size(); ++i) {
        s32 sum = 2 * static_cast<s32>(ref[i]);
        // Peaks near 0.9 of full scale are about 29490 and double to about 58980. Without this
        // flag, a tone too quiet to clip would pass without testing saturation.
        clipped = clipped || sum > 32767 || sum < -32768;
        ASSERT_EQ(got[i], std::clamp(sum, -32768, 32767)) << i;
    }
    EXPECT_TRUE(clipped);
}

TEST(SoundChannels, FadesMoveRoundByRound) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    std::vector<u8> ogg = testing::ToneOgg(1000);
    // The fades aim at this volume, not at 100.
    ChannelVolumes[2] = 50;

    // In over one count: silent, then a tenth more each round, then the volume.
    ASSERT_EQ(PlayStream(env.OpenOgg(ogg), 2, 1, 1), 1);
    EXPECT_EQ(BufferVolume(2), -10000);
    for (s32 round = 1; round <= 5; ++round) {
        platform::SleepFor(100);
        // One count is 500 ms, or five rounds. The step in is ten percent, so the levels are 10,
        // 20, 30, 40 and 50, the last being the channel's own volume.
        EXPECT_EQ(BufferVolume(2), VolumeToAttenuation(std::min(10 * round, 50))) << round;
    }
    EXPECT_EQ(StreamChannels[2].fadeMode, kFadeNone);

    // Out over two counts: silence after 1000 ms, and stopped.
    ASSERT_EQ(FadeOutStream(2, 2), 1);
    for (s32 round = 1; round < 10; ++round) {
        platform::SleepFor(100);
        // Two counts are ten rounds, so each takes off a tenth of 50: 45 after the first and 5
        // after the ninth. The tenth stops the channel instead of playing it silently.
        EXPECT_EQ(BufferVolume(2), VolumeToAttenuation(50 - 5 * round)) << round;
    }
    EXPECT_EQ(IsStreamPlaying(2), 1);
    platform::SleepFor(100);
    EXPECT_EQ(IsStreamPlaying(2), 0);

    // 150 counts are 99: 49.5 s.
    ASSERT_EQ(PlayStream(env.OpenOgg(ogg), 2, 1, 0), 1);
    ASSERT_EQ(FadeOutStream(2, 150), 1);
    // Only volumes and states matter from here on, so nearly 50 s of samples need not be kept.
    env->set_capture_audio(false);
    platform::SleepFor(49400);
    EXPECT_EQ(IsStreamPlaying(2), 1);
    // 494 of 495 rounds are done. The exact level would be 50 / 495, about 0.1 percent, yet the
    // buffer plays at 1 percent: it does not fall silent before the round that stops it.
    EXPECT_EQ(BufferVolume(2), VolumeToAttenuation(1));
    platform::SleepFor(100);
    EXPECT_EQ(IsStreamPlaying(2), 0);

    // Nought stops at once.
    ASSERT_EQ(PlayStream(env.OpenOgg(ogg), 2, 1, 0), 1);
    EXPECT_EQ(FadeOutStream(2, 0), 1);
    EXPECT_EQ(IsStreamPlaying(2), 0);
}

TEST(SoundChannels, ALoopPausedLongResumesWhereItStoodAndItsPassesGoOn) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    const s64 frames = 4 * 44100;
    ASSERT_EQ(PlayStream(env.OpenOgg(testing::RampOgg(frames)), 0, 1, 0), 1);
    env.Pass(5500);
    ASSERT_EQ(GetStreamPass(0), 2);
    // A ramp's sample value tells its position in the sound, so the last frame heard gives where
    // the loop stood: 5.5 s into passes of 4 s is 1.5 s into the second.
    const s64 heard = testing::FrameOfRamp(env.Left(env.Frame() - 1), frames);
    // 400 frames are about 9 ms, which leaves room for the codec's error in the sample values.
    EXPECT_NEAR(static_cast<double>(heard), 1.5 * 44100, 400.0);

    ASSERT_EQ(PauseStream(0), 1);
    env->set_capture_audio(false);
    // 200 s would be 50 passes of this loop. The pass count below must still be 2, so paused time
    // must not count.
    platform::SleepFor(200000);
    EXPECT_EQ(StreamChannels[0].state, kChannelPaused);
    env->set_capture_audio(true);
    // Nothing was stored while capture was off, so frame numbers no longer index it. After
    // clearing, Left(0) is the first frame since the resume.
    env->ClearCapture();
    ASSERT_EQ(ResumeStream(0), 1);
    EXPECT_EQ(GetStreamPass(0), 2);
    env.Pass(10);
    EXPECT_NEAR(static_cast<double>(testing::FrameOfRamp(env.Left(0), frames)), static_cast<double>(heard), 400.0);
    // 2.5 s of the second pass were left.
    env.Pass(2390);
    EXPECT_EQ(GetStreamPass(0), 2);
    env.Pass(200);
    EXPECT_EQ(GetStreamPass(0), 3);
    EXPECT_EQ(ResumeStream(0), 0);  // not paused
}

TEST(SoundChannels, ALoopClearedInItsThirdPassEndsAtTheEndOfThatPass) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    const u32 t0 = platform::Milliseconds();
    ASSERT_EQ(PlayStream(env.OpenOgg(testing::ToneOgg(1000)), 0, 1, 0), 1);
    // 300 ms into the third pass. Clearing the loop must let the remaining 700 ms play, so the
    // channel is still busy at 2900 ms and ends between 3000 and 3100.
    env.Pass(2300);
    ASSERT_EQ(GetStreamPass(0), 3);
    EXPECT_EQ(ClearStreamLoop(0), 1);
    EXPECT_EQ(IsStreamLooping(0), 0);
    env.Pass(600);
    EXPECT_EQ(IsStreamPlaying(0), 1);
    while (IsStreamPlaying(0) != 0 && platform::Milliseconds() - t0 < 5000) env.Pass(1);
    EXPECT_GE(platform::Milliseconds() - t0, 3000u);
    EXPECT_LE(platform::Milliseconds() - t0, 3100u);
}

TEST(SoundChannels, RefusedSoundsLeaveTheChannelStoppedAndNoFileOpen) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    const std::vector<u8> tone = testing::ToneOgg(300);
    struct Case {
        const char* name;
        std::vector<u8> ogg;
        s32 loop_start;
        s32 loop;
    };
    // 300 ms is 13230 frames, so the highest valid loop start is 13229 and 13230 is one past the
    // end.
    const Case cases[] = {
        {"48000 Hz", testing::ToneOgg(300, 2, 48000), 0, 0},
        {"six channels", testing::ToneOgg(300, 6), 0, 0},
        {"not a stream", std::vector<u8>(3000, 0x33), 0, 0},
        {"loop from the end", tone, 13230, 1},
        {"loop from before the start", tone, -1, 1},
    };
    for (const Case& c : cases) {
        // Counted before OpenOgg opens the file. PlayStream takes over the source even when it
        // refuses it, so it has to close the file itself.
        const int before = testing::OpenFileCount();
        EXPECT_EQ(PlayStream(env.OpenOgg(c.ogg, c.loop_start), 2, c.loop, 0), 0) << c.name;
        EXPECT_EQ(IsStreamPlaying(2), 0) << c.name;
        EXPECT_EQ(testing::OpenFileCount(), before) << c.name;
    }
    // A one-shot whose loop start is outside cannot be made to loop.
    ASSERT_EQ(PlayStream(env.OpenOgg(tone, 13230), 2, 0, 0), 1);
    // Loop start 13230 does no harm to a sound played once, so it is checked again only when
    // looping is asked for.
    EXPECT_EQ(SetStreamLoop(2, 1), 0);
    EXPECT_EQ(IsStreamLooping(2), 0);

    // Nor does a device that is gone keep the file.
    ShutdownSound(platform::kNoWindow);
    const int before = testing::OpenFileCount();
    EXPECT_EQ(PlayStream(env.OpenOgg(tone), 2, 0, 0), 0);
    EXPECT_EQ(testing::OpenFileCount(), before);
    EXPECT_EQ(IsStreamPlaying(2), 0);
    EXPECT_EQ(SetStreamVolume(2, 50), 0);
}

TEST(SoundChannels, ARefillReplacesWhatWasHeard) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    // Looping keeps the decoder from running dry over the cases. At half scale the tone peaks near
    // 16384, well below the mark 0x7F7F (32639), so a mark still present means that place was not
    // written.
    ASSERT_EQ(PlayStream(env.OpenOgg(testing::ToneOgg(3000, 2, 44100, 523.0f, 0.5f)), 2, 1, 0), 1);
    platform::SoundBuffer* buffer = StreamChannels[2].buffer;
    ASSERT_TRUE(platform::StopSoundBuffer(buffer));  // the cursors stay where each case puts them
    constexpr u32 B = kStreamRingBytes;
    constexpr u16 kMark = 0x7F7F;
    struct Region {
        u32 from, to;
    };
    struct Case {
        // pull_frames sets how far the device reads ahead of the play cursor, at 4 bytes a frame.
        // In the last case 441 frames are 1764 bytes: from 299000 it reaches 300764, past the fill
        // cursor at 300000, so a refill must not touch the ring.
        u32 fill, play, pull_frames;
        u32 fill_after;
        std::vector<Region> written;
    };
    const Case cases[] = {
        {0, 0, 441, 0, {}},                                   // equal cursors: a full ring
        {1000, 1000, 441, 1000, {}},
        {0, 100000, 441, 100000, {{0, 100000}}},
        {300000, 1000, 441, 1000, {{300000, B}, {0, 1000}}},  // the play cursor wrapped
        {300000, 350000, 2000, 300000, {}},                   // the write cursor wrapped, play did not
        {300000, 299000, 441, 300000, {}},                    // the device reads across the fill cursor
    };
    std::vector<s16> pull(2 * 2000);
    for (const Case& c : cases) {
        void* p1 = nullptr;
        u32 n1 = 0;
        ASSERT_TRUE(platform::LockSoundBuffer(buffer, 0, 0, &p1, &n1, nullptr, nullptr, platform::kLockEntireBuffer));
        u16* ring = static_cast<u16*>(p1);
        std::fill(ring, ring + B / 2, kMark);
        StreamChannels[2].fillCursor = static_cast<s32>(c.fill);
        // The position has to be set before the mix, which works from it.
        ASSERT_TRUE(platform::SetSoundBufferPosition(buffer, c.play));
        platform::MixSound(pull.data(), c.pull_frames);
        ASSERT_EQ(RefillStreamBuffer(2), 1);
        EXPECT_EQ(StreamChannels[2].fillCursor, static_cast<s32>(c.fill_after)) << c.fill << " " << c.play;
        // One step is one stereo frame: 4 bytes, or two entries of the ring.
        for (u32 at = 0; at < B; at += 4) {
            bool inside = std::any_of(c.written.begin(), c.written.end(), [&](const Region& r) {
                return at >= r.from && at < r.to;
            });
            bool changed = ring[at / 2] != kMark || ring[at / 2 + 1] != kMark;
            if (!inside) {
                ASSERT_FALSE(changed) << c.fill << " " << c.play << " at " << at;
            }
        }
        for (const Region& r : c.written) {
            u32 changed = 0;
            for (u32 at = r.from; at < r.to; at += 4) changed += ring[at / 2] != kMark ? 1 : 0;
            // Nine tenths is enough: for the region 0 to 100000, more than 22500 of 25000 frames
            // must have changed.
            EXPECT_GT(changed, (r.to - r.from) / 4 * 9 / 10) << c.fill << " " << c.play;
        }
    }
}

TEST(SoundChannels, LostBuffersAndFailingCallsAreSurvived) {
    SoundEnv env;
    // No output, or a buffer that cannot be made: no device, the table reset.
    env->set_audio_available(false);
    // A planted number, to show that the table is reset even when the start fails.
    SoundChannelTable[3].soundId = 12;
    EXPECT_FALSE(env.Start());
    EXPECT_EQ(SoundChannelTable[3].soundId, -1);
    env->set_audio_available(true);
    // The failure is spent on one call, which is why the next Start succeeds.
    env->FailSoundCall(platform::SoundCall::CreateBuffer);
    EXPECT_FALSE(env.Start());
    EXPECT_FALSE(platform::SoundDeviceOpen());
    ASSERT_TRUE(env.Start());
    EXPECT_TRUE(env.Start());  // already ready

    std::vector<u8> ogg = testing::ToneOgg(2000);
    ASSERT_EQ(PlayStream(env.OpenOgg(ogg), 1, 1, 0), 1);
    env.Pass(300);
    platform::LoseSoundBuffers();
    const s32 fill = StreamChannels[1].fillCursor;
    // Three worker rounds pass over the lost buffer.
    env.Pass(300);
    EXPECT_EQ(StreamChannels[1].fillCursor, fill);  // nothing refilled while lost
    // A new sound restores the buffer; one whose restore fails is refused.
    ASSERT_EQ(PlayStream(env.OpenOgg(ogg), 1, 1, 0), 1);
    u32 status = 0;
    ASSERT_TRUE(platform::GetSoundBufferStatus(StreamChannels[1].buffer, &status));
    EXPECT_EQ(status & platform::kStatusLost, 0u);
    platform::LoseSoundBuffers();
    env->FailSoundCall(platform::SoundCall::Restore);
    EXPECT_EQ(PlayStream(env.OpenOgg(ogg), 1, 1, 0), 0);
    EXPECT_EQ(IsStreamPlaying(1), 0);

    // A failing stop leaves the channel as it was; the next round tries again.
    ASSERT_EQ(PlayStream(env.OpenOgg(ogg), 1, 0, 0), 1);
    env->FailSoundCall(platform::SoundCall::Stop);
    // The refusal is reported and the channel still counts as playing, so the caller can ask
    // again. The second call works because the forced failure is used up.
    EXPECT_EQ(FadeOutStream(1, 0), 0);
    EXPECT_EQ(IsStreamPlaying(1), 1);
    EXPECT_EQ(FadeOutStream(1, 0), 1);
}

TEST(SoundChannels, TheWorkerRunsPerHundredMillisecondsSleptAndEndsWithTheDevice) {
    SoundEnv env;
    ASSERT_TRUE(env.Start());
    EXPECT_TRUE(env->worker_running());
    // The output mixes exactly the frames the virtual time has played.
    EXPECT_EQ(env->MixedFrames(), 0u);
    for (int i = 0; i < 333; ++i) platform::SleepFor(3);
    // The fraction is dropped from the total, not from each sleep: 999 ms gives 44055 frames,
    // while 333 steps of 132 would give only 43956.
    EXPECT_EQ(env->MixedFrames(), 999u * 441 / 10);
    env->Advance(7);
    EXPECT_EQ(env->MixedFrames(), 1006u * 441 / 10);
    EXPECT_EQ(env->Capture().size(), 2 * env->MixedFrames());
    const u64 rounds = env->worker_rounds();
    platform::SleepFor(1000);
    EXPECT_EQ(env->worker_rounds(), rounds + 10);
    // Advance moves the clock and the output but does not run the worker; only sleeping does. A
    // test that needs refills or fades has to use SleepFor or Pass.
    env->Advance(1000);  // time that was not slept
    EXPECT_EQ(env->worker_rounds(), rounds + 10);
    ShutdownSound(platform::kNoWindow);
    EXPECT_FALSE(env->worker_running());
    EXPECT_FALSE(env->audio_open());
    EXPECT_EQ(IsStreamPlaying(0), 0);
    // With the device gone, channel calls answer 0.
    EXPECT_EQ(PauseStream(0), 0);
}

}  // namespace
}  // namespace velmora
