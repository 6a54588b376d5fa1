// The formatter: an Instruction to DEBUG's listing text.
#pragma once

#include <cstdint>
#include <string>

#include "isa/hex_text.h"
#include "isa/instruction.h"

namespace dbg {

struct InstructionText {
  std::string mnemonic;  // with any prefixes before it, e.g. "REPZ MOVSB"
  std::string operands;  // e.g. "AX,ES:[BX+02]"
};

enum class FormatStatus : uint8_t {
  kOk,
  // An instruction without its table row (as the parser leaves it, before
  // the encoder chose one): there is nothing to tell its forms by.
  kNoRow,
  // A byte among the prefixes that is no prefix.
  kNotAPrefix,
};

// Writes the item's text into `text`, reusing its storage; on an error
// `text` is left empty. An operand is written LONG where its longForm is set
// and FAR where its distance is kFar: the formatter writes what the item
// says and decides nothing (for a decoded item, markLongOperands() and the
// session's listing set them).
FormatStatus formatInstruction(const Instruction& inst, InstructionText& text);

// One listing line: "SSSS:OOOO", a blank, the bytes as hex pairs in positions
// 11 to 24, the mnemonic from position 25, the operands from position 33.
// No trailing blanks.
void appendListingLine(std::string& out, uint16_t segment, uint16_t offset, const uint8_t* bytes,
                       int length, const InstructionText& text);

}  // namespace dbg
