// Builds the sample game's data folder: every scenario source "NNN*.vsc" (or
// "start.vsc" for scenario 5) in the sample-game folder is assembled and the
// blocks packed into "sall.snl" in the folder named on the command line, beside
// the interface pictures in "pall0.dat".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/interface_parts.h"
#include "support/scenario_assembler.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "start" is scenario 5; other sources begin with their number.
int ScenarioNumber(const std::string& stem) {
    if (stem == "start") return 5;
    size_t digits = 0;
    while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9') ++digits;
    if (digits == 0) return -1;
    return std::stoi(stem.substr(0, digits));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_game OUTPUT_FOLDER\n");
        return 2;
    }
    std::filesystem::path source = SAMPLE_GAME_SOURCE;
    std::map<velmora::s32, std::vector<velmora::u8>> blocks;
    try {
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            if (entry.path().extension() != ".vsc") continue;
            int n = ScenarioNumber(entry.path().stem().string());
            if (n < 0) continue;
            blocks[n] = velmora::testing::AssembleScenario(ReadFile(entry.path()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
    std::filesystem::create_directories(argv[1]);
    if (!velmora::testing::WriteScenarioArchive(argv[1], blocks)) {
        std::fprintf(stderr, "make_sample_game: cannot write %s/sall.snl\n", argv[1]);
        return 1;
    }
    if (!velmora::testing::WriteInterfaceParts(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write %s/pall0.dat\n", argv[1]);
        return 1;
    }
    return 0;
}
