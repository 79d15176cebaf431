// A channel's stream from a disc: the decoder and the fills over arbitrary
// bytes. The first byte holds the loop flag and the fill sizes, the next four
// the loop start; the rest is the stream.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/le.h"
#include "frame/files.h"
#include "media/sound_channels.h"
#include "media/stream_decoder.h"
#include "platform/headless/headless.h"

using namespace velmora;

namespace {

std::string StreamPath() {
    static std::string path = [] {
        char tmpl[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* folder = ::mkdtemp(tmpl);
        return std::string(folder != nullptr ? folder : "/tmp") + "/stream.ogg";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    const u8 flags = data[0];
    const s32 loop_start = ReadS32(data + 1);
    const std::string& path = StreamPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 5, 1, size - 5, f);
        std::fclose(f);
    }
    SoundSource source;
    source.file = OpenGameFile(path.c_str(), kOpenRead, 1);
    source.loopStart = loop_start;
    source.offset = 0;
    source.size = static_cast<s32>(size - 5);
    const s32 ch = flags & 7;
    StreamChannels[ch].loop = (flags & 8) != 0 ? 1 : 0;
    if (source.file != kInvalidGameFile) {
        OpenStream(ch, source);
        // Ring-sized fills and odd ones, as the worker and a damaged entry make them.
        std::vector<u8> out(352800 + 3);
        const u32 sizes[] = {352800, 17640, static_cast<u32>(1 + (flags >> 4) * 4099), 3};
        for (u32 n : sizes) FillStreamData(ch, out.data(), n);
        StreamPassCount(ch, 1000u * flags);
        CloseStream(ch);
    }
    StreamChannels[ch] = StreamChannel{};
    platform::SetBackend(nullptr);
    return 0;
}
