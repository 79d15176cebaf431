// The SDL backend's answers for the system report, the clipboard and HTTP.
#include "platform/sdl/sdl_backend.h"

namespace velmora::platform {

std::vector<std::string> SdlBackend::SoundOutputDevices() {
    std::vector<std::string> names;
    // The list needs the audio subsystem; it is counted, so this leaves an
    // open output alone.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr && *name != '\0') names.push_back(name);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

std::string SdlBackend::VideoDriverName() {
    const char* video = SDL_GetCurrentVideoDriver();
    std::string text = video != nullptr ? video : "";
    for (const auto& [hwnd, native] : natives_) {
        SDL_RendererInfo info;
        if (native.renderer == nullptr || SDL_GetRendererInfo(native.renderer, &info) != 0) continue;
        text += text.empty() ? info.name : std::string(" / ") + info.name;
        break;
    }
    return text;
}

bool SdlBackend::SetClipboardText(const std::string& utf8) { return SDL_SetClipboardText(utf8.c_str()) == 0; }

HttpClient* SdlBackend::Http() {
    if (!http_) http_ = std::make_unique<CurlHttp>();
    return http_.get();
}

}  // namespace velmora::platform
