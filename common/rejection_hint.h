// Why the debugger may have rejected a source line: one hint for the common
// causes, read from the line's text, the column the debugger stopped at and
// what is known of the labels, so it works with any DEBUG-compatible debugger.
// hexweld's report and debug at a terminal give the same hints.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/processor_level.h"

namespace hints {

// Where the debugger stopped in a rejected line and where it would have put it.
struct StopPlace {
  long column = -1;  // 0-based column of the line's text; -1 when not known
  long offset = -1;  // the offset the line was to be assembled at; -1 when not known
};

// The name a line defines as a label, in upper case: its first word ends
// with ":" and what stands before the ":" is one word of letters, digits,
// "_", "?", "@", "." or "$" that is no segment prefix (ES: CS: SS: DS:).
// Empty when the line defines none.
std::string definedLabel(std::string_view line);

// What a hint knows of a label.
struct LabelDefinition {
  bool defined = false;  // a line defines it (or tries to)
  long line = 0;         // the source line that first defines it; 0 when not known
  long offset = -1;      // where the debugger put that line; -1 when not known
  bool taken = false;    // the debugger took that line, so the label stands there
};

// The processor level the assembler was at for a line: the one the last line
// .8086, .186 or .286 before it named (or debug --cpu), 8086 without one.
using Level = proc::Level;

// What a hint knows of the rest of the routine: the rejected line's number in
// the source (0 when not known: then every defined label was defined before
// it), the labels (nothing when not known) and the line's processor level.
struct RoutineFacts {
  long line = 0;
  std::function<LabelDefinition(std::string_view upperName)> label;
  Level level = Level::k8086;
};

// The hint for a rejected line, "Hint: ..." without a line end, or nothing when
// no common cause fits; one hint a line, naming the fault that made the line
// fail. Causes, first fit wins: a 0x prefix; an instruction or register of a
// later processor (80186 and up, including shifts by a number other than 1,
// IMUL with an immediate and PUSH of a number); a label: a name that cannot
// be one (a number, a register, a mnemonic, a size or distance word, or
// defined already), one the routine does not define, or a short jump to one
// that is too far; an unknown mnemonic (the debugger stopped at it); a short
// jump whose target is too far; forms the 8086 lacks: a number into a segment
// register, one segment register into another, a port above FF, PUSH or POP
// of a byte, MUL, IMUL, DIV or IDIV of a number, two memory operands, a
// memory address of other registers than BX, BP, SI and DI or of a pair it
// has not; operands of two sizes; a number too large for its byte (a byte
// register, BYTE PTR memory, INT's number); a memory operand whose size no
// operand gives (no BYTE PTR or WORD PTR); a number where the debugger
// stopped that looks decimal, has a suffix or has more than four digits.
std::optional<std::string> rejectionHint(std::string_view text, StopPlace stop,
                                         const RoutineFacts& routine = {});

// Under a UTF-8 locale, where a debugger that writes quoted text as CP437
// stopped at a quoted character the code page lacks: the hint that names it
// and says how a file saved in CP437 converts, e.g.
//   Hint: "€" (U+20AC) has no CP437 code; a file saved in CP437 converts with LC_ALL=C
// Nothing when the stop is elsewhere or the line's quoted text is not UTF-8.
std::optional<std::string> quotedCharacterHint(std::string_view text, StopPlace stop);

// Under a locale that is not UTF-8, where the debugger stopped at a quoted
// text that is one UTF-8 character of more than one byte (a character where
// a number stands takes one byte, and under such a locale each byte stands
// for itself): the hint that names the locale, e.g.
//   Hint: under this locale, which is not UTF-8, the UTF-8 character U+2554
//   is 3 bytes (E2 95 94), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) it
//   is its CP437 byte C9
// (one line). Nothing when the stop is elsewhere or the text is not such a
// character.
std::optional<std::string> nonUtf8LocaleHint(std::string_view text, StopPlace stop);

}  // namespace hints
