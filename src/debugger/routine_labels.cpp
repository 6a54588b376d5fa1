#include "debugger/routine_labels.h"

#include <algorithm>

#include "common/ascii.h"

namespace hexweld {

namespace {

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

void RoutineLabels::note(std::string_view keptLine, long n) {
  const std::string name = hints::definedLabel(keptLine);
  if (!name.empty()) first_.emplace(nameHash(name), n);
  if (const std::optional<hints::Level> level = proc::levelOfLine(keptLine))
    levels_.emplace_back(n, *level);
}

long RoutineLabels::firstDefinition(std::string_view name) const {
  auto it = first_.find(nameHash(name));
  return it == first_.end() ? 0 : it->second;
}

hints::Level RoutineLabels::levelAt(long n) const {
  auto after = std::lower_bound(levels_.begin(), levels_.end(), n,
                                [](const auto& level, long line) { return level.first < line; });
  return after == levels_.begin() ? hints::Level::k8086 : std::prev(after)->second;
}

}  // namespace hexweld
