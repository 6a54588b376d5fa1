#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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

void setKeysAsTyped(bool on) {
  static termios saved{};
  static bool set = false;
  if (!on) {
    if (set) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    set = false;
    return;
  }
  if (set || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios keys = saved;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  set = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

int readTerminalKey() {
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n == 0 || errno != EINTR) return -1;
  }
}

bool inputWaiting() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
}

}  // namespace dbg
