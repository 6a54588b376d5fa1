// Cutting the byte column out of the instruction lines into the hex file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hexweld {

// The byte column of an instruction line: positions 11 to 24, trimmed. A
// shorter line gives what it has there, a line under 11 characters nothing.
std::string bytePiece(std::string_view instructionLine);

// True when `piece` is whole bytes: pairs of hexadecimal digits, or nothing.
bool isMachineCode(std::string_view piece);

// Reads `lineCount` + 1 lines of the instruction file (opened on channel 5)
// and writes their pieces, without separators or line end, to the hex file on
// channel 2. The extra line holds the instruction listed after the last
// assembled one. Raises 62 when the instruction file has fewer lines.
// Returns the first instruction line whose piece is not machine code (a
// debugger that lists something else must not end up in a loader); nothing
// is written for it or after it.
std::optional<std::string> extractHex(long lineCount);

}  // namespace hexweld
