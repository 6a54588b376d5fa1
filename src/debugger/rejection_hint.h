// Why the debugger may have rejected a source line: one hint for the common
// causes, read from the line's text and the column the debugger stopped at, so
// it works with any DEBUG-compatible debugger.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hexweld {

// Where the debugger stopped in a rejected line and where it would have put it.
struct StopPlace {
  long column = -1;  // 0-based column of the line's text; -1 when not known
  long offset = -1;  // the offset the line was to be assembled at; -1 when not known
};

// The hint for a rejected line, "Hint: ..." without a line end, or nothing when
// no common cause fits. Causes, first fit wins: a 0x prefix; an instruction or
// register of a later processor (80186 and up, including shifts by a number
// other than 1, IMUL with an immediate and PUSH of a number); a label; an
// unknown mnemonic (the debugger stopped at it); a short jump whose target is
// too far; a memory operand whose size no operand gives (no BYTE PTR or WORD
// PTR); a number where the debugger stopped that looks decimal, has a suffix
// or has more than four digits.
std::optional<std::string> rejectionHint(std::string_view text, StopPlace stop);

// Under a UTF-8 locale, where a debugger that writes quoted text as CP437
// stopped at a quoted character the code page lacks: the hint that names it
// and says how a file saved in CP437 converts, e.g.
//   Hint: "€" (U+20AC) has no CP437 code; a file saved in CP437 converts with LC_ALL=C
// Nothing when the stop is elsewhere or the line's quoted text is not UTF-8.
std::optional<std::string> quotedCharacterHint(std::string_view text, StopPlace stop);

}  // namespace hexweld
