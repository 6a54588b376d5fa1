#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "runtime/signals.h"

namespace hexweld {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A path the handler may read at any moment: it looks only at a slot whose
// `ready` is set, and a slot is cleared before it is changed.
struct Slot {
  volatile sig_atomic_t ready = 0;
  char path[PATH_MAX] = {};
};

void fill(Slot& slot, std::string_view path) {
  slot.ready = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.empty() || path.size() >= sizeof slot.path) return;
  std::memcpy(slot.path, path.data(), path.size());
  slot.path[path.size()] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.ready = 1;
}

Slot gOwn[8];
Slot gHalfWritten;
volatile sig_atomic_t gChild = 0;
std::atomic<void (*)()> gRestore{nullptr};
bool gIgnoredAtStart[NSIG] = {};

void onEndingSignal(int sig) {
  const int savedErrno = errno;
  const pid_t child = gChild;
  if (child > 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    gChild = 0;
  }
  if (void (*restore)() = gRestore.load()) restore();
  for (Slot& slot : gOwn)
    if (slot.ready) unlink(slot.path);
  if (gHalfWritten.ready) unlink(gHalfWritten.path);
  // Dies by the same signal once the handler returns and it is unblocked.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = savedErrno;
}

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace

void armSignals() {
  for (int sig : kWatched) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0) gIgnoredAtStart[sig] = old.sa_handler == SIG_IGN;
  }
  signal(SIGINT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa = {};
  sa.sa_handler = onEndingSignal;
  sa.sa_mask = endingSet();
  sa.sa_flags = SA_RESTART;
  for (int sig : kEndingSignals)
    if (!gIgnoredAtStart[sig]) sigaction(sig, &sa, nullptr);
}

bool ignoredAtStart(int sig) { return sig > 0 && sig < NSIG && gIgnoredAtStart[sig]; }

void noteOwnFile(std::string_view path) {
  for (Slot& slot : gOwn) {
    if (slot.ready && std::string_view(slot.path) == path) return;
    if (!slot.ready) {
      fill(slot, path);
      return;
    }
  }
}

void noteHalfWritten(const std::string& path) { fill(gHalfWritten, path); }

void noteChild(int pid) { gChild = pid; }

void noteTerminalRestore(void (*restore)()) { gRestore.store(restore); }

EndingSignalsHeld::EndingSignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  sigset_t set = endingSet();
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &set, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace hexweld
