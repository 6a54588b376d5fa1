// A parameterised test's name made from the text of its case: letters and
// digits kept, every other run of characters one "_", and the case's index
// after it, so that two cases of the same text stay apart. GoogleTest takes
// no other characters in a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testtext {

inline std::string caseName(std::string_view text, std::size_t index) {
  std::string name;
  for (char c : text) {
    const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (keep) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() != '_') name += '_';
  return name + std::to_string(index);
}

}  // namespace testtext
