// Where console output goes on the host.
#pragma once

#include <string_view>

namespace hexweld {

// True when standard output is a terminal (line ends are then the terminal's).
bool hostOutputIsTerminal();
// True when standard input is a terminal.
bool hostInputIsTerminal();
// The line end the console is written with: CR LF, or LF alone at a POSIX
// terminal, which turns it into CR LF itself.
std::string_view hostLineEnd();
// Writes all of `bytes` to standard output. The console never fails: what
// cannot be written is dropped.
void hostWriteOutput(std::string_view bytes);

}  // namespace hexweld
