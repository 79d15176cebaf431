#include "platform/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/engine_env.h"

namespace velmora::platform {
namespace {

std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RegistryValue Value(u32 type, std::vector<u8> data) { return RegistryValue{type, std::move(data)}; }

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRegistry(); }
    void TearDown() override { ResetRegistry(); }
    velmora::testing::EngineEnv env_;
};

TEST_F(RegistryTest, UserValuesKeepTypeAndSize) {
    EXPECT_EQ(RegistryFile(RegistryRoot::CurrentUser), env_.config() + "/velmora/registry.txt");
    const RegistryValue values[] = {
        Value(REG_DWORD, {1, 2, 3, 4}),
        Value(REG_DWORD, {1, 2}),                 // a DWORD of the wrong size stays so
        Value(REG_SZ, {'A', 'b', 0}),
        Value(REG_SZ, {'A', 'b'}),                // no terminating zero
        Value(REG_SZ, {0x82, 0xA0, 0}),           // CP932 text
        Value(REG_SZ, {0x81, 0}),                 // not text: a lone lead byte
        Value(REG_BINARY, {}),
        Value(7, {0, 0xFF, '"', '\\', '\n'}),
    };
    for (size_t i = 0; i < std::size(values); ++i) {
        std::string name = "v" + std::to_string(i);
        ASSERT_TRUE(SetRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", name.c_str(), values[i]));
    }
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        std::string name = "V" + std::to_string(i);  // names compare without case
        RegistryValue got;
        ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "software\\maker\\GAME", name.c_str(), &got));
        EXPECT_EQ(got.type, values[i].type);
        EXPECT_EQ(got.data, values[i].data);
    }
    // Rewriting one value keeps the others.
    ASSERT_TRUE(SetRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", "v0", Value(REG_DWORD, {9, 0, 0, 0})));
    RegistryValue got;
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", "v0", &got));
    EXPECT_EQ(got.data, (std::vector<u8>{9, 0, 0, 0}));
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", "v2", &got));
    EXPECT_EQ(got.type, REG_SZ);
    EXPECT_FALSE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\other", "v0", &got));
    EXPECT_FALSE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", "v99", &got));
}

TEST_F(RegistryTest, MachineValuesAreReadOnlyFromTheirFile) {
    std::string path = env_.game_folder() + "/registry.txt";
    std::ofstream(path) << "; written by the installer\n"
                           "[Software\\Maker\\game]\n"
                           "\"instcnt\"=dword:0000000a\r\n"
                           "\"ver\"=\"1.02\"\n"
                           "\"short\"=hex(4):01,02\n"
                           "\"broken\"=dword:zz\n"
                           "garbage line\n"
                           "[Other]\n"
                           "\"instcnt\"=dword:00000001\n";
    RegistryValue got;
    EXPECT_FALSE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "instcnt", &got));
    SetRegistryFile(RegistryRoot::LocalMachine, path);
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "instcnt", &got));
    EXPECT_EQ(got.type, REG_DWORD);
    EXPECT_EQ(got.data, (std::vector<u8>{10, 0, 0, 0}));
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "ver", &got));
    EXPECT_EQ(got.type, REG_SZ);
    EXPECT_EQ(got.data, (std::vector<u8>{'1', '.', '0', '2', 0}));
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "short", &got));
    EXPECT_EQ(got.data.size(), 2u);
    EXPECT_FALSE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "broken", &got));

    std::string before = ReadNative(path);
    EXPECT_FALSE(SetRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "instcnt", Value(REG_DWORD, {1, 0, 0, 0})));
    EXPECT_EQ(ReadNative(path), before);
}

}  // namespace
}  // namespace velmora::platform
