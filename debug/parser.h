// The assembler's parser: one source line in DEBUG's syntax to an Instruction.
#pragma once

#include <array>
#include <string_view>

#include "instruction.h"

namespace dbg {

struct ParseResult {
  bool ok = false;
  // True for a line with nothing to assemble (blanks or a comment only).
  bool empty = false;
  Instruction instruction;
  // On failure: index in the line of the first character that could not be taken.
  int errorColumn = 0;
  // Where the mnemonic and each operand start; operandColumn[n] for a missing
  // operand is the end of the line's text.
  int mnemonicColumn = 0;
  std::array<int, 3> operandColumn{};
};

ParseResult parseLine(std::string_view line);

}  // namespace dbg
