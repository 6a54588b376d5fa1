#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "session/terminal.h"

namespace dbg {
namespace {

volatile sig_atomic_t interrupted = 0;
struct sigaction previous {};
bool watching = false;

void onInterrupt(int) { interrupted = 1; }

}  // namespace

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void watchInterruptKey(bool on) {
  interrupted = 0;
  if (on == watching) return;
  watching = on;
  if (!on) {
    sigaction(SIGINT, &previous, nullptr);
    return;
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onInterrupt;
  sigaction(SIGINT, &action, &previous);
}

bool interruptKeyPressed() { return interrupted != 0; }

bool inputWaiting() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
}

}  // namespace dbg
