// A small assembler for scenario blocks, and the packing of blocks into a
// "sall.snl" archive.
//
// One statement per line. ';' starts a comment (outside strings). After the
// keyword, operands are separated by commas.
//
//   label N               entry (N, here) of the label table; also the mark "N"
//   name:                 a mark: a code position for targets
//   cmd OP, a, b, ...     CMD: OP is an opcode (0-255) or a command name of
//                         the command table; the operands must match its list
//   set W, MASK, EXPR     SET
//   setcmd W, MASK, OP, a, b, ...
//                         SETCMD, the command as for cmd
//   goto TARGET           GOTO
//   if EXPR, TARGET       IF: jumps to TARGET when EXPR is 0
//   switch W, MASK, DEFAULT, CASE, TARGET, CASE, TARGET, ...
//                         SWITCH; CASE is 0-254, or * for the wildcard 0xFF
//   jump EXPR             JUMP to label 0 of scenario EXPR
//   gosub EXPR, EXPR      GOSUB label, return label
//   gotolabel EXPR        GOTO LABEL
//   return                RETURN
//   call EXPR, EXPR, EXPR CALL scenario, label, return label
//   end                   END
//   bytes HH HH ...       raw code bytes in hex (for malformed code)
//
// Operands by kind:
//   E  an expression in reverse-Polish order, tokens separated by spaces:
//      a number (decimal, 0x hex, negative numbers as their 16-bit pattern),
//      [W] or [W:MASK] a variable field (mask 0xFFFF by default), an operator
//      > <= != == >= < ! && || + - * / %, or op(N) for any operator code.
//      "5 3 -" is 2, "[10:0x0F] 3 ==" tests the low nibble of word 10.
//   S  "text" in UTF-8 (stored in the pool in CP932; \" and \\ escape), or
//      #N for a raw pool offset
//   W  a number
// TARGET is @mark or a raw code offset. Numbers are decimal or 0x hex.
//
// Mistakes throw std::runtime_error naming the line.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

std::vector<u8> AssembleScenario(std::string_view source);

// An archive whose entry n holds blocks[n]; numbers below the highest one
// without a block get an empty block. Entries are LZSS-packed unless
// `compress` is false.
std::vector<u8> BuildScenarioArchive(const std::map<s32, std::vector<u8>>& blocks, bool compress = true);
// Writes the archive as "sall.snl" into a native folder; false on failure.
bool WriteScenarioArchive(const std::string& native_folder, const std::map<s32, std::vector<u8>>& blocks,
                          bool compress = true);

}  // namespace velmora::testing
