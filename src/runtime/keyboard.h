// Keyboard polling.
#pragma once

#include <string>

namespace hexweld {

// The status a program ends with when its redirected input runs out under a poll.
inline constexpr int kInputUsedUpStatus = 1;

// Returns at once: empty, one character, or NUL plus a scan code for an
// extended key. With standard input redirected, each call takes one byte;
// when the input is used up it ends the program with kInputUsedUpStatus
// (ProgramExit, no clean-up).
std::string pollKey();

// Discards keys typed so far and waits for the next one (the last-resort
// report's "Hit any key"). Polls, so the wait costs no processor time.
void discardAndWaitForKey();

}  // namespace hexweld
