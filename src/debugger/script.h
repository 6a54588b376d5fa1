// The debugger script: the source lines DEBUG is to assemble, framed by the
// commands that assemble them at offset 0, unassemble them again and quit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/exchange_files.h"

namespace hexweld {

// A source line passed to the debugger: its number in the source file
// (counting every line read, kept or not) and its text as written to the script.
struct KeptLine {
  long sourceLine;
  std::string text;
};

// What the script phase hands on. `lineCount` fixes the number of extra
// unassembly commands and the number of listing lines the hex phase reads;
// `kept` names the lines when the debugger rejects one.
struct Script {
  long lineCount = 0;
  std::vector<KeptLine> kept;
};

// The trimmed line when it is passed to the debugger: not empty after
// trimming and not starting with ";". Only blanks are trimmed, so a line that
// starts with a tab is kept, even when a ";" follows the tab.
std::optional<std::string> scriptLine(std::string_view sourceLine);

// How many "u" commands follow "u0": one for every full 31 kept lines, so the
// listing reaches past the last assembled instruction.
long extraUnassembleCommands(long lineCount);

// Creates the hex file (left open on channel 2 for the hex phase), reads the
// source from channel 1 and writes the script file on channel 3, which it closes.
// A source line ends at CR LF, CR or LF (see readSourceLine), so a file reads
// as its editor shows it; a UTF-8 byte-order mark at the start is skipped.
Script writeScript();

}  // namespace hexweld
