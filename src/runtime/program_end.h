// Ending the program from anywhere: the exception main catches.
#pragma once

namespace hexweld {

// Thrown to end the program at once (endProgram); only main catches it.
struct ProgramExit {
  int status;
};

// Closes all files and ends the program with `status` (throws ProgramExit).
[[noreturn]] void endProgram(int status);

}  // namespace hexweld
