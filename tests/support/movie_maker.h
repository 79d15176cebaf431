// Movie fixtures made with FFmpeg's encoders: MPEG-1 video and MP2 sound in
// an MPEG-1 system stream, 25 frames a second, each frame a flat colour that
// tells its number, with a tone; movie entries (a 6-byte head, then the
// stream) and movie archives.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

struct MovieParams {
    s32 width = 160;
    s32 height = 120;
    s32 frames = 10;
    bool sound = true;
    float tone_hz = 440.0f;
    float amplitude = 0.25f;
    // Fine noise around a flat centre, coded at the finest quantiser, for
    // a stream of many bytes.
    bool noisy = false;
};
std::vector<u8> MakeMovie(const MovieParams& params);

// The colour of frame i (0xFFRRGGBB), and the frame a decoded colour tells
// (-1 when it tells none).
u32 MovieFrameColour(s32 i);
s32 FrameOfColour(u32 colour);

// A movie entry: six head bytes, then the stream.
std::vector<u8> MovieEntry(const std::vector<u8>& movie);
// Writes "mall%02d.dat" archives into `folder` holding the movies 0 to
// movies.size() - 1 (four to a file); an empty movie leaves its slot empty.
bool WriteMovieArchives(const std::string& folder, const std::vector<std::vector<u8>>& movies);

}  // namespace velmora::testing
