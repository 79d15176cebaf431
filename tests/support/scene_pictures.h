// Picture archives for scene tests: PNG entries of plain or patterned
// pictures packed into "gall<n>.dat" and "pall<n>.dat", and the interface
// pictures that every game folder holds for the engine to start.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "support/png_maker.h"

namespace velmora::testing {

// A picture of one colour: 0xAARRGGBB (alpha only with `alpha`).
PngPicture SolidPicture(u32 width, u32 height, bool alpha, u32 argb);
// Sets one pixel of an 8-bit RGB or RGBA picture (top-down), 0xAARRGGBB.
void SetPicturePixel(PngPicture* picture, u32 x, u32 y, u32 argb);

// The archive entry of a picture: a PNG-flagged head and the file.
std::vector<u8> PictureEntry(const PngPicture& picture);

// Writes the archive of entries 0, 1, ... in order (an empty picture makes a
// zero-size entry, which stands for the nearest earlier one); false on
// failure.
bool WritePictureArchive(const std::string& native_path, const std::vector<PngPicture>& pictures);

// pall0.dat with the message-window panels of the three styles in their
// five designs (entries 0-4, 10-14, 20-24) and the system parts sheet (40),
// and gall0.dat with the choice skin (0) and the wipe-tile source (2,
// 488 x 8, no zero blue: a tile of 255).
bool WriteInterfacePictures(const std::string& game_folder);

}  // namespace velmora::testing
