// The system save under the real program: closing the terminal (SIGHUP) ends
// the game cleanly and writes the save, and a program killed at any moment
// leaves SAVE00.DAT whole, old or new.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "script/system_save.h"
#include "support/x_session.h"

namespace {

using namespace std::chrono_literals;
using namespace velmora::testing;

constexpr auto kStartTimeout = 30s;
constexpr auto kExitTimeout = 20s;

class SaveSafety : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_path_ = FindOnPath("Xvfb");
        if (xvfb_path_.empty()) GTEST_SKIP() << "Xvfb is not installed";
        const char* named = std::getenv("VELMORA_BINARY");
        binary_ = named != nullptr && *named != '\0' ? named : VELMORA_BINARY_DIR "/velmora";
        ASSERT_EQ(::access(binary_.c_str(), X_OK), 0) << binary_;
        game_ = VELMORA_BINARY_DIR "/sample-game";
        if (!std::filesystem::is_directory(game_)) GTEST_SKIP() << "the sample game is not built";
        ASSERT_FALSE(home_.path().empty());
        display_ = StartXvfb(xvfb_, xvfb_path_, {"-screen", "0", "1280x1024x24"}, (home_ / "xvfb.txt").string());
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start" << OutputTail(home_ / "xvfb.txt");
        save_ = home_ / "documents" / "Orlenk" / "Velmora" / "SAVE00.DAT";
    }

    bool Start(Child& program) {
        return program.Start({binary_}, home_.ProgramEnv(display_), game_, (home_ / "output.txt").string());
    }

    // The size of SAVE00.DAT, nullopt when there is none.
    std::optional<std::uintmax_t> SaveSize() const {
        std::error_code ec;
        std::uintmax_t size = std::filesystem::file_size(save_, ec);
        if (ec) return std::nullopt;
        return size;
    }

    // Waits until the program has written the save at the start of its first
    // run; false when it ended or took too long.
    bool WaitForSave(Child& program) {
        auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline) {
            if (SaveSize()) return true;
            if (program.WaitUntil(Clock::now())) return false;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::string xvfb_path_;
    std::string binary_;
    std::string game_;
    PrivateHome home_{"velmora-save"};
    Child xvfb_;
    std::string display_;
    std::filesystem::path save_;
};

TEST_F(SaveSafety, AHangupEndsTheGameAndWritesTheSave) {
    Child program;
    ASSERT_TRUE(Start(program));
    ASSERT_TRUE(WaitForSave(program)) << OutputTail(home_ / "output.txt");
    // Gone, so the write at the end is the one seen.
    std::filesystem::remove(save_);
    program.Signal(SIGHUP);
    std::optional<int> status = program.WaitUntil(Clock::now() + kExitTimeout);
    ASSERT_TRUE(status) << "the program did not end on SIGHUP" << OutputTail(home_ / "output.txt");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << OutputTail(home_ / "output.txt");
    EXPECT_EQ(SaveSize(), std::optional<std::uintmax_t>(velmora::kSystemSaveSize));
}

TEST_F(SaveSafety, AKillNeverLeavesAPartialSave) {
    // How long the first write takes to come, then kills spread around it.
    Child first;
    ASSERT_TRUE(Start(first));
    auto started = Clock::now();
    ASSERT_TRUE(WaitForSave(first)) << OutputTail(home_ / "output.txt");
    auto until_write = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    first.Signal(SIGKILL);
    first.WaitUntil(Clock::now() + kExitTimeout);

    std::mt19937 rng(12);
    std::uniform_int_distribution<long> delay(0, until_write.count() * 3 / 2 + 50);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 1) std::filesystem::remove(save_);  // a first write too
        const bool had_save = SaveSize().has_value();
        Child program;
        ASSERT_TRUE(Start(program));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
        program.Signal(SIGKILL);
        ASSERT_TRUE(program.WaitUntil(Clock::now() + kExitTimeout));
        std::optional<std::uintmax_t> size = SaveSize();
        if (size) EXPECT_EQ(*size, velmora::kSystemSaveSize);
        else EXPECT_FALSE(had_save) << "the save that was there is gone";
    }
}

}  // namespace
