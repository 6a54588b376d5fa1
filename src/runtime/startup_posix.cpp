#include <fcntl.h>
#include <unistd.h>

#include "runtime/command_tail.h"
#include "runtime/signals.h"
#include "runtime/startup.h"

namespace hexweld {

void startRuntime(int argc, char** argv) {
  setArguments(argc, argv);
  // A standard handle that was closed at start would be taken by the first
  // file opened, which would then serve as the console or the keyboard.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
  }
  // Programs started by runCommand get the default handling back.
  armSignals();
}

}  // namespace hexweld
