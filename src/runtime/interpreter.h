// The built-in command interpreter, used when the host names none. It runs one
// program with optional redirections and expands nothing: no shell is ever
// involved, and characters such as '$' and '!' mean themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/process.h"

namespace hexweld {

struct ParsedCommand {
  std::vector<std::string> words;  // the program, then its arguments
  std::optional<std::string> input;
  std::optional<std::string> output;
};

// Parses `program [arguments] [< file] [> file]`: words are separated by blanks
// or tabs, and "<" or ">" may touch the words around them. None when a
// redirection names no file.
std::optional<ParsedCommand> parseCommand(std::string_view line);

// What the interpreter writes when it cannot run the line.
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kSyntaxError = "Syntax error";

// Runs `line`: the output file is created or emptied (a link there is refused),
// the input file opened, the program found along PATH and then in the folder of
// the running executable, started and waited for. A program that cannot be found
// gets a one-line complaint in the output. Open failures raise their codes.
CommandEnd runBuiltinCommand(std::string_view line);

}  // namespace hexweld
