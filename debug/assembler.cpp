#include "assembler.h"

#include "encoder.h"
#include "parser.h"

namespace dbg {

AssembleResult assembleLine(std::string_view line, uint16_t address, NameResolver* names) {
  AssembleResult result;
  ParseResult parsed = parseLine(line, names);
  if (!parsed.ok) {
    result.errorColumn = parsed.errorColumn;
    return result;
  }
  result.label = std::move(parsed.label);
  result.labelColumn = parsed.labelColumn;
  if (parsed.empty) {
    result.ok = true;
    result.empty = true;
    return result;
  }
  EncodeResult encoded = encode(parsed.instruction, address);
  if (encoded.error != EncodeError::kNone) {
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
  result.bytes = encoded.bytes;
  result.length = encoded.length;
  return result;
}

}  // namespace dbg
