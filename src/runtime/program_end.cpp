#include "runtime/program_end.h"

#include "runtime/files.h"

namespace hexweld {

void endProgram(int status) {
  closeAll();
  throw ProgramExit{status};
}

}  // namespace hexweld
