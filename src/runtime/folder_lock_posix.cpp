#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/console.h"
#include "runtime/folder_lock.h"

namespace hexweld {

namespace {

bool lockOrFail(int fd, int operation) {
  for (;;) {
    if (flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

void lockCurrentFolder(std::string_view waitingLine) {
  // The folder itself is locked, so no lock file is left behind. The
  // descriptor stays open until the process ends and is not inherited by the
  // debugger (the lock would outlive a run that ended first otherwise).
  static int fd = -1;
  if (fd >= 0) return;
  fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the first file operation reports the folder's trouble
  if (lockOrFail(fd, LOCK_EX | LOCK_NB) || errno != EWOULDBLOCK) return;
  printLine(waitingLine);
  flushConsole();
  lockOrFail(fd, LOCK_EX);
}

}  // namespace hexweld
