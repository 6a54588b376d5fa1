// Running a command line through the command interpreter.
#pragma once

#include <string_view>

namespace hexweld {

// Runs `line` (at most 124 characters, else 5) with COMSPEC as [COMSPEC, "/C",
// line]; without COMSPEC, with the built-in interpreter (`program [< in] [> out]`,
// PATH, then the folder of the running executable). Waits; never reads the
// exit status. Start failures raise 7 (memory) or 5.
void runCommand(std::string_view line);

}  // namespace hexweld
