// Turning the command tail into the source and destination names.
#pragma once

#include <string>
#include <string_view>

namespace hexweld {

struct FileNames {
  std::string source;
  std::string dest;
};

// Splits `text` (the command tail, trailing blanks removed) into two
// blank-separated words, ignoring a third and what follows, trims them and
// adds ".asm" and ".bas" to a word whose last four characters hold no ".".
FileNames scanFileNames(std::string_view text);

// True when the whole tail asks for help: -h, --help or /? (upper-cased).
bool isHelpRequest(std::string_view tail);

}  // namespace hexweld
