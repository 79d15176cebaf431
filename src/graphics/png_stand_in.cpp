#include "graphics/png.h"

namespace velmora {

// Pictures are not decoded yet.
s32 DecodePngToImage(platform::Hwnd, const char*, const u8*, size_t, Image*) { return 0; }

}  // namespace velmora
