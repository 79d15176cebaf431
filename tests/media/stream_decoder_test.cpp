// Decoding a stream in place inside an archive: the pass count, the fills
// with and without the loop, mono widening, refusals, and the file callbacks
// that keep the decoder inside the entry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "media/stream_decoder.h"
#include "sound_env.h"

namespace velmora {
namespace {

using testing::SoundEnv;

// The tests make short tones, open them through SoundEnv on channel kCh, let FillStreamData write
// 16-bit stereo into a buffer and compare that with a separate decoding of the same bytes.
// OpenStream comes first and the channel's loop flag is set after it, because that flag decides
// what a fill does when the data runs out. Fill sizes are bytes, four to a frame, so one second at
// 44100 Hz is 176400. The last test also calls the file callbacks directly on one SoundSource.
constexpr s32 kCh = 2;

// The buffer starts as 0xAB, so bytes the decoder left unwritten differ from the zeros that
// silence must hold. A fill answers 1 even when it holds nothing but silence.
std::vector<u8> Fill(u32 n) {
    std::vector<u8> out(n, 0xAB);
    EXPECT_EQ(FillStreamData(kCh, out.data(), n), 1);
    return out;
}

std::vector<s16> Samples(const std::vector<u8>& bytes) {
    std::vector<s16> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Positions count frames of two interleaved samples: Slice(v, 44100, 44100) copies samples 88200
// to 176399. The range must lie inside v.
std::vector<s16> Slice(const std::vector<s16>& v, size_t frame, size_t frames) {
    return std::vector<s16>(v.begin() + 2 * frame, v.begin() + 2 * (frame + frames));
}

TEST(StreamDecoder, PassCountOfATenSecondLoopFromTwoSeconds) {
    SoundEnv env;
    ASSERT_EQ(OpenStream(kCh, env.OpenOgg(testing::ToneOgg(10000, 1), 88200)), 1);
    ASSERT_EQ(StreamTotalFrames(kCh), 441000);
    // The loop starts at frame 88200, 2 s in, so the first pass lasts 10 s and later ones 8 s. The
    // first pass keeps its last millisecond: 10000 gives 1, 10001 gives 2. Later passes begin on
    // their exact millisecond: (18000 - 10000) / 8000 + 2 = 3, and 26000 gives 4.
    const std::pair<u32, s32> cases[] = {{0, 1}, {10000, 1}, {10001, 2}, {17999, 2}, {18000, 3}, {26000, 4}};
    for (auto [ms, pass] : cases) EXPECT_EQ(StreamPassCount(kCh, ms), pass) << ms;
    CloseStream(kCh);
    // A closed channel answers 0, while an open one answers 1 at 0 ms.
    EXPECT_EQ(StreamPassCount(kCh, 0), 0);
}

TEST(StreamDecoder, AOneShotWithAnEmptyLoopSectionCountsByItsLength) {
    SoundEnv env;
    // 500 ms is 22050 frames, so this loop start is the very end of the stream and the section
    // behind it is empty.
    ASSERT_EQ(OpenStream(kCh, env.OpenOgg(testing::ToneOgg(500), 22050)), 1);
    EXPECT_FALSE(StreamLoopValid(kCh));
    EXPECT_EQ(StreamPassCount(kCh, 0), 1);
    EXPECT_EQ(StreamPassCount(kCh, 500), 1);
    EXPECT_EQ(StreamPassCount(kCh, 501), 2);
}

TEST(StreamDecoder, AOneSecondOneShotFillsTwoSecondsWithSoundThenSilence) {
    SoundEnv env;
    std::vector<u8> ogg = testing::ToneOgg(1000);
    std::vector<s16> ref = testing::StereoReference(ogg);
    ASSERT_EQ(ref.size(), 2u * 44100);
    ASSERT_EQ(OpenStream(kCh, env.OpenOgg(ogg)), 1);
    StreamChannels[kCh].loop = 0;
    // 352800 bytes are 88200 frames: the first 44100 must match the reference and the rest must be
    // zero.
    std::vector<s16> got = Samples(Fill(352800));
    EXPECT_EQ(Slice(got, 0, 44100), ref);
    EXPECT_EQ(Slice(got, 44100, 44100), std::vector<s16>(2 * 44100, 0));
    // Past the end only silence comes.
    EXPECT_EQ(Samples(Fill(4000)), std::vector<s16>(2000, 0));
}

TEST(StreamDecoder, ALoopRestartsAtItsStartAsOftenAsTheFillNeeds) {
    SoundEnv env;
    std::vector<u8> ogg = testing::ToneOgg(1000, 2, 44100, 300.0f);
    std::vector<s16> ref = testing::StereoReference(ogg);
    for (s32 loop_start : {0, 22050}) {
        ASSERT_EQ(OpenStream(kCh, env.OpenOgg(ogg, loop_start)), 1) << loop_start;
        StreamChannels[kCh].loop = 1;
        // 3.5 s in one fill: the whole stream, then the loop section repeated.
        std::vector<s16> got = Samples(Fill(3 * 176400 + 88200));
        // With loop_start 22050 this builds 1 s plus the last half second five times, exactly 3.5
        // s. With 0, whole copies overshoot to 4 s and the resize cuts them.
        std::vector<s16> want = ref;
        while (want.size() < got.size()) want.insert(want.end(), ref.begin() + 2 * loop_start, ref.end());
        want.resize(got.size());
        EXPECT_EQ(got, want) << loop_start;
        CloseStream(kCh);
    }
}

TEST(StreamDecoder, ALoopThatEndedExactlyAtTheEndLoopsOnInTheNextFill) {
    SoundEnv env;
    std::vector<u8> ogg = testing::ToneOgg(500);
    std::vector<s16> ref = testing::StereoReference(ogg);
    ASSERT_EQ(OpenStream(kCh, env.OpenOgg(ogg)), 1);
    StreamChannels[kCh].loop = 1;
    Fill(2 * 88200);  // two whole passes: the decoder stands at the end
    // 500 ms is 88200 bytes, so nothing is left to decode when this fill begins. It has to return
    // to the loop start before its first sample.
    EXPECT_EQ(Samples(Fill(88200)), ref);
}

TEST(StreamDecoder, AMonoStreamPlaysEachSampleOnBothSides) {
    SoundEnv env;
    std::vector<u8> ogg = testing::ToneOgg(300, 1);
    testing::DecodedOgg mono = testing::DecodeWithOvRead(ogg);
    ASSERT_EQ(mono.channels, 1);
    ASSERT_EQ(OpenStream(kCh, env.OpenOgg(ogg)), 1);
    StreamChannels[kCh].loop = 0;
    // 300 ms is 13230 frames, and the output takes four bytes per frame although the source is
    // mono.
    std::vector<s16> got = Samples(Fill(4 * 13230));
    for (size_t i = 0; i < mono.samples.size(); ++i) {
        ASSERT_EQ(got[2 * i], mono.samples[i]) << i;
        ASSERT_EQ(got[2 * i + 1], mono.samples[i]) << i;
    }
}

TEST(StreamDecoder, StreamsThatCannotPlayAreRefused) {
    SoundEnv env;
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        // When true, OpenStream answers 0 while IsStreamOpen still answers 1, so the channel has
        // to be closed even after a refusal.
        bool opens;  // the decoder opens, though the stream is refused
    };
    const Case cases[] = {
        {"48000 Hz", testing::ToneOgg(200, 2, 48000), true},
        {"six channels", testing::ToneOgg(200, 6), true},
        {"not a stream", std::vector<u8>(4000, 0x5A), false},
    };
    for (const Case& c : cases) {
        // Counted before OpenOgg, so the comparison after CloseStream includes the file opened for
        // the source.
        int before = testing::OpenFileCount();
        EXPECT_EQ(OpenStream(kCh, env.OpenOgg(c.bytes)), 0) << c.name;
        EXPECT_EQ(IsStreamOpen(kCh), c.opens ? 1 : 0) << c.name;
        CloseStream(kCh);
        // A stream the decoder could not open leaves no file behind either.
        EXPECT_EQ(testing::OpenFileCount(), before) << c.name;
    }
}

TEST(StreamDecoder, TheDecoderStaysInsideItsEntry) {
    SoundEnv env;
    // Entries back to back: reading past one would chain the next stream on.
    std::vector<std::vector<u8>> oggs = {testing::ToneOgg(700), testing::ToneOgg(250, 1), testing::ToneOgg(400)};
    ASSERT_TRUE(testing::WriteSoundArchive(env.Path("three.dat"),
                                           {testing::SoundEntry(0, oggs[0]), testing::SoundEntry(5, oggs[1]),
                                            testing::SoundEntry(0, oggs[2])}));
    for (s32 e = 0; e < 3; ++e) {
        SoundSource s = env.Open("three.dat", e);
        EXPECT_EQ(s.size, static_cast<s32>(oggs[e].size()));
        ASSERT_EQ(OpenStream(kCh, s), 1) << e;
        // The reference is stereo for the mono entry too, so half its size is the frame count in
        // each case.
        EXPECT_EQ(StreamTotalFrames(kCh), static_cast<s64>(testing::StereoReference(oggs[e]).size() / 2)) << e;
        CloseStream(kCh);
    }

    // The callbacks alone: reads stop at the end, seeks stay in bounds.
    SoundSource s = env.Open("three.dat", 1);
    const ov_callbacks& cb = SoundSourceCallbacks;
    // Far larger than the entry, so the callback's own limit has to stop the read before the bytes
    // of the third entry.
    std::vector<u8> buffer(1 << 20);
    EXPECT_EQ(cb.read_func(buffer.data(), 1, buffer.size(), &s), static_cast<size_t>(s.size));
    EXPECT_EQ(std::memcmp(buffer.data(), oggs[1].data(), oggs[1].size()), 0);
    EXPECT_EQ(cb.read_func(buffer.data(), 1, 10, &s), 0u);
    EXPECT_EQ(cb.read_func(buffer.data(), 0x10000, 0x10001, &s), 0u);  // the product overflows
    struct Seek {
        s64 value;
        int whence;
        long tell;
    };
    // The rows share one position and depend on their order: 10, then +5 gives 15, then -50 stops
    // at 0. A target outside the entry moves to the nearer bound and still counts as success.
    const Seek seeks[] = {{-100, SEEK_SET, 0}, {10, SEEK_SET, 10}, {5, SEEK_CUR, 15},   {-50, SEEK_CUR, 0},
                          {0, SEEK_END, s.size}, {100, SEEK_END, s.size}, {-20, SEEK_END, s.size - 20}};
    for (const Seek& k : seeks) {
        EXPECT_EQ(cb.seek_func(&s, k.value, k.whence), 0) << k.value << " " << k.whence;
        EXPECT_EQ(cb.tell_func(&s), k.tell) << k.value << " " << k.whence;
    }
    // An unknown origin fails, unlike a target out of range.
    EXPECT_EQ(cb.seek_func(&s, 0, 7), -1);
    EXPECT_EQ(cb.close_func(&s), 0);
    EXPECT_EQ(s.file, kInvalidGameFile);
}

}  // namespace
}  // namespace velmora
