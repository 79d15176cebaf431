// The help archive's pictures that the message box and the hints draw: the
// 24 x 24 frame skin of nine 8 x 8 cells and the button sheet (OK, Cancel,
// Yes, No by normal, hover and pressed, 96 x 34 each), drawn plainly with
// block-letter captions so that a saved frame reads as a box.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

#include "support/png_maker.h"

namespace velmora::testing {

PngPicture PopupFrameSkin();
PngPicture MessageBoxButtonSheet();
// "thelp.dat" in the folder with the skin (entry 0) and the sheet (entry 1).
bool WriteHelpArchive(const std::string& folder);

}  // namespace velmora::testing

namespace velmora::platform {
class HeadlessBackend;
}

namespace velmora::testing {

// Answers the game's own message boxes while it lives: the help archive is
// written to the game folder (a native path), each box's text is noted (UTF-8), and the
// hotkey of the next queued answer (1 OK, 2 Cancel, 6 Yes, 7 No) is pressed
// 5 ms after the box opens; with none queued, Esc.
class InGameBoxes {
public:
    InGameBoxes(platform::HeadlessBackend& backend, const std::string& folder);
    ~InGameBoxes();
    InGameBoxes(const InGameBoxes&) = delete;
    InGameBoxes& operator=(const InGameBoxes&) = delete;

    void QueueAnswer(s32 answer);
    const std::vector<std::string>& Texts() const { return texts_; }
    std::string Last() const { return texts_.empty() ? std::string() : texts_.back(); }

private:
    static void Seen(const char* text, s32 kind);
    platform::HeadlessBackend& backend_;
    std::vector<s32> answers_;
    std::vector<std::string> texts_;
};

}  // namespace velmora::testing
