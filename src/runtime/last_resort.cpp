#include "runtime/last_resort.h"

#include <cstdio>

#include "runtime/console.h"
#include "runtime/console_host.h"
#include "runtime/files.h"
#include "runtime/keyboard.h"

namespace hexweld {

namespace {

constexpr const char* kModuleField = "HEXWELD ";  // the module name in eight places

}  // namespace

std::string lastResortLine(const RuntimeError& e) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(e.segment),
                static_cast<unsigned>(e.offset));
  return std::string(errorText(e.code)) + " in line 0 of module " + kModuleField + " at address " +
         address;
}

int lastResortReport(const RuntimeError& e) {
  printLine("");
  printLine(lastResortLine(e));
  try {
    closeAll();
  } catch (const RuntimeError&) {
    // Nothing is left to report a second failure to.
  }
  if (hostInputIsTerminal() && hostOutputIsTerminal()) {
    printLine("");
    printText("Hit any key to return to system");
    try {
      discardAndWaitForKey();
    } catch (const ProgramExit&) {
    }
    printLine("");
  }
  flushConsole();
  return kExitFailure;
}

}  // namespace hexweld
