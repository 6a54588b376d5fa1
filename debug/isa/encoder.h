// The encoder: an Instruction from the parser to machine code, choosing among
// the table's rows the shortest encoding (the first row among equals).
#pragma once

#include <array>
#include <cstdint>

#include "isa/instruction.h"

namespace dbg {

enum class EncodeError {
  kNone,
  kUnknownMnemonic,
  kOperands,    // no form of the mnemonic takes these operands
  kNoSize,      // a memory operand needs BYTE PTR or WORD PTR
  kOutOfRange,  // a short jump target beyond -128..+127
};

struct EncodeResult {
  EncodeError error = EncodeError::kNone;
  // The operand the error is about (0 to 2), or -1 for the whole line.
  int operand = -1;
  // An instruction with its prefixes, or a DB or DW line: `length` of them
  // are set.
  std::array<uint8_t, kMaxDataBytes> bytes;
  int length = 0;
  const OpcodeEntry* entry = nullptr;  // the row used, for instructions
};

// Encodes `inst` as it would stand at offset `address` (jump targets are
// encoded relative to the end of the instruction). An encoded instruction
// records what its listing needs: the row chosen in `inst.entry` (empty on an
// error), its address and length, its memory operands' displacement sizes;
// data and prefix items carry no row. The rows are those of `level`.
EncodeResult encode(Instruction& inst, uint16_t address, Level level = Level::k8086);

// True when an instruction that encode() has encoded keeps its length with
// the operands marked in `forward` taken as defined further on: none of them
// is a displacement beside registers, and the row chosen gives each a field
// that holds any value (neither one byte nor a fixed value), so that the
// same row is the shortest still. False leaves it open: encode() with the
// operands marked tells.
bool keepsLengthWhenForward(const Instruction& encoded, const std::array<bool, 3>& forward);

// Encodes `inst` with `row` alone, whether or not encode() would pick it:
// the bytes of a listed alias or of a form the assembler passes over.
EncodeResult encodeWithRow(const Instruction& inst, const OpcodeEntry& row, uint16_t address);

// True if `op` can stand in an operand position of form `form`, leaving
// aside jump reach.
bool formMatches(Form form, const Operand& op);

// The operands that the listing of a decoded instruction writes LONG, so
// that assembling the listing gives an encoding of the decoded length: none
// where the assembler picks that length anyway (the fewest marks that do,
// preferring those that give the decoded row back).
std::array<bool, 2> longOperands(const Instruction& decoded);

// Sets each operand's longForm to what longOperands() decides: the item as
// its listing writes it, for the formatter.
void markLongOperands(Instruction& decoded);

}  // namespace dbg
