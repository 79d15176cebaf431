// Stand-ins for functions of this subsystem whose modules are not written
// yet. Each does nothing and succeeds (or returns the documented default), so
// the program starts and runs around them. An entry leaves this file when its
// module arrives; callers then include the module's own header.
#pragma once
#include "base/types.h"
#include "graphics/compose.h"
#include "graphics/image.h"
#include "platform/win_defs.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"

namespace velmora {

// text windows: the window chosen by the script
extern s32 MessageWindowId;


// choice box
extern s32 ChoiceSkinPicture;





// The choice box's callees of modules not written yet.
// page buffer and backlog ring: the voice logged with a ring line, -1 none
s32 BacklogLineVoice(s32 ring_index);

// Later callees of the text windows, the renderer and the page buffer.


}  // namespace velmora
