// What the run-time needs before the program's first statement.
#pragma once

namespace hexweld {

// Records the arguments for commandTail() and sets up the host: Ctrl-C (and a
// closed output pipe) never stop the program; see armSignals.
void startRuntime(int argc, char** argv);

}  // namespace hexweld
