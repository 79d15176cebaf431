#include "script/variables.h"

#include <bit>
#include <cstring>

namespace velmora {

u16 VariableWords[kVariableWordCount];

namespace {

struct Field {
    u32 shift;
    u32 max;
};

// Only the first run of set bits counts; further bits of the mask are ignored.
Field FieldOf(u32 mask) {
    u32 low = mask & 0xFFFF;
    u32 shift = static_cast<u32>(std::countr_zero(low));
    u32 width = static_cast<u32>(std::countr_one(low >> shift));
    return Field{shift, FieldMax(static_cast<s32>(width))};
}

bool ValidWord(s32 w) { return w >= 0 && w < kVariableWordCount; }

}  // namespace

u32 FieldMax(s32 n) {
    if (n <= 0) return 0;
    if (n >= 32) return 0xFFFFFFFFu;
    return (1u << n) - 1;
}

u32 GetVarBits(s32 w, u32 mask) {
    if ((mask & 0xFFFF) == 0 || !ValidWord(w)) return 0;
    Field f = FieldOf(mask);
    return (static_cast<u32>(VariableWords[w]) >> f.shift) & f.max;
}

u32 SetVarBits(s32 w, u32 mask, u32 value) {
    if ((mask & 0xFFFF) == 0 || !ValidWord(w)) return 0;
    Field f = FieldOf(mask);
    // A negative value arrives as a large number and fills the field.
    u32 v = value & 0xFFFF;
    if (v > f.max) v = f.max;
    u32 word = VariableWords[w];
    word &= ~(f.max << f.shift);
    word |= v << f.shift;
    VariableWords[w] = static_cast<u16>(word);
    return v;
}

void ResetVariables() { std::memset(VariableWords, 0, sizeof VariableWords); }

}  // namespace velmora
