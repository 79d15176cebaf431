// PNG pictures from archive entries.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

struct Image;

// Decodes `size` bytes of PNG data into `image`; `name` (the archive path)
// goes into the messages. 1 when the image was made and filled.
s32 DecodePngToImage(platform::Hwnd window, const char* name, const u8* data, size_t size, Image* image);

}  // namespace velmora
