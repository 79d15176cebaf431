// A player at the name entry screen: once the screen is up, the clicks that
// type a name on the hiragana grid and confirm it.
#pragma once
#include <string>

#include "base/types.h"
#include "platform/headless/headless.h"

namespace velmora::testing {

// The name the typist types, "なぎさ" (CP932).
std::string TypedName();

class NameTypist {
public:
    // True while the name screen is open: then it has scheduled the clicks
    // (again, should the screen still wait long after the last ones).
    bool Act(platform::HeadlessBackend& backend);
    // The time the screen is open and waits with the name typed, before the
    // confirming click: 0 until then.
    u32 typed_at() const { return typed_at_; }

private:
    u32 due_ = 0;
    u32 typed_at_ = 0;
};

}  // namespace velmora::testing
