#include "runtime/interpreter.h"

namespace hexweld {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<ParsedCommand> parseCommand(std::string_view line) {
  ParsedCommand cmd;
  std::size_t i = 0;
  auto readWord = [&]() {
    std::string word;
    while (i < line.size() && !isSpace(line[i]) && line[i] != '<' && line[i] != '>')
      word += line[i++];
    return word;
  };
  while (i < line.size()) {
    char c = line[i];
    if (isSpace(c)) {
      ++i;
    } else if (c == '<' || c == '>') {
      ++i;
      while (i < line.size() && isSpace(line[i])) ++i;
      std::string file = readWord();
      if (file.empty()) return std::nullopt;
      (c == '<' ? cmd.input : cmd.output) = std::move(file);
    } else {
      cmd.words.push_back(readWord());
    }
  }
  return cmd;
}

}  // namespace hexweld
