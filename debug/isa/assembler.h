// One source line to the bytes of one listing item: the parser and the
// encoder together, with the place of the first character that failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "isa/instruction.h"
#include "isa/labels.h"
#include "isa/parser.h"

namespace dbg {

// What one source line gave: its item's bytes, nothing (blanks, a comment, a
// label alone), or its error. Every way of assembling a line gives this.
struct AssembleResult {
  bool ok = false;
  bool empty = false;  // nothing to assemble: blanks or a comment only
  ItemKind kind = ItemKind::kInstruction;
  std::vector<uint8_t> bytes;  // the item's bytes
  int errorColumn = 0;         // index in the line of the character it could not take
  char32_t missing = 0;        // a quoted character CP437 lacks, where it failed
  // A label the line defines (in upper case; empty for none) and where its
  // name starts. The caller defines it at `address` when the line is ok.
  std::string label;
  int labelColumn = 0;

  int length() const { return static_cast<int>(bytes.size()); }
};

// Assembles `line` to stand at `address` in a 64 KiB segment; an item that
// would run past the end of the segment is an error. With `segment`, the
// segment being assembled in, a jump or call to SEG:OFF in that segment is
// near (or short), as in DEBUG; FAR before the target keeps it far. The names
// the line uses as values are asked of `names` (with none, a name is an error).
// Quoted text is taken as `coding` says; the instructions are those of the
// processors of `level`.
AssembleResult assembleLine(std::string_view line, uint16_t address,
                            std::optional<uint16_t> segment = std::nullopt,
                            NameResolver* names = nullptr, TextCoding coding = TextCoding::kBytes,
                            Level level = Level::k8086);

// As assembleLine, with also the length the item would take if every
// operand with a name in its value took its long form, as for a name defined
// further on (the names given the same values): into `longLength`, -1 if it
// would not assemble so. A failed line leaves `longLength` alone.
AssembleResult assembleLineWithLongLength(std::string_view line, uint16_t address,
                                          std::optional<uint16_t> segment, NameResolver* names,
                                          TextCoding coding, Level level, int& longLength);

}  // namespace dbg
