// What the emulator tests share about their folders of routines: the
// routines a folder holds, and a list of problems as one text.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace emu {

// The names (without .asm) of the routines in `dir`, sorted.
inline std::vector<std::string> asmNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".asm") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The items one a line, each ended by a newline: "" for none.
inline std::string lines(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& l : items) s += l + "\n";
  return s;
}

}  // namespace emu
