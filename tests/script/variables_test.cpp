#include "script/variables.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class VariablesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetVariables(); }
    void TearDown() override { ResetVariables(); }
};

TEST_F(VariablesTest, FieldsClampAndKeepTheirNeighbours) {
    struct Case {
        u32 mask;
        u32 value;
        u32 stored;  // what reading the field gives back
        u16 word;    // the whole word after writing into 0xAAAA
    };
    const Case cases[] = {
        {0x0F0F, 0x5, 0x5, 0xAAA5},           // only the first run of bits counts
        {0x0F0F, 20, 15, 0xAAAF},             // clamped to the field's maximum
        {0x01FF, 0xFFFF, 511, 0xABFF},        // 9-bit field
        {0x0070, 0xFFFFFFFFu, 7, 0xAAFA},     // a negative value fills the field
        {0x8000, 1, 1, 0xAAAA},
        {0x8000, 0, 0, 0x2AAA},
        {0x000F, 0x10005, 5, 0xAAA5},         // taken as a 16-bit number first
        {0x10000, 1, 0, 0xAAAA},              // no low bits: nothing
        {0, 3, 0, 0xAAAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "mask " << c.mask << " value " << c.value);
        VariableWords[40] = 0xAAAA;
        SetVarBits(40, c.mask, c.value);
        EXPECT_EQ(VariableWords[40], c.word);
        EXPECT_EQ(GetVarBits(40, c.mask), c.stored);
    }
}

TEST_F(VariablesTest, WordsOutsideTheTableAreIgnored) {
    EXPECT_EQ(SetVarBits(255, 0xFFFF, 1), 0u);
    EXPECT_EQ(SetVarBits(-1, 0xFFFF, 1), 0u);
    EXPECT_EQ(GetVarBits(255, 0xFFFF), 0u);
    EXPECT_EQ(GetVarBits(-1, 0xFFFF), 0u);
    VariableWords[254] = 0x1234;
    EXPECT_EQ(GetVarBits(254, 0xFFFF), 0x1234u);
}

TEST_F(VariablesTest, FieldMax) {
    EXPECT_EQ(FieldMax(0), 0u);
    EXPECT_EQ(FieldMax(1), 1u);
    EXPECT_EQ(FieldMax(9), 511u);
    EXPECT_EQ(FieldMax(16), 0xFFFFu);
}

}  // namespace
}  // namespace velmora
