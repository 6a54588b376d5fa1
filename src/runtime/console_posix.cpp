#include <unistd.h>

#include <cerrno>

#include "runtime/console_host.h"

namespace hexweld {

bool hostOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool hostInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// A terminal turns LF into CR LF itself; a file or pipe gets CR LF written.
std::string_view hostLineEnd() { return hostOutputIsTerminal() ? "\n" : "\r\n"; }

void hostWriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace hexweld
