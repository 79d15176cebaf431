// The movie decoder on FFmpeg: the MPEG-1 system stream demuxer (named, not
// probed) reading through a custom I/O context, libavcodec for pictures and
// sound, libswscale to the window's size, libswresample to the device format.
#pragma once
#include <memory>

#include "platform/movie_service.h"

namespace velmora::platform {

std::unique_ptr<MovieDecoder> CreateFfmpegMovieDecoder();

}  // namespace velmora::platform
