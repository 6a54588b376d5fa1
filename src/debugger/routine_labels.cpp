#include "debugger/routine_labels.h"

#include "common/ascii.h"
#include "common/rejection_hint.h"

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
}

long RoutineLabels::firstDefinition(std::string_view name) const {
  auto it = first_.find(nameHash(name));
  return it == first_.end() ? 0 : it->second;
}

}  // namespace hexweld
