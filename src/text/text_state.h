// The one reset of the text subsystem's state, for tests.
#pragma once

namespace velmora {

// Empties the glyph cache, frees the glyph buffers, deletes the text fonts and
// the glyph device context, and turns anti-aliasing off; puts the text
// windows, the page buffer and ring, the renderer and the wait indicator back
// to their start.
void ResetTextState();

}  // namespace velmora
