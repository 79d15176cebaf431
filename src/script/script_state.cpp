#include "script/script_state.h"

#include "script/command_state.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/stand_ins.h"
#include "script/system_save.h"
#include "script/variables.h"
#include "script/waits.h"

namespace velmora {

void ResetScriptState() {
    ResetScenarioState();
    ResetInterpreterState();
    ResetMessageQueue();
    ResetCommandState();
    ResetVariables();
    ResetSystemSaveState();
    ResetWaitsState();
    ResetCommandFlags();
    LatestMovieCall = MovieCall{};
    MovieResumePosition = 0;
}

}  // namespace velmora
