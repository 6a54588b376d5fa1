// Processor levels, oldest first: the 8086 (and 8088), the 80186 (and 80188)
// and the 80286 in real mode; and the lines .8086, .186 and .286 that name
// them in a routine. debug's table and assembler and hexweld's hints read the
// same ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "common/ascii.h"

namespace proc {

enum class Level : uint8_t { k8086, k186, k286 };

// The level a line .8086, .186 or .286 names (blanks and a comment around it
// allowed); none for any other line.
inline std::optional<Level> levelOfLine(std::string_view line) {
  static constexpr std::pair<std::string_view, Level> kLevels[] = {
      {".8086", Level::k8086}, {".186", Level::k186}, {".286", Level::k286}};
  std::size_t start = 0;
  while (start < line.size() && ascii::isBlank(line[start])) ++start;
  // Every line is asked: most are done at their first character.
  if (start == line.size() || line[start] != '.') return std::nullopt;
  std::size_t end = line.find(';', start);
  if (end == std::string_view::npos) end = line.size();
  while (end > start && ascii::isBlank(line[end - 1])) --end;
  const std::string_view text = line.substr(start, end - start);
  for (const auto& [name, level] : kLevels) {
    if (text == name) return level;
  }
  return std::nullopt;
}

}  // namespace proc
