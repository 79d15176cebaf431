// Folders whose names CP932 cannot write (accents, an emoji, bytes that are
// not UTF-8) serve as game folder, documents folder, settings folder and
// home: the data is found and the saves land where they belong.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/format.h"
#include "frame/files.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "script/system_save.h"
#include "script/variables.h"
#include "support/engine_env.h"

namespace velmora {
namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(NativeFolders, OddNamesServeEveryFolder) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown;  // in a message: the replacement mark where CP932 has no code
    };
    const Case cases[] = {
        {"French", "Téléchargements", "T\uFFFDl\uFFFDchargements"},
        {"German", "Übungen", "\uFFFDbungen"},
        {"emoji", "jeux 🎮", "jeux \uFFFD"},
        {"not UTF-8", "caf\xE9 \xFF", "caf\uFFFD \uFFFD"},
    };
    for (const Case& c : cases) {
        for (int how : {0, 1, 2}) {
            const bool through_home = how != 0;
            SCOPED_TRACE(std::string(c.what) + (how == 1 ? ", through the home folder" : how == 2 ? ", through user-dirs.dirs" : ""));
            testing::EngineEnv env;
            const std::string game = env.root() + "/" + c.name + "/game";
            const std::string home = env.root() + "/" + c.name + "/home";
            std::string documents = env.root() + "/" + c.name + "/docs";
            std::string config = env.root() + "/" + c.name + "/conf";
            std::filesystem::create_directories(game);
            std::filesystem::create_directories(home);
            if (through_home) {
                ::unsetenv("XDG_DOCUMENTS_DIR");
                ::unsetenv("XDG_CONFIG_HOME");
                ::setenv("HOME", home.c_str(), 1);
                documents = home + "/Documents";
                config = home + "/.config";
                if (how == 2) {
                    // The desktop's own list names it, under a name as long as
                    // a line may be.
                    std::string deep;
                    for (int i = 0; i < 7; ++i) deep += std::string(200, 'D') + "/";
                    documents = home + "/" + deep + c.name;
                    std::filesystem::create_directories(documents);
                    std::filesystem::create_directories(config);
                    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/"
                                                              << deep << c.name << "\"\n";
                }
            } else {
                ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            }
            ASSERT_EQ(::chdir(game.c_str()), 0);
            { std::ofstream(game + "/sall.snl") << "data"; }

            std::string folder;
            ASSERT_TRUE(platform::GetCurrentFolder(&folder));
            CopyText(GameFolder, sizeof GameFolder, folder.c_str());
            ASSERT_EQ(PrepareSaveFolder(), 1);
            ASSERT_EQ(AcquireInstanceMutex(), 1);

            // The data of the game folder is found.
            char path[kPathSize];
            ASSERT_TRUE(JoinPath(path, sizeof path, DataFolder, "sall.snl"));
            GameFile file = OpenGameFile(path, kOpenRead, 1);
            EXPECT_NE(file, kInvalidGameFile);
            CloseGameFile(file);

            // The save, its readme and the lock land in the documents folder.
            ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
            VariableWords[120] = 0x4242;
            ASSERT_EQ(WriteSystemSave(platform::kNoWindow), 1);
            const std::string saves = documents + "/Orlenk/Velmora";
            EXPECT_TRUE(IsFile(saves + "/SAVE00.DAT"));
            EXPECT_TRUE(IsFile(saves + "/readme.txt"));
            EXPECT_EQ(platform::InstanceLockPath(), saves + "/velmora-single-instance.lock");
            VariableWords[120] = 0;
            ASSERT_EQ(LoadSystemSave(platform::kNoWindow), 1);
            EXPECT_EQ(VariableWords[120], 0x4242);

            // The settings file lives in the settings folder.
            EXPECT_EQ(WriteUserDword(kRegistrySubKey, "fsmode", 1), 1);
            EXPECT_TRUE(IsFile(config + "/velmora/registry.txt"));
            EXPECT_TRUE(env->Boxes().empty());

            // A warning that names the save shows its folder as the player
            // reads it.
            SetFileFailuresForTest(kFailOpenRead);
            EXPECT_EQ(LoadSystemSave(platform::kNoWindow), 0);
            SetFileFailuresForTest(0);
            ASSERT_FALSE(env->Boxes().empty());
            EXPECT_NE(env->Boxes()[0].request.text_utf8.find(c.shown + "/"), std::string::npos)
                << env->Boxes()[0].request.text_utf8;
            ReleaseInstanceMutex();
        }
    }
}

}  // namespace
}  // namespace velmora
