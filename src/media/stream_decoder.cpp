/*
 * Decodes Ogg Vorbis streams that lie inside larger game files into 16-bit stereo for the rings.
 * The four source callbacks confine the vorbisfile library to the stream's own bytes, from offset
 * to offset plus size. FillStreamData sits on top: it compares the decoder's position with the
 * length and joins decoded audio, jumps to the loop start and silence into one block. Nothing here
 * takes a lock, so callers must hold SoundLock while the worker runs.
 */
#include "media/stream_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "media/sound_channels.h"

namespace velmora {

namespace {

// The library keeps a pointer to source while the stream is open, so an open decoder must not be
// moved or copied.
struct StreamDecoder {
    SoundSource source;  // the data source of vf: the channel's own copy
    OggVorbis_File vf{};
    bool open = false;
    s32 channels = 0;
};

StreamDecoder g_decoders[kSoundChannelCount];

bool ValidChannel(s32 ch) { return ch >= 0 && ch < kSoundChannelCount; }

s64 FilePosition(GameFile file) { return SeekGameFile(file, 0, 0, kSeekCurrent); }

// Cuts the request at the stream's end, so that the library sees an end of file there and not the
// bytes that follow. With 96 bytes left, a request for 2048 reads 96. A product too large for 32
// bits is capped before the cut.
size_t ReadSource(void* destination, size_t size, size_t count, void* data) {
    SoundSource* s = static_cast<SoundSource*>(data);
    u64 n = 0xFFFFFFFFu;
    if (size == 0 || count <= 0xFFFFFFFFu / size) n = static_cast<u64>(size) * count;
    s64 at = FilePosition(s->file);
    if (at < 0) return 0;
    s64 left = static_cast<s64>(s->size) - (at - s->offset);
    if (left <= 0 || n == 0) return 0;
    if (n > static_cast<u64>(left)) n = static_cast<u64>(left);
    u32 got = 0;
    ReadGameFile(s->file, destination, static_cast<u32>(n), 1, &got);
    return got;
}

// Translates stream positions to file positions. Targets outside the stream are clamped to its
// ends, but a negative file position fails.
int SeekSource(void* data, ogg_int64_t value, int whence) {
    SoundSource* s = static_cast<SoundSource*>(data);
    s64 base;
    switch (whence) {
        case SEEK_SET: base = s->offset; break;
        case SEEK_CUR: base = FilePosition(s->file); break;
        case SEEK_END: base = s->offset + s->size; break;
        default: return -1;
    }
    if (base < 0) return -1;
    s64 target;
    // An overflow upwards ends at the stream's end through the clamp; one downwards becomes -1 and
    // fails.
    if (__builtin_add_overflow(base, static_cast<s64>(value), &target)) target = value > 0 ? LLONG_MAX : -1;
    if (target < 0) return -1;
    target = std::clamp<s64>(target, s->offset, s->offset + s->size);
    if (SeekGameFile(s->file, static_cast<u32>(target), static_cast<s32>(target >> 32), kSeekBegin) < 0) return -1;
    return 0;
}

// Reached through ov_clear, which makes the decoder the one to close the file.
int CloseSource(void* data) {
    SoundSource* s = static_cast<SoundSource*>(data);
    CloseGameFile(s->file);
    s->file = kInvalidGameFile;
    return 0;
}

long TellSource(void* data) {
    SoundSource* s = static_cast<SoundSource*>(data);
    s64 at = FilePosition(s->file);
    if (at < 0) return -1;
    // The library expects positions counted from the stream's start, not the file's.
    return static_cast<s32>(at - s->offset);
}

}  // namespace

const ov_callbacks SoundSourceCallbacks = {&ReadSource, &SeekSource, &CloseSource, &TellSource};

s32 OpenStream(s32 ch, const SoundSource& source) {
    if (!ValidChannel(ch)) return 0;
    CloseStream(ch);
    StreamDecoder& d = g_decoders[ch];
    // Copied first, because the callbacks receive a pointer to this copy, which outlives the
    // caller's source.
    d.source = source;
    if (ov_open_callbacks(&d.source, &d.vf, nullptr, 0, SoundSourceCallbacks) < 0) {
        // The decoder did not take the file over; nobody else would close it.
        CloseGameFile(d.source.file);
        d.source = SoundSource{};
        return 0;
    }
    d.open = true;
    vorbis_info* info = ov_info(&d.vf, -1);
    d.channels = info != nullptr ? info->channels : 0;
    // Refused streams stay open until the channel's next CloseStream. Nothing
    // converts more than two channels: they would play as noise.
    if (info == nullptr || info->rate != 44100 || d.channels < 1 || d.channels > 2) return 0;
    return 1;
}

void CloseStream(s32 ch) {
    if (!ValidChannel(ch)) return;
    StreamDecoder& d = g_decoders[ch];
    if (!d.open) return;
    // Runs CloseSource on d.source, so the source can be cleared only afterwards.
    ov_clear(&d.vf);
    d.source = SoundSource{};
    d.open = false;
    d.channels = 0;
}

s32 IsStreamOpen(s32 ch) { return ValidChannel(ch) && g_decoders[ch].open ? 1 : 0; }

// Counts frames decoded, which run ahead of what is heard by whatever the ring still holds.
s64 StreamPosition(s32 ch) { return IsStreamOpen(ch) ? ov_pcm_tell(&g_decoders[ch].vf) : -1; }

s64 StreamTotalFrames(s32 ch) { return IsStreamOpen(ch) ? ov_pcm_total(&g_decoders[ch].vf, -1) : -1; }

s32 StreamLoopStart(s32 ch) { return ValidChannel(ch) ? g_decoders[ch].source.loopStart : 0; }

// A valid loop has at least one frame between its start and the end, without which the filling
// loop could not advance.
bool StreamLoopValid(s32 ch) {
    s64 total = StreamTotalFrames(ch);
    s32 start = StreamLoopStart(ch);
    return total > 0 && start >= 0 && start < total;
}

s32 SeekStream(s32 ch, s64 frame) {
    if (!IsStreamOpen(ch)) return 0;
    return ov_pcm_seek(&g_decoders[ch].vf, frame) == 0 ? 1 : 0;
}

// Writes exactly n bytes on success: n of 10 gives two frames of audio and two zero bytes. For
// mono, those two frames need just 4 decoded bytes.
s32 DecodeStream(s32 ch, u8* destination, u32 n) {
    if (!IsStreamOpen(ch) || destination == nullptr) return 0;
    StreamDecoder& d = g_decoders[ch];
    if (d.channels != 1 && d.channels != 2) {
        std::memset(destination, 0, n);
        return 0;
    }
    const u32 frames = n / kStreamBlockAlign;
    // A mono stream is decoded into the first half and widened after.
    const u32 want = frames * 2 * static_cast<u32>(d.channels);
    u32 got = 0;
    while (got < want) {
        int bitstream = 0;
        // ov_read may return less than asked, hence the loop. The arguments ask for little-endian,
        // 16-bit, signed samples.
        long r = ov_read(&d.vf, reinterpret_cast<char*>(destination) + got, static_cast<int>(std::min<u32>(want - got, INT_MAX)),
                         0, 2, 1, &bitstream);
        if (r < 0) return 0;
        // A damaged stream that gives nothing more ends in silence.
        if (r == 0) break;
        got += static_cast<u32>(r);
    }
    if (got < want) std::memset(destination + got, 0, want - got);
    if (d.channels == 1) {
        // Goes from the last frame to the first: writing frame 0 fills bytes 0 to 3 and would
        // destroy sample 1, stored in bytes 2 and 3.
        for (u32 i = frames; i-- > 0;) {
            u8 s[2];
            std::memcpy(s, destination + 2 * static_cast<size_t>(i), 2);
            std::memcpy(destination + 4 * static_cast<size_t>(i), s, 2);
            std::memcpy(destination + 4 * static_cast<size_t>(i) + 2, s, 2);
        }
    }
    if (frames * kStreamBlockAlign < n) std::memset(destination + frames * kStreamBlockAlign, 0, n - frames * kStreamBlockAlign);
    return 1;
}

s32 FillStreamData(s32 ch, u8* destination, u32 n) {
    if (destination == nullptr || !ValidChannel(ch)) return 0;
    s64 tell = StreamPosition(ch);
    s64 total_frames = StreamTotalFrames(ch);
    // A channel without a readable stream yields silence and counts as filled, so the ring never
    // keeps old audio.
    if (tell < 0 || total_frames < 0) {
        std::memset(destination, 0, n);
        return 1;
    }
    const s64 pos = tell * kStreamBlockAlign;
    const s64 total = total_frames * kStreamBlockAlign;
    const bool loop = StreamChannels[ch].loop != 0 && StreamLoopValid(ch);
    // A looping stream whose last decode ended exactly at its end loops on
    // rather than falling silent.
    if (pos >= total && !loop) {
        std::memset(destination, 0, n);
        return 1;
    }
    const u64 rem = pos < total ? static_cast<u64>(total - pos) : 0;
    if (n < rem) return DecodeStream(ch, destination, n);
    // The request reaches the end of the stream: what remains comes first, then silence or the
    // loop.
    if (rem > 0 && !DecodeStream(ch, destination, static_cast<u32>(rem))) return 0;
    if (!loop) {
        std::memset(destination + rem, 0, n - rem);
        return 1;
    }
    const u64 section = static_cast<u64>(total_frames - StreamLoopStart(ch)) * kStreamBlockAlign;
    // The section may be shorter than the block and repeat several times. With 100 frames, loop
    // start 40, position 90 and n 400, this writes 40 bytes before the loop, then 240, then 120.
    for (u64 written = rem; written < n;) {
        if (!SeekStream(ch, StreamLoopStart(ch))) return 0;
        u32 chunk = static_cast<u32>(std::min<u64>(n - written, section));
        if (!DecodeStream(ch, destination + written, chunk)) return 0;
        written += chunk;
    }
    return 1;
}

// Counts passes from 1, with 0 for no stream. The first pass covers the whole length, later ones
// just the loop section. With a length of 2 seconds and a section of 1 second, 2500 ms is pass 2
// and 3000 ms is pass 3.
s32 StreamPassCount(s32 ch, u32 elapsed_ms) {
    const s64 elapsed = static_cast<s64>(elapsed_ms) * 44100 / 1000;
    const s64 total = StreamTotalFrames(ch);
    if (total <= 0) return 0;
    if (elapsed <= total) return 1;
    // A sound whose loop section is empty can only be a one-shot: its length
    // alone counts.
    const s64 section = total - StreamLoopStart(ch);
    if (section <= 0) return 2;
    return static_cast<s32>(std::min<s64>(2 + (elapsed - total) / section, INT_MAX));
}

void ResetStreamDecoders() {
    for (s32 ch = 0; ch < kSoundChannelCount; ++ch) CloseStream(ch);
}

}  // namespace velmora
