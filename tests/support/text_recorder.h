// Records the calls of the message and ruby text entry points while it
// lives: the text, the point, the colour and the advance in force.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "graphics/image.h"
#include "text/fonts.h"

namespace velmora::testing {

struct TextDraw {
    TextEntry entry = TextEntry::Message;
    const Image* target = nullptr;
    std::string text;  // CP932
    Point at;
    u32 colour = 0;
    s32 advance = 0;  // CellAdvance at the call

    friend bool operator==(const TextDraw& a, const TextDraw& b) {
        return a.entry == b.entry && a.text == b.text && a.at.x == b.at.x && a.at.y == b.at.y &&
               a.colour == b.colour && a.advance == b.advance;
    }
};

class TextRecorder {
public:
    TextRecorder();
    ~TextRecorder();
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;

    std::vector<TextDraw> draws;

    // The draws of one entry point, in order.
    std::vector<TextDraw> Of(TextEntry entry) const;
    // The message characters drawn, joined.
    std::string MessageText() const;
    void Clear() { draws.clear(); }
};

}  // namespace velmora::testing
