// The movie player's thread on the real backend, and the picture of a shown
// video window as a texture over its owner's canvas.
#pragma once
#include <SDL.h>

#include <atomic>
#include <thread>

#include "platform/movie_service.h"

namespace velmora::platform {

class SdlMoviePlayer {
public:
    SdlMoviePlayer() = default;
    ~SdlMoviePlayer() { Stop(); }
    SdlMoviePlayer(const SdlMoviePlayer&) = delete;
    SdlMoviePlayer& operator=(const SdlMoviePlayer&) = delete;

    // Starts the thread once; it runs `round` every 2 ms while graphs exist.
    void Start(bool (*round)());
    void Stop();

    // Takes a new picture from the movie service (window thread); true when
    // it changed.
    bool Refresh();
    // Draws the shown picture into `renderer`, `client` being the screen
    // rectangle of the canvas at native y `strip`.
    void Draw(SDL_Renderer* renderer, const Rect& client, s32 strip);
    void Forget();

private:
    std::atomic<bool (*)()> round_{nullptr};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    MoviePicture picture_;
    bool dirty_ = false;
    SDL_Texture* texture_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    s32 width_ = 0;
    s32 height_ = 0;
};

}  // namespace velmora::platform
