#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/folder_lock.h"
#include "runtime/host_errors.h"
#include "runtime/names_host.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace hexweld {

namespace {

constexpr const char* kLockFile = ".hexweld-lock";
// How often the wait looks at the lock again; signals end it at once.
constexpr long kRetryNanos = 50L * 1000 * 1000;

bool gHeld = false;

// The folder itself, so no lock file is left behind; a lock file only where
// the folder cannot be read. Either stays open until the process ends and is
// not inherited by the debugger (the lock would outlive a run that ended
// first otherwise).
int openLockTarget() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return fd;
  fd = open(kLockFile, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0444);
  if (fd < 0) raiseHostError(HostOp::kOpenOutput, errno);
  host::noteEntryMade(kLockFile);
  fchmod(fd, 0444);  // every user's runs open it; fails harmlessly when not ours
  return fd;
}

bool tryLock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // Held by another run; any other failure is a file system without locks.
    return errno != EWOULDBLOCK;
  }
}

void ignoreSignal(int) {}

// Shows `waitingLine` and waits until the lock is ours, or a signal that
// ends the wait arrives. The signals are blocked before the line shows and
// taken with sigtimedwait, so none that comes once the line can be seen is
// lost or taken by another handler, and none can slip in between a look at
// the lock and the wait.
void waitForLock(int fd, std::string_view waitingLine, std::string_view stoppedLine) {
  const int stoppers[] = {SIGINT, SIGTERM, SIGHUP};
  sigset_t set;
  sigemptyset(&set);
  struct sigaction catchIt = {}, previous[3] = {};
  catchIt.sa_handler = ignoreSignal;
  sigemptyset(&catchIt.sa_mask);
  for (int i = 0; i < 3; ++i) {
    if (ignoredAtStart(stoppers[i])) continue;
    sigaddset(&set, stoppers[i]);
  }
  sigset_t savedMask;
  sigprocmask(SIG_BLOCK, &set, &savedMask);
  // An ignored signal that is blocked is still kept pending for sigtimedwait,
  // but a handler makes sure of it.
  for (int i = 0; i < 3; ++i)
    if (sigismember(&set, stoppers[i])) sigaction(stoppers[i], &catchIt, &previous[i]);
  printLine(waitingLine);
  flushConsole();
  bool stopped = false;
  for (;;) {
    if (tryLock(fd)) break;
    const timespec pause{0, kRetryNanos};
    int sig = sigtimedwait(&set, nullptr, &pause);
    if (sig > 0) {
      stopped = true;
      break;
    }
  }
  for (int i = 0; i < 3; ++i)
    if (sigismember(&set, stoppers[i])) sigaction(stoppers[i], &previous[i], nullptr);
  sigprocmask(SIG_SETMASK, &savedMask, nullptr);
  if (stopped) {
    printLine(stoppedLine);
    endProgram(kStoppedWaitingStatus);
  }
}

}  // namespace

void lockCurrentFolder(std::string_view waitingLine, std::string_view stoppedLine) {
  static int fd = -1;
  if (gHeld) return;
  if (fd < 0) fd = openLockTarget();
  if (!tryLock(fd)) waitForLock(fd, waitingLine, stoppedLine);
  gHeld = true;
  // Until now another run may have changed the folder: what was learnt of
  // it before the turn is no longer known.
  host::forgetFolders();
}

bool holdsCurrentFolder() { return gHeld; }

}  // namespace hexweld
