// The one reset of the text subsystem's state, for tests.
#pragma once

namespace velmora {

// Empties the glyph cache, frees the glyph buffers, deletes the text fonts and
// the glyph device context, and turns anti-aliasing off.
void ResetTextState();

}  // namespace velmora
