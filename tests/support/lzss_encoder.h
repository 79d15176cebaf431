// A real encoder for the archive LZSS: greedy longest matches over the
// 4096-byte ring with the decoder's initial fill, so fixtures are compressed
// the way game data is.
#pragma once
#include <string_view>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

std::vector<u8> EncodeLzss(const u8* data, size_t size);
inline std::vector<u8> EncodeLzss(const std::vector<u8>& data) { return EncodeLzss(data.data(), data.size()); }
inline std::vector<u8> EncodeLzss(std::string_view text) {
    return EncodeLzss(reinterpret_cast<const u8*>(text.data()), text.size());
}

}  // namespace velmora::testing
