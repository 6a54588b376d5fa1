#include "driver/conversion.h"

namespace hexweld {

ExitStatus runConversion(const std::string& /*sourceName*/, const std::string& /*destName*/) {
  // The phases are not wired in yet: a good source goes straight to the clean-up.
  return kExitSuccess;
}

}  // namespace hexweld
