// The hexweld program: entry, command line, source check, clean-up, error trap.
#pragma once

namespace hexweld {

// Runs one invocation and returns the process exit status.
int runHexweld(int argc, char** argv);

}  // namespace hexweld
