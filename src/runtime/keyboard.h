// Keyboard polling and ending the program.
#pragma once

#include <string>

namespace hexweld {

// Returns at once: empty, one character, or NUL plus a scan code for an
// extended key. With standard input redirected, each call takes one byte;
// when the input is used up it ends the program (ProgramExit, no clean-up).
std::string pollKey();

// Discards keys typed so far and waits for the next one (the last-resort
// report's "Hit any key"). Polls, so the wait costs no processor time.
void discardAndWaitForKey();

// Closes all files and ends the program with `status` (throws ProgramExit).
[[noreturn]] void endProgram(int status);

}  // namespace hexweld
