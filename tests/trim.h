// The tests' and the differential tests' text fields, trimmed of the blanks
// (spaces and tabs) around them.
#pragma once

#include <string>
#include <string_view>

namespace testtext {

inline std::string trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

}  // namespace testtext
