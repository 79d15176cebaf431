/*
 * Encodes short test movies with FFmpeg, wholly in memory. MakeMovie paints each picture in a
 * colour that encodes its frame number, sends it through Drain to the muxer, then adds sound until
 * it has caught up with the picture. The muxer writes through two callbacks into a growing buffer.
 * FrameOfColour reverses the colour code, so a test can tell from a shown pixel which frame it
 * sees. The last functions wrap movies for the archives.
 */
#include "support/movie_maker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "support/archive_writer.h"

namespace velmora::testing {

namespace {

constexpr s32 kRate = 44100;
constexpr s32 kFps = 25;

struct MemoryOut {
    std::vector<u8> bytes;
    s64 position = 0;
};

int WritePacket(void* opaque, uint8_t* data, int size) {
    auto* out = static_cast<MemoryOut*>(opaque);
    // The buffer grows only when a write passes its end; after a seek back, earlier bytes are
    // overwritten in place.
    if (out->bytes.size() < static_cast<size_t>(out->position + size)) out->bytes.resize(out->position + size);
    std::memcpy(out->bytes.data() + out->position, data, static_cast<size_t>(size));
    out->position += size;
    return size;
}

int64_t SeekOut(void* opaque, int64_t offset, int whence) {
    auto* out = static_cast<MemoryOut*>(opaque);
    // FFmpeg asks for the size this way, and the position must not move.
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(out->bytes.size());
    if (whence == SEEK_SET) out->position = offset;
    if (whence == SEEK_CUR) out->position += offset;
    if (whence == SEEK_END) out->position = static_cast<s64>(out->bytes.size()) + offset;
    return out->position;
}

// Sends one frame and writes out the packets that are ready, which may be none. A null frame tells
// the encoder to give up what it still holds.
bool Drain(AVCodecContext* codec, AVStream* stream, AVFormatContext* format, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(codec, packet) == 0) {
        // The muxer may choose another time base for the stream when the header is written, so
        // timestamps are converted from the encoder's.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        av_interleaved_write_frame(format, packet);
    }
    av_packet_free(&packet);
    return true;
}

void Fail(const char* what) {
    std::fprintf(stderr, "movie maker: %s\n", what);
    std::abort();
}

}  // namespace

// The frame number in base 8, lowest digit in red, with levels 30 apart. Frame 10 is 2 + 8 x 1, so
// red is 84, green 54 and blue 24. The colours repeat after 512 frames.
u32 MovieFrameColour(s32 i) {
    const u32 r = 24 + static_cast<u32>(i % 8) * 30;
    const u32 g = 24 + static_cast<u32>((i / 8) % 8) * 30;
    const u32 b = 24 + static_cast<u32>((i / 64) % 8) * 30;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

s32 FrameOfColour(u32 colour) {
    auto digit = [](u32 c) -> s32 {
        // Adding 15 rounds to the nearest level, and a value more than 12 away is refused. 90
        // gives digit 2 (level 84); 100 is nearest to 114, 14 away, and gives -1.
        const s32 d = (static_cast<s32>(c) - 24 + 15) / 30;
        return d >= 0 && d < 8 && std::abs(static_cast<s32>(c) - (24 + d * 30)) <= 12 ? d : -1;
    };
    const s32 r = digit((colour >> 16) & 0xFF);
    const s32 g = digit((colour >> 8) & 0xFF);
    const s32 b = digit(colour & 0xFF);
    if (r < 0 || g < 0 || b < 0) return -1;
    return r + 8 * g + 64 * b;
}

std::vector<u8> MakeMovie(const MovieParams& p) {
    // The muxer's advice on buffer sizes for disc formats is not for us.
    av_log_set_level(AV_LOG_ERROR);
    MemoryOut out;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mpeg", nullptr) < 0) Fail("no MPEG-1 system muxer");
    auto* io_buffer = static_cast<unsigned char*>(av_malloc(32768));
    // The buffer must come from av_malloc, because FFmpeg may free or replace it.
    format->pb = avio_alloc_context(io_buffer, 32768, 1, &out, nullptr, &WritePacket, &SeekOut);

    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (vcodec == nullptr) Fail("no MPEG-1 video encoder");
    AVStream* vs = avformat_new_stream(format, nullptr);
    AVCodecContext* v = avcodec_alloc_context3(vcodec);
    v->width = p.width;
    v->height = p.height;
    v->time_base = AVRational{1, kFps};
    v->framerate = AVRational{kFps, 1};
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->gop_size = 5;
    // Without B-frames, packets leave the encoder in display order.
    v->max_b_frames = 0;
    v->bit_rate = p.noisy ? 30000000 : 400000;
    if (p.noisy) {
        // A fixed, very fine quantiser keeps the noise from being smoothed away, which makes the
        // stream large.
        v->flags |= AV_CODEC_FLAG_QSCALE;
        v->global_quality = FF_QP2LAMBDA * 1;
        v->rc_max_rate = 0;
    }
    if (avcodec_open2(v, vcodec, nullptr) < 0) Fail("cannot open the video encoder");
    avcodec_parameters_from_context(vs->codecpar, v);
    vs->time_base = v->time_base;

    AVCodecContext* a = nullptr;
    AVStream* as = nullptr;
    if (p.sound) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (acodec == nullptr) Fail("no MP2 encoder");
        as = avformat_new_stream(format, nullptr);
        a = avcodec_alloc_context3(acodec);
        a->sample_rate = kRate;
        a->sample_fmt = AV_SAMPLE_FMT_S16;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&a->ch_layout, &stereo);
        a->bit_rate = 192000;
        a->time_base = AVRational{1, kRate};
        if (avcodec_open2(a, acodec, nullptr) < 0) Fail("cannot open the sound encoder");
        avcodec_parameters_from_context(as->codecpar, a);
        as->time_base = a->time_base;
    }
    if (avformat_write_header(format, nullptr) < 0) Fail("cannot write the stream head");

    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = p.width;
    picture->height = p.height;
    // The buffer is sized from the format and dimensions, so those are set first.
    av_frame_get_buffer(picture, 0);
    AVFrame* sound = nullptr;
    if (a != nullptr) {
        sound = av_frame_alloc();
        sound->format = AV_SAMPLE_FMT_S16;
        // The encoder takes blocks of its own fixed size, 1152 samples for MP2.
        sound->nb_samples = a->frame_size;
        av_channel_layout_copy(&sound->ch_layout, &a->ch_layout);
        sound->sample_rate = kRate;
        av_frame_get_buffer(sound, 0);
    }
    // One picture lasts 44100 / 25 = 1764 samples.
    const s64 total_samples = static_cast<s64>(p.frames) * kRate / kFps;
    s64 samples_done = 0;
    u32 noise = 12345;
    for (s32 i = 0; i < p.frames; ++i) {
        // The encoder may still hold a reference to the last picture's data; this makes a copy if
        // so.
        av_frame_make_writable(picture);
        const u32 c = MovieFrameColour(i);
        const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // Conversion to limited-range YCbCr, where brightness starts at 16. Frame 0, grey 24,
        // gives y = 37 and both colour values 128.
        const u8 y = static_cast<u8>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
        const u8 cb = static_cast<u8>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
        const u8 cr = static_cast<u8>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
        for (s32 row = 0; row < p.height; ++row) {
            u8* line = picture->data[0] + static_cast<size_t>(row) * picture->linesize[0];
            for (s32 x = 0; x < p.width; ++x) {
                // The middle half each way keeps the plain colour even in a noisy movie, so the
                // frame can still be recognised there. At width 320 that is x 81 to 239.
                const bool centre = std::abs(x - p.width / 2) < p.width / 4 && std::abs(row - p.height / 2) < p.height / 4;
                // The fixed seed makes the noise the same on each run.
                noise = noise * 1103515245u + 12345u;
                line[x] = p.noisy && !centre ? static_cast<u8>(noise >> 24) : y;
            }
        }
        // In 4:2:0 the colour planes have half the size each way. Noise touches brightness only.
        for (s32 row = 0; row < p.height / 2; ++row) {
            std::memset(picture->data[1] + static_cast<size_t>(row) * picture->linesize[1], cb, p.width / 2);
            std::memset(picture->data[2] + static_cast<size_t>(row) * picture->linesize[2], cr, p.width / 2);
        }
        picture->pts = i;
        Drain(v, vs, format, picture);
        // The sound up to the end of this frame.
        const s64 due = static_cast<s64>(i + 1) * kRate / kFps;
        // The test comes down to samples_done <= due, so the sound runs slightly ahead. For frame
        // 0, due is 1764: blocks start at 0 and 1152, and 2304 ends the loop.
        while (a != nullptr && samples_done + a->frame_size <= due + a->frame_size && samples_done < total_samples) {
            av_frame_make_writable(sound);
            auto* s = reinterpret_cast<s16*>(sound->data[0]);
            for (s32 k = 0; k < a->frame_size; ++k) {
                const double t = static_cast<double>(samples_done + k) / kRate;
                // The last block is filled up with silence, since blocks are sent whole.
                const s16 value = samples_done + k < total_samples
                                      ? static_cast<s16>(std::lround(32767.0 * p.amplitude * std::sin(2 * M_PI * p.tone_hz * t)))
                                      : 0;
                s[2 * k] = s[2 * k + 1] = value;
            }
            // Counted in samples, matching the encoder's time base.
            sound->pts = samples_done;
            Drain(a, as, format, sound);
            samples_done += a->frame_size;
        }
    }
    // Both encoders are emptied before the trailer, or their last packets would be lost.
    Drain(v, vs, format, nullptr);
    if (a != nullptr) Drain(a, as, format, nullptr);
    av_write_trailer(format);
    av_frame_free(&picture);
    av_frame_free(&sound);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    // Freed through pb, not io_buffer, as FFmpeg may have swapped the buffer.
    av_freep(&format->pb->buffer);
    avio_context_free(&format->pb);
    avformat_free_context(format);
    return out.bytes;
}

std::vector<u8> MovieEntry(const std::vector<u8>& movie) {
    std::vector<u8> entry = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    entry.insert(entry.end(), movie.begin(), movie.end());
    return entry;
}

bool WriteMovieArchives(const std::string& folder, const std::vector<std::vector<u8>>& movies) {
    // Four movies go into each archive: movie 5 becomes entry 1 of mall01.dat. An empty list
    // writes nothing and succeeds.
    for (size_t first = 0; first < movies.size(); first += 4) {
        ArchiveWriter archive;
        for (size_t i = first; i < first + 4 && i < movies.size(); ++i) {
            // An empty movie still takes an entry, so the ones after it keep their numbers.
            if (movies[i].empty())
                archive.Add(std::vector<u8>{0});  // a placeholder too short to be a movie
            else
                archive.Add(MovieEntry(movies[i]));
        }
        char name[32];
        std::snprintf(name, sizeof name, "/mall%02zu.dat", first / 4);
        if (!archive.WriteTo(folder + name)) return false;
    }
    return true;
}

}  // namespace velmora::testing
