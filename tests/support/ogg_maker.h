// Ogg Vorbis fixtures made with libvorbisenc: tones, a ramp whose samples
// tell their frame, streams of other rates and channel counts, sound entries
// (the loop-start head, then the stream) and sound archives; and the plain
// ov_read decode the engine's output is compared against.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

struct OggParams {
    s32 rate = 44100;
    s32 channels = 2;
    s64 frames = 22050;
    // Sample of a frame and channel, -1 to 1.
    std::function<float(s64 frame, s32 channel)> sample;
    float quality = 0.1f;
};
std::vector<u8> MakeOgg(const OggParams& params);

// A sine tone of `ms` milliseconds.
std::vector<u8> ToneOgg(u32 ms, s32 channels = 2, s32 rate = 44100, float hz = 440.0f, float amplitude = 0.25f);
std::vector<u8> ToneFramesOgg(s64 frames, s32 channels = 2, float hz = 440.0f, float amplitude = 0.25f);
// A ramp from -kRampSpan to +kRampSpan over `frames`: FrameOfRamp reads the
// frame back from a decoded sample, to within a few hundred frames.
constexpr float kRampSpan = 0.75f;
std::vector<u8> RampOgg(s64 frames, s32 channels = 2);
s64 FrameOfRamp(s16 sample, s64 frames);

// A sound entry: the s32 loop start, then the stream.
std::vector<u8> SoundEntry(s32 loop_start, const std::vector<u8>& ogg);
// An archive of sound entries with a marker entry after the last (another
// stream, which a decoder reading past an entry would take for more sound).
bool WriteSoundArchive(const std::string& native_path, const std::vector<std::vector<u8>>& entries);
std::vector<u8> MarkerOgg();

// The stream decoded with ov_read alone: interleaved samples as the stream
// has them, and its rate and channels.
struct DecodedOgg {
    std::vector<s16> samples;
    s32 channels = 0;
    s32 rate = 0;
};
DecodedOgg DecodeWithOvRead(const std::vector<u8>& ogg);

}  // namespace velmora::testing
