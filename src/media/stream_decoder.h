// Decoding a channel's Ogg Vorbis stream in place inside an archive file:
// the stream's description, file callbacks that keep the decoder inside the
// stream's bytes, PCM with the stream's loop, and the pass count.
#pragma once
#include <vorbis/vorbisfile.h>

#include "base/types.h"
#include "frame/files.h"

namespace velmora {

struct SoundSource {
    GameFile file = kInvalidGameFile;
    s32 loopStart = 0;  // sample frame a loop restarts at
    s64 offset = 0;     // file position of the stream's first byte
    s32 size = 0;       // bytes of the stream
};

// The callbacks; the data source is a SoundSource.
extern const ov_callbacks SoundSourceCallbacks;

// Takes over the source's file: 1 when the stream opened, is 44100 Hz and has
// one or two channels.
s32 OpenStream(s32 channel, const SoundSource& source);
void CloseStream(s32 channel);
// Exactly n bytes of PCM; 1, or 0 on a decoder error.
s32 FillStreamData(s32 channel, u8* destination, u32 n);
s32 DecodeStream(s32 channel, u8* destination, u32 n);
s32 StreamPassCount(s32 channel, u32 elapsed_ms);

// 1 while the channel's decoder is open.
s32 IsStreamOpen(s32 channel);
// Frames decoded so far and the stream's length in frames; negative when no
// stream is open.
s64 StreamPosition(s32 channel);
s64 StreamTotalFrames(s32 channel);
s32 StreamLoopStart(s32 channel);
// The loop start lies inside the stream, so a loop can run.
bool StreamLoopValid(s32 channel);
// Seeks the decoder to a frame; 1 on success.
s32 SeekStream(s32 channel, s64 frame);

void ResetStreamDecoders();

}  // namespace velmora
