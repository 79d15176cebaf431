// The reverse-Polish expression machine of the byte code and the value
// operand it reads.
#pragma once
#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kExpressionStackSize = 256;

// Expression tokens: a value operand follows 0x00; 0xFF ends; any other
// byte is followed by an operator code.
constexpr u8 kTokenValue = 0x00;
constexpr u8 kTokenEnd = 0xFF;
// A value operand whose word byte is 0xFF carries an immediate.
constexpr u8 kImmediateValue = 0xFF;

// Operator codes; every other code is read and ignored.
enum ExpressionOperator : u8 {
    kOpGreater = 0,
    kOpLessEqual = 1,
    kOpNotEqual = 2,
    kOpEqual = 3,
    kOpGreaterEqual = 4,
    kOpLess = 5,
    kOpNot = 10,
    kOpAnd = 11,
    kOpOr = 12,
    kOpAdd = 20,
    kOpSubtract = 21,
    kOpMultiply = 22,
    kOpDivide = 23,
    kOpModulo = 24,
};

// A V operand: an immediate or the masked field of a variable word.
u16 FetchValue(platform::Hwnd hwnd);
// The result's low 16 bits, zero-extended.
u32 EvaluateExpression(platform::Hwnd hwnd);
// An expression operand of a command, read as signed 16-bit.
s16 FetchExpression(platform::Hwnd hwnd);

}  // namespace velmora
