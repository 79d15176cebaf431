// PNG decoding over arbitrary bytes, twice per input: the bytes as they are,
// and a file assembled from them with the header fields, the pixel data and
// the damage they pick and every CRC right, so that the fuzzer reaches the
// checks after the header without having to find a valid one.
//
// Layout of the assembled file's input: type, depth, flags, width (2 bytes),
// height (2 bytes), cut (2 bytes), then the row data. Flags: bit 0
// interlaced, bit 1 the sizes as given (else 1-256), bit 2 cut the file at
// `cut`, bit 3 leave the IDAT data uncompressed garbage.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "base/types.h"
#include "graphics/image.h"
#include "graphics/image_pool.h"
#include "graphics/png.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"

using namespace velmora;

namespace {

void Be32(std::vector<u8>& out, u32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(v >> shift));
}

void Chunk(std::vector<u8>& out, const char* type, const std::vector<u8>& data) {
    Be32(out, static_cast<u32>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Be32(out, static_cast<u32>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

std::vector<u8> Assemble(const u8* data, size_t size) {
    if (size < 9) return {};
    const u8 type = data[0] % 8, depth = data[1] % 17, flags = data[2];
    u32 width = u32{data[3]} << 8 | data[4], height = u32{data[5]} << 8 | data[6];
    if ((flags & 2) == 0) {
        width = width % 256 + 1;
        height = height % 256 + 1;
    }
    const size_t cut = size_t{data[7]} << 8 | data[8];
    std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<u8> ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, type, 0, 0, static_cast<u8>(flags & 1)});
    Chunk(out, "IHDR", ihdr);
    if (type == 3) {
        std::vector<u8> palette(768);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<u8>(i / 3);
        Chunk(out, "PLTE", palette);
    }
    std::vector<u8> rows(data + 9, data + size);
    if ((flags & 8) == 0) {
        uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
        std::vector<u8> packed(packed_size);
        if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 1) != Z_OK) return {};
        packed.resize(packed_size);
        rows.swap(packed);
    }
    Chunk(out, "IDAT", rows);
    Chunk(out, "IEND", {});
    if ((flags & 4) != 0 && cut < out.size()) out.resize(cut);
    return out;
}

void Decode(const u8* data, size_t size) {
    // The exact length on the heap, so a read past it is seen.
    std::vector<u8> exact(data, data + size);
    Image image;
    if (DecodePngToImage(platform::kNoWindow, "fuzz", exact.empty() ? nullptr : exact.data(), exact.size(), &image))
        ReleaseImage(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh backend per input, so the record of boxes does not pile up.
    platform::HeadlessBackend backend;
    platform::SetBackend(&backend);
    Decode(data, size);
    const std::vector<u8> assembled = Assemble(data, size);
    if (!assembled.empty()) Decode(assembled.data(), assembled.size());
    // The pool keeps every buffer it ever made; large pictures would pile up.
    FreeAllImages();
    platform::SetBackend(nullptr);
    return 0;
}
