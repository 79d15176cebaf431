/*
 * Evaluates the script's postfix expressions straight from the byte stream that FetchByte and
 * FetchWord advance. Values are pushed on a local stack, operators replace the top one or two
 * entries, and an end token or a read overrun stops the loop. Intermediate results are full 32-bit
 * numbers; only the final one is cut to 16 bits, which FetchExpression then reads as signed.
 */
#include "script/expression.h"

#include "frame/messages.h"
#include "script/interpreter.h"
#include "script/variables.h"

namespace velmora {

namespace {

// The first test covers codes 0 to 5 in one comparison, so the comparison operators must keep the
// lowest codes without a gap.
bool IsBinary(u8 op) { return op <= kOpLess || op == kOpAnd || op == kOpOr || (op >= kOpAdd && op <= kOpModulo); }

// 32-bit wrapping arithmetic; the two cases that overflow a signed division
// give what the wrap gives (INT_MIN and 0).
s32 Binary(platform::Hwnd hwnd, u8 op, s32 a, s32 b) {
    const u32 ua = static_cast<u32>(a);
    const u32 ub = static_cast<u32>(b);
    switch (op) {
        case kOpGreater: return a > b;
        case kOpLessEqual: return a <= b;
        case kOpNotEqual: return a != b;
        case kOpEqual: return a == b;
        case kOpGreaterEqual: return a >= b;
        case kOpLess: return a < b;
        case kOpAnd: return a != 0 && b != 0;
        case kOpOr: return a != 0 || b != 0;
        case kOpAdd: return static_cast<s32>(ua + ub);
        case kOpSubtract: return static_cast<s32>(ua - ub);
        case kOpMultiply: return static_cast<s32>(ua * ub);
        case kOpDivide:
            // Division by zero quietly yields 0, while modulo by zero reports a fatal error before
            // yielding 0.
            if (b == 0) return 0;
            if (b == -1) return static_cast<s32>(0u - ua);
            return a / b;
        case kOpModulo:
            if (b == 0) {
                FatalError(hwnd, kFatalScenarioCode, "");
                return 0;
            }
            if (b == -1) return 0;
            return a % b;
        default: return 0;
    }
}

}  // namespace

// Both forms take three bytes, so the position afterwards does not depend on which one was read.
u16 FetchValue(platform::Hwnd) {
    u8 w = FetchByte();
    if (w == kImmediateValue) return FetchWord();
    u16 mask = FetchWord();
    return static_cast<u16>(GetVarBits(w, mask));
}

u32 EvaluateExpression(platform::Hwnd hwnd) {
    s32 stack[kExpressionStackSize] = {};
    s32 depth = 0;
    bool broken = false;  // after a script error the rest is only read
    for (;;) {
        u8 token = FetchByte();
        if (token == kTokenEnd || FetchOverrun != 0) break;
        if (token == kTokenValue) {
            u16 v = FetchValue(hwnd);
            if (broken) continue;
            if (depth == kExpressionStackSize) {
                FatalError(hwnd, kFatalScenarioCode, "");
                broken = true;
                continue;
            }
            // Values are pushed without sign: an immediate 0xFFFF enters as 65535, so it does not
            // equal the -1 that 0 minus 1 leaves on the stack.
            stack[depth++] = v;
            continue;
        }
        u8 op = FetchByte();
        // The operator byte has been consumed by now, so a broken expression is still read to its
        // end token and the next operand starts at the right place.
        if (broken) continue;
        if (op == kOpNot) {
            if (depth < 1) {
                FatalError(hwnd, kFatalScenarioCode, "");
                broken = true;
                continue;
            }
            stack[depth - 1] = stack[depth - 1] == 0 ? 1 : 0;
        } else if (IsBinary(op)) {
            if (depth < 2) {
                FatalError(hwnd, kFatalScenarioCode, "");
                broken = true;
                continue;
            }
            // The left operand lies deeper: pushing 5, then 3, then subtracting gives 5 - 3 = 2 in
            // the lower slot.
            stack[depth - 2] = Binary(hwnd, op, stack[depth - 2], stack[depth - 1]);
            depth -= 1;
        }
        // Codes without a meaning are read and ignored.
    }
    // The bottom slot is the result, and it is 0 for an empty expression because the stack starts
    // zeroed. A product of 300 and 300 is 90000 on the stack but returns as 24464.
    return static_cast<u16>(stack[0]);
}

s16 FetchExpression(platform::Hwnd hwnd) { return static_cast<s16>(EvaluateExpression(hwnd)); }

}  // namespace velmora
