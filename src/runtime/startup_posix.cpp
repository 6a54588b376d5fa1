#include <csignal>

#include "runtime/command_tail.h"
#include "runtime/startup.h"

namespace hexweld {

void startRuntime(int argc, char** argv) {
  setArguments(argc, argv);
  // Programs started by runCommand get the default handling back.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace hexweld
