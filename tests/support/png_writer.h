// Saves an Image (8, 24 or 32-bit, bottom-up) as a PNG file so that a test's
// picture can be looked at.
#pragma once
#include <string>

#include "graphics/image.h"

namespace velmora::testing {

bool WritePng(const std::string& path, const Image& image);

}  // namespace velmora::testing
