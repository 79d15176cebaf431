// Anim entries as they come from a disc: the reader, the load into a
// channel (cells placed in anmbuf) and a play of its frames over arbitrary
// bytes. The first byte picks the channel and the scroll state.
#include <cstddef>
#include <cstdint>

#include "frame/pump.h"
#include "graphics/anim_channels.h"
#include "graphics/panning.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    static const bool surfaces = [] {
        CreateSurface(platform::kNoWindow, 800, 4800, 24, kSurfaceAnmBuf);
        CreateSurface(platform::kNoWindow, 800, 600, 24, kSurfaceMainBuf);
        CreateSurface(platform::kNoWindow, 800, 600, 24, kSurfaceCgBuf);
        return true;
    }();
    (void)surfaces;
    ResetAnimChannelsState();
    const s32 channel = data[0] & 0x0F;
    ScrollState = ScrollStateRecord{};
    ScrollState.fields.active = (data[0] & 0x10) != 0 ? 1 : 0;
    ScreenEffectMode = (data[0] & 0x20) != 0 ? 1 : 0;
    ScrollState.fields.view_x = (data[0] & 0x40) != 0 ? 1 : 0;
    ScrollState.fields.view_y = (data[0] & 0x80) != 0 ? 1 : 0;
    ScrollState.picture_width = 1000;
    ScrollState.picture_height = 900;

    AnmEntry entry;
    ReadAnmEntry(data + 1, size - 1, &entry);
    // A channel above 0 is placed below the one before it.
    if (channel > 0) AnimChannelTable[channel - 1].bottom = 4000;
    if (LoadAnimChannelEntry(channel, data + 1, size - 1) != 0) {
        StoreAnimChannelParams(0, channel, 0, -1);
        AnimChannelTable[channel].current = AnimChannelTable[channel].frame_count;
        for (s32 t = 0; t < 200; ++t) {
            TickCounter = t;
            TickAnimChannels();
            if (t == 150) RequestAnimStop(platform::kNoWindow, channel);
        }
        AnimChannelTable[channel].current = 0;
        StopAnimChannelNow(platform::kNoWindow, channel);
    }
    platform::SetBackend(nullptr);
    return 0;
}
