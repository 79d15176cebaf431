// Native paths and the engine's CP932 paths convert both ways without loss;
// characters that CP932 has no code for travel in its user-defined area.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "base/sjis.h"
#include "base/types.h"

namespace velmora::platform {
namespace {

bool HasCarriedCode(const std::string& engine) {
    for (size_t i = 0; i < engine.size();) {
        size_t n = SjisCharLength(engine.c_str() + i);
        if (n == 2 && static_cast<u8>(engine[i]) >= 0xF0 && static_cast<u8>(engine[i]) <= 0xF9) return true;
        i += n == 0 ? 1 : n;
    }
    return false;
}

TEST(Paths, NativePathsComeBackAsTheyWere) {
    struct Case {
        const char* what;
        std::string native;
        bool carried;  // some character travels in the user-defined area
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "/home/player/Documents", false, "/home/player/Documents"},
        {"Japanese", "/home/プレイヤー/書類", false, "/home/プレイヤー/書類"},
        {"French", "/home/p/Téléchargements", true, "/home/p/T\uFFFDl\uFFFDchargements"},
        {"German", "/home/p/Übungen", true, "/home/p/\uFFFDbungen"},
        {"emoji", "/home/p/🎮 games", true, "/home/p/\uFFFD games"},
        {"not UTF-8", "/home/p/caf\xE9/\xFF\xFE", true, "/home/p/caf\uFFFD/\uFFFD\uFFFD"},
        {"a cut UTF-8 sequence", "/home/p/\xE3\x81", true, "/home/p/\uFFFD\uFFFD"},
        {"a backslash in a name", "/home/p/a\\b", true, "/home/p/a\uFFFDb"},
        {"yen sign", "/home/p/\u00A5500", true, "/home/p/\uFFFD500"},
        {"private-use character", "/home/p/\uE000", true, "/home/p/\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string engine = EnginePathFromNative(c.native);
        EXPECT_EQ(HasCarriedCode(engine), c.carried);
        EXPECT_EQ(NativePathFromEngine(engine), c.native);
        EXPECT_EQ(DisplayTextFromEngine(engine), c.shown);
        // Converting again gives the same engine path: one code per character.
        EXPECT_EQ(EnginePathFromNative(c.native), engine);
    }
    // Japanese stays the engine's own text; engine separators become '/'.
    EXPECT_EQ(EnginePathFromNative("/書類"), "/" + Utf8ToSjis("書類"));
    EXPECT_EQ(NativePathFromEngine(Utf8ToSjis("C:\\書類\\表")), "C:/書類/表");
}

TEST(Paths, ACarriedCharacterStaysApartFromALikeLookingOne) {
    // "é" in two folders, and a real user-defined character in a game text:
    // each goes back to its own bytes.
    std::string a = EnginePathFromNative("/x/\xC3\xA9");   // é as UTF-8
    std::string b = EnginePathFromNative("/x/\xE9");       // é as Latin-1
    EXPECT_NE(a, b);
    EXPECT_EQ(NativePathFromEngine(a), "/x/\xC3\xA9");
    EXPECT_EQ(NativePathFromEngine(b), "/x/\xE9");
    // A code of the area that no native path brought in is CP932 text.
    EXPECT_EQ(NativePathFromEngine("\xF9\xFC"), SjisToUtf8("\xF9\xFC"));
}

}  // namespace
}  // namespace velmora::platform
