// SDL audio for the sound device: one output at 44.1 kHz, 16-bit stereo,
// whose callback is the device's pull mixer, and the sound worker thread.
#pragma once
#include <SDL.h>

#include <atomic>
#include <thread>

#include "platform/sound_device.h"

namespace velmora::platform {

class SdlAudio {
public:
    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // False when SDL finds no output device.
    bool Open();
    void Close();
    bool StartWorker(SoundWorkerRound round);
    void JoinWorker();

private:
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    std::thread worker_;
};

}  // namespace velmora::platform
