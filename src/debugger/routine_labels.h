// The labels a routine's lines define, as the debugger's listing cannot show
// them: which kept line defines each name first, so that a hint can say a name
// is defined (and where) or is not; and the lines .8086, .186 and .286 that
// set the processor level the lines after them are assembled at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/rejection_hint.h"

namespace hexweld {

class RoutineLabels {
 public:
  // Notes the kept line `keptLine`, the n-th (1-based) of the script, when it
  // defines a label (hints::definedLabel); lines come in ascending order, so
  // the first to define a name stays.
  void note(std::string_view keptLine, long n);
  // The first kept line (1-based) that defines `name` (in any case), or 0.
  long firstDefinition(std::string_view name) const;
  // The level kept line `n` is assembled at: the last level line before it
  // names it, 8086 without one.
  hints::Level levelAt(long n) const;

 private:
  // Keyed by a 64-bit hash of the upper-case name, so that memory holds two
  // numbers a label however long the names are.
  std::unordered_map<std::uint64_t, long> first_;
  // The level lines, in ascending order: their number and level.
  std::vector<std::pair<long, hints::Level>> levels_;
};

}  // namespace hexweld
