/*
 * Makes a headless backend the platform's current one for the object's lifetime, resetting the
 * platform core before the backend goes in and before it comes out.
 */
#include "support/headless_env.h"

#include "platform/movie_service.h"
#include "platform/platform.h"
#include "platform/sdl/ffmpeg_movie.h"

namespace velmora::testing {

HeadlessEnv::HeadlessEnv() : HeadlessEnv(platform::HeadlessBackend::Options{}) {}

HeadlessEnv::HeadlessEnv(const platform::HeadlessBackend::Options& options)
    : backend_(std::make_unique<platform::HeadlessBackend>(options)) {
    platform::ResetPlatform();
    platform::SetBackend(backend_.get());
    // Movies play through the real decoder.
    platform::SetMovieDecoderFactory(platform::CreateFfmpegMovieDecoder);
}

HeadlessEnv::~HeadlessEnv() {
    platform::ResetPlatform();
    // Cleared here because backend_ is destroyed right after this body.
    platform::SetBackend(nullptr);
}

}  // namespace velmora::testing
