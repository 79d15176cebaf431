#include "platform/platform.h"

#include "platform/input.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/windows.h"

namespace velmora::platform {

void ResetPlatform() {
    ResetMessages();
    ResetWindows();
    ResetInput();
    ResetRegistry();
}

}  // namespace velmora::platform
