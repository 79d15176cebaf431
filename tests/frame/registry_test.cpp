/*
 * Checks the registry store, which keeps values in text files: one for the current user that it
 * may rewrite, and one for the machine that it only reads. Values written through the API must
 * come back byte for byte, and a rewrite must leave the rest of the file as it was. Some cases
 * write the files by hand, so that parsing, caching and refused writes can be seen from both
 * sides. The parsed state outlasts a single call, which is why the fixture resets it before and
 * after each case.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/engine_env.h"

namespace velmora::platform {
namespace {

// Raw bytes, so that line ends count in the comparisons. A file that cannot be opened gives an
// empty string.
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
        // The bytes are compared as they are: the two-byte DWORD must not come back padded to
        // four, nor the text without a zero gain one.
        EXPECT_EQ(got.data, values[i].data);
    }
    // Rewriting one value keeps the others.
    ASSERT_TRUE(SetRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", "v0", Value(REG_DWORD, {9, 0, 0, 0})));
    RegistryValue got;
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", "v0", &got));
    EXPECT_EQ(got.data, (std::vector<u8>{9, 0, 0, 0}));
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Maker\\game", "v2", &got));
    EXPECT_EQ(got.type, REG_SZ);
    // v0 exists under game, but a lookup under another key must not find it.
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
    // The file is already there, but the machine root does not look at it until it is given the
    // path.
    EXPECT_FALSE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "instcnt", &got));
    SetRegistryFile(RegistryRoot::LocalMachine, path);
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "instcnt", &got));
    EXPECT_EQ(got.type, REG_DWORD);
    // Least significant byte first: dword:0000000a becomes 10, 0, 0, 0. The value 1 under [Other]
    // has the same name and must not replace it.
    EXPECT_EQ(got.data, (std::vector<u8>{10, 0, 0, 0}));
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "ver", &got));
    EXPECT_EQ(got.type, REG_SZ);
    // Text in the file has no terminator; the zero is added on reading.
    EXPECT_EQ(got.data, (std::vector<u8>{'1', '.', '0', '2', 0}));
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "short", &got));
    EXPECT_EQ(got.data.size(), 2u);
    // A number that does not parse counts as a missing value.
    EXPECT_FALSE(QueryRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "broken", &got));

    std::string before = ReadNative(path);
    EXPECT_FALSE(SetRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\game", "instcnt", Value(REG_DWORD, {1, 0, 0, 0})));
    EXPECT_EQ(ReadNative(path), before);
}

// A rewrite keeps what the store does not understand: comments, lines
// written by hand in another form, other sections.
TEST_F(RegistryTest, ARewriteKeepsLinesItDoesNotUnderstand) {
    const std::string path = RegistryFile(RegistryRoot::CurrentUser);
    // The store has not written anything yet, so its folder is made by hand.
    ASSERT_EQ(::mkdir((env_.config() + "/velmora").c_str(), 0700), 0);
    const std::string original =
        "; my settings, do not lose\n"
        "[Software\\Orlenk\\velmora]\n"
        "\"mouse\"=dword:00000002\n"
        "\"speed\"=5   ; edited by hand\n"
        "\n"
        "[Elsewhere]\n"
        "\"x\"=dword:00000001\n";
    std::ofstream(path, std::ios::binary) << original;
    RegistryValue got;
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", "mouse", &got));
    ASSERT_TRUE(SetRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", "mouse", Value(REG_DWORD, {4, 0, 0, 0})));
    ASSERT_TRUE(SetRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", "fsmode", Value(REG_DWORD, {1, 0, 0, 0})));
    // mouse changes in place, while the new fsmode goes after the section's last line and before
    // the blank line that parts it from the next.
    EXPECT_EQ(ReadNative(path),
              "; my settings, do not lose\n"
              "[Software\\Orlenk\\velmora]\n"
              "\"mouse\"=dword:00000004\n"
              "\"speed\"=5   ; edited by hand\n"
              "\"fsmode\"=dword:00000001\n"
              "\n"
              "[Elsewhere]\n"
              "\"x\"=dword:00000001\n");
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "Elsewhere", "x", &got));
    EXPECT_EQ(got.data, (std::vector<u8>{1, 0, 0, 0}));

    // Parsed once: while the file stays as it was, it is not read again
    // (the same size and time, other bytes, still give the values read).
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::string changed = ReadNative(path);
    // Only one digit changes, so the size stays the same. A second parse would read 90000004 and
    // give 4, 0, 0, 0x90.
    changed[changed.find("00000004")] = '9';
    std::ofstream(path, std::ios::binary) << changed;
    // Writing moved the file's times; putting back the ones taken earlier makes size and time
    // match the parsed copy.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", "mouse", &got));
    EXPECT_EQ(got.data, (std::vector<u8>{4, 0, 0, 0}));
}

// A user file that is there but cannot be read is never replaced: the value
// lives in memory for the run and the write says it failed.
TEST_F(RegistryTest, AnUnreadableFileIsNeverReplaced) {
    const std::string folder = env_.config() + "/velmora";
    const std::string path = folder + "/registry.txt";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string original = "[Software\\Orlenk\\velmora]\n\"mouse\"=dword:00000002\n";
    std::ofstream(path, std::ios::binary) << original;
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Returns the step that went wrong as a number, since it may have to pass through a child's
    // exit status: 1 the old value was read, 2 the write claimed success, 3 the new value is not
    // held in memory.
    auto check = [&]() -> int {
        RegistryValue got;
        if (QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", "mouse", &got)) return 1;
        if (SetRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", "mouse", Value(REG_DWORD, {7, 0, 0, 0})))
            return 2;
        if (!QueryRegistryValue(RegistryRoot::CurrentUser, "Software\\Orlenk\\velmora", "mouse", &got) ||
            got.data != std::vector<u8>{7, 0, 0, 0})
            return 3;
        return 0;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
    } else {
        // The superuser reads every file: the check runs as a user who may
        // write the folder but not read the file.
        for (std::string p = folder; p.size() > 4; p = p.substr(0, p.rfind('/'))) ::chmod(p.c_str(), 0777);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, because after setuid the process may no longer change it. Exit
            // code 10 cannot be mistaken for one of the steps, and _exit leaves the fixture's
            // cleanup to the parent.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
            ::_exit(check());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status to compare.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(ReadNative(path), original);
}

}  // namespace
}  // namespace velmora::platform
