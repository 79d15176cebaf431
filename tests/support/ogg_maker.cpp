/*
 * Encodes generated samples into Ogg Vorbis streams in memory, and decodes such streams again
 * through vorbisfile. The tone and ramp makers only fill an OggParams with a sample function;
 * MakeOgg does the encoding for them all. Its output grows page by page: the three header packets
 * first, then the audio in chunks, then whatever the encoder still held. DecodeWithOvRead goes the
 * other way, reading the byte vector through the Memory callbacks.
 */
#include "support/ogg_maker.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define VELMORA_LSAN 1
#endif

#include "base/le.h"
#include "support/archive_writer.h"

namespace velmora::testing {

namespace {

void Append(std::vector<u8>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A read position over a borrowed vector, which must outlive it. MemRead and MemSeek keep `at`
// between 0 and the size, so the subtraction in MemRead can't wrap.
struct Memory {
    const std::vector<u8>* bytes;
    size_t at = 0;
};

// Returns bytes, which equals fread's item count when size is 1; 0 tells the end of the data.
size_t MemRead(void* dst, size_t size, size_t count, void* data) {
    Memory* m = static_cast<Memory*>(data);
    size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(dst, m->bytes->data() + m->at, n);
    m->at += n;
    return n;
}

// A seek to the very end is allowed, as vorbisfile does that to learn the length; outside the data
// it fails and leaves the position alone.
int MemSeek(void* data, ogg_int64_t offset, int whence) {
    Memory* m = static_cast<Memory*>(data);
    s64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<s64>(m->at) : static_cast<s64>(m->bytes->size());
    s64 to = base + offset;
    if (to < 0 || to > static_cast<s64>(m->bytes->size())) return -1;
    m->at = static_cast<size_t>(to);
    return 0;
}

long MemTell(void* data) { return static_cast<long>(static_cast<Memory*>(data)->at); }

}  // namespace

std::vector<u8> MakeOgg(const OggParams& params) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    std::vector<u8> out;
#ifdef VELMORA_LSAN
    // libvorbisenc keeps one block of its set-up for more than two channels.
    __lsan::ScopedDisabler keep;
#endif
    // Settings the encoder refuses give an empty vector.
    if (vorbis_encode_init_vbr(&vi, params.channels, params.rate, params.quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number, so that it adds no difference between two runs.
    ogg_stream_init(&os, 0x5EED);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushed, not just paged out: Vorbis wants the audio to begin on a fresh page after the
    // headers.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

    // Takes every block the encoder has ready. Only full pages come out here; the remainder waits
    // in `os` for a later call or the last flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) Append(out, page);
            }
        }
    };
    // The default 22050 frames go in as five chunks of 4096 and one of 1570.
    constexpr s64 kChunk = 4096;
    for (s64 at = 0; at < params.frames; at += kChunk) {
        s64 n = std::min(kChunk, params.frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (s32 c = 0; c < params.channels; ++c) {
            for (s64 i = 0; i < n; ++i) buffer[c][i] = params.sample ? params.sample(at + i, c) : 0.0f;
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Zero frames mark the end of the input, which lets the encoder release its last blocks; the
    // drain and flush must follow.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

    // The block and the analysis state refer to `vi`, so it is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<u8> ToneFramesOgg(s64 frames, s32 channels, float hz, float amplitude) {
    OggParams params;
    params.channels = channels;
    params.frames = frames;
    // The 44100 here matches the default rate, which this function leaves as it is.
    params.sample = [=](s64 f, s32) { return amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(f) / 44100.0f); };
    return MakeOgg(params);
}

std::vector<u8> ToneOgg(u32 ms, s32 channels, s32 rate, float hz, float amplitude) {
    OggParams params;
    params.rate = rate;
    params.channels = channels;
    // Widened before the product so that long tones don't overflow; 300 ms at 44100 gives 13230
    // frames.
    params.frames = static_cast<s64>(ms) * rate / 1000;
    params.sample = [=](s64 f, s32) {
        return amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(f) / static_cast<float>(rate));
    };
    return MakeOgg(params);
}

std::vector<u8> RampOgg(s64 frames, s32 channels) {
    OggParams params;
    params.channels = channels;
    params.frames = frames;
    params.quality = 0.5f;
    params.sample = [=](s64 f, s32) {
        return -kRampSpan + 2.0f * kRampSpan * static_cast<float>(f) / static_cast<float>(frames);
    };
    return MakeOgg(params);
}

// Inverts the ramp: -24576 (-0.75) gives frame 0, and 0 gives frames / 2. Coding loss near the
// ends can give a result slightly below 0 or above `frames`.
s64 FrameOfRamp(s16 sample, s64 frames) {
    double v = sample / 32768.0;
    return static_cast<s64>(std::llround((v + kRampSpan) / (2.0 * kRampSpan) * static_cast<double>(frames)));
}

std::vector<u8> SoundEntry(s32 loop_start, const std::vector<u8>& ogg) {
    std::vector<u8> out(4 + ogg.size());
    WriteS32(out.data(), loop_start);
    std::copy(ogg.begin(), ogg.end(), out.begin() + 4);
    return out;
}

std::vector<u8> MarkerOgg() {
    // Encoded on the first call only; callers get a copy.
    static const std::vector<u8> marker = ToneOgg(300, 2, 44100, 1000.0f, 0.5f);
    return marker;
}

bool WriteSoundArchive(const std::string& native_path, const std::vector<std::vector<u8>>& entries) {
    ArchiveWriter w;
    for (const std::vector<u8>& e : entries) w.Add(e);
    w.Add(SoundEntry(0, MarkerOgg()));
    return w.WriteTo(native_path);
}

DecodedOgg DecodeWithOvRead(const std::vector<u8>& ogg) {
    DecodedOgg out;
    Memory m{&ogg};
    OggVorbis_File vf;
    ov_callbacks cb = {&MemRead, &MemSeek, nullptr, &MemTell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) < 0) return out;
    vorbis_info* vi = ov_info(&vf, -1);
    out.channels = vi->channels;
    out.rate = static_cast<s32>(vi->rate);
    char buffer[8192];
    for (;;) {
        int bitstream = 0;
        // Asks for little-endian, 2-byte, signed samples. The result counts bytes over all
        // channels, hence the halving below.
        long r = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream);
        if (r <= 0) break;
        size_t at = out.samples.size();
        out.samples.resize(at + static_cast<size_t>(r) / 2);
        std::memcpy(out.samples.data() + at, buffer, static_cast<size_t>(r));
    }
    // There is no close callback, so this frees only vorbisfile's own state.
    ov_clear(&vf);
    return out;
}

}  // namespace velmora::testing
