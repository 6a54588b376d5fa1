#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>

#include "runtime/console.h"
#include "runtime/console_host.h"
#include "runtime/errors.h"
#include "runtime/key_decode.h"
#include "runtime/keyboard.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace hexweld {

namespace {

// How long one poll waits for a key, so that a caller's loop sleeps instead
// of spinning; and how long the rest of an escape sequence may take.
constexpr int kPollMillis = 50;
constexpr int kSequenceMillis = 30;

// Bytes read from the terminal but not yet returned as keys.
std::string& pendingBytes() {
  static std::string bytes;
  return bytes;
}

// The terminal settings to restore; read by the signal handlers.
termios gSaved;
volatile sig_atomic_t gRaw = 0;

constexpr int kRestoreSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGABRT};

void onSignal(int sig);

// Holds back the signals whose handlers restore the terminal while the
// terminal and gRaw change together: a signal that came between the two would
// find the terminal raw and gRaw clear, and leave the terminal raw.
class RestoreSignalsHeld {
 public:
  RestoreSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kRestoreSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~RestoreSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  RestoreSignalsHeld(const RestoreSignalsHeld&) = delete;
  RestoreSignalsHeld& operator=(const RestoreSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Non-canonical, no-echo input for the life of the object; an object made
// while another one lives changes nothing. Signals that would stop or end the
// program restore the terminal first; signals that are ignored stay ignored.
class RawTerminal {
 public:
  RawTerminal() {
    if (gRaw || tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
    owner_ = true;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i) {
      if (sigaction(kRestoreSignals[i], nullptr, &previous_[i]) != 0) continue;
      if (previous_[i].sa_handler != SIG_DFL) continue;
      installed_[i] = sigaction(kRestoreSignals[i], &sa, nullptr) == 0;
    }
    // Signals that the program's own handler takes restore the terminal there.
    noteTerminalRestore(&RawTerminal::leave);
    enter();
  }
  ~RawTerminal() {
    if (!owner_) return;
    leave();
    noteTerminalRestore(nullptr);
    for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i)
      if (installed_[i]) sigaction(kRestoreSignals[i], &previous_[i], nullptr);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  static void enter() {
    RestoreSignalsHeld held;
    termios raw = gSaved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) gRaw = 1;
  }
  static void leave() {
    RestoreSignalsHeld held;
    if (gRaw) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    gRaw = 0;
  }

 private:
  struct sigaction previous_[std::size(kRestoreSignals)] = {};
  bool installed_[std::size(kRestoreSignals)] = {};
  bool owner_ = false;
};

void onSignal(int sig) {
  int savedErrno = errno;
  bool wasRaw = gRaw;
  RawTerminal::leave();
  if (sig == SIGTSTP) {
    // Stop as the user asked; the terminal goes back to polling on return.
    raise(SIGSTOP);
    if (wasRaw) RawTerminal::enter();
  } else {
    signal(sig, SIG_DFL);
    raise(sig);
  }
  errno = savedErrno;
}

// Waits up to `millis` for input and appends what is there. False when the
// terminal has gone away.
bool readAvailable(int millis) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int rc = poll(&p, 1, millis);
  if (rc <= 0) return true;
  char buf[64];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    pendingBytes().append(buf, static_cast<std::size_t>(n));
    return true;
  }
  if (n == 0) return (p.revents & (POLLHUP | POLLERR)) == 0;
  return errno == EINTR || errno == EAGAIN;
}

std::string takeKey() {
  std::string& bytes = pendingBytes();
  DecodedKey k = decodeKey(bytes, false);
  if (k.incomplete) {
    readAvailable(kSequenceMillis);
    k = decodeKey(bytes, true);
  }
  bytes.erase(0, k.used);
  return k.key;
}

std::string pollRedirected() {
  char b;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &b, 1);
    if (n == 1) return std::string(1, b);
    if (n < 0 && errno == EINTR) continue;
    // The input is used up: the program ends at once, without a word.
    endProgram(kInputUsedUpStatus);
  }
}

std::unique_ptr<RawTerminal>& heldTerminal() {
  static std::unique_ptr<RawTerminal> held;
  return held;
}

}  // namespace

PollingTerminal::PollingTerminal() {
  if (!hostInputIsTerminal() || heldTerminal()) return;
  heldTerminal() = std::make_unique<RawTerminal>();
  owner_ = true;
}

PollingTerminal::~PollingTerminal() {
  if (owner_) heldTerminal().reset();
}

std::string pollKey() {
  if (!hostInputIsTerminal()) return pollRedirected();
  // Echo is off before a question waiting in the console buffer appears, so
  // a key typed as soon as it is seen is not echoed.
  RawTerminal raw;
  flushConsole();
  if (pendingBytes().empty()) {
    if (!readAvailable(kPollMillis)) endProgram(kInputUsedUpStatus);
    if (pendingBytes().empty()) return std::string();
  }
  return takeKey();
}

void discardAndWaitForKey() {
  if (!hostInputIsTerminal()) {
    flushConsole();
    while (pollKey().empty()) {
    }
    return;
  }
  // The terminal stays quiet from before the prompt shows until the key. Keys
  // typed before the prompt shows are discarded; once it shows, the next key
  // typed ends the wait, however soon it comes.
  RawTerminal raw;
  tcflush(STDIN_FILENO, TCIFLUSH);
  pendingBytes().clear();
  flushConsole();
  while (pollKey().empty()) {
  }
}

}  // namespace hexweld
