// The scene state record of a save as it may be found on disc: checked,
// and when its values are in range, restored over the scene surfaces. The
// first byte picks how the input is taken: as the whole record, or laid over
// the record of a quiet scene at the offset of the next two bytes, so that
// the checks pass and the restore is reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/le.h"
#include "frame/pump.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "script/scene_state.h"
#include "script/script_state.h"

using namespace velmora;

namespace {

platform::HeadlessBackend::Options Clock() {
    // Large steps keep the one-second pan calibration and the fades short.
    platform::HeadlessBackend::Options o;
    o.read_quantum = 250;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    platform::HeadlessBackend backend(Clock());
    platform::SetBackend(&backend);
    static const bool surfaces = [] {
        CreateSurface(platform::kNoWindow, 800, 4800, 24, kSurfaceAnmBuf);
        for (s32 s : {kSurfaceMainBuf, kSurfaceBackBuf, kSurfaceCgBuf, kSurfaceVirtualBuf})
            CreateSurface(platform::kNoWindow, 800, 600, 24, s);
        return true;
    }();
    (void)surfaces;
    ResetScriptState();
    ResetSceneObjects(platform::kNoWindow);
    ResetTransitionState();
    EngineState = 0;

    std::vector<u8> record(kSceneStateRecordSize, 0);
    if ((data[0] & 1) != 0) {
        SaveSceneState(platform::kNoWindow, record.data());
        const size_t at = (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8) % kSceneStateRecordSize;
        std::copy_n(data + 3, std::min(size - 3, kSceneStateRecordSize - at), record.begin() + at);
    } else {
        std::copy_n(data + 1, std::min<size_t>(size - 1, kSceneStateRecordSize), record.begin());
    }
    if (CheckSceneState(record.data())) {
        RestoreSceneState(platform::kNoWindow, record.data());
    }
    ResetSceneObjects(platform::kNoWindow);
    ReleaseSceneImages(platform::kNoWindow);
    platform::SetBackend(nullptr);
    return 0;
}
