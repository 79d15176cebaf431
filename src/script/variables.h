// The 255 variable words the scripts address by word number and bit mask.
#pragma once
#include "base/types.h"

namespace velmora {

constexpr s32 kVariableWordCount = 255;
extern u16 VariableWords[kVariableWordCount];

// The field of word `w` under `mask`: from the lowest set bit, as far as the
// run of set bits goes (0 for a mask without low 16 bits or a word outside
// the table).
u32 GetVarBits(s32 w, u32 mask);
// Writes `value` clamped to the field's maximum; returns the field's new
// value. Nothing for mask 0 or a word outside the table.
u32 SetVarBits(s32 w, u32 mask, u32 value);
// 2^n - 1.
u32 FieldMax(s32 n);

void ResetVariables();

}  // namespace velmora
