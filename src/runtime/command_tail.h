// The command tail: what follows the program name on the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hexweld {

// Treats `raw` as a command tail: leading blanks skipped, cut at the first CR
// or NUL, a-z upper-cased.
std::string scanCommandTail(std::string_view raw);

// Records the program's arguments; on POSIX the raw tail is argv[1..] joined
// with one blank each. Called once by main.
void setArguments(int argc, char** argv);

// The recorded arguments, each as given.
const std::vector<std::string>& arguments();

// The scanned tail of the recorded arguments.
std::string commandTail();

}  // namespace hexweld
