// Sound archives from a disc: the entry lookup with its loop-start head, then
// the stream it leads to. The first byte picks the sound number.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/format.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "media/sound_channels.h"
#include "media/sound_ids.h"
#include "platform/headless/headless.h"

using namespace velmora;

namespace {

// The directory is made on the first call and shared by later inputs. mkdtemp fills in the X
// characters in place, so tmpl has to be a writable array; if it fails, /tmp itself is used.
const std::string& Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    EngineState = 0;
    InstallMode = 2;
    CopyText(DataFolder, sizeof DataFolder, Folder().c_str());
    const std::string path = Folder() + "/vall00.dat";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    // Ranges from -2 to 21, so negative ids are looked up as well.
    const s32 id = static_cast<s32>(data[0] % 24) - 2;
    SoundSource source;
    if (OpenSoundEntry(platform::kNoWindow, id, &source) != 0) {
        // The byte that picked the id also sets the loop, and 24 is even, so odd ids loop and even
        // ones do not: byte 7 gives id 5, looped.
        StreamChannels[1].loop = data[0] & 1;
        OpenStream(1, source);
        std::vector<u8> out(88200);
        FillStreamData(1, out.data(), static_cast<u32>(out.size()));
        CloseStream(1);
        // Puts the channel back to its defaults, so the loop flag does not carry over into the
        // next input.
        StreamChannels[1] = StreamChannel{};
    }
    platform::SetBackend(nullptr);
    return 0;
}
