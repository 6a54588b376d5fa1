#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "runtime/command_tail.h"
#include "runtime/signals.h"
#include "runtime/startup.h"

namespace hexweld {

void startRuntime(int argc, char** argv) {
  setArguments(argc, argv);
  // The standard streams carry bytes as they are: the console and the files
  // are written with their line ends already in place.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Ctrl-C and Ctrl-Break never stop the program; closing the console ends it
  // tidily. Programs started by runCommand keep the default handling.
  armSignals();
}

}  // namespace hexweld
