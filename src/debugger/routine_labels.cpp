#include "debugger/routine_labels.h"

#include "common/ascii.h"

namespace hexweld {

namespace {

bool isNameChar(char c) {
  return ascii::isLetter(c) || ascii::isDigit(c) || c == '_' || c == '?' || c == '@' || c == '.' ||
         c == '$';
}

// FNV-1a over the upper-case letters of the name.
std::uint64_t nameHash(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(ascii::upper(c));
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string definedLabel(std::string_view keptLine) {
  std::size_t start = 0;
  while (start < keptLine.size() && ascii::isBlank(keptLine[start])) ++start;
  std::size_t end = start;
  while (end < keptLine.size() && isNameChar(keptLine[end])) ++end;
  if (end == start || end >= keptLine.size() || keptLine[end] != ':') return {};
  std::string name;
  for (std::size_t i = start; i < end; ++i) name += ascii::upper(keptLine[i]);
  if (name == "ES" || name == "CS" || name == "SS" || name == "DS") return {};
  return name;
}

void RoutineLabels::note(std::string_view keptLine, long n) {
  const std::string name = definedLabel(keptLine);
  if (!name.empty()) first_.emplace(nameHash(name), n);
}

long RoutineLabels::firstDefinition(std::string_view name) const {
  auto it = first_.find(nameHash(name));
  return it == first_.end() ? 0 : it->second;
}

}  // namespace hexweld
