/*
 * Builds test pictures in memory, encodes them as PNG and packs them as numbered archive entries.
 * A picture goes through PictureEntry, which puts a head with the PNG's byte count before the
 * file, and then into an ArchiveWriter, where the order of adding fixes the entry number.
 * WriteInterfacePictures joins both routes: cached entries for one archive, fresh pictures for the
 * other.
 */
#include "support/scene_pictures.h"

#include "support/archive_writer.h"
#include "support/interface_parts.h"

namespace velmora::testing {

PngPicture SolidPicture(u32 width, u32 height, bool alpha, u32 argb) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.colour_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    // RowBytes() is asked only after the width and colour type are set.
    p.samples.resize(p.RowBytes() * height);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) SetPicturePixel(&p, x, y, argb);
    return p;
}

void SetPicturePixel(PngPicture* p, u32 x, u32 y, u32 argb) {
    const size_t channels = p->Channels();
    // Needs x and y inside the picture; samples run R, G, B and then A, so 0xFF804020 is stored as
    // 80 40 20 FF.
    u8* s = p->samples.data() + y * p->RowBytes() + x * channels;
    s[0] = static_cast<u8>(argb >> 16);
    s[1] = static_cast<u8>(argb >> 8);
    s[2] = static_cast<u8>(argb);
    if (channels == 4) s[3] = static_cast<u8>(argb >> 24);
}

std::vector<u8> PictureEntry(const PngPicture& picture) {
    const std::vector<u8> png = EncodePng(picture);
    return EntryWithHead(0x08, static_cast<u32>(png.size()), png);
}

bool WritePictureArchive(const std::string& native_path, const std::vector<PngPicture>& pictures) {
    ArchiveWriter archive;
    for (const PngPicture& p : pictures) {
        // The alias uses up a number, so picture i stays entry i.
        if (p.width == 0) archive.AddAlias();
        else archive.Add(PictureEntry(p));
    }
    return archive.WriteTo(native_path);
}

namespace {

// The entries of the parts archive, encoded once: every engine test folder
// gets them, and the large panels are slow to encode.
const std::vector<std::vector<u8>>& InterfacePartEntries() {
    static const std::vector<std::vector<u8>> entries = [] {
        std::vector<std::vector<u8>> out;
        const std::vector<u8> filler = PictureEntry(SolidPicture(4, 4, true, 0xFF808080));
        for (s32 i = 0; i < 40; ++i) {
            // Entry 23 is style 2, design 3; entry 15 (design 5) and entries 30 to 39 (style 3)
            // get the filler.
            const s32 style = i / 10;
            const s32 design = i % 10;
            if (style < 3 && design < 5) {
                const PanelSize size = StylePanelSize(style);
                const std::vector<u8> png = PanelPng(size.width, size.height, design);
                out.push_back(EntryWithHead(0x08, static_cast<u32>(png.size()), png));
            } else {
                out.push_back(filler);
            }
        }
        // Pushed after the 40 entries of the loop, hence number 40.
        out.push_back(PictureEntry(SystemButtonSheet()));
        return out;
    }();
    return entries;
}

}  // namespace

bool WriteInterfacePictures(const std::string& game_folder) {
    ArchiveWriter parts;
    for (const std::vector<u8>& entry : InterfacePartEntries()) parts.Add(entry);
    // The empty picture in the middle takes entry 1, which keeps the wide one at entry 2.
    const std::vector<PngPicture> cg = {SolidPicture(16, 16, false, 0x404040), PngPicture{},
                                        SolidPicture(488, 8, false, 0xFFFFFF)};
    return parts.WriteTo(game_folder + "/pall0.dat") && WritePictureArchive(game_folder + "/gall0.dat", cg);
}

}  // namespace velmora::testing
