/*
 * Moves the test clock forward in short steps, mixing sound and running a movie round after each,
 * and records the new frames the rounds produce. The round callback leaves a picture behind, which
 * RunMovieRound takes by serial number and compares with the last record.
 */
#include <algorithm>

#include "platform/headless/headless.h"
#include "platform/movie_service.h"

namespace velmora::platform {

void HeadlessBackend::StartMoviePlayer(bool (*round)()) { movie_round_ = round; }

void HeadlessBackend::MoveAndPlay(u32 ms) {
    constexpr u32 kRoundMs = 2;
    do {
        // With a round set, 5 ms run as 2, 2 and 1; a call from inside a round takes its time in
        // one step.
        const u32 step = movie_round_ != nullptr && !in_movie_round_ ? std::min(ms, kRoundMs) : ms;
        now_ += step;
        MixFor(step);
        RunMovieRound();
        ms -= step;
    } while (ms > 0);
}

void HeadlessBackend::RunMovieRound() {
    if (movie_round_ == nullptr || in_movie_round_) return;
    in_movie_round_ = true;
    const bool goes_on = movie_round_();
    in_movie_round_ = false;
    if (!goes_on) movie_round_ = nullptr;
    MoviePicture picture;
    if (!TakeMoviePicture(movie_serial_, &picture)) return;
    movie_serial_ = picture.serial;
    if (!picture.shown || picture.frame.pixels.empty()) return;
    const MovieFrame& f = picture.frame;
    MovieFrameRecord r;
    r.at = now_;
    r.time = f.time;
    r.place = picture.place;
    r.width = f.width;
    r.height = f.height;
    // The middle pixel: a 4 by 2 frame gives 1 * 4 + 2, index 6.
    r.centre = f.pixels[static_cast<size_t>(f.height / 2) * static_cast<size_t>(f.width) + static_cast<size_t>(f.width / 2)];
    // A picture that is only shown again (moved, shown) is not a new frame.
    if (!movie_frames_.empty() && movie_frames_.back().time == r.time && movie_frames_.back().centre == r.centre &&
        movie_frames_.back().width == r.width)
        return;
    movie_frames_.push_back(r);
    movie_pixels_ = f.pixels;
}

}  // namespace velmora::platform
