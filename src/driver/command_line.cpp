#include "driver/command_line.h"

#include "runtime/strings.h"

namespace hexweld {

namespace {

std::string withDefaultExtension(const std::string& word, std::string_view ext) {
  if (word.empty() || find(right(word, 4), ".") != 0) return word;
  return concat(word, ext);
}

}  // namespace

FileNames scanFileNames(std::string_view text) {
  std::string words[3];
  int wordNo = 1;
  bool inBlank = false;
  for (char c : text) {
    if (c == ' ') {
      if (!inBlank) ++wordNo;
      inBlank = true;
    } else {
      inBlank = false;
    }
    if (wordNo == 3) break;
    // The blanks between the words go to the front of word 2; trim drops them.
    words[wordNo] = concat(words[wordNo], std::string_view(&c, 1));
  }
  return {withDefaultExtension(trim(words[1]), ".asm"),
          withDefaultExtension(trim(words[2]), ".bas")};
}

std::optional<std::string> argumentWithInnerBlank(const std::vector<std::string>& args) {
  constexpr std::string_view kSpace = " \t";
  for (const std::string& arg : args) {
    const std::size_t first = arg.find_first_not_of(kSpace);
    if (first == std::string::npos) continue;
    const std::size_t last = arg.find_last_not_of(kSpace);
    if (arg.find_first_of(kSpace, first) < last) return arg;
  }
  return std::nullopt;
}

bool isHelpRequest(std::string_view tail) {
  std::string word = trimRight(tail);
  return word == "-H" || word == "--HELP" || word == "/?";
}

bool isVersionRequest(std::string_view tail) { return trimRight(tail) == "--VERSION"; }

}  // namespace hexweld
