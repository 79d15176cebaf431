/*
 * Returns the script subsystem to its starting state by calling ten reset functions in turn. Each
 * one clears what its own module holds, so state added to a module belongs in that module's reset.
 */
#include "script/script_state.h"

#include "script/command_state.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/save_pages.h"
#include "script/scenario.h"
#include "script/system_save.h"
#include "script/system_scenarios.h"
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
    ResetSavePagesState();
    ResetSystemScenariosState();
    ResetWaitsState();
    ResetCommandFlags();
}

}  // namespace velmora
