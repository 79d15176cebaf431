/*
 * Packs a single tone into an archive, writes it under both sound archive names, then points the
 * data folders there and starts the sound, so the files exist before InitSound runs.
 */
#include "support/test_sounds.h"

#include "base/format.h"
#include "frame/engine_state.h"
#include "frame/settings.h"
#include "media/sound_channels.h"
#include "support/archive_writer.h"
#include "support/ogg_maker.h"

namespace velmora::testing {

bool ReadyTestSounds(const EngineEnv& env) {
    static const std::vector<u8> tone = SoundEntry(0, ToneOgg(kTestSoundMs));
    ArchiveWriter w;
    w.Add(tone);
    // One real entry and 63 aliases cover numbers 0 to 63.
    for (s32 i = 1; i < kTestSoundCount; ++i) w.AddAlias();
    if (!w.WriteTo(env.game_folder() + "/vall00.dat") || !w.WriteTo(env.game_folder() + "/ball.dat")) return false;
    CopyText(DataFolder, sizeof DataFolder, env.game_folder().c_str());
    CopyText(DiscDataFolder, sizeof DiscDataFolder, env.game_folder().c_str());
    InstallMode = 2;
    return InitSound(MainWindow) != 0;
}

}  // namespace velmora::testing
