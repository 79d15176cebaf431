/*
 * Delegates to each media module's own reset in turn: channels, sound ids, music, then movies.
 */
#include "media/media_state.h"

#include "media/movies.h"
#include "media/music.h"
#include "media/sound_channels.h"
#include "media/sound_ids.h"

namespace velmora {

void ResetMediaState() {
    ResetSoundChannels();
    ResetSoundIdsState();
    ResetMusicState();
    ResetMovieState();
}

}  // namespace velmora
