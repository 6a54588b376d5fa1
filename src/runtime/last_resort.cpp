#include "runtime/last_resort.h"

#include <cstdio>

#include "runtime/console.h"
#include "runtime/console_host.h"
#include "runtime/files.h"
#include "runtime/keyboard.h"
#include "runtime/program_end.h"

namespace hexweld {

namespace {

constexpr std::size_t kModuleFieldWidth = 8;

}  // namespace

std::string lastResortLine(const RuntimeError& e, std::string_view moduleName) {
  std::string field(moduleName);
  if (field.size() < kModuleFieldWidth) field.resize(kModuleFieldWidth, ' ');
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(e.segment),
                static_cast<unsigned>(e.offset));
  return std::string(errorText(e.code)) + " in line 0 of module " + field + " at address " +
         address;
}

void lastResortReport(const RuntimeError& e, std::string_view moduleName) {
  printLine("");
  printLine(lastResortLine(e, moduleName));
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
}

}  // namespace hexweld
