// Macro expansion of displayed script text and full-width numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/format.h"
#include "base/sjis.h"
#include "script/variables.h"
#include "text/fonts.h"
#include "text/message_renderer.h"
#include "text/name_entry.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {
namespace {

std::string Sjis(const char* utf8) { return Utf8ToSjis(utf8); }

class TextMacrosTest : public ::testing::Test {
protected:
    TextMacrosTest() {
        SetVarBits(0, 0xFFFF, 305);
        SetVarBits(25, 0xFFFF, 0);
        CopyText(PlayerName, sizeof PlayerName, Sjis("太郎").c_str());
        CopyText(FamilyName, sizeof FamilyName, Sjis("山田").c_str());
    }
    ~TextMacrosTest() override {
        SetVarBits(0, 0xFFFF, 0);
        std::memset(PlayerName, 0, sizeof PlayerName);
        std::memset(FamilyName, 0, sizeof FamilyName);
    }
};

TEST_F(TextMacrosTest, ExpandsEachMacro) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"100%%", "100%%"},  // a "%" not starting a macro is copied alone
        {"%A", Sjis("３０５")},
        {"%Z", Sjis("０")},
        {"[%f %p]", "[" + Sjis("山田") + " " + Sjis("太郎") + "]"},
        {"%a%1%", "%a%1%"},  // lower case, digits and a "%" at the end
        {"a\\\\b", "a\\b"},
        {"a\\nb", "a\nb"},
        {"a\\b\\", "a\\b\\"},
        {"%" + Sjis("あ") + "\\" + Sjis("い"), "%" + Sjis("あ") + "\\" + Sjis("い")},
        // 0x5C as a trail byte is part of its character.
        {Sjis("ソ表") + "\\n", Sjis("ソ表") + "\n"},
        // A lead byte with no trail ends the text; the zero is never taken as
        // its trail.
        {"%%\x82", "%%"},
    };
    for (const Case& c : cases) {
        // The text ends its buffer, so a read past the zero shows under the
        // sanitizer.
        std::vector<char> text(c.in.begin(), c.in.end());
        text.push_back('\0');
        EXPECT_EQ(std::string(ExpandTextMacros(text.data())), c.out) << c.in;
    }
}

TEST_F(TextMacrosTest, TextWithoutMacrosIsReturnedAsItIs) {
    // 83 5C and 95 5C hold 0x5C only as trail bytes.
    for (const std::string& in : {std::string("plain"), Sjis("ソ表能"), std::string()}) {
        EXPECT_EQ(ExpandTextMacros(in.c_str()), in.c_str()) << in;
    }
}

TEST_F(TextMacrosTest, LongExpansionIsCutOnACharacterBoundary) {
    // 300 two-byte characters after a "%": 601 bytes do not fit in 512.
    std::string in = "%";
    for (int i = 0; i < 300; ++i) in += Sjis("あ");
    const std::string out = ExpandTextMacros(in.c_str());
    EXPECT_EQ(out.size(), 511u);  // "%" and 255 whole characters
    EXPECT_EQ(out, in.substr(0, 511));
    // A name crossing the end keeps the characters that fit.
    const std::string names = std::string(508, 'x') + "%p";
    EXPECT_EQ(std::string(ExpandTextMacros(names.c_str())), std::string(508, 'x') + Sjis("太"));
}

TEST_F(TextMacrosTest, NameWithoutTerminatorIsReadOnlyToItsEnd) {
    std::memset(PlayerName, 'n', sizeof PlayerName);
    const std::string out = ExpandTextMacros("%p!");
    EXPECT_EQ(out, std::string(sizeof PlayerName, 'n') + "!");
}

TEST(FormatFullWidthNumber, DigitsWithoutLeadingZeros) {
    struct Case {
        u16 value;
        const char* utf8;
    };
    const Case cases[] = {
        {0, "０"}, {7, "７"}, {305, "３０５"}, {1000, "１０００"}, {65535, "６５５３５"},
    };
    for (const Case& c : cases) {
        char buffer[11];
        EXPECT_EQ(FormatFullWidthNumber(buffer, c.value), buffer);
        EXPECT_EQ(std::string(buffer), Utf8ToSjis(c.utf8)) << c.value;
    }
}

}  // namespace
}  // namespace velmora
