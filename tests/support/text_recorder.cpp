/*
 * While a recorder lives, a hook in the text code appends each reported call to its draws, which
 * Of and MessageText filter or join. The hook is a plain function, so it finds the recorder
 * through one global pointer: keep a single recorder alive at a time.
 */
#include "support/text_recorder.h"

namespace velmora::testing {

namespace {

TextRecorder* g_recorder = nullptr;

void Record(TextEntry entry, const Image& target, const char* text, Point at, u32 colour) {
    if (g_recorder == nullptr) return;
    // Only the target's address is kept, not its pixels.
    g_recorder->draws.push_back(TextDraw{entry, &target, text != nullptr ? text : "", at, colour, CellAdvance});
}

}  // namespace

TextRecorder::TextRecorder() {
    g_recorder = this;
    TextEntryHook = &Record;
}

TextRecorder::~TextRecorder() {
    TextEntryHook = nullptr;
    g_recorder = nullptr;
}

std::vector<TextDraw> TextRecorder::Of(TextEntry entry) const {
    std::vector<TextDraw> out;
    for (const TextDraw& d : draws)
        if (d.entry == entry) out.push_back(d);
    return out;
}

std::string TextRecorder::MessageText() const {
    std::string out;
    for (const TextDraw& d : draws)
        if (d.entry == TextEntry::Message) out += d.text;
    return out;
}

}  // namespace velmora::testing
