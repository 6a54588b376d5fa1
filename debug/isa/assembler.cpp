/*
 * Turns one source line into bytes: it is parsed, its far target is adjusted where that applies,
 * and it is encoded at its address. Both public functions take this same path and differ only in
 * whether they pass a place for the long length. A failure in the parser or the encoder comes back
 * as a column of the line.
 */
#include "isa/assembler.h"

#include <algorithm>
#include <array>

#include "isa/encoder.h"
#include "isa/parser.h"

namespace dbg {
namespace {

// One row with a relative first operand is enough; the operands actually written play no part.
bool takesJumpTarget(std::string_view mnemonic) {
  for (const OpcodeEntry* row : rowsForMnemonic(mnemonic)) {
    if (formInfo(row->op1).slot == Slot::kRelative) return true;
  }
  return false;
}

// A jump or call to SEG:OFF in `segment` goes to OFF: near or short.
void nearInSegment(Instruction& inst, std::optional<uint16_t> segment) {
  Operand& target = inst.operands[0];
  // With segment 1234, JMP 1234:0010 goes on as JMP 0010, while JMP 1235:0010 stays far.
  if (!segment || target.type != OperandType::kFarPointer || target.segment != *segment ||
      target.distance == Distance::kFar || !takesJumpTarget(inst.mnemonic)) {
    return;
  }
  target.type = OperandType::kImmediate;
  target.segment = 0;
}

// The length `inst` takes with its named operands in their long forms; -1 if
// it does not assemble so at `address`. It marks them in `inst` and encodes
// it again, which an instruction encoded already allows: what encode()
// records in it (its row, place, length, displacement sizes) it never reads.
int lengthWithLongForms(Instruction& inst, const std::array<bool, 3>& named, uint16_t address,
                        Level level) {
  for (size_t i = 0; i < named.size(); ++i) {
    if (named[i]) inst.operands[i].forward = true;
  }
  const EncodeResult encoded = encode(inst, address, level);
  // The sum is an int and does not wrap: at FFFE a two-byte jump ends at 10000 and fits, but its
  // three-byte form ends at 10001.
  if (encoded.error != EncodeError::kNone || address + encoded.length > 0x10000) return -1;
  return encoded.length;
}

AssembleResult assemble(std::string_view line, uint16_t address, std::optional<uint16_t> segment,
                        NameResolver* names, TextCoding coding, Level level, int* longLength) {
  AssembleResult result;
  ParseResult parsed = parseLine(line, names, coding, level);
  if (!parsed.ok) {
    result.errorColumn = parsed.errorColumn;
    result.missing = parsed.missing;
    return result;
  }
  // Taken before the test for an empty line, so that a label alone still reaches the caller. It
  // also stays set when the encoding below fails.
  result.label = std::move(parsed.label);
  result.labelColumn = parsed.labelColumn;
  if (parsed.empty) {
    result.ok = true;
    result.empty = true;
    if (longLength) *longLength = 0;
    return result;
  }
  // Must come before encode(), which would otherwise be given the far pointer.
  nearInSegment(parsed.instruction, segment);
  const bool named = std::find(parsed.operandNamed.begin(), parsed.operandNamed.end(), true) !=
                     parsed.operandNamed.end();
  EncodeResult encoded = encode(parsed.instruction, address, level);
  if (encoded.error != EncodeError::kNone) {
    // A negative operand index blames no single operand, so the column falls back to the mnemonic.
    result.errorColumn =
        encoded.operand >= 0 ? parsed.operandColumn[encoded.operand] : parsed.mnemonicColumn;
    return result;
  }
  if (address + encoded.length > 0x10000) {
    result.errorColumn = parsed.mnemonicColumn;
    return result;
  }
  result.ok = true;
  result.kind = parsed.instruction.kind;
  result.bytes.assign(encoded.bytes.begin(), encoded.bytes.begin() + encoded.length);
  // The second encoding is made only when a name is used and the length may change. Its -1 does
  // not fail the line, whose bytes are already stored.
  if (longLength) {
    *longLength =
        !named || keepsLengthWhenForward(parsed.instruction, parsed.operandNamed)
            ? encoded.length
            : lengthWithLongForms(parsed.instruction, parsed.operandNamed, address, level);
  }
  return result;
}

}  // namespace

AssembleResult assembleLine(std::string_view line, uint16_t address,
                            std::optional<uint16_t> segment, NameResolver* names, TextCoding coding,
                            Level level) {
  return assemble(line, address, segment, names, coding, level, nullptr);
}

AssembleResult assembleLineWithLongLength(std::string_view line, uint16_t address,
                                          std::optional<uint16_t> segment, NameResolver* names,
                                          TextCoding coding, Level level, int& longLength) {
  return assemble(line, address, segment, names, coding, level, &longLength);
}

}  // namespace dbg
