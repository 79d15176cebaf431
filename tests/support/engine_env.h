// The environment of an engine-level test: a headless backend, a private
// folder tree (game folder as the current directory, documents, settings,
// runtime and temporary folders pointed there through the XDG variables), and
// every engine table reset before and after.
#pragma once
#include <string>

#include "support/headless_env.h"

namespace velmora::testing {

class EngineEnv {
public:
    EngineEnv();
    explicit EngineEnv(const platform::HeadlessBackend::Options& options);
    ~EngineEnv();
    EngineEnv(const EngineEnv&) = delete;
    EngineEnv& operator=(const EngineEnv&) = delete;

    platform::HeadlessBackend& backend() { return headless_.backend(); }
    platform::HeadlessBackend* operator->() { return &headless_.backend(); }

    // Native paths of the folders.
    const std::string& root() const { return root_; }
    const std::string& game_folder() const { return game_; }
    std::string documents() const { return root_ + "/documents"; }
    std::string config() const { return root_ + "/config"; }

    // Writes a file into the game folder.
    void WriteGameFile(const std::string& name, const std::string& bytes) const;

private:
    void ResetEngine();

    HeadlessEnv headless_;
    std::string root_;
    std::string game_;
    std::string old_cwd_;
};

}  // namespace velmora::testing
