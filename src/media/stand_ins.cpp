#include "media/stand_ins.h"

namespace velmora {

s32 IsSliderDragging() { return 0; }

}  // namespace velmora
