// Exit statuses of the hexweld program.
#pragma once

namespace hexweld {

enum ExitStatus : int {
  kExitSuccess = 0,  // the loader was written, or the usage screen was shown
  kExitFailure = 1,  // every other end
};

}  // namespace hexweld
