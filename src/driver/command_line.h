// Turning the command tail into the source and destination names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hexweld {

struct FileNames {
  std::string source;
  std::string dest;
};

// Splits `text` (the command tail, trailing blanks removed) into two
// blank-separated words, ignoring a third and what follows, trims them and
// adds ".asm" and ".bas" to a word whose last four characters hold no ".".
FileNames scanFileNames(std::string_view text);

// The first argument that holds a blank or a tab between other characters: it
// cannot be a DOS name (a name with a blank, or both names in one argument).
// Blanks and tabs around an argument do not count.
std::optional<std::string> argumentWithInnerBlank(const std::vector<std::string>& args);

// True when the whole tail asks for help: -h, --help or /? (upper-cased).
bool isHelpRequest(std::string_view tail);

// True when the whole tail asks for the version: --version (upper-cased).
bool isVersionRequest(std::string_view tail);

}  // namespace hexweld
