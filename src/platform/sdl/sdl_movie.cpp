/*
 * Runs a movie callback on a thread of its own and draws the newest movie picture as a streaming
 * texture. The thread shares only the atomics round_ and stop_ with the other methods. Refresh
 * fetches a newer picture and marks it dirty, and Draw then uploads it once and reuses the texture
 * until the next change.
 */
#include "platform/sdl/sdl_movie.h"

namespace velmora::platform {

void SdlMoviePlayer::Start(bool (*round)()) {
    round_.store(round);
    // A later Start only swaps the callback, which the running thread picks up on its next pass.
    if (thread_.joinable()) return;
    stop_.store(false);
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            bool (*round)() = round_.load();
            // Without a graph the thread only waits for the next one.
            const bool busy = round != nullptr && round();
            SDL_Delay(busy ? 2 : 10);
        }
    });
}

void SdlMoviePlayer::Stop() {
    // The flag must be set before the join, or the loop would not end and the join would wait for
    // good.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    Forget();
}

bool SdlMoviePlayer::Refresh() {
    MoviePicture next;
    if (!TakeMoviePicture(picture_.serial, &next)) return false;
    picture_ = std::move(next);
    dirty_ = true;
    return true;
}

void SdlMoviePlayer::Draw(SDL_Renderer* renderer, const Rect& client, s32 strip) {
    const MovieFrame& f = picture_.frame;
    if (!picture_.shown || f.width <= 0 || f.height <= 0 ||
        f.pixels.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.height))
        return;
    // A texture belongs to the renderer that made it and has a fixed size, so a change of either
    // needs a new one, filled again in full.
    if (texture_ == nullptr || renderer_ != renderer || width_ != f.width || height_ != f.height) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
        renderer_ = renderer;
        width_ = f.width;
        height_ = f.height;
        dirty_ = true;
    }
    if (texture_ == nullptr) return;
    if (dirty_) SDL_UpdateTexture(texture_, nullptr, f.pixels.data(), f.width * 4);
    dirty_ = false;
    const Rect& p = picture_.place;
    SDL_Rect dst{p.left - client.left, p.top - client.top + strip, p.right - p.left, p.bottom - p.top};
    SDL_RenderCopy(renderer, texture_, nullptr, &dst);
}

// Call this while the renderer still exists: SDL frees a renderer's textures along with it, and
// texture_ would then dangle.
void SdlMoviePlayer::Forget() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    renderer_ = nullptr;
    picture_ = MoviePicture{};
}

}  // namespace velmora::platform
