#include "graphics/stand_ins.h"

#include "graphics/scene_layers.h"
#include "platform/clock.h"

namespace velmora {

void ReleaseEngineImages(platform::Hwnd hwnd) { ReleaseSceneImages(hwnd); }

s64 CalendarSeconds() { return platform::Milliseconds() / 1000; }

}  // namespace velmora
