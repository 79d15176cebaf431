/*
 * Returns the text subsystem to its starting state by clearing the glyph drawing globals itself
 * and calling the reset of each other part in turn.
 */
#include "text/text_state.h"

#include <cstring>

#include "text/backlog_viewer.h"
#include "text/buttons.h"
#include "text/choice_box.h"
#include "text/fonts.h"
#include "text/glyph_cache.h"
#include "text/glyphs.h"
#include "text/hover_hints.h"
#include "text/message_renderer.h"
#include "text/name_entry.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

void ResetTextState() {
    ResetChoiceBoxState();
    ClearGlyphCache();
    FreeGlyphBuffers();
    DeleteTextFonts();
    platform::DeleteDc(GlyphDc);
    // The handle is dropped together with the context, so later code cannot mistake the deleted
    // one for a live one.
    GlyphDc = platform::kNoDc;
    for (TextFontScale& s : TextFontScales) s = TextFontScale{};
    GlyphAntialiasOn = 0;
    std::memset(LanczosWeights, 0, sizeof LanczosWeights);
    // Equals the starting cell size of styles 0 and 2.
    CellAdvance = 24;
    MacroBuffer[0] = '\0';
    ResetTextWindows();
    ResetPageBufferAndBacklog();
    SkipNextPageLog = 0;
    ResetMessageRenderer();
    ResetWaitIndicator();
    ResetBacklogViewer();
    ResetHoverHints();
    ResetSystemButtons();
    ResetScriptButtons();
    ResetNameEntry();
}

}  // namespace velmora
