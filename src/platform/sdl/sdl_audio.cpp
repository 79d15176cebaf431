#include "platform/sdl/sdl_audio.h"

#include <cstdio>

namespace velmora::platform {

namespace {

void Pull(void*, Uint8* stream, int len) {
    MixSound(reinterpret_cast<s16*>(stream), static_cast<u32>(len) / kDeviceFrameBytes);
}

void WorkerLoop(SoundWorkerRound round) {
    // Above the window thread where the system allows it, so a busy frame
    // does not starve the refills; refused without the right, harmlessly.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    for (;;) {
        SDL_Delay(100);
        if (!round()) return;
    }
}

}  // namespace

SdlAudio::~SdlAudio() {
    Close();
    // The worker ends once the engine releases the device; a program that
    // ends without doing so must not wait for it.
    if (worker_.joinable()) worker_.detach();
}

bool SdlAudio::Open() {
    if (device_ != 0) return true;
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "velmora: SDL audio cannot start: %s\n", SDL_GetError());
            return false;
        }
        subsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kDeviceRate);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Pull;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::fprintf(stderr, "velmora: no sound output: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Close() {
    // SDL_CloseAudioDevice returns after the last callback has finished.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

bool SdlAudio::StartWorker(SoundWorkerRound round) {
    if (round == nullptr || worker_.joinable()) return false;
    try {
        worker_ = std::thread(&WorkerLoop, round);
    } catch (...) {
        return false;
    }
    return true;
}

void SdlAudio::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace velmora::platform
