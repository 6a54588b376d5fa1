#include <unistd.h>

#include "terminal.h"

namespace dbg {

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace dbg
