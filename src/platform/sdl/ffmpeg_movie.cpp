/*
 * Decodes an MPEG movie through FFmpeg into 32-bit pictures and interleaved 16-bit stereo sound,
 * one step per call of Next. Next sends sound packets straight to their decoder but queues picture
 * packets until the sound has been read up to their time, then hands out what the decoders yield.
 * At the end of input the queue empties first, the decoders are flushed next, and only then is End
 * or Error reported. Seek resets that state and leaves TakePicture to drop pictures before the
 * target. A successful open must come before Next, and times are in units of 100 ns.
 */
#include "platform/sdl/ffmpeg_movie.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/sound_device.h"

namespace velmora::platform {

namespace {

constexpr int kIoBufferBytes = 32768;
// Compressed pictures held back while the sound is read up to them, at most
// (a few seconds of a movie).
constexpr size_t kMaxHeldPictures = 64;
// Lower than any real time, so a comparison against it holds pictures back until some sound has
// been read.
constexpr MovieTime kNoTime = INT64_MIN;

class FfmpegMovieDecoder : public MovieDecoder {
public:
    ~FfmpegMovieDecoder() override { Close(); }

    // The source is borrowed: it is never freed here and must outlive the decoder's use of it. A
    // failure may leave some members set, and Close releases those.
    bool OpenSource(MovieSource* source) override {
        source_ = source;
        length_ = source->Length();
        if (length_ < 0) return false;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
        if (buffer == nullptr) return false;
        io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, this, &ReadPacket, nullptr, &SeekStream);
        // The buffer belongs to io_ only once the context exists, so on failure it is freed by
        // hand.
        if (io_ == nullptr) {
            av_free(buffer);
            return false;
        }
        format_ = avformat_alloc_context();
        if (format_ == nullptr) return false;
        format_->pb = io_;
        // Tells libavformat that pb is the caller's, so closing the input leaves io_ for Close to
        // free.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        return OpenInput(nullptr);
    }

    // libavformat does its own reading here, so source_ and io_ stay null and io_error_ is never
    // set.
    bool OpenFile(const std::string& native_path) override {
        return OpenInput(native_path.c_str());
    }

    bool HasAudio() const override { return audio_ != nullptr; }
    MovieTime Duration() const override { return duration_; }

    // Zero or less means the picture's own size. A change applies from the next picture converted.
    void SetOutputSize(s32 width, s32 height) override {
        out_width_ = width;
        out_height_ = height;
    }

    Step Next(MovieFrame* frame, std::vector<s16>* audio, MovieTime* audio_time) override {
        for (;;) {
            // What the decoders have ready comes first.
            if (audio_ != nullptr && avcodec_receive_frame(audio_, sound_) == 0) {
                if (TakeSound(audio, audio_time)) return Step::Audio;
                continue;
            }
            if (video_ != nullptr && avcodec_receive_frame(video_, picture_) == 0) {
                if (TakePicture(frame)) return Step::Video;
                continue;
            }
            // The muxer may lay the sound well behind the pictures: a picture
            // waits, still compressed, until the sound of its time is read,
            // so that the sound is there before the clock reaches it.
            if (!held_.empty() && (audio_ == nullptr || drained_ || held_.size() >= kMaxHeldPictures ||
                                   SoundReadUpTo(held_.front()))) {
                // The receive calls above had nothing left to give on this turn, so the decoder
                // can take a packet without answering EAGAIN.
                AVPacket* p = held_.front();
                held_.pop_front();
                avcodec_send_packet(video_, p);
                av_packet_free(&p);
                continue;
            }
            // Once drained_ is set, the branch above releases the held pictures one by one, so
            // held_ is empty here and the null packets that start the flush come after the last
            // real one.
            if (drained_) {
                // Flushed decoders that gave nothing on this turn have nothing more to give.
                if (flushed_) return EndStep();
                flushed_ = true;
                if (video_ != nullptr) avcodec_send_packet(video_, nullptr);
                if (audio_ != nullptr) avcodec_send_packet(audio_, nullptr);
                continue;
            }
            int r = av_read_frame(format_, packet_);
            // Some other error with the input already at its end counts as the end too, unless the
            // source itself failed to read.
            if (r == AVERROR_EOF || (r < 0 && avio_feof(format_->pb) && !io_error_)) {
                drained_ = true;
                continue;
            }
            if (r < 0) return Step::Error;
            if ((packet_->flags & AV_PKT_FLAG_CORRUPT) != 0) {
                // The bytes ran out before the packet's own length: the
                // stream was cut here. What came before still plays.
                cut_ = true;
            } else if (packet_->stream_index == video_index_ && video_ != nullptr) {
                AVPacket* p = av_packet_alloc();
                if (p == nullptr) return Step::Error;
                // Moves the data out and leaves packet_ blank, so the unref below does not touch
                // the queued picture.
                av_packet_move_ref(p, packet_);
                held_.push_back(p);
            } else if (packet_->stream_index == audio_index_ && audio_ != nullptr) {
                NoteSoundRead(*packet_);
                avcodec_send_packet(audio_, packet_);
            }
            av_packet_unref(packet_);
        }
    }

    bool Seek(MovieTime time) override {
        if (format_ == nullptr || time < 0) return false;
        const AVStream* vs = format_->streams[video_index_];
        // TimeOf takes start_ off, so it is added back here. With time 10000000 (1 s), start_
        // 5000000 and a time base of 1/90000, the target is 135000.
        const s64 target = av_rescale_q(time + start_, AVRational{1, 10000000}, vs->time_base);
        // Lands at or before the target, where decoding can start; if that fails, reading goes
        // back to the first byte and the pictures on the way are skipped.
        if (av_seek_frame(format_, video_index_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
        // Flushing also takes a decoder out of its drained state, so it accepts packets again
        // after the end was reached.
        if (video_ != nullptr) avcodec_flush_buffers(video_);
        if (audio_ != nullptr) avcodec_flush_buffers(audio_);
        drained_ = flushed_ = false;
        DropHeldPictures();
        // An old mark from later in the movie would let pictures through before their sound is
        // read.
        sound_read_to_ = kNoTime;
        skip_before_ = time;
        // Otherwise, after a seek backwards, TakePicture would take the new times for repeats and
        // push them past the old one.
        has_video_time_ = false;
        last_video_time_ = 0;
        return true;
    }

private:
    // Reads at position_, which moves only by what was really got. A failure is remembered in
    // io_error_, because the demuxer may report it as a plain end; 0 bytes must become
    // AVERROR_EOF, libavformat's own sign for the end.
    static int ReadPacket(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<FfmpegMovieDecoder*>(opaque);
        const s32 got = self->source_->ReadAt(self->position_, buffer, size);
        if (got < 0) {
            self->io_error_ = true;
            return AVERROR(EIO);
        }
        if (got == 0) return AVERROR_EOF;
        self->position_ += got;
        return got;
    }

    // AVSEEK_SIZE asks for the length and moves nothing. Other requests must land within 0 to
    // length_, the end included: with a length of 1000, SEEK_END and -100 give 900.
    static int64_t SeekStream(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<FfmpegMovieDecoder*>(opaque);
        if ((whence & AVSEEK_SIZE) != 0) return self->length_;
        s64 to = offset;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: break;
            case SEEK_CUR: to += self->position_; break;
            case SEEK_END: to += self->length_; break;
            default: return -1;
        }
        if (to < 0 || to > self->length_) return -1;
        self->position_ = to;
        return to;
    }

    // The demuxer is fixed to "mpeg", so no other container is probed for. A picture stream with a
    // decoder is required, while sound is optional: without a usable decoder audio_ stays null and
    // the movie plays silent.
    bool OpenInput(const char* url) {
        const AVInputFormat* mpeg = av_find_input_format("mpeg");
        if (mpeg == nullptr) return false;
        if (avformat_open_input(&format_, url, mpeg, nullptr) < 0) {
            format_ = nullptr;  // freed by the failed open
            return false;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0) return false;
        video_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video_index_ < 0 || !OpenCodec(video_index_, &video_)) return false;
        audio_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audio_index_ >= 0 && !OpenCodec(audio_index_, &audio_)) audio_index_ = -1;
        // The container's times are in microseconds, so 1500000 becomes 15000000. An unknown start
        // or duration becomes 0.
        start_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time * 10 : 0;
        duration_ = format_->duration != AV_NOPTS_VALUE ? format_->duration * 10 : 0;
        packet_ = av_packet_alloc();
        picture_ = av_frame_alloc();
        sound_ = av_frame_alloc();
        return packet_ != nullptr && picture_ != nullptr && sound_ != nullptr;
    }

    bool OpenCodec(int index, AVCodecContext** out) {
        const AVCodecParameters* par = format_->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (codec == nullptr) return false;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (c == nullptr) return false;
        if (avcodec_parameters_to_context(c, par) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
            avcodec_free_context(&c);
            return false;
        }
        *out = c;
        return true;
    }

    // Returns 0 for a frame without a time, which looks like a real 0; TakePicture therefore
    // checks the timestamps itself.
    MovieTime TimeOf(const AVFrame* f, int index) const {
        s64 pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = f->pts;
        if (pts == AV_NOPTS_VALUE) return 0;
        return av_rescale_q(pts, format_->streams[index]->time_base, AVRational{1, 10000000}) - start_;
    }

    // Gives each picture a time later than the one before, then scales it into the frame. False
    // means the picture is skipped and Next goes on.
    bool TakePicture(MovieFrame* frame) {
        MovieTime time = TimeOf(picture_, video_index_);
        // The last pictures out of the decoder may come without a time: they
        // follow the one before.
        if (picture_->best_effort_timestamp == AV_NOPTS_VALUE && picture_->pts == AV_NOPTS_VALUE) {
            const AVRational rate = format_->streams[video_index_]->avg_frame_rate;
            time = last_video_time_ + (rate.num > 0 ? av_rescale(10000000, rate.den, rate.num) : 400000);
        }
        // A repeated or backward time is replaced by the last one plus a frame's length: 400000 at
        // 25 pictures a second, which is also the fallback when the rate is unknown.
        if (time <= last_video_time_ && has_video_time_) {
            const AVRational rate = format_->streams[video_index_]->avg_frame_rate;
            time = last_video_time_ + (rate.num > 0 ? av_rescale(10000000, rate.den, rate.num) : 400000);
        }
        last_video_time_ = time;
        has_video_time_ = true;
        // Checked after last_video_time_ is stored, so skipped pictures still carry the count
        // forward for later ones without a time. The margin keeps a picture that rounding put just
        // short of the target.
        if (time + kMovieTimePerMs < skip_before_) return false;
        const s32 w = out_width_ > 0 ? out_width_ : picture_->width;
        const s32 h = out_height_ > 0 ? out_height_ : picture_->height;
        // The scaler is reused until the size or pixel format changes.
        scaler_ = sws_getCachedContext(scaler_, picture_->width, picture_->height,
                                       static_cast<AVPixelFormat>(picture_->format), w, h, AV_PIX_FMT_RGB32,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler_ == nullptr) return false;
        frame->time = std::max<MovieTime>(time, 0);
        frame->width = w;
        frame->height = h;
        frame->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        // RGB32 is defined in native byte order, so each u32 reads as 0xAARRGGBB on any machine.
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(frame->pixels.data()), nullptr, nullptr, nullptr};
        int pitches[4] = {w * 4, 0, 0, 0};
        sws_scale(scaler_, picture_->data, picture_->linesize, 0, picture_->height, planes, pitches);
        for (u32& p : frame->pixels) p |= 0xFF000000u;
        return true;
    }

    // The resampler is built at the first decoded frame and kept, as it can carry samples over
    // from one frame to the next.
    bool TakeSound(std::vector<s16>* audio, MovieTime* audio_time) {
        if (resampler_ == nullptr) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kDeviceRate, &audio_->ch_layout,
                                    audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler_) < 0)
                return false;
        }
        // An upper bound that includes samples still buffered. The vector holds two values per
        // sample: room for 1200 makes 2400 values, cut to 2304 when 1152 come out.
        const int room = swr_get_out_samples(resampler_, sound_->nb_samples);
        if (room <= 0) return false;
        audio->resize(2 * static_cast<size_t>(room));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(audio->data())};
        const int got = swr_convert(resampler_, out, room, const_cast<const uint8_t**>(sound_->extended_data),
                                    sound_->nb_samples);
        if (got <= 0) return false;
        audio->resize(2 * static_cast<size_t>(got));
        *audio_time = std::max<MovieTime>(TimeOf(sound_, audio_index_), 0);
        return true;
    }

    // The demuxer stops quietly at the end of what it has; a source that
    // failed under it, or a stream cut short, ended the movie in error.
    Step EndStep() const { return io_error_ || cut_ ? Step::Error : Step::End; }

    // The sound read so far reaches the time of a held picture (one without
    // a time waits for nothing).
    bool SoundReadUpTo(const AVPacket* picture) const {
        // The decode time is preferred because packets are queued in decode order, while display
        // times can jump back and forth. start_ is left in on both sides of the comparison.
        const s64 ts = picture->dts != AV_NOPTS_VALUE ? picture->dts : picture->pts;
        if (ts == AV_NOPTS_VALUE) return true;
        const s64 at = av_rescale_q(ts, format_->streams[video_index_]->time_base, AVRational{1, 10000000});
        return sound_read_to_ >= at;
    }
    // Marks the end of the packet, not its start: pts 90000 with duration 2160 at 1/90000 gives
    // 10240000. A packet without a time leaves the mark alone.
    void NoteSoundRead(const AVPacket& p) {
        if (p.pts == AV_NOPTS_VALUE) return;
        sound_read_to_ = av_rescale_q(p.pts + p.duration, format_->streams[audio_index_]->time_base,
                                      AVRational{1, 10000000});
    }
    void DropHeldPictures() {
        for (AVPacket*& p : held_) av_packet_free(&p);
        held_.clear();
    }

    // Works after a partly failed open, since the FFmpeg calls accept null. The demuxer is closed
    // before io_, which it reads through.
    void Close() {
        DropHeldPictures();
        sws_freeContext(scaler_);
        swr_free(&resampler_);
        av_frame_free(&picture_);
        av_frame_free(&sound_);
        av_packet_free(&packet_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        avformat_close_input(&format_);
        if (io_ != nullptr) {
            // libavformat may have replaced the buffer from OpenSource, so the current one is
            // freed through the context.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    MovieSource* source_ = nullptr;
    s64 length_ = 0;
    // The read offset within source_, shared by ReadPacket and SeekStream.
    s64 position_ = 0;
    bool io_error_ = false;
    bool drained_ = false;
    bool flushed_ = false;
    bool cut_ = false;
    // Compressed pictures read ahead of the sound, and how far the sound is read.
    std::deque<AVPacket*> held_;
    MovieTime sound_read_to_ = kNoTime;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    int video_index_ = -1;
    int audio_index_ = -1;
    AVPacket* packet_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* sound_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    // The container's first time, taken off in TimeOf so that times handed out count from the
    // movie's start.
    MovieTime start_ = 0;
    MovieTime duration_ = 0;
    MovieTime skip_before_ = 0;
    MovieTime last_video_time_ = 0;
    bool has_video_time_ = false;
    s32 out_width_ = 0;
    s32 out_height_ = 0;
};

}  // namespace

std::unique_ptr<MovieDecoder> CreateFfmpegMovieDecoder() { return std::make_unique<FfmpegMovieDecoder>(); }

}  // namespace velmora::platform
