// The assembler's parser: one source line in DEBUG's syntax to an Instruction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "isa/instruction.h"
#include "isa/labels.h"

namespace dbg {

// How quoted text (DB and DW strings, character immediates) is taken: as the
// bytes it holds, or as UTF-8 for the CP437 bytes of its characters (under a
// UTF-8 locale). Even then a line whose quoted bytes are not all valid UTF-8
// (saved in CP437) is taken as it stands. kLocale is kUtf8 under a UTF-8
// locale and kBytes under any other; the locale is asked only for a line that
// holds a byte past ASCII, the only kind of line that the two take apart.
enum class TextCoding : uint8_t { kBytes, kUtf8, kLocale };

// Whether the quoted text in `text` is taken as UTF-8 under `coding`.
bool quotedTextAsUtf8(std::string_view text, TextCoding coding);

struct ParseResult {
  bool ok = false;
  // True for a line with nothing to assemble (blanks or a comment only).
  bool empty = false;
  Instruction instruction;
  // On failure: index in the line of the first character that could not be taken.
  int errorColumn = 0;
  // On failure at a quoted character that CP437 lacks: that character.
  char32_t missing = 0;
  // Where the mnemonic and each operand start; operandColumn[n] for a missing
  // operand is the end of the line's text.
  int mnemonicColumn = 0;
  std::array<int, 3> operandColumn{};
  // Which operands have a name in their value: those the encoder takes in
  // their long forms when the names are marked as defined further on.
  std::array<bool, 3> operandNamed{};
  // A label defined at the start of the line ("name:"), in upper case, and
  // where its name starts; empty if the line defines none.
  std::string label;
  int labelColumn = 0;
};

// Parses `line`; the names it uses as values are asked of `names` (with none,
// every name is undefined). A name that is not known is an error under it.
// Quoted text is taken as `coding` says. A line .8086, .186 or .286 is empty
// (see levelOfLine). The mnemonics and forms taken are
// those of the processors of `level`.
ParseResult parseLine(std::string_view line, NameResolver* names = nullptr,
                      TextCoding coding = TextCoding::kBytes, Level level = Level::k8086);

// The processor level a line .8086, .186 or .286 names.
using proc::levelOfLine;

}  // namespace dbg
