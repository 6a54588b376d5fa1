// The assembler's parser: one source line in DEBUG's syntax to an Instruction.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "isa/instruction.h"
#include "isa/labels.h"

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
  // A label defined at the start of the line ("name:"), in upper case, and
  // where its name starts; empty if the line defines none.
  std::string label;
  int labelColumn = 0;
};

// Parses `line`; the names it uses as values are asked of `names` (with none,
// every name is undefined). A name that is not known is an error under it.
ParseResult parseLine(std::string_view line, NameResolver* names = nullptr);

}  // namespace dbg
