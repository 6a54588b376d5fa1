// The conversion phases that run between the source check and the clean-up.
#pragma once

#include <string>

#include "driver/exit_status.h"

namespace hexweld {

// Runs script, debugger run and capture, hex extraction and loader, in that
// order, with the source open on channel 1. Failures are raised; the return
// value is the exit status the clean-up ends with: kExitSuccess when the loader
// was written, kExitFailure when the debugger rejected source lines (each is
// named on the console and no loader is written) or the user refused to
// overwrite the destination.
ExitStatus runConversion(const std::string& destName);

}  // namespace hexweld
