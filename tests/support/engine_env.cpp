/*
 * Gives a test its own folder tree and a freshly reset engine. The constructor makes the folders,
 * points the environment variables at them, enters the game folder and writes the start pictures;
 * the destructor resets the engine, leaves and deletes the tree. The working directory, the
 * variables and the engine state belong to the whole process, so two of these must not overlap.
 */
#include "support/engine_env.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "frame/frame_state.h"
#include "graphics/graphics_state.h"
#include "media/media_state.h"
#include "platform/system.h"
#include "script/script_state.h"
#include "support/scene_pictures.h"
#include "text/text_state.h"

namespace velmora::testing {

EngineEnv::EngineEnv() : EngineEnv(platform::HeadlessBackend::Options{}) {}

EngineEnv::EngineEnv(const platform::HeadlessBackend::Options& options) : headless_(options) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/velmora-test-XXXXXX";
    char* made = ::mkdtemp(tmpl);
    root_ = made != nullptr ? made : "/tmp";
    game_ = root_ + "/game";
    for (const char* sub : {"/game", "/documents", "/config", "/runtime", "/tmp"}) {
        ::mkdir((root_ + sub).c_str(), 0700);
    }
    ::setenv("XDG_DOCUMENTS_DIR", documents().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
    ::setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) old_cwd_ = cwd;
    if (::chdir(game_.c_str()) != 0) std::perror("chdir");
    // The pictures the engine loads at start, as every game folder has them.
    if (!WriteInterfacePictures(game_)) std::perror("interface pictures");
    ResetEngine();
}

EngineEnv::~EngineEnv() {
    ResetEngine();
    platform::ReleaseInstanceLock();
    // Goes back before the tree is removed, so the process is not left in a deleted folder.
    if (!old_cwd_.empty() && ::chdir(old_cwd_.c_str()) != 0) std::perror("chdir");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

// An existing file of that name is replaced.
void EngineEnv::WriteGameFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(game_ + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs at both ends, so no state passes from one test to the next.
void EngineEnv::ResetEngine() {
    ResetFrameState();
    ResetScriptState();
    ResetGraphicsState();
    ResetTextState();
    ResetMediaState();
}

}  // namespace velmora::testing
